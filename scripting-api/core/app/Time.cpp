/*
 * Forwards the static members of Time, SystemInfo and Input to engine functions, each looked up by
 * a string that spells out its managed signature. Scalars and strings come back as plain return
 * values, while vectors and the touch record are filled in through a pointer to a local. Two
 * short-lived macros write the bodies of the getters that take no argument; the remaining wrappers
 * are written out by hand. The end of the file registers the classes with the runtime and
 * describes the fields of Touch one by one.
 */
#include "core/app/Time.h"

#include "zaltro/icall.h"

namespace OrvexEngine
{
// Defines one getter and builds its lookup string from the same tokens, so the C++ name and the
// engine name cannot drift apart. With (Time, float, get_time) the body calls
// "OrvexEngine.Time::get_time()" through a float(*)(). Type must match what the engine function
// returns, because the pointer is cast without a check.
#define ORVEX_STATIC_GETTER(Class, Type, name)                                                                         \
    Type Class::name()                                                                                                 \
    {                                                                                                                  \
        return ZALTRO_ICALL("OrvexEngine." #Class "::" #name "()", Type(*)())();                                       \
    }

ORVEX_STATIC_GETTER(Time, float, get_time)
ORVEX_STATIC_GETTER(Time, float, get_deltaTime)
ORVEX_STATIC_GETTER(Time, float, get_unscaledTime)
ORVEX_STATIC_GETTER(Time, float, get_unscaledDeltaTime)
ORVEX_STATIC_GETTER(Time, float, get_timeScale)
ORVEX_STATIC_GETTER(Time, float, get_realtimeSinceStartup)

void Time::set_timeScale(float value)
{
    // The parameter list in the string uses managed type names, so a float is written
    // System.Single here. The string and the function pointer type have to be changed together.
    ZALTRO_ICALL("OrvexEngine.Time::set_timeScale(System.Single)", void (*)(float))(value);
}

Ref<System::String> SystemInfo::get_operatingSystem()
{
    // Strings do not go through the getter macro, since the engine function returns a raw
    // System::String* while the wrapper returns a Ref; one type argument could not serve for both.
    return ZALTRO_ICALL("OrvexEngine.SystemInfo::get_operatingSystem()", System::String * (*)())();
}
ORVEX_STATIC_GETTER(SystemInfo, int32_t, get_processorCount)
ORVEX_STATIC_GETTER(SystemInfo, int32_t, get_deviceType)
ORVEX_STATIC_GETTER(SystemInfo, bool, get_supportsVibration)
Ref<System::String> SystemInfo::get_deviceModel()
{
    return ZALTRO_ICALL("OrvexEngine.SystemInfo::get_deviceModel()", System::String * (*)())();
}
Ref<System::String> SystemInfo::get_deviceName()
{
    return ZALTRO_ICALL("OrvexEngine.SystemInfo::get_deviceName()", System::String * (*)())();
}

ORVEX_STATIC_GETTER(Input, int32_t, get_touchCount)
ORVEX_STATIC_GETTER(Input, bool, get_mousePresent)
ORVEX_STATIC_GETTER(Input, bool, get_touchSupported)
ORVEX_STATIC_GETTER(Input, int32_t, get_imeCompositionMode)
ORVEX_STATIC_GETTER(SystemInfo, int32_t, get_operatingSystemFamily)
ORVEX_STATIC_GETTER(SystemInfo, int32_t, get_systemMemorySize)
ORVEX_STATIC_GETTER(SystemInfo, int32_t, get_graphicsMemorySize)
ORVEX_STATIC_GETTER(SystemInfo, int32_t, get_graphicsDeviceID)
ORVEX_STATIC_GETTER(SystemInfo, int32_t, get_graphicsDeviceVendorID)
ORVEX_STATIC_GETTER(SystemInfo, int32_t, get_graphicsShaderLevel)
ORVEX_STATIC_GETTER(SystemInfo, bool, get_supportsShadows)
ORVEX_STATIC_GETTER(SystemInfo, bool, get_supportsImageEffects)
ORVEX_STATIC_GETTER(SystemInfo, bool, get_supportsAccelerometer)
ORVEX_STATIC_GETTER(SystemInfo, bool, get_supportsLocationService)
#undef ORVEX_STATIC_GETTER

#define ORVEX_STATIC_TEXT(Class, name)                                                                                 \
    Ref<System::String> Class::name()                                                                                  \
    {                                                                                                                  \
        return ZALTRO_ICALL("OrvexEngine." #Class "::" #name "()", System::String * (*)())();                          \
    }
ORVEX_STATIC_TEXT(SystemInfo, get_processorType)
ORVEX_STATIC_TEXT(SystemInfo, get_graphicsDeviceName)
ORVEX_STATIC_TEXT(SystemInfo, get_graphicsDeviceVendor)
ORVEX_STATIC_TEXT(SystemInfo, get_graphicsDeviceVersion)
ORVEX_STATIC_TEXT(SystemInfo, get_deviceUniqueIdentifier)
ORVEX_STATIC_TEXT(Input, get_compositionString)
#undef ORVEX_STATIC_TEXT

bool Input::GetKeyDown(Ref<System::String> name)
{
    // The two GetKeyDown overloads reach differently named engine functions, GetKeyDownString for
    // a key name and GetKeyDownInt for a key code, so the C++ overload alone decides which one
    // runs.
    return ZALTRO_ICALL("OrvexEngine.Input::GetKeyDownString(System.String)", bool (*)(System::String*))(name.get());
}
bool Input::GetMouseButtonDown(int32_t button)
{
    return ZALTRO_ICALL("OrvexEngine.Input::GetMouseButtonDown(System.Int32)", bool (*)(int32_t))(button);
}
bool Input::GetMouseButtonUp(int32_t button)
{
    return ZALTRO_ICALL("OrvexEngine.Input::GetMouseButtonUp(System.Int32)", bool (*)(int32_t))(button);
}
bool Input::GetButtonDown(Ref<System::String> buttonName)
{
    return ZALTRO_ICALL("OrvexEngine.Input::GetButtonDown(System.String)", bool (*)(System::String*))(buttonName.get());
}
Vector3 Input::get_mousePosition()
{
    // Zeroed before the call, so the result is defined even if the engine function writes nothing.
    // The same pattern serves the other reads that return a structure.
    Vector3 v{};
    ZALTRO_ICALL("OrvexEngine.Input::INTERNAL_get_mousePosition(OrvexEngine.Vector3&)", void (*)(Vector3*))(&v);
    return v;
}
Vector2 Input::get_mouseScrollDelta()
{
    Vector2 v{};
    ZALTRO_ICALL("OrvexEngine.Input::INTERNAL_get_mouseScrollDelta(OrvexEngine.Vector2&)", void (*)(Vector2*))(&v);
    return v;
}
void Input::set_imeCompositionMode(int32_t mode)
{
    // The signature names the managed enum although the value travels as an int32_t; writing
    // System.Int32 in the string would ask for a different function.
    ZALTRO_ICALL("OrvexEngine.Input::set_imeCompositionMode(OrvexEngine.IMECompositionMode)", void (*)(int32_t))(mode);
}
Vector2 Input::get_compositionCursorPos()
{
    Vector2 v{};
    ZALTRO_ICALL("OrvexEngine.Input::INTERNAL_get_compositionCursorPos(OrvexEngine.Vector2&)", void (*)(Vector2*))(&v);
    return v;
}
void Input::set_compositionCursorPos(Vector2 position)
{
    // The engine receives the address of this function's own by-value parameter, which is valid
    // only until the call returns.
    ZALTRO_ICALL("OrvexEngine.Input::INTERNAL_set_compositionCursorPos(OrvexEngine.Vector2&)", void (*)(Vector2*))
    (&position);
}

Touch Input::GetTouch(int32_t index)
{
    Touch touch{};
    // The engine writes a whole Touch through this pointer, so the structure's layout in the
    // header must agree with the engine's record field for field. The index is passed on without a
    // range check here.
    ZALTRO_ICALL("OrvexEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,OrvexEngine.Touch&)",
                 void (*)(int32_t, Touch*))
    (index, &touch);
    return touch;
}

bool Input::GetKeyDown(int32_t key)
{
    return ZALTRO_ICALL("OrvexEngine.Input::GetKeyDownInt(OrvexEngine.KeyCode)", bool (*)(int32_t))(key);
}

bool Input::GetMouseButton(int32_t button)
{
    return ZALTRO_ICALL("OrvexEngine.Input::GetMouseButton(System.Int32)", bool (*)(int32_t))(button);
}

float Input::GetAxisRaw(Ref<System::String> axisName)
{
    return ZALTRO_ICALL("OrvexEngine.Input::GetAxisRaw(System.String)", float (*)(System::String*))(axisName.get());
}
} // namespace OrvexEngine

// The empty body registers the class alone, with no fields or methods listed for the runtime.
ZALTRO_CLASS_NAMED(OrvexEngine::Time, "OrvexEngine", "Time", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
ZALTRO_CLASS_NAMED(OrvexEngine::SystemInfo, "OrvexEngine", "SystemInfo", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
ZALTRO_CLASS_NAMED(OrvexEngine::Input, "OrvexEngine", "Input", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
// Touch is registered as a value type, and its fields are listed in the order in which the
// structure declares them.
ZALTRO_VALUE(OrvexEngine::Touch, "OrvexEngine", "Touch", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Touch;
    c.Field("m_FingerId", &T::m_FingerId).Private();
    c.Field("m_Position", &T::m_Position).Private();
    c.Field("m_RawPosition", &T::m_RawPosition).Private();
    c.Field("m_PositionDelta", &T::m_PositionDelta).Private();
    c.Field("m_TimeDelta", &T::m_TimeDelta).Private();
    c.Field("m_TapCount", &T::m_TapCount).Private();
    c.Field("m_Phase", &T::m_Phase).Private();
    c.Field("m_Type", &T::m_Type).Private();
    c.Field("m_Pressure", &T::m_Pressure).Private();
    // The registered name begins with a small letter after the underscore, unlike the C++ member
    // m_MaximumPossiblePressure. Code that finds the field by name has to use the registered
    // spelling.
    c.Field("m_maximumPossiblePressure", &T::m_MaximumPossiblePressure).Private();
    c.Field("m_Radius", &T::m_Radius).Private();
    c.Field("m_RadiusVariance", &T::m_RadiusVariance).Private();
    c.Field("m_AltitudeAngle", &T::m_AltitudeAngle).Private();
    c.Field("m_AzimuthAngle", &T::m_AzimuthAngle).Private();
}
