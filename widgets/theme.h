#pragma once

// Applies a theme of g_ThemeList: its style sheet on the whole application
// and its picture folders in g_ThemePath and g_ThemeSubPaths.
void LoadTheme(const int &id);

// The faces are drawn for "Microsoft YaHei" at 12 pixels (9 points at 96
// dpi). Where that family is missing, a CJK face with the same metrics
// stands in, so texts fit their controls whatever the desktop's default.
void ApplyDefaultFont();
