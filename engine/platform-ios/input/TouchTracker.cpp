#include "engine/platform-ios/input/TouchTracker.h"

#include "Classes/ShellApi.h"
#include "engine/core/log/LogReport.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/platform-ios/PlatformVersion.h"
#include "engine/platform-ios/screen/ScreenGlue.h"
#include "platform/uikit/Device.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
struct TrackedTouch
{
    Touch touch{};
    std::shared_ptr<plat::ui::Touch> object; // the touch the slot follows; null = free
    uint32_t frame = 0;                      // frame of the last update
    double timestamp = 0;                    // timestamp of the last update
    int32_t pendingPhase = 0;                // ended/cancelled waiting one frame; 0 = none
};

bool IsFinished(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

struct TrackerState
{
    std::array<TrackedTouch, kMaxTrackedTouches> slots;
    int used = 0;
    // Read by the motion thread when it stamps samples.
    std::atomic<uint32_t> frame = 0;
    std::array<TrackedTouch, kMaxTrackedTouches> snapshot;
    int snapshotCount = 0;
    // Held weakly: a view that is gone must not match a new one that took its address.
    std::map<const plat::ui::View*, std::weak_ptr<plat::ui::View>> ignoredViews;
    std::map<const plat::ui::View*, std::weak_ptr<plat::ui::View>> mainViewViews;
};

bool InViewSet(const std::map<const plat::ui::View*, std::weak_ptr<plat::ui::View>>& set, const plat::ui::View* v)
{
    auto it = set.find(v);
    return it != set.end() && !it->second.expired();
}

TrackerState& State()
{
    static TrackerState s_State;
    return s_State;
}

struct AccelerometerState
{
    std::mutex mutex;
    std::vector<AccelerometerSample> samples;
    float last[3] = {0, 0, 0};
    double lastTimestamp = -1;
    uint32_t lastFrame = 0;
};

AccelerometerState& Accelerometer()
{
    static AccelerometerState s_State;
    return s_State;
}

void ClearAccelerometerQueue()
{
    AccelerometerState& a = Accelerometer();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.samples.clear();
}

void ResetSlot(TrackedTouch& slot, int32_t phase)
{
    slot.touch.deltaPosition = Vector2f(0, 0);
    slot.touch.timeDelta = 0;
    slot.touch.tapCount = 0;
    slot.touch.phase = phase;
    slot.pendingPhase = 0;
    slot.touch.pressure = 1.0f;
    slot.touch.maximumPossiblePressure = 1.0f;
    slot.touch.altitudeAngle = 0;
    slot.touch.azimuthAngle = 0;
}

bool ForceTouchOnMainScreen()
{
    auto screen = plat::ui::Screen::Main();
    return IsSystemVersionAtLeast9() && screen &&
           screen->forceTouchCapability() == plat::ui::ForceTouchCapability::Available;
}

// Asked once: every touch update reads it.
bool ForceTouchAvailable()
{
    static const bool s_Available = ForceTouchOnMainScreen();
    return s_Available;
}

// Converts a point of the measuring view into screen pixels, origin bottom-left.
Vector2f ToScreenPixels(const plat::ui::View* view, plat::cg::Point p)
{
    double w = view ? view->bounds().size.width : 0;
    double h = view ? view->bounds().size.height : 0;
    double sw = GetScreenGlueWidth();
    double sh = GetScreenGlueHeight();
    return Vector2f(w > 0 ? float(sw * (p.x / w)) : 0.0f, h > 0 ? float(sh * (1.0 - p.y / h)) : 0.0f);
}

void ProcessOne(const std::shared_ptr<plat::ui::Touch>& t)
{
    TrackerState& s = State();
    const uint32_t F = s.frame;
    plat::ui::View* touchView = t->view();
    if (InViewSet(s.ignoredViews, touchView))
        return;

    int index = -1;
    for (int i = 0; i < s.used; ++i)
    {
        const TrackedTouch& slot = s.slots[i];
        if (slot.object.get() == t.get() && !IsFinished(slot.pendingPhase) &&
            (slot.frame < F || !IsFinished(slot.touch.phase)))
        {
            index = i;
            break;
        }
    }
    if (index < 0)
    {
        for (int i = 0; i < kMaxTrackedTouches; ++i)
            if (!s.slots[i].object)
            {
                index = i;
                break;
            }
        if (index < 0)
        {
            ErrorString("Out of free touches!");
            return;
        }
        s.slots[index].object = t;
        s.used = std::max(s.used, index + 1);
    }
    TrackedTouch& slot = s.slots[index];

    const int32_t p = int32_t(t->phase());
    if (p == kTouchBegan)
    {
        slot.timestamp = t->timestamp();
        ResetSlot(slot, p);
    }
    else if (slot.frame < F)
        ResetSlot(slot, p);
    else if (p == kTouchMoved)
    {
        if (slot.touch.phase == kTouchStationary)
            slot.touch.phase = kTouchMoved;
    }
    else if (IsFinished(p))
    {
        // A touch that began in this frame must first be seen beginning.
        if (slot.touch.phase == kTouchBegan)
            slot.pendingPhase = p;
        else
            slot.touch.phase = p;
    }

    const plat::ui::View* measure = InViewSet(s.mainViewViews, touchView) ? ShellGetMainView() : touchView;
    if (IsSystemVersionAtLeast9())
        slot.touch.type = int32_t(t->type());

    plat::cg::Point raw = t->locationInView(measure);
    slot.touch.rawPosition = Vector2f(float(raw.x), float(raw.y));
    slot.touch.position = ToScreenPixels(measure, raw);
    Vector2f previous = ToScreenPixels(measure, t->previousLocationInView(measure));
    slot.touch.deltaPosition.x += slot.touch.position.x - previous.x;
    slot.touch.deltaPosition.y += slot.touch.position.y - previous.y;

    if (IsSystemVersionAtLeast8())
    {
        slot.touch.radius = float(t->majorRadius());
        slot.touch.radiusVariance = float(t->majorRadiusTolerance());
    }
    slot.touch.tapCount = t->tapCount();
    slot.touch.timeDelta += float(std::max(0.0, t->timestamp() - slot.timestamp));
    slot.timestamp = t->timestamp();
    slot.frame = F;
    if (t->type() == plat::ui::TouchType::Stylus || ForceTouchAvailable())
    {
        slot.touch.pressure = float(t->force());
        slot.touch.maximumPossiblePressure = float(t->maximumPossibleForce());
    }
    if (slot.touch.timeDelta < 0)
        slot.touch.timeDelta = 0;
    if (slot.timestamp < 0)
        slot.timestamp = 0;
}

TouchFrameStep s_TouchFrameStep = nullptr;
} // namespace

void TouchTrackerProcessTouches(const plat::ui::TouchSet& touches, const plat::ui::TouchSet& allTouches)
{
    for (const auto& t : touches)
        if (t)
            ProcessOne(t);

    TrackerState& s = State();
    for (int i = 0; i < s.used; ++i)
    {
        TrackedTouch& slot = s.slots[i];
        if (!slot.object || IsFinished(slot.touch.phase) || IsFinished(slot.pendingPhase))
            continue;
        bool present = std::any_of(allTouches.begin(), allTouches.end(),
                                   [&](const auto& t) { return t.get() == slot.object.get(); });
        if (!present)
            slot.touch.phase = kTouchCanceled;
    }
}

void TouchTrackerReset()
{
    TrackerState& s = State();
    for (int i = 0; i < kMaxTrackedTouches; ++i)
    {
        TrackedTouch& slot = s.slots[i];
        slot.touch = Touch{};
        slot.touch.id = i;
        slot.touch.phase = kTouchCanceled;
        slot.object.reset();
        slot.frame = 0;
        slot.pendingPhase = 0;
        s.snapshot[i].object.reset();
    }
    s.used = 0;
    s.snapshotCount = 0;
}

void TouchTrackerFirstFrame()
{
    State().frame = 1;
    TouchTrackerReset();
    ClearAccelerometerQueue();
}

void TouchTrackerUpdateFrame()
{
    TrackerState& s = State();
    const uint32_t F = s.frame;
    for (int i = 0; i < s.used; ++i)
    {
        TrackedTouch& slot = s.slots[i];
        if (!slot.object || slot.frame >= F || IsFinished(slot.touch.phase))
            continue;
        if (IsFinished(slot.pendingPhase))
        {
            slot.touch.phase = slot.pendingPhase;
            slot.pendingPhase = 0;
            slot.touch.deltaPosition = Vector2f(0, 0);
            slot.frame = F;
        }
    }
    for (int i = 0; i < s.used; ++i)
    {
        TrackedTouch& slot = s.slots[i];
        if (!slot.object || slot.frame >= F || IsFinished(slot.touch.phase))
            continue;
        slot.touch.phase = kTouchStationary;
        slot.touch.deltaPosition = Vector2f(0, 0);
        slot.frame = F;
    }
    int count = 0;
    for (int i = 0; i < s.used; ++i)
        if (s.slots[i].object)
            s.snapshot[count++] = s.slots[i];
    for (int i = count; i < s.snapshotCount; ++i)
        s.snapshot[i].object.reset();
    s.snapshotCount = count;
    s.frame = F + 1;
    for (int i = 0; i < s.used; ++i)
    {
        TrackedTouch& slot = s.slots[i];
        if (slot.frame <= F && (!slot.object || IsFinished(slot.touch.phase)))
            slot.object.reset();
    }
    while (s.used > 0 && !s.slots[s.used - 1].object)
        --s.used;
    if (s_TouchFrameStep)
        s_TouchFrameStep();
    ShellPadsUpdate();
}

void TouchTrackerShutdown()
{
    TouchTrackerReset();
    ClearAccelerometerQueue();
    plat::ui::Device& device = plat::ui::Device::Current();
    if (device.isGeneratingDeviceOrientationNotifications())
        device.endGeneratingDeviceOrientationNotifications();
}

uint32_t GetTouchCount()
{
    return uint32_t(State().snapshotCount);
}

bool GetTouch(uint32_t index, Touch* out)
{
    TrackerState& s = State();
    if (index >= uint32_t(s.snapshotCount) || !out)
        return false;
    *out = s.snapshot[index].touch;
    return true;
}

int GetActiveTouchCount()
{
    TrackerState& s = State();
    int n = 0;
    for (int i = 0; i < s.snapshotCount; ++i)
    {
        const TrackedTouch& e = s.snapshot[i];
        if (e.object && !IsFinished(e.touch.phase) && e.touch.type != 1)
            ++n;
    }
    return n;
}

bool IsMousePresent()
{
    return false;
}

bool IsMultiTouchEnabled()
{
    plat::ui::View* view = ShellGetMainView();
    return view && view->isMultipleTouchEnabled();
}

bool TouchPressureSupportedByDevice()
{
    if (ForceTouchOnMainScreen())
        return true;
    // Stylus pressure: the tablet generations that take a stylus, from the
    // release that reports a stylus touch's force.
    return IsSystemVersionAtLeast("9.1") && ShellIsDeviceGenerationInSet();
}

bool IsTouchPressureSupported()
{
    static const bool s_Supported = TouchPressureSupportedByDevice();
    return s_Supported;
}

uint32_t TouchTrackerFrame()
{
    return State().frame;
}

void TouchTrackerSetViewMode(plat::ui::View* view, int mode)
{
    TrackerState& s = State();
    s.ignoredViews.erase(view);
    s.mainViewViews.erase(view);
    if (!view)
        return;
    if (mode == 0)
        s.ignoredViews[view] = view->weak_from_this();
    else if (mode == 1)
        s.mainViewViews[view] = view->weak_from_this();
}

void SetTouchFrameStep(TouchFrameStep step)
{
    s_TouchFrameStep = step;
}

void EngineQueueAccelerometerSampleImpl(float x, float y, float z, double timestamp)
{
    AccelerometerState& a = Accelerometer();
    std::lock_guard<std::mutex> lock(a.mutex);
    const uint32_t frame = TouchTrackerFrame();
    if (a.lastFrame != frame)
        a.samples.clear();
    if (a.samples.size() < size_t(kMaxAccelerometerSamples))
    {
        float delta = a.lastTimestamp > 0 ? float(timestamp - a.lastTimestamp) : 0.0f;
        a.samples.push_back({x, y, z, delta});
    }
    a.last[0] = x;
    a.last[1] = y;
    a.last[2] = z;
    a.lastTimestamp = timestamp;
    a.lastFrame = frame;
}

int GetAccelerometerSamples(AccelerometerSample* out, int capacity)
{
    AccelerometerState& a = Accelerometer();
    std::lock_guard<std::mutex> lock(a.mutex);
    int n = std::min<int>(capacity, int(a.samples.size()));
    std::copy_n(a.samples.begin(), n, out);
    return n;
}

void GetLastAcceleration(float out[3])
{
    AccelerometerState& a = Accelerometer();
    std::lock_guard<std::mutex> lock(a.mutex);
    out[0] = a.last[0];
    out[1] = a.last[1];
    out[2] = a.last[2];
}

extern "C" void EngineTouchesBegan(const plat::ui::TouchSet* touches, const plat::ui::Event* event)
{
    if (touches && event)
        TouchTrackerProcessTouches(*touches, event->allTouches());
}

extern "C" void EngineTouchesMoved(const plat::ui::TouchSet* touches, const plat::ui::Event* event)
{
    if (touches && event)
        TouchTrackerProcessTouches(*touches, event->allTouches());
}

extern "C" void EngineTouchesEnded(const plat::ui::TouchSet* touches, const plat::ui::Event* event)
{
    if (touches && event)
        TouchTrackerProcessTouches(*touches, event->allTouches());
}

extern "C" void EngineTouchesCancelled(const plat::ui::TouchSet* touches, const plat::ui::Event* event)
{
    if (touches && event)
        TouchTrackerProcessTouches(*touches, event->allTouches());
}

extern "C" void EngineSetViewTouchMode(plat::ui::View* view, int mode)
{
    TouchTrackerSetViewMode(view, mode);
}
