#pragma once
// OrvexEngine.AnimationCurve and OrvexEngine.Gradient: classes over native
// blocks the engine creates in Init and frees in Cleanup; Keyframe crosses to
// the engine with the native key's layout.

#include <cstdint>

#include "System/Exception.h"
#include "zaltro/array.h"
#include "zaltro/object.h"

namespace OrvexEngine
{
struct Keyframe
{
    ZALTRO_DECLARE(Keyframe)
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;
    void ctor(float time, float value)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = 0.0f;
        m_OutTangent = 0.0f;
    }
    void ctor(float time, float value, float inTangent, float outTangent)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = inTangent;
        m_OutTangent = outTangent;
    }
};

class AnimationCurve final : public System::Object
{
    ZALTRO_DECLARE(AnimationCurve)
    intptr_t m_Ptr;
    void ctor(Ref<zaltro::Array<Keyframe>> keys);
    void ctor() { ctor(nullptr); }
    float Evaluate(float time);
    void Finalize() override;
};

class Gradient final : public System::Object
{
    ZALTRO_DECLARE(Gradient)
    intptr_t m_Ptr;
    void ctor();
    void Finalize() override;
};
} // namespace OrvexEngine
