#pragma once

// Applies a theme of g_ThemeList: its style sheet on the whole application
// and its picture folders in g_ThemePath and g_ThemeSubPaths.
void LoadTheme(const int &id);
