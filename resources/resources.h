#pragma once

// Registers the compiled-in resources of the static resource library.
// Call once before anything reads ":/Theme/" or ":/Language/".
void InitVx9Resources();
