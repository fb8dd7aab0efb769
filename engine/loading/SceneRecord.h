#pragma once
// One scene of the running game: where it comes from, its state, its four
// per-scene managers and the list of its root transforms (linked through the
// transforms themselves, in the order they became roots). Reference counted:
// the scene manager's lists and the scene's load operation each hold one.
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Object.h"

class Transform;
class AwakeAfterLoadQueue;

class SceneRecord
{
public:
    enum State : int32_t
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };
    static constexpr int kLevelManagerCount = 4;
    static constexpr int kFirstLevelManagerSlot = 24;

    // `embedded` records live inside their owner and are never freed by a release.
    SceneRecord(MemoryLabel objectLabel, const CoreString& path, const CoreString& sharedAssetsPath,
                const uint8_t* guid, int32_t buildIndex, bool embedded = false);
    ~SceneRecord();
    SceneRecord(const SceneRecord&) = delete;
    SceneRecord& operator=(const SceneRecord&) = delete;

    static SceneRecord* Create(MemoryLabel objectLabel, const CoreString& path, const CoreString& sharedAssetsPath,
                               const uint8_t* guid, int32_t buildIndex);
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    MemoryLabel GetObjectLabel() const { return m_ObjectLabel; }
    int32_t GetHandle() const { return m_Handle; }
    const CoreString& GetPath() const { return m_Path; }
    const CoreString& GetName() const { return m_Name; }
    const CoreString& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const uint8_t* GetGUID() const { return m_GUID; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    State GetState() const { return m_State; }
    void SetState(State state) { m_State = state; }

    // --- roots ---
    // Appends an unlinked transform and makes this its scene; tells
    // gameObjectSceneChanged. A linked transform is left untouched.
    void AddRootTransform(Transform& transform);
    // Unlinks it when linked here and clears its scene.
    void RemoveRootTransform(Transform& transform);
    // Unlinks every root, leaving the objects alive.
    void DetachAllRoots();
    Transform* GetFirstRoot() const { return m_FirstRoot; }
    size_t GetRootCount() const { return m_RootCount; }
    void GetRoots(dynamic_array<Transform*>& out) const;
    bool IsLinkedHere(const Transform& transform) const;
    // Moves every root of `source` to the end of this list (merging).
    void TakeRootsFrom(SceneRecord& source);

    // --- per-scene managers (manager-table entries 24..27) ---
    InstanceID GetLevelManagerID(int index) const { return m_LevelManagers[index]; }
    // The manager for a manager-table slot 24..27 (loaded when needed), or null.
    Object* GetLevelManager(int slot) const;
    void InstallLevelManagers();
    void AssignLevelManagers(AwakeAfterLoadQueue& queue);
    void DestroyLevelManagers();

private:
    MemoryLabel m_ObjectLabel;
    std::atomic<int32_t> m_RefCount{1};
    int32_t m_Handle;
    CoreString m_Path;
    CoreString m_Name;
    CoreString m_SharedAssetsPath;
    uint8_t m_GUID[16];
    int32_t m_BuildIndex;
    State m_State = kNotLoaded;
    InstanceID m_LevelManagers[kLevelManagerCount] = {0, 0, 0, 0};
    Transform* m_FirstRoot = nullptr;
    Transform* m_LastRoot = nullptr;
    size_t m_RootCount = 0;
    bool m_Embedded;
};
