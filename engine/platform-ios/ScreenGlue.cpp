/*
 * Keeps one shared record of the phone screen: what the shell reports, what scripts request, and
 * the size in use. Most setters store their input, turn the requested size to fit the orientation,
 * and then recompute the size in use, in that order. The getters only read the record, so they are
 * right only once those steps have run. EngineScreenSizeChanged differs, writing the size in use
 * directly.
 */
#include "engine/platform-ios/ScreenGlue.h"

#include "engine/platform-ios/EngineShellApi.h"

#include <utility>

namespace
{
struct ScreenState
{
    int systemWidth = 0, systemHeight = 0;
    int orientation = 0;
    int requestedWidth = 0, requestedHeight = 0;
    int screenWidth = 0, screenHeight = 0;
    int requestedOrientation = 0;
    bool requestPending = false;
    bool autorotationRequested = false;
    uint32_t autorotationMask = 0;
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
    bool portrait = orientation == 1 || orientation == 2;
    bool landscape = orientation == 3 || orientation == 4;
    // Only a shape that contradicts the orientation is swapped: 1920x1080 becomes 1080x1920 in
    // orientation 1 and stays as it is in orientation 3. Orientations 0 and 5 match neither group,
    // and a square request never changes.
    if ((portrait && s.requestedHeight < s.requestedWidth) || (landscape && s.requestedWidth < s.requestedHeight))
        std::swap(s.requestedWidth, s.requestedHeight);
}

void UpdateScreenSize()
{
    ScreenState& s = State();
    // Falls back side by side, yet requested and system sides never mix, because the setter stores
    // both requested sides or neither.
    s.screenWidth = s.requestedWidth > 0 ? s.requestedWidth : s.systemWidth;
    s.screenHeight = s.requestedHeight > 0 ? s.requestedHeight : s.systemHeight;
}

// Build-settings graphics-API codes to the shell's rendering-API codes.
int RenderingApiForGraphicsApi(int code)
{
    switch (code)
    {
    case 8: return 2;
    case 11: return 3;
    case 16: return 4;
    default: return 0;
    }
}
}

int CorrectOrientationToShape(int width, int height, int orientation)
{
    // The shape wins over the reported orientation: 1334x750 with orientation 1 gives 3. Equal
    // sides contradict nothing, so a square returns the orientation unchanged.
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
    // One side of 0 or less drops the whole request: (800, 0) stores 0x0, and the size in use
    // returns to the system size.
    s.requestedWidth = width > 0 && height > 0 ? width : 0;
    s.requestedHeight = width > 0 && height > 0 ? height : 0;
    NormaliseRequestedSize(s.orientation);
    UpdateScreenSize();
}

void ResetScreenGlue()
{
    State() = ScreenState{};
}

extern "C" int EngineSetScreenSize(int width, int height, int orientation)
{
    ScreenState& s = State();
    s.systemWidth = width;
    s.systemHeight = height;
    s.orientation = orientation;
    // With the orientation unknown, the system size is recorded but the size in use keeps its
    // earlier value.
    if (orientation == 0)
        return 0;
    s.orientation = CorrectOrientationToShape(width, height, orientation);
    NormaliseRequestedSize(s.orientation);
    UpdateScreenSize();
    return s.orientation;
}

extern "C" void EngineRequestedRenderingSize(int* width, int* height)
{
    ScreenState& s = State();
    // Either pointer may be null. Without a request the caller gets the size in use.
    if (width)
        *width = s.requestedWidth > 0 ? s.requestedWidth : s.screenWidth;
    if (height)
        *height = s.requestedHeight > 0 ? s.requestedHeight : s.screenHeight;
}

extern "C" void EngineScreenSizeChanged(int width, int height)
{
    ScreenState& s = State();
    s.screenWidth = width;
    s.screenHeight = height;
}

int ListAllowedRenderingApis(const int32_t* graphicsApis, int graphicsApiCount, int capacity, int* outCodes)
{
    int n = 0;
    // The capacity limits entries read as well as codes written, so n cannot pass it: {16, 99, 8}
    // with capacity 2 gives only {4}.
    for (int i = 0; i < graphicsApiCount && i < capacity; ++i)
    {
        int api = RenderingApiForGraphicsApi(graphicsApis[i]);
        if (api != 0)
            outCodes[n++] = api;
    }
    if (n == 0 && capacity > 0)
        outCodes[n++] = 2;
    return n;
}

void SetScreenGlueAutorotationMask(uint32_t mask)
{
    State().autorotationMask = mask;
}

uint32_t GetScreenGlueAutorotationMask()
{
    return State().autorotationMask;
}

void QueueScreenGlueOrientationChange(int orientation)
{
    ScreenState& s = State();
    s.requestedOrientation = orientation;
    s.autorotationRequested = orientation == 5;
    s.requestPending = true;
    NormaliseRequestedSize(orientation);
    UpdateScreenSize();
}

bool HasScreenGlueOrientationRequest()
{
    return State().requestPending;
}

int GetScreenGlueRequestedOrientation()
{
    const ScreenState& s = State();
    return s.requestPending ? s.requestedOrientation : s.orientation;
}
