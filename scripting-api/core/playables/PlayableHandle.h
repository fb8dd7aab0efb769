#pragma once
// OrvexEngine.Playables.PlayableHandle: a native playable node and the
// version it had when the handle was taken. Two handles are the same playable
// only when both the node and the version agree, so a handle to a node that
// was freed and reused never compares equal to the new one.

#include <cstdint>

#include "zaltro/register.h"

namespace OrvexEngine::Playables
{
struct PlayableHandle
{
    ZALTRO_DECLARE(PlayableHandle)
    intptr_t m_Handle;
    int32_t m_Version;

    static PlayableHandle get_Null() { return PlayableHandle{0, 10}; }
    static bool CompareVersion(PlayableHandle lhs, PlayableHandle rhs)
    {
        return lhs.m_Handle == rhs.m_Handle && lhs.m_Version == rhs.m_Version;
    }
    static bool Equal(PlayableHandle lhs, PlayableHandle rhs) { return CompareVersion(lhs, rhs); }
    static bool NotEqual(PlayableHandle lhs, PlayableHandle rhs) { return !CompareVersion(lhs, rhs); }
    int32_t GetHashCode() const;
};
} // namespace OrvexEngine::Playables
