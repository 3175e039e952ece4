#pragma once

// What the process sets up for itself before anything else runs; main calls
// it first.

// A write past a file-size limit (ulimit -f) raises SIGXFSZ, whose default
// ends the process. Ignored, the write fails with EFBIG instead: the save
// that made it reports its failure and the old file stays.
void PrepareProcess();
