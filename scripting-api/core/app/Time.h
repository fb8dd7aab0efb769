/*
 * Declares static entry points for time, device and input queries, plus the one structure here
 * that carries data. Time, SystemInfo and Input declare no instance fields, so nothing has to be
 * created before they are called. A caller reads get_touchCount and then fetches single records
 * with Input::GetTouch, which returns a Touch by value. Since the engine fills that record through
 * a pointer, its fields are a binary layout and not just a list of members.
 */
#pragma once
// OrvexEngine.Time, SystemInfo, Input's touch and key reads and the Touch
// record: plain internal calls over the engine's time manager, device facts
// and the frame's input state.

#include <cstdint>

#include "core/math/Vector.h"

namespace OrvexEngine
{
class Time : public System::Object
{
    ZALTRO_DECLARE(Time)
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_timeScale();
    static void set_timeScale(float value);
    static float get_realtimeSinceStartup();
};

class SystemInfo : public System::Object
{
    ZALTRO_DECLARE(SystemInfo)
    static Ref<System::String> get_operatingSystem();
    static int32_t get_processorCount();
    static Ref<System::String> get_deviceModel();
    static Ref<System::String> get_deviceName();
    static int32_t get_deviceType();
    static bool get_supportsVibration();
    static int32_t get_operatingSystemFamily();
    static Ref<System::String> get_processorType();
    static int32_t get_systemMemorySize();
    static int32_t get_graphicsMemorySize();
    static Ref<System::String> get_graphicsDeviceName();
    static Ref<System::String> get_graphicsDeviceVendor();
    static Ref<System::String> get_graphicsDeviceVersion();
    static int32_t get_graphicsDeviceID();
    static int32_t get_graphicsDeviceVendorID();
    static int32_t get_graphicsShaderLevel();
    static bool get_supportsShadows();
    static bool get_supportsImageEffects();
    static Ref<System::String> get_deviceUniqueIdentifier();
    static bool get_supportsAccelerometer();
    static bool get_supportsLocationService();
};

// Seventeen words as the touch tracker copies them out.
struct Touch
{
    ZALTRO_DECLARE(Touch)
    int32_t m_FingerId;
    // The three vectors take two words each, so m_TimeDelta begins after 1 + 2 + 2 + 2 = 7 words,
    // at byte 28. Inserting or reordering a field shifts what every later field reads.
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    int32_t m_Phase;
    int32_t m_Type;
    float m_Pressure;
    float m_MaximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    int32_t get_phase() const { return m_Phase; }
    int32_t get_type() const { return m_Type; }
};
// Four bytes times seventeen words gives 68. The check catches a change of size, but not two
// fields of equal size that have traded places.
static_assert(sizeof(Touch) == 68, "the touch record is seventeen words");

class Input : public System::Object
{
    ZALTRO_DECLARE(Input)
    static Touch GetTouch(int32_t index);
    static int32_t get_touchCount();
    static bool GetKeyDown(int32_t key);
    // Takes the key's name, whereas the overload above takes its numeric code; each has its own
    // engine function.
    static bool GetKeyDown(Ref<System::String> name);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static bool GetButtonDown(Ref<System::String> buttonName);
    static float GetAxisRaw(Ref<System::String> axisName);
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static bool get_touchSupported();
    static int32_t get_imeCompositionMode();
    static void set_imeCompositionMode(int32_t mode);
    static Ref<System::String> get_compositionString();
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 position);
};
} // namespace OrvexEngine
