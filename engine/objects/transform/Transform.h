#pragma once
// Transform: the position, rotation and scale of a game object relative to its
// parent. The local values live in the TransformHierarchy block of the root's
// tree; the Transform keeps its parent, its children in sibling order, and the
// root-list link that the scene manager maintains.
#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/objects/Component.h"
#include "engine/objects/transform/TransformChangeDispatch.h"

class SceneRecord;

enum SetParentMode : int32_t
{
    kWorldPositionStays = 1,
    kLocalPositionStays = 2,
};

// Bit of the "OnTransformChanged" argument for re-parenting.
constexpr int32_t kTransformChangedParenting = 0x200;

// Called when a transform becomes or stops being a root of its scene, and
// when a scene's culling mask is asked for. Filled by the scene manager.
struct TransformSceneHooks
{
    void (*addRootTransform)(SceneRecord* scene, Transform* root) = nullptr;
    void (*removeRootTransform)(SceneRecord* scene, Transform* root) = nullptr;
    uint64_t (*sceneCullingMask)(SceneRecord* scene) = nullptr;
};
void SetTransformSceneHooks(const TransformSceneHooks& hooks);
// Culling mask of the scene of a root transform; all bits when it has none.
uint64_t GetSceneCullingMask(Transform& root);
// Culling mask of a scene; all bits for none (or without a scene manager).
uint64_t GetSceneRecordCullingMask(SceneRecord* scene);

class Transform : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Transform, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // After a read: links the stored parent and children (see LinkLoadedHierarchy).
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Links the hierarchy a read stored, from the topmost stored ancestor that
    // can be found down through every stored child: a child is attached only
    // when it is a Transform without a parent yet (its own subtree may be
    // linked already, when this walk loaded it), names this parent as its father
    // and is not an ancestor of it (so a file cannot make a cycle or give a
    // transform two parents). Attached subtrees move into the parent's block;
    // the game objects met on the way are wired and their activity settled
    // top-down. Children that fail the checks stay roots.
    void LinkLoadedHierarchy();
    bool HasLoadedLinks() const { return m_HasLoadedLinks; }
    // Local values from stored data, without change notifications (the
    // rotation is normalised as any rotation write would be).
    void SetLoadedLocalTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s);
    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;
    void Reset() override;
    void CleanupBeforeDestroy() override;

    TransformAccess GetTransformAccess() const { return {m_Hierarchy, m_Index}; }

    // --- hierarchy ---
    Transform* GetParent() const { return m_Parent; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t i) const { return *m_Children[i]; }
    const dynamic_array<Transform*>& GetChildren() const { return m_Children; }
    Transform& GetRoot();
    int GetHierarchyDepth() const;
    bool IsChildOf(const Transform& ancestor) const; // itself or below it
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // Same parent: success. Refused silently when either game object is being
    // destroyed or the parent is this transform or below it; refused with an
    // error while the old or new parent's game object is being (de)activated.
    bool SetParent(Transform* newParent, SetParentMode mode = kWorldPositionStays);
    // A count that moves whenever any transform is made or destroyed, or gets
    // another parent, child or sibling place: a system that keeps a copy of a
    // tree's shape walks it again only once this has moved.
    static uint64_t GetStructureEpoch();

    // Appends a root transform that nothing has seen yet (a fresh copy, not
    // awakened) as the last child, moving its subtree into this block. The
    // copy gets no messages: it learns its place when it is awakened. With
    // `notifyParent` this side hears of the new child as after SetParent.
    // Refused (false) when the child has a parent or a scene, is this
    // transform or above it, or when this game object is being destroyed or
    // (with an error) being activated.
    bool AttachCopiedChild(Transform& child, bool notifyParent);
    // Leaves the parent without notifications (the subtree is being destroyed).
    void SetParentForDestroy();

    // --- reads ---
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f GetLossyScale() const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Vector3f TransformPoint(const Vector3f& p) const;
    Vector3f TransformDirection(const Vector3f& d) const; // rotation only
    Vector3f InverseTransformPoint(const Vector3f& p) const;
    Matrix4x4f ComputeLocalToWorldMatrix() const;
    void CalculateLocalToWorldMatrix(Matrix4x4f& out) const { out = ComputeLocalToWorldMatrix(); }
    // Inverse TRS; reciprocal scale components below 1e-9 are taken as 0.
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;

    // --- writes (changes queued only when the value changed) ---
    void SetLocalPosition(const Vector3f& p);
    // Normalised; a squared length up to 1e-30 becomes the identity.
    void SetLocalRotation(const Quaternionf& q);
    void SetLocalScale(const Vector3f& s);
    void SetLocalPositionAndMark(const Vector3f& p, uint32_t interest);
    void SetLocalRotationAndMark(const Quaternionf& q, uint32_t interest);
    void SetLocalScaleAndMark(const Vector3f& s, uint32_t interest);
    void SetLocalTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s);
    void SetLocalPositionRotationScale(const Vector3f& p, const Quaternionf& q, const Vector3f& s)
    {
        SetLocalTRS(p, q, s);
    }
    void SetPosition(const Vector3f& p);
    void SetRotation(const Quaternionf& q);
    void SetPositionAndRotation(const Vector3f& p, const Quaternionf& q);
    // World values through the parent; the change bits are set without queuing messages.
    void SetPositionWithoutQueue(const Vector3f& p);
    void SetRotationWithoutQueue(const Quaternionf& q);

    // Marks the change bits (1 position, 2 rotation, 8 scale) on this node and
    // its descendants and queues the hierarchy with the change dispatch.
    void QueueChanges(uint32_t changeBits);
    // Marks this node and its descendants with the given interest kinds.
    void DispatchSubtreeChanges(uint32_t interests);

    // --- scene root list (maintained by the scene manager) ---
    SceneRecord* GetSceneRecord() const { return m_Scene; }
    void SetSceneRecord(SceneRecord* scene) { m_Scene = scene; }
    Transform* m_RootPrev = nullptr;
    Transform* m_RootNext = nullptr;

protected:
    // Rect transforms recompute their rectangle when placement changes.
    virtual void OnParentChanged() {}
    // Called after a local position write when m_NotifiesLocalPositionWrites is
    // set (rect transforms keep their anchored position in step); plain
    // transforms pay one predictable branch instead of a virtual call.
    virtual void OnLocalPositionWritten() {}
    bool m_NotifiesLocalPositionWrites = false;

private:
    static void SettleSubtreeInactive(Transform& root);
    void MarkSubtree(uint32_t interests);
    void MoveSubtreeTo(TransformHierarchy* target, int32_t parentIndex);
    void CopyNodeInto(TransformHierarchy* target, int32_t parentIndex);
    Quaternionf GetParentRotation() const;

    TransformHierarchy* m_Hierarchy = nullptr;
    int32_t m_Index = -1;
    Transform* m_Parent = nullptr;
    dynamic_array<Transform*> m_Children;
    SceneRecord* m_Scene = nullptr;
    // What a read stored, until the awakening after the load links it.
    dynamic_array<InstanceID> m_LoadedChildren;
    InstanceID m_LoadedFather = 0;
    bool m_HasLoadedLinks = false;
};

uint8_t GetCombinedScaleFlags(const Transform& t);
