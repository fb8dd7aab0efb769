#include "core/playables/PlayableHandle.h"

namespace OrvexEngine::Playables
{
int32_t PlayableHandle::GetHashCode() const
{
    // The runtime's hash of a pointer folds its halves; that of an int32 is itself.
    const uint64_t bits = uint64_t(m_Handle);
    const int32_t pointerHash = int32_t(uint32_t(bits) ^ uint32_t(bits >> 32));
    return pointerHash ^ m_Version;
}
} // namespace OrvexEngine::Playables

ZALTRO_VALUE(OrvexEngine::Playables::PlayableHandle, "OrvexEngine.Playables", "PlayableHandle",
             "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &OrvexEngine::Playables::PlayableHandle::m_Handle);
    c.Field("m_Version", &OrvexEngine::Playables::PlayableHandle::m_Version);
}
