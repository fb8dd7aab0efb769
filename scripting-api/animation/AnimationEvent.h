#pragma once
// OrvexEngine.AnimationEvent: what a clip's event hands the script method it
// names. The engine fills an instance by this field layout, so the fields
// stay in this order. AnimatorStateInfo and AnimatorClipInfo: the animator
// state and the clip an event fired from.
#include <cstdint>

#include "core/objects/Object.h"
#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
struct AnimatorStateInfo
{
    ZALTRO_DECLARE(AnimatorStateInfo)
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;
};

struct AnimatorClipInfo
{
    ZALTRO_DECLARE(AnimatorClipInfo)
    int32_t m_ClipInstanceID;
    float m_Weight;
};

class AnimationEvent : public System::Object
{
    ZALTRO_DECLARE(AnimationEvent)
public:
    float m_Time;
    Ref<System::String> m_FunctionName;
    Ref<System::String> m_Data;
    Ref<Object> m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source; // 0 none, 1 a legacy animation state, 2 an animator
    // The legacy animation state that sent the event; this runtime has no
    // legacy animation, so it stays none.
    Ref<System::Object> m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;

    void ctor();
};
} // namespace OrvexEngine
