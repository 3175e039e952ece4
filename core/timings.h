#pragma once

// The program's own waits that tests sit through, in one place. Each use site
// reads its entry when it waits; the defaults below are the program's, and
// only tests change them (SetTimings), so a suite need not spend seconds on
// a pause whose length is not what it checks. Any thread may read them.

struct Timings {
    // Main window.
    int autoConnectMs = 1000;          // the window shown -> the first look for a device
    int closeFadeMs = 1000;            // the close button's fade-out
    int lampHoldMs = 800;              // an edit keeps the meter answers off the image
    // Loading overlay.
    int overlayGiveUpMs = 3000;        // hides after this long without progress
    int overlayFadeOutMs = 200;        // the fade after a transfer's last frame
    // The link's answer to a frame, per read and per cycle.
    int readLimitMs = 5000;
    int cycleLimitMs = 5000;
    // Firmware update.
    int upgradeDialogCloseMs = 1000;   // "更新" -> the firmware dialog closes
    int upgradeOpenDelayMs = 1000;     // the progress dialog -> the firmware link opens
    int connectBurstMs = 1000;         // the burst that wakes the loader
    int loaderRestartWaitMs = 5000;    // the loader command's answer -> the re-open
    // Of each firmware command's answer limit (3-40 s); a fraction of a
    // percent gives limits of a few milliseconds (whole ones, rounded down).
    double firmwareAnswerLimitPercent = 100;
    // Settings.
    int settingsLockWaitMs = 1000;     // a held settings lock -> the write passed over
};

// The timings in force, as a copy.
Timings CurrentTimings();
// Tests only; the next wait that starts takes the new values.
void SetTimings(const Timings &timings);
