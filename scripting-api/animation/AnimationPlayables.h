#pragma once
// OrvexEngine.Animations: the value-type wrappers of the animation playables.
// Each carries one playable handle; the constructors that take a handle check
// that it names a playable of their own kind.
#include "animation/Playables.h"

namespace OrvexEngine::Animations
{
using Playables::PlayableHandle;

struct AnimationLayerMixerPlayable
{
    ZALTRO_DECLARE(AnimationLayerMixerPlayable)
    PlayableHandle m_Handle;
    struct Statics
    {
        PlayableHandle nullHandle;
    };
    ZALTRO_STATICS(Statics)

    // A valid handle of another playable type raises the invalid cast.
    void ctor(PlayableHandle handle);
    PlayableHandle GetHandle() const { return m_Handle; }
    static AnimationLayerMixerPlayable get_Null() { return {S().nullHandle}; }
    bool Equals(AnimationLayerMixerPlayable other) const
    {
        return PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
    }
};

struct AnimationMixerPlayable
{
    ZALTRO_DECLARE(AnimationMixerPlayable)
    PlayableHandle m_Handle;
    struct Statics
    {
        PlayableHandle nullHandle;
    };
    ZALTRO_STATICS(Statics)

    void ctor(PlayableHandle handle);
    PlayableHandle GetHandle() const { return m_Handle; }
    static AnimationMixerPlayable get_Null() { return {S().nullHandle}; }
    bool Equals(AnimationMixerPlayable other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }
};

struct AnimatorControllerPlayable
{
    ZALTRO_DECLARE(AnimatorControllerPlayable)
    PlayableHandle m_Handle;
    struct Statics
    {
        PlayableHandle nullHandle;
    };
    ZALTRO_STATICS(Statics)

    // Starts from the null handle, then takes the given one (SetHandle).
    void ctor(PlayableHandle handle);
    // Refuses to replace a valid handle, and a handle of another type.
    void SetHandle(PlayableHandle handle);
    PlayableHandle GetHandle() const { return m_Handle; }
    static AnimatorControllerPlayable get_Null() { return {S().nullHandle}; }
    bool Equals(AnimatorControllerPlayable other) const
    {
        return PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
    }
};

struct AnimationClipPlayable
{
    ZALTRO_DECLARE(AnimationClipPlayable)
    PlayableHandle m_Handle;
    PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(AnimationClipPlayable other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }
};

struct AnimationOffsetPlayable
{
    ZALTRO_DECLARE(AnimationOffsetPlayable)
    PlayableHandle m_Handle;
    PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(AnimationOffsetPlayable other) const
    {
        return PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
    }
};
} // namespace OrvexEngine::Animations
