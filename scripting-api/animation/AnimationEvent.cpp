/*
 * Gives a new animation event its starting values and describes the event and its two info structs
 * to the scripting runtime. Each registration ties a field name to the C++ member of the same
 * name, so a member renamed, added or removed in the header needs the same change here.
 */
#include "animation/AnimationEvent.h"

#include "zaltro/metadata.h"

namespace OrvexEngine
{
void AnimationEvent::ctor()
{
    m_Time = 0.0f;
    // The empty text, not none: receivers may read them without a test.
    m_FunctionName = System::String::FromUtf8("");
    m_Data = System::String::FromUtf8("");
    m_ObjectReferenceParameter = nullptr;
    m_FloatParameter = 0.0f;
    m_IntParameter = 0;
    m_MessageOptions = 0;
    // Source 0 stands for none and so agrees with the null sender set next.
    m_Source = 0;
    m_StateSender = nullptr;
}
} // namespace OrvexEngine

// The members are public in C++ but registered as private, here and for the clip info below.
ZALTRO_VALUE(OrvexEngine::AnimatorStateInfo, "OrvexEngine", "AnimatorStateInfo", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public)
{
    using S = OrvexEngine::AnimatorStateInfo;
    c.Field("m_Name", &S::m_Name).Private();
    c.Field("m_Path", &S::m_Path).Private();
    c.Field("m_FullPath", &S::m_FullPath).Private();
    c.Field("m_NormalizedTime", &S::m_NormalizedTime).Private();
    c.Field("m_Length", &S::m_Length).Private();
    c.Field("m_Speed", &S::m_Speed).Private();
    c.Field("m_SpeedMultiplier", &S::m_SpeedMultiplier).Private();
    c.Field("m_Tag", &S::m_Tag).Private();
    c.Field("m_Loop", &S::m_Loop).Private();
}

ZALTRO_VALUE(OrvexEngine::AnimatorClipInfo, "OrvexEngine", "AnimatorClipInfo", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public)
{
    c.Field("m_ClipInstanceID", &OrvexEngine::AnimatorClipInfo::m_ClipInstanceID).Private();
    c.Field("m_Weight", &OrvexEngine::AnimatorClipInfo::m_Weight).Private();
}

// Unlike the two structs above, this is a sealed class with a base and a constructor. Its fields
// are registered without Private, in the order the class declares them.
ZALTRO_CLASS_NAMED(OrvexEngine::AnimationEvent, "OrvexEngine", "AnimationEvent", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    using E = OrvexEngine::AnimationEvent;
    c.Base<System::Object>();
    c.Ctor<&E::ctor>();
    c.Field("m_Time", &E::m_Time);
    c.Field("m_FunctionName", &E::m_FunctionName);
    c.Field("m_Data", &E::m_Data);
    c.Field("m_ObjectReferenceParameter", &E::m_ObjectReferenceParameter);
    c.Field("m_FloatParameter", &E::m_FloatParameter);
    c.Field("m_IntParameter", &E::m_IntParameter);
    c.Field("m_MessageOptions", &E::m_MessageOptions);
    c.Field("m_Source", &E::m_Source);
    c.Field("m_StateSender", &E::m_StateSender);
    // Both infos lie inside the event by value, not behind a Ref.
    c.Field("m_AnimatorStateInfo", &E::m_AnimatorStateInfo);
    c.Field("m_AnimatorClipInfo", &E::m_AnimatorClipInfo);
}
