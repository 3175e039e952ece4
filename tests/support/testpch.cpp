// Compiles the precompiled header that every suite reuses.
