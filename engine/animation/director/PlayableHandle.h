#pragma once
// Handles to playable graphs, playables and outputs. Outside code never keeps
// a pointer to these objects: it keeps a handle, which names a pooled node and
// the node's version when the handle was issued. Releasing the node bumps its
// version, so every handle issued before stays invalid, even after the node is
// reused for another object.
#include <cstdint>

#include "engine/core/threads/ChangeEpoch.h"

class Playable;
class PlayableGraph;
class PlayableOutput;

struct PlayableHandleNode
{
    void* link; // the pool's lock-free stack link; first word by its contract
    uint32_t version;
    void* target;
};

enum PlayableHandleKind : int
{
    kPlayableHandleKindPlayable = 0,
    kPlayableHandleKindGraph = 1,
    kPlayableHandleKindOutput = 2,
    kPlayableHandleKindCount = 3,
};

// Versions of the null handles; a null node makes them invalid whatever the
// version.
constexpr uint32_t kNullPlayableHandleVersion = 10;
constexpr uint32_t kNullGraphHandleVersion = 69;
constexpr uint32_t kNullOutputHandleVersion = 69;
// Nodes created on demand start at this version; those made at start-up one above.
constexpr uint32_t kFreshHandleNodeVersion = 10;
constexpr uint32_t kPreallocatedHandleNodeVersion = 11;
constexpr int kPreallocatedPlayableHandleNodes = 128;

template <typename T, uint32_t NullVersion> struct BasicPlayableHandle
{
    PlayableHandleNode* node = nullptr;
    uint32_t version = NullVersion;

    bool IsValid() const { return node != nullptr && node->version == version; }
    // The named object, or null when the handle is invalid.
    T* Resolve() const { return IsValid() ? static_cast<T*>(node->target) : nullptr; }
    static BasicPlayableHandle Null() { return BasicPlayableHandle(); }
    bool operator==(const BasicPlayableHandle& o) const { return node == o.node && version == o.version; }
};

typedef BasicPlayableHandle<Playable, kNullPlayableHandleVersion> PlayableHandle;
typedef BasicPlayableHandle<PlayableGraph, kNullGraphHandleVersion> PlayableGraphHandle;
typedef BasicPlayableHandle<PlayableOutput, kNullOutputHandleVersion> PlayableOutputHandle;

// Node pools, one per kind. Without pools (before start-up, after clean-up)
// nodes are allocated and freed directly.
void CreatePlayableHandlePools();
void DestroyPlayableHandlePools();
PlayableHandleNode* AcquirePlayableHandleNode(PlayableHandleKind kind, void* target);
// target = null, version += 1, back to the pool. null does nothing.
void ReleasePlayableHandleNode(PlayableHandleKind kind, PlayableHandleNode* node);
// Invalidates the handles of a node at once without giving the node back yet.
void InvalidatePlayableHandleNode(PlayableHandleNode* node);

// Moves whenever a handle may have stopped resolving to a live playable: a
// node invalidated, a playable marked destroyed, an output given a source, a
// graph started. While it stands, no output has gained a dead source, so the
// flush that looks for dead sources has nothing to find.
// Read once per graph and frame by the plain walk, so it is read in place.
extern ChangeEpoch g_PlayableLifetimeEpoch;
inline uint64_t GetPlayableLifetimeEpoch()
{
    return g_PlayableLifetimeEpoch.Get();
}
inline void NotePlayableLifetimeChange()
{
    g_PlayableLifetimeEpoch.Note();
}
