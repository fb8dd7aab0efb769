/*
 * Keeps the screen size and orientation the shell reports, the size and orientation requested in
 * their place, and a table of displays. Requests wait in one shared state: the shell asks whether
 * one is pending, reads it and clears it, and a requested size replaces the reported one the next
 * time the shell sets the screen size. Display lists from the shell are merged into the table,
 * after which the scripts' list is rebuilt from it. A display's rendering size is fetched from the
 * shell only when its record is first read after being marked stale.
 */
#include "engine/platform-ios/screen/ScreenGlue.h"

#include "Classes/ShellApi.h"
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "engine/camera/CameraManager.h"
#include "engine/platform-ios/EngineEntryPoints.h"
#include "engine/platform-ios/EngineSettingsAccess.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/player/screen/ScreenManager.h"

#include <algorithm>
#include <utility>

namespace
{
// Orientations 1 and 2 are portrait, 3 and 4 landscape, 5 asks for autorotation and 0 means none
// is known. A requested width or height of 0 means no request, so the shell's value applies.
struct ScreenState
{
    int systemWidth = 0, systemHeight = 0;
    int orientation = 0;
    int requestedWidth = 0, requestedHeight = 0;
    int screenWidth = 0, screenHeight = 0;
    int requestedOrientation = 0;
    bool requestPending = false;
    bool autorotationRequested = false;

    // A slot with a null display is free. recordCount covers used and free slots alike and does
    // not shrink when a display goes away; resolutionFetched runs parallel to records.
    DisplayRecord records[kMaxDisplayRecords] = {};
    bool resolutionFetched[kMaxDisplayRecords] = {};
    int recordCount = 0;
};

ScreenState& State()
{
    static ScreenState s_State;
    return s_State;
}

// A request made in one orientation keeps its shape when the interface turns.
void NormaliseRequestedSize(int orientation)
{
    ScreenState& s = State();
    if (s.requestedWidth <= 0 || s.requestedHeight <= 0)
        return;
    // A 1280 by 720 request becomes 720 by 1280 in orientation 1 and stays as it is in 3. Codes 0
    // and 5 have no shape, so they swap nothing.
    const bool portrait = orientation == 1 || orientation == 2;
    const bool landscape = orientation == 3 || orientation == 4;
    if ((portrait && s.requestedHeight < s.requestedWidth) || (landscape && s.requestedWidth < s.requestedHeight))
        std::swap(s.requestedWidth, s.requestedHeight);
}

// Build-settings graphics-API codes to the shell's rendering-API codes.
int RenderingApiForGraphicsApi(int code)
{
    // 0 marks a code with no counterpart, which ListAllowedRenderingApis leaves out.
    switch (code)
    {
    case 8:
        return 2;
    case 11:
        return 3;
    case 16:
        return 4;
    default:
        return 0;
    }
}

// Leaves the outputs untouched and returns false when the index has no display.
bool OtherDisplaySize(int32_t index, int32_t* width, int32_t* height)
{
    const DisplayRecord* r = EngineDisplayRecord(index);
    if (!r)
        return false;
    *width = r->renderingWidth;
    *height = r->renderingHeight;
    return true;
}

void AttemptRotation()
{
    ShellAttemptRotationToDeviceOrientation();
}

// The scripts' display list, rebuilt from the records: one native pointer
// per used record (null for a free one). Nothing before the scripts run.
void RecreateManagedDisplayList()
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetCoreModuleClassHandles().display_RecreateDisplayList;
    ScriptingClassPtr intPtr = FindCorlibClass("System", "IntPtr");
    if (!method || !intPtr)
        return;
    const ScreenState& s = State();
    // The scripts' list always has a main display: an empty one would not.
    if (s.recordCount == 0)
        return;
    ScriptingArrayPtr array = ScriptingArrayNew(intPtr, sizeof(intptr_t), size_t(s.recordCount));
    if (!array)
        return;
    // Array positions equal record slots, so a free slot is passed as null instead of being closed
    // up. With A, B and C listed and B gone, the scripts get A, null, C, and C keeps its index.
    for (int i = 0; i < s.recordCount; ++i)
        *static_cast<intptr_t*>(ScriptingArrayElementAddress(array, size_t(i), sizeof(intptr_t))) =
            reinterpret_cast<intptr_t>(s.records[i].display);
    ManagedCall call(method);
    call.AddArray(array);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}
} // namespace

// Turns an orientation that contradicts the size into one that fits: 1334 by 750 with 1 gives 3,
// and 750 by 1334 with 3 gives 2. The two directions are not inverses, as 1 becomes 3 but 3
// becomes 2. A square size changes nothing.
int CorrectOrientationToShape(int width, int height, int orientation)
{
    if (height < width)
    {
        if (orientation == 1)
            return 3;
        if (orientation == 2)
            return 4;
    }
    else if (width < height)
    {
        if (orientation == 3)
            return 2;
        if (orientation == 4)
            return 1;
    }
    return orientation;
}

int GetScreenGlueWidth()
{
    return State().screenWidth;
}

int GetScreenGlueHeight()
{
    return State().screenHeight;
}

int GetScreenGlueOrientation()
{
    return State().orientation;
}

void SetScreenGlueRequestedSize(int width, int height)
{
    ScreenState& s = State();
    s.requestedWidth = width;
    s.requestedHeight = height;
    // The size is shaped for the orientation it will be shown in, so a pending request counts
    // before the current orientation.
    NormaliseRequestedSize(s.requestPending ? s.requestedOrientation : s.orientation);
}

void ResetScreenGlue()
{
    State() = ScreenState{};
}

void QueueScreenGlueOrientationChange(int orientation)
{
    ScreenState& s = State();
    s.requestedOrientation = orientation;
    s.autorotationRequested = orientation == 5;
    s.requestPending = true;
    NormaliseRequestedSize(orientation);
}

// Keeps the order of preference, so {16, 11} gives {4, 3}. Each input yields at most one code, so
// limiting the inputs to capacity also bounds the writes. If nothing is recognised, the single
// code 2 is returned.
int ListAllowedRenderingApis(const int32_t* graphicsApis, int graphicsApiCount, int capacity, int* outCodes)
{
    int n = 0;
    for (int i = 0; i < graphicsApiCount && i < capacity; ++i)
    {
        const int api = RenderingApiForGraphicsApi(graphicsApis[i]);
        if (api != 0)
            outCodes[n++] = api;
    }
    if (n == 0 && capacity > 0)
        outCodes[n++] = 2;
    return n;
}

int GetDisplayRecordCount()
{
    return State().recordCount;
}

// Entries can be null for free slots, and the returned count includes them.
int GetDisplayHandles(plat::ui::Screen** out, int capacity)
{
    const ScreenState& s = State();
    const int n = std::min(capacity, s.recordCount);
    for (int i = 0; i < n; ++i)
        out[i] = s.records[i].display;
    return n;
}

void InstallScreenGlueHooks()
{
    SetDisplaySizeQuery(&OtherDisplaySize);
    SetAutorotationChangedHandler(&AttemptRotation);
}

// ---------------------------------------------------------------- C functions for the shell

extern "C" int EngineSetScreenSize(int width, int height, int orientation)
{
    ScreenState& s = State();
    s.systemWidth = width;
    s.systemHeight = height;
    s.orientation = orientation;
    // With no known orientation the system size is stored, but the effective screen size and the
    // request stay as they were.
    if (orientation == 0)
        return 0;
    s.orientation = CorrectOrientationToShape(width, height, orientation);
    // The request is turned before it is used. For 1334 by 750 with orientation 1 the orientation
    // becomes 3, a 600 by 1000 request becomes 1000 by 600, and that is the resulting screen size.
    NormaliseRequestedSize(s.orientation);
    s.screenWidth = s.requestedWidth > 0 ? s.requestedWidth : width;
    s.screenHeight = s.requestedHeight > 0 ? s.requestedHeight : height;
    return s.orientation;
}

extern "C" void EngineRequestedRenderingSize(int* width, int* height)
{
    const ScreenState& s = State();
    if (width)
        *width = s.requestedWidth > 0 ? s.requestedWidth : s.screenWidth;
    if (height)
        *height = s.requestedHeight > 0 ? s.requestedHeight : s.screenHeight;
}

// Takes the size of the surface actually built, which EngineSurfaceRecreated passes on; the
// requested size is not changed.
extern "C" void EngineScreenSizeChanged(int width, int height)
{
    ScreenState& s = State();
    s.screenWidth = width;
    s.screenHeight = height;
    // Cameras whose aspect follows the screen take the new one.
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->RefreshCameraAspects();
}

extern "C" int EngineRequestedOrientation(void)
{
    const ScreenState& s = State();
    return s.requestPending ? s.requestedOrientation : s.orientation;
}

extern "C" bool EngineHasOrientationRequest(void)
{
    return State().requestPending;
}

// Only the pending orientation is dropped. The autorotation flag and the requested size remain, so
// EngineAutorotationEnabled goes on answering for the last orientation queued.
extern "C" void EngineClearOrientationRequest(void)
{
    ScreenState& s = State();
    s.requestPending = false;
    s.requestedOrientation = 0;
}

extern "C" bool EngineAutorotationEnabled(void)
{
    return State().autorotationRequested;
}

extern "C" bool EngineIsOrientationAllowed(int orientation)
{
    // The range test also protects the shift below, where orientation 3 tests bit value 4 and 0
    // would shift by a negative amount.
    if (orientation < 1 || orientation > 4)
        return false;
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen && (screen->GetAllowedAutorotations() & (1u << (orientation - 1))) != 0;
}

extern "C" bool EngineUseOSAutorotation(void)
{
    return ReadEnginePlayerSettings().useOSAutorotation;
}

extern "C" int EngineSelectedRenderingAPI(void)
{
    return OrvexSelectedRenderingAPI();
}

extern "C" void EngineSetDisplayList(plat::ui::Screen* const* displays, int count)
{
    ScreenState& s = State();
    NotifyDisplaysUpdated();
    if (count < 0 || !displays)
        count = 0;
    auto listed = [&](const plat::ui::Screen* d)
    {
        for (int i = 0; i < count; ++i)
            if (displays[i] == d)
                return true;
        return false;
    };
    // Displays that are gone are dropped first, so their slots can be reused below. The remaining
    // ones are not moved, because their index identifies them to scripts.
    for (int i = 0; i < s.recordCount; ++i)
        if (s.records[i].display && !listed(s.records[i].display))
            s.records[i] = DisplayRecord{};
    for (int i = 0; i < count; ++i)
    {
        plat::ui::Screen* d = displays[i];
        if (!d)
            continue;
        // Also catches a display listed twice: the second time it is found in the slot the first
        // one took.
        bool known = false;
        for (int j = 0; j < s.recordCount && !known; ++j)
            known = s.records[j].display == d;
        if (known)
            continue;
        int slot = -1;
        for (int j = 0; j < s.recordCount && slot < 0; ++j)
            if (!s.records[j].display)
                slot = j;
        if (slot < 0)
        {
            if (s.recordCount >= kMaxDisplayRecords)
                continue; // a ninth display is not recorded
            slot = s.recordCount++;
        }
        s.records[slot] = DisplayRecord{};
        s.records[slot].display = d;
    }
    // Displays that stayed may have changed size as well, so all the sizes are fetched again on
    // their next use.
    for (int i = 0; i < s.recordCount; ++i)
        s.resolutionFetched[i] = false;
    RecreateManagedDisplayList();
}

extern "C" void EngineDisplaySurfaceRecreated(plat::ui::Screen* display)
{
    ScreenState& s = State();
    for (int i = 0; i < s.recordCount; ++i)
        if (s.records[i].display == display && display)
            s.resolutionFetched[i] = false;
}

// Returns a pointer into the shared table, whose contents change when a later display list frees
// or refills the slot.
extern "C" DisplayRecord* EngineDisplayRecord(int index)
{
    ScreenState& s = State();
    if (index < 0 || index >= s.recordCount || !s.records[index].display)
        return nullptr;
    DisplayRecord& r = s.records[index];
    if (!s.resolutionFetched[index])
    {
        // The shell leaves the outputs alone for a display it does not know, so starting from 0
        // records 0 by 0. That result is kept until the record is marked stale again.
        int w = 0, h = 0;
        ShellGetDisplayRenderingResolution(r.display, &w, &h);
        r.renderingWidth = w;
        r.renderingHeight = h;
        s.resolutionFetched[index] = true;
    }
    return &r;
}

// The main display is whatever sits in slot 0, which the first non-null display listed takes when
// the table is empty.
extern "C" bool EngineIsMainDisplay(int index)
{
    return index == 0;
}
