/*
 * Gives the legacy networking types their managed registration and builds the readable text of a
 * view id. The registrations tie each C++ field to the managed name it is known by, and make the
 * getters of the message info callable by name.
 */
#include "core/app/NetworkTypes.h"

#include <string>

#include "zaltro/metadata.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
Ref<System::String> NetworkViewID::ToString() const
{
    // Only c == 1 counts as a scene id. With b = 17 and a = 2 that gives "SceneID: 17 Level
    // Prefix: 2"; with c = 0 it gives "AllocatedID: 17", and the prefix is left out.
    const std::string text = c == 1 ? "SceneID: " + std::to_string(b) + " Level Prefix: " + std::to_string(a)
                                    : "AllocatedID: " + std::to_string(b);
    return System::String::FromUtf8(text);
}
} // namespace OrvexEngine

using namespace OrvexEngine;

namespace
{
constexpr const char* kCoreImage = "OrvexEngine.CoreModule.dll";
} // namespace

ZALTRO_VALUE(NetworkViewID, "OrvexEngine", "NetworkViewID", kCoreImage, zaltro::TypeAttr::Public)
{
    c.Field("a", &NetworkViewID::a).Private();
    c.Field("b", &NetworkViewID::b).Private();
    c.Field("c", &NetworkViewID::c).Private();
}
ZALTRO_VALUE(NetworkMessageInfo, "OrvexEngine", "NetworkMessageInfo", kCoreImage, zaltro::TypeAttr::Public)
{
    c.Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp).Private();
    c.Field("m_Sender", &NetworkMessageInfo::m_Sender).Private();
    c.Field("m_ViewID", &NetworkMessageInfo::m_ViewID).Private();
    c.Method<&NetworkMessageInfo::get_timestamp>("get_timestamp");
    c.Method<&NetworkMessageInfo::get_sender>("get_sender");
    c.Method<&NetworkMessageInfo::get_viewID>("get_viewID");
}
// No constructor is registered, in keeping with the engine making the stream without one.
ZALTRO_CLASS_NAMED(BitStream, "OrvexEngine", "BitStream", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Object>();
    c.Field("m_Ptr", &BitStream::m_Ptr).Private();
}
ZALTRO_CLASS_NAMED(RPC, "OrvexEngine", "RPC", kCoreImage, zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Attribute>();
    c.Ctor<&RPC::ctor>();
}
