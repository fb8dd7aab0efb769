#pragma once
// OrvexEngine.Playables: the scripts' view of the engine's playable graph.
// Handles name a native node by its address and the version the node had
// when the handle was issued, so a handle to a freed and reused node no
// longer matches; the engine asks playable assets for their playables and
// durations by name.
#include <cstdint>

#include "core/objects/Component.h"
#include "zaltro/array.h"
#include "zaltro/gc.h"
#include "zaltro/object.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
class GameObject;

namespace Playables
{
struct PlayableHandle
{
    ZALTRO_DECLARE(PlayableHandle)
    intptr_t m_Handle;
    int32_t m_Version;

    static PlayableHandle get_Null() { return PlayableHandle{0, 10}; }
    static bool CompareVersion(PlayableHandle a, PlayableHandle b)
    {
        return a.m_Handle == b.m_Handle && a.m_Version == b.m_Version;
    }
    static bool Equal(PlayableHandle a, PlayableHandle b) { return CompareVersion(a, b); }
    static bool NotEqual(PlayableHandle a, PlayableHandle b) { return !CompareVersion(a, b); }
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const;
    // Through the engine: true while the node exists with this version.
    bool IsValid() const;
    static Ref<System::Type> GetPlayableTypeOf(PlayableHandle handle);
    // Whether the node's playable is exactly of the wrapper class T.
    template <class T> bool IsPlayableOfKind() const
    {
        Ref<System::Type> type = GetPlayableTypeOf(*this);
        return type.get() != nullptr && type.get() == System::Type::GetTypeFromClass(T::StaticClass()).get();
    }
};

struct PlayableOutputHandle
{
    ZALTRO_DECLARE(PlayableOutputHandle)
    intptr_t m_Handle;
    int32_t m_Version;

    static PlayableOutputHandle get_Null() { return PlayableOutputHandle{0, 2147483647}; }
    static bool CompareVersion(PlayableOutputHandle a, PlayableOutputHandle b)
    {
        return a.m_Handle == b.m_Handle && a.m_Version == b.m_Version;
    }
    static bool Equal(PlayableOutputHandle a, PlayableOutputHandle b) { return CompareVersion(a, b); }
    static bool NotEqual(PlayableOutputHandle a, PlayableOutputHandle b) { return !CompareVersion(a, b); }
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const;
};

struct Playable
{
    ZALTRO_DECLARE(Playable)
    PlayableHandle m_Handle;

    struct Statics
    {
        PlayableHandle nullHandle;
    };
    ZALTRO_STATICS(Statics)

    void ctor(PlayableHandle handle) { m_Handle = handle; }
    PlayableHandle GetHandle() const { return m_Handle; }
    static Playable get_Null() { return Playable{S().nullHandle}; }
    bool Equals(Playable other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }
};

struct PlayableOutput
{
    ZALTRO_DECLARE(PlayableOutput)
    PlayableOutputHandle m_Handle;

    struct Statics
    {
        PlayableOutputHandle nullHandle;
    };
    ZALTRO_STATICS(Statics)

    void ctor(PlayableOutputHandle handle) { m_Handle = handle; }
    PlayableOutputHandle GetHandle() const { return m_Handle; }
    static PlayableOutput get_Null() { return PlayableOutput{S().nullHandle}; }
    bool Equals(PlayableOutput other) const { return PlayableOutputHandle::CompareVersion(m_Handle, other.m_Handle); }
};

struct PlayableGraph
{
    ZALTRO_DECLARE(PlayableGraph)
    intptr_t m_Handle;
    int32_t m_Version;
};

struct PlayableBinding
{
    ZALTRO_DECLARE(PlayableBinding)
    Ref<System::String> m_StreamName;
    Ref<System::Object> m_SourceObject;
    Ref<System::Type> sourceBindingType; // the backing field of `sourceBindingType`

    struct Statics
    {
        Ref<zaltro::Array<PlayableBinding>> None;
        double DefaultDuration;
    };
    ZALTRO_STATICS(Statics)

    Ref<System::Type> get_sourceBindingType() const { return sourceBindingType; }
    static Ref<zaltro::Array<PlayableBinding>> get_None() { return S().None; }
    static double get_DefaultDuration() { return S().DefaultDuration; }
};

// A script-data asset that makes a playable when the engine asks for one.
class PlayableAsset : public ScriptableObject
{
    ZALTRO_DECLARE(PlayableAsset)
public:
    void ctor();
    virtual Playable CreatePlayable(PlayableGraph graph, Ref<GameObject> owner);
    virtual double get_duration();

    // Called by the engine by name; the result goes to the native address.
    static void Internal_CreatePlayable(Ref<PlayableAsset> asset, PlayableGraph graph, Ref<GameObject> owner,
                                        intptr_t result);
    static void Internal_GetPlayableAssetDuration(Ref<PlayableAsset> asset, intptr_t result);
};

class PlayableBehaviour : public System::Object
{
    ZALTRO_DECLARE(PlayableBehaviour)
public:
    void ctor() {}
    // A shallow copy: the same class with every field copied.
    Ref<System::Object> Clone();
};
} // namespace Playables
} // namespace OrvexEngine
