// The remote settings' reads: each an internal call over the connect client's store.
#include "core/app/RenderPipeline.h"

#include "zaltro/icall.h"

namespace OrvexEngine
{
// The default travels with the key, so the native store decides when it applies; nothing is chosen
// on this side.
int32_t RemoteSettings::GetInt(Ref<System::String> key, int32_t defaultValue)
{
    return ZALTRO_ICALL("OrvexEngine.RemoteSettings::GetInt(System.String,System.Int32)",
                        int32_t(*)(System::String*, int32_t))(key.get(), defaultValue);
}

float RemoteSettings::GetFloat(Ref<System::String> key, float defaultValue)
{
    return ZALTRO_ICALL("OrvexEngine.RemoteSettings::GetFloat(System.String,System.Single)",
                        float (*)(System::String*, float))(key.get(), defaultValue);
}

bool RemoteSettings::GetBool(Ref<System::String> key, bool defaultValue)
{
    return ZALTRO_ICALL("OrvexEngine.RemoteSettings::GetBool(System.String,System.Boolean)",
                        bool (*)(System::String*, bool))(key.get(), defaultValue);
}

// Key and default are passed as raw pointers, so a null reference arrives in the native call as
// null.
Ref<System::String> RemoteSettings::GetString(Ref<System::String> key, Ref<System::String> defaultValue)
{
    return ZALTRO_ICALL("OrvexEngine.RemoteSettings::GetString(System.String,System.String)",
                        System::String * (*)(System::String*, System::String*))(key.get(), defaultValue.get());
}

// Separates a stored value from a default that happens to equal it: GetInt with default 0 returns
// 0 in both cases.
bool RemoteSettings::HasKey(Ref<System::String> key)
{
    return ZALTRO_ICALL("OrvexEngine.RemoteSettings::HasKey(System.String)", bool (*)(System::String*))(key.get());
}

int32_t RemoteSettings::GetCount()
{
    // Takes no arguments, since the settings are one shared store and not an object.
    return ZALTRO_ICALL("OrvexEngine.RemoteSettings::GetCount()", int32_t(*)())();
}
} // namespace OrvexEngine
