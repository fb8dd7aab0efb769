#pragma once
// Process-wide flags shared by every part of the shell: the system-version
// flags computed once at start, and the run flags of the frame loop.

struct ShellFlags
{
    bool ios70OrNewer = false;
    bool ios80OrNewer = false;
    bool ios90OrNewer = false;
    bool ios91OrNewer = false;
    bool ios100OrNewer = false;
    bool engineStarted = false;
    bool graphicsInited = false;
    bool skipPresent = false;
    bool didResignActive = false;
    bool pausedOnResign = false;
    bool msaaSupported = false;
    bool inputPumpingEnabled = false;
};

extern ShellFlags g_ShellFlags;

// Sets the system-version flags from a version text ("10.3.3"): a flag is
// set unless the version compares smaller than its release.
void ComputeSystemVersionFlags(const char* systemVersion);
