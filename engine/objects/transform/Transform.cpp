#include "engine/objects/transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ChangeEpoch.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"

ORVEX_DEFINE_OBJECT_CLASS(Transform, "Transform", "", kClassID_Transform, false, false)

namespace
{
TransformSceneHooks s_SceneHooks;

TransformHierarchy* NewHierarchy()
{
    return NewWithLabel(TransformHierarchy, kMemTransform);
}

void DeleteHierarchy(TransformHierarchy* h)
{
    GetTransformChangeDispatch().ForgetHierarchy(*h);
    GetTransformHierarchyChangeDispatch().ForgetHierarchy(*h);
    DeleteWithLabel(h, kMemTransform);
}

inline Vector3f ApplyNode(const TransformHierarchy& h, int32_t j, const Vector3f& p)
{
    return RotateVectorByQuat(h.localRotations[j], Scale(h.localScales[j].xyz(), p)) + h.localPositions[j].xyz();
}

inline float SafeReciprocal(float v)
{
    return std::fabs(v) < 1e-9f ? 0.0f : 1.0f / v;
}

inline Vector3f SafeReciprocal(const Vector3f& v)
{
    return {SafeReciprocal(v.x), SafeReciprocal(v.y), SafeReciprocal(v.z)};
}

// Inverse of one node's TRS applied to a point.
inline Vector3f InverseApplyNode(const TransformHierarchy& h, int32_t j, const Vector3f& p)
{
    Vector3f local = RotateVectorByQuat(Conjugate(h.localRotations[j]), p - h.localPositions[j].xyz());
    return Scale(SafeReciprocal(h.localScales[j].xyz()), local);
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    float sq = Dot(q, q);
    if (sq <= 1e-30f)
        return Quaternionf::Identity();
    float inv = 1.0f / std::sqrt(sq);
    return q * inv;
}

void SendToHierarchy(Transform& t, const MessageDescriptor& m, MessageData& d)
{
    SendMessageToTransformHierarchy(t, m, d);
}
} // namespace

void SetTransformSceneHooks(const TransformSceneHooks& hooks)
{
    s_SceneHooks = hooks;
}

uint64_t GetSceneRecordCullingMask(SceneRecord* scene)
{
    if (scene == nullptr || s_SceneHooks.sceneCullingMask == nullptr)
        return ~uint64_t(0);
    return s_SceneHooks.sceneCullingMask(scene);
}

uint64_t GetSceneCullingMask(Transform& root)
{
    return GetSceneRecordCullingMask(root.GetSceneRecord());
}

namespace
{
// Moves on every change of any transform's place in a tree (transforms may be
// made on the loading thread).
ChangeEpoch s_StructureEpoch;

void NoteStructureChange()
{
    s_StructureEpoch.Note();
}
} // namespace

uint64_t Transform::GetStructureEpoch()
{
    return s_StructureEpoch.Get();
}

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Orvex::Component(label, mode), m_Children(kMemTransform)
{
    NoteStructureChange();
    m_Hierarchy = NewHierarchy();
    m_Index = m_Hierarchy->AllocateNode(this);
}

Transform::~Transform()
{
    if (m_Hierarchy)
        CleanupBeforeDestroy();
}

void Transform::Reset()
{
    Super::Reset();
    m_Hierarchy->localPositions[m_Index] = {0, 0, 0, 0};
    m_Hierarchy->localRotations[m_Index] = Quaternionf::Identity();
    m_Hierarchy->localScales[m_Index] = {1, 1, 1, 0};
    m_Hierarchy->localScaleFlags[m_Index] = 0;
}

void Transform::CleanupBeforeDestroy()
{
    NoteStructureChange();
    // Children still attached (destroying a transform alone) become roots.
    while (!m_Children.empty())
    {
        Transform* child = m_Children.back();
        m_Children.pop_back();
        child->m_Parent = nullptr;
        TransformHierarchy* h = NewHierarchy();
        child->MoveSubtreeTo(h, -1);
    }
    if (m_Parent)
    {
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
        m_Parent = nullptr;
        m_Hierarchy->FreeNode(m_Index);
    }
    else
    {
        if (m_Scene && s_SceneHooks.removeRootTransform)
            s_SceneHooks.removeRootTransform(m_Scene, this);
        m_Scene = nullptr;
        DeleteHierarchy(m_Hierarchy);
    }
    m_Hierarchy = nullptr;
    m_Index = -1;
    Super::CleanupBeforeDestroy();
}

// --- hierarchy ---------------------------------------------------------------

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Parent)
        t = t->m_Parent;
    return *t;
}

int Transform::GetHierarchyDepth() const
{
    int depth = 0;
    for (Transform* p = m_Parent; p; p = p->m_Parent)
        ++depth;
    return depth;
}

bool Transform::IsChildOf(const Transform& ancestor) const
{
    for (const Transform* t = this; t; t = t->m_Parent)
        if (t == &ancestor)
            return true;
    return false;
}

int Transform::GetSiblingIndex() const
{
    if (!m_Parent)
        return 0;
    auto& s = m_Parent->m_Children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index)
{
    if (!m_Parent)
        return;
    auto& s = m_Parent->m_Children;
    int count = static_cast<int>(s.size());
    index = std::clamp(index, 0, count - 1);
    int current = GetSiblingIndex();
    if (current == index)
        return;
    s.erase(s.begin() + current);
    s.insert(s.begin() + index, this);
    NoteStructureChange();
    GetTransformChangeDispatch().MarkNode(*m_Parent->m_Hierarchy, m_Parent->m_Index, kInterestHierarchyOrder);
    GetTransformHierarchyChangeDispatch().MarkNode(*m_Parent->m_Hierarchy, m_Parent->m_Index,
                                                   kHierarchyChildrenChanged | kHierarchyAnyChange);
    if (GameObject* go = m_Parent->GetGameObjectPtr())
    {
        MessageData none;
        go->SendNativeMessage(kTransformChildrenChanged, none);
    }
}

void Transform::CopyNodeInto(TransformHierarchy* target, int32_t parentIndex)
{
    TransformHierarchy* old = m_Hierarchy;
    int32_t oldIndex = m_Index;
    int32_t i = target->AllocateNode(this);
    target->localPositions[i] = old->localPositions[oldIndex];
    target->localRotations[i] = old->localRotations[oldIndex];
    target->localScales[i] = old->localScales[oldIndex];
    target->localScaleFlags[i] = old->localScaleFlags[oldIndex];
    target->interestedSystems[i] = old->interestedSystems[oldIndex];
    target->changedSystems[i] = old->changedSystems[oldIndex];
    target->hierarchyInterested[i] = old->hierarchyInterested[oldIndex];
    target->hierarchyChanged[i] = old->hierarchyChanged[oldIndex];
    target->parentIndices[i] = parentIndex;
    // Pending changes travel with the node: its new block must be queued too,
    // or they would be lost when the old block is freed.
    if (target->changedSystems[i])
        GetTransformChangeDispatch().QueueHierarchy(*target);
    if (target->hierarchyChanged[i])
        GetTransformHierarchyChangeDispatch().QueueHierarchy(*target);
    old->FreeNode(oldIndex);
    m_Hierarchy = target;
    m_Index = i;
}

void Transform::MoveSubtreeTo(TransformHierarchy* target, int32_t parentIndex)
{
    CopyNodeInto(target, parentIndex);
    for (Transform* child : m_Children)
        child->MoveSubtreeTo(target, m_Index);
}

bool Transform::SetParent(Transform* newParent, SetParentMode mode)
{
    if (newParent == m_Parent)
        return true;
    GameObject* go = GetGameObjectPtr();
    GameObject* newParentGO = newParent ? newParent->GetGameObjectPtr() : nullptr;
    GameObject* oldParentGO = m_Parent ? m_Parent->GetGameObjectPtr() : nullptr;
    if ((go && go->IsDestroying()) || (newParentGO && newParentGO->IsDestroying()))
        return false;
    if ((oldParentGO && oldParentGO->IsActivating()) || (newParentGO && newParentGO->IsActivating()))
    {
        LogReport("Cannot change GameObject hierarchy while activating or deactivating the parent.", 0, __FILE__,
                  __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    if (newParent && newParent->IsChildOf(*this))
        return false;

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRS;
    if (mode == kWorldPositionStays)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldRS = GetWorldRotationAndScale();
    }

    SceneRecord* scene = GetRoot().m_Scene;
    Transform* oldParent = m_Parent;
    TransformHierarchy* oldHierarchy = m_Hierarchy;
    NoteStructureChange();
    if (oldParent)
    {
        auto& siblings = oldParent->m_Children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    else if (m_Scene)
    {
        if (s_SceneHooks.removeRootTransform)
            s_SceneHooks.removeRootTransform(m_Scene, this);
        m_Scene = nullptr;
    }

    m_Parent = newParent;
    if (newParent)
    {
        newParent->m_Children.push_back(this);
        MoveSubtreeTo(newParent->m_Hierarchy, newParent->m_Index);
        if (!oldParent)
            DeleteHierarchy(oldHierarchy);
    }
    else
    {
        MoveSubtreeTo(NewHierarchy(), -1);
        m_Scene = scene;
        if (scene && s_SceneHooks.addRootTransform)
            s_SceneHooks.addRootTransform(scene, this);
    }

    if (mode == kWorldPositionStays)
    {
        TransformHierarchy& h = *m_Hierarchy;
        Quaternionf parentRotation = GetParentRotation();
        Quaternionf localRotation = NormalizeOrIdentity(Conjugate(parentRotation) * worldRotation);
        h.localRotations[m_Index] = localRotation;
        // local RS = parent RS^-1 * world RS; the scale is what remains after
        // taking out the local rotation.
        Matrix3x3f parentRS = m_Parent ? m_Parent->GetWorldRotationAndScale() : Matrix3x3f();
        Matrix3x3f localRS = worldRS;
        if (parentRS.Invert())
            localRS = MultiplyMatrices3x3(parentRS, worldRS);
        Matrix3x3f inverseRotation;
        QuaternionToMatrix(Conjugate(localRotation), inverseRotation);
        Matrix3x3f scaleMatrix = MultiplyMatrices3x3(inverseRotation, localRS);
        Vector3f scale(scaleMatrix.Get(0, 0), scaleMatrix.Get(1, 1), scaleMatrix.Get(2, 2));
        h.localScales[m_Index].Set(scale);
        h.localScaleFlags[m_Index] = ClassifyLocalScale(scale);
        Vector3f local = m_Parent ? m_Parent->InverseTransformPoint(worldPosition) : worldPosition;
        h.localPositions[m_Index].Set(local);
    }

    MarkSubtree(kInterestAllPose | kInterestParent);
    TransformHierarchyChangeDispatch& hd = GetTransformHierarchyChangeDispatch();
    std::vector<Transform*> stack{this};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        hd.MarkNode(*t->m_Hierarchy, t->m_Index, kHierarchyParentChanged | kHierarchyAnyChange);
        stack.insert(stack.end(), t->m_Children.begin(), t->m_Children.end());
    }
    for (Transform* p : {oldParent, newParent})
        if (p)
        {
            GetTransformChangeDispatch().MarkNode(*p->m_Hierarchy, p->m_Index, kInterestHierarchyOrder);
            hd.MarkNode(*p->m_Hierarchy, p->m_Index, kHierarchyChildrenChanged | kHierarchyAnyChange);
        }

    // A rect transform that keeps its local values keeps its layout: its
    // anchored position holds in the new parent's rectangle, so a copy made
    // at the top of the scene and put under a control lands where its
    // original sits there.
    UI::RectTransform* keepsLayout =
        mode == kLocalPositionStays && Is<UI::RectTransform>() ? static_cast<UI::RectTransform*>(this) : nullptr;
    const Vector2f anchored = keepsLayout ? keepsLayout->GetAnchoredPosition() : Vector2f();
    OnParentChanged();
    if (keepsLayout)
        keepsLayout->SetAnchoredPosition(anchored);
    if (go)
    {
        GameObject::ActivateAwakeRecursive(*go, kDeactivateNormal); // activity may follow the new parent
        MessageData parenting(&kTypeRecordInt, kTransformChangedParenting);
        SendToHierarchy(*this, kTransformChanged, parenting);
        MessageData none;
        SendToHierarchy(*this, kTransformParentChanged, none);
    }
    for (Transform* p : {oldParent, newParent})
        if (p && p->GetGameObjectPtr())
        {
            MessageData none;
            p->GetGameObjectPtr()->SendNativeMessage(kTransformChildrenChanged, none);
        }
    return true;
}

bool Transform::AttachCopiedChild(Transform& child, bool notifyParent)
{
    if (child.m_Parent != nullptr || child.m_Scene != nullptr || IsChildOf(child))
        return false;
    if (GameObject* go = GetGameObjectPtr())
    {
        if (go->IsDestroying())
            return false;
        if (go->IsActivating())
        {
            LogReport("Cannot change GameObject hierarchy while activating or deactivating the parent.", 0, __FILE__,
                      __LINE__, kLogModeError, GetInstanceID());
            return false;
        }
    }
    TransformHierarchy* old = child.m_Hierarchy;
    child.m_Parent = this;
    m_Children.push_back(&child);
    NoteStructureChange();
    child.MoveSubtreeTo(m_Hierarchy, m_Index);
    if (old != m_Hierarchy && old->liveNodes == 0)
        DeleteHierarchy(old);
    if (!notifyParent)
        return true;
    child.MarkSubtree(kInterestAllPose | kInterestParent);
    GetTransformChangeDispatch().MarkNode(*m_Hierarchy, m_Index, kInterestHierarchyOrder);
    GetTransformHierarchyChangeDispatch().MarkNode(*m_Hierarchy, m_Index,
                                                   kHierarchyChildrenChanged | kHierarchyAnyChange);
    if (GameObject* go = GetGameObjectPtr())
    {
        MessageData none;
        go->SendNativeMessage(kTransformChildrenChanged, none);
    }
    return true;
}

void Transform::SetParentForDestroy()
{
    if (!m_Parent)
        return;
    auto& siblings = m_Parent->m_Children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    m_Parent = nullptr;
    NoteStructureChange();
    MoveSubtreeTo(NewHierarchy(), -1);
}

// --- reads -------------------------------------------------------------------

Vector3f Transform::GetLocalPosition() const
{
    return m_Hierarchy->localPositions[m_Index].xyz();
}
Quaternionf Transform::GetLocalRotation() const
{
    return m_Hierarchy->localRotations[m_Index];
}
Vector3f Transform::GetLocalScale() const
{
    return m_Hierarchy->localScales[m_Index].xyz();
}

Vector3f Transform::GetPosition() const
{
    const TransformHierarchy& h = *m_Hierarchy;
    Vector3f p = h.localPositions[m_Index].xyz();
    for (int32_t j = h.parentIndices[m_Index]; j >= 0; j = h.parentIndices[j])
        p = ApplyNode(h, j, p);
    return p;
}

Quaternionf Transform::GetRotation() const
{
    const TransformHierarchy& h = *m_Hierarchy;
    Quaternionf q = h.localRotations[m_Index];
    for (int32_t j = h.parentIndices[m_Index]; j >= 0; j = h.parentIndices[j])
        q = h.localRotations[j] * q;
    return q;
}

Quaternionf Transform::GetParentRotation() const
{
    return m_Parent ? m_Parent->GetRotation() : Quaternionf::Identity();
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    const TransformHierarchy& h = *m_Hierarchy;
    Vector3f p = h.localPositions[m_Index].xyz();
    Quaternionf q = h.localRotations[m_Index];
    for (int32_t j = h.parentIndices[m_Index]; j >= 0; j = h.parentIndices[j])
    {
        p = ApplyNode(h, j, p);
        q = h.localRotations[j] * q;
    }
    position = p;
    rotation = q;
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    const TransformHierarchy& h = *m_Hierarchy;
    Matrix3x3f m = RotationScaleMatrix(h.localRotations[m_Index], h.localScales[m_Index].xyz());
    for (int32_t j = h.parentIndices[m_Index]; j >= 0; j = h.parentIndices[j])
        m = MultiplyMatrices3x3(RotationScaleMatrix(h.localRotations[j], h.localScales[j].xyz()), m);
    return m;
}

Vector3f Transform::GetLossyScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    Matrix3x3f s = MultiplyMatrices3x3(inverseRotation, GetWorldRotationAndScale());
    return {s.Get(0, 0), s.Get(1, 1), s.Get(2, 2)};
}

Vector3f Transform::TransformPoint(const Vector3f& p) const
{
    const TransformHierarchy& h = *m_Hierarchy;
    Vector3f r = p;
    for (int32_t j = m_Index; j >= 0; j = h.parentIndices[j])
        r = ApplyNode(h, j, r);
    return r;
}

Vector3f Transform::TransformDirection(const Vector3f& d) const
{
    return RotateVectorByQuat(GetRotation(), d);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& p) const
{
    const TransformHierarchy& h = *m_Hierarchy;
    int32_t chain[256];
    int n = 0;
    std::vector<int32_t> deep;
    for (int32_t j = m_Index; j >= 0; j = h.parentIndices[j])
    {
        if (n < 256)
            chain[n++] = j;
        else
            deep.push_back(j);
    }
    Vector3f r = p;
    for (auto it = deep.rbegin(); it != deep.rend(); ++it)
        r = InverseApplyNode(h, *it, r);
    while (n > 0)
        r = InverseApplyNode(h, chain[--n], r);
    return r;
}

Matrix4x4f Transform::ComputeLocalToWorldMatrix() const
{
    const TransformHierarchy& h = *m_Hierarchy;
    Matrix4x4f m, level, tmp;
    m.MakeTRS(h.localPositions[m_Index].xyz(), h.localRotations[m_Index], h.localScales[m_Index].xyz());
    for (int32_t j = h.parentIndices[m_Index]; j >= 0; j = h.parentIndices[j])
    {
        level.MakeTRS(h.localPositions[j].xyz(), h.localRotations[j], h.localScales[j].xyz());
        MultiplyAffine3x4(level, m, tmp);
        m = tmp;
    }
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    // inverse(L_node) * ... * inverse(L_root), each inverse = S^-1 * R^-1 * T^-1.
    const TransformHierarchy& h = *m_Hierarchy;
    Matrix4x4f m, level, tmp;
    m.MakeIdentity();
    for (int32_t j = m_Index; j >= 0; j = h.parentIndices[j])
    {
        Vector3f inverseScale = SafeReciprocal(h.localScales[j].xyz());
        Quaternionf inverseRotation = Conjugate(h.localRotations[j]);
        QuaternionToMatrix(inverseRotation, level);
        for (int c = 0; c < 3; ++c)
        {
            level.Get(0, c) *= inverseScale.x;
            level.Get(1, c) *= inverseScale.y;
            level.Get(2, c) *= inverseScale.z;
        }
        level.SetPosition(Scale(inverseScale, RotateVectorByQuat(inverseRotation, -h.localPositions[j].xyz())));
        MultiplyAffine3x4(m, level, tmp);
        m = tmp;
    }
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    Quaternionf inverse = Conjugate(q);
    Matrix4x4f m;
    QuaternionToMatrix(inverse, m);
    m.SetPosition(RotateVectorByQuat(inverse, -p));
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    Matrix4x4f m;
    m.MakeTranslationRotation(p, q);
    return m;
}

uint8_t GetCombinedScaleFlags(const Transform& t)
{
    TransformAccess a = t.GetTransformAccess();
    return GetCombinedScaleFlags(*a.hierarchy, a.index);
}

// --- writes ------------------------------------------------------------------

void Transform::MarkSubtree(uint32_t interests)
{
    // Writers that notify nobody (the animation jobs) pass no interests: no
    // node can be marked, so the subtree is not walked.
    if (interests == 0)
        return;
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    // Descendants move with a changed ancestor: a rotation or scale change of
    // this node also moves their positions.
    uint32_t below = interests;
    if (interests & (kInterestRotation | kInterestScale))
        below |= kInterestPosition;
    d.MarkNode(*m_Hierarchy, m_Index, interests);
    std::vector<Transform*> stack(m_Children.begin(), m_Children.end());
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        d.MarkNode(*t->m_Hierarchy, t->m_Index, below);
        stack.insert(stack.end(), t->m_Children.begin(), t->m_Children.end());
    }
}

void Transform::QueueChanges(uint32_t changeBits)
{
    uint32_t interests = 0;
    if (changeBits & kChangedPosition)
        interests |= kInterestPosition;
    if (changeBits & kChangedRotation)
        interests |= kInterestRotation;
    if (changeBits & kChangedScale)
        interests |= kInterestScale;
    if (interests)
        MarkSubtree(interests);
}

void Transform::DispatchSubtreeChanges(uint32_t interests)
{
    MarkSubtree(interests);
}

void Transform::SetLocalPositionAndMark(const Vector3f& p, uint32_t interest)
{
    TransformFloat4& slot = m_Hierarchy->localPositions[m_Index];
    if (slot.x == p.x && slot.y == p.y && slot.z == p.z)
        return;
    slot.Set(p);
    if (m_NotifiesLocalPositionWrites)
        OnLocalPositionWritten();
    MarkSubtree(interest);
}

void Transform::SetLocalRotationAndMark(const Quaternionf& q, uint32_t interest)
{
    Quaternionf n = NormalizeOrIdentity(q);
    if (m_Hierarchy->localRotations[m_Index] == n)
        return;
    m_Hierarchy->localRotations[m_Index] = n;
    MarkSubtree(interest);
}

void Transform::SetLocalScaleAndMark(const Vector3f& s, uint32_t interest)
{
    TransformFloat4& slot = m_Hierarchy->localScales[m_Index];
    if (slot.x == s.x && slot.y == s.y && slot.z == s.z)
        return;
    slot.Set(s);
    m_Hierarchy->localScaleFlags[m_Index] = ClassifyLocalScale(s);
    MarkSubtree(interest);
}

void Transform::SetLocalPosition(const Vector3f& p)
{
    SetLocalPositionAndMark(p, kInterestPosition);
}
void Transform::SetLocalRotation(const Quaternionf& q)
{
    SetLocalRotationAndMark(q, kInterestRotation);
}
void Transform::SetLocalScale(const Vector3f& s)
{
    SetLocalScaleAndMark(s, kInterestScale);
}

void Transform::SetLocalTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s)
{
    TransformHierarchy& h = *m_Hierarchy;
    Quaternionf n = NormalizeOrIdentity(q);
    uint32_t interests = 0;
    TransformFloat4& ps = h.localPositions[m_Index];
    bool positionChanged = ps.x != p.x || ps.y != p.y || ps.z != p.z;
    if (positionChanged)
    {
        ps.Set(p);
        interests |= kInterestPosition;
    }
    if (!(h.localRotations[m_Index] == n))
    {
        h.localRotations[m_Index] = n;
        interests |= kInterestRotation;
    }
    TransformFloat4& ss = h.localScales[m_Index];
    if (ss.x != s.x || ss.y != s.y || ss.z != s.z)
    {
        ss.Set(s);
        h.localScaleFlags[m_Index] = ClassifyLocalScale(s);
        interests |= kInterestScale;
    }
    if (positionChanged && m_NotifiesLocalPositionWrites)
        OnLocalPositionWritten();
    if (interests)
        MarkSubtree(interests);
}

void Transform::SetPositionWithoutQueue(const Vector3f& p)
{
    Vector3f local = m_Parent ? m_Parent->InverseTransformPoint(p) : p;
    SetLocalPositionAndMark(local, kInterestPosition);
}

void Transform::SetRotationWithoutQueue(const Quaternionf& q)
{
    Quaternionf local = Conjugate(GetParentRotation()) * NormalizeOrIdentity(q);
    SetLocalRotationAndMark(local, kInterestRotation);
}

void Transform::SetPosition(const Vector3f& p)
{
    SetPositionWithoutQueue(p);
}
void Transform::SetRotation(const Quaternionf& q)
{
    SetRotationWithoutQueue(q);
}

void Transform::SetPositionAndRotation(const Vector3f& p, const Quaternionf& q)
{
    SetPositionWithoutQueue(p);
    SetRotationWithoutQueue(q);
}

// --- linking after a load --------------------------------------------------------

void Transform::SetLoadedLocalTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s)
{
    TransformHierarchy& h = *m_Hierarchy;
    h.localPositions[m_Index].Set(p);
    h.localRotations[m_Index] = NormalizeOrIdentity(q);
    h.localScales[m_Index].Set(s);
    h.localScaleFlags[m_Index] = ClassifyLocalScale(s);
}

void Transform::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (m_HasLoadedLinks)
        LinkLoadedHierarchy();
}

// The activity of a subtree that settled as a root and then joined an
// inactive father: none of it is active in the hierarchy.
void Transform::SettleSubtreeInactive(Transform& root)
{
    std::vector<Transform*> stack{&root};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (GameObject* go = t->GetGameObjectPtr())
            go->SettleLoadedActivity(false);
        for (Transform* child : t->m_Children)
            stack.push_back(child);
    }
}

void Transform::LinkLoadedHierarchy()
{
    if (!m_HasLoadedLinks)
        return;
    // Climb to the topmost stored ancestor that is itself waiting to be
    // linked; a father that cannot be found (or a loop) ends the climb.
    Transform* top = this;
    std::unordered_set<Transform*> climbed{this};
    while (top->m_Parent == nullptr && top->m_LoadedFather != 0)
    {
        Transform* father = dynamic_object_cast<Transform>(PPtrToObject(top->m_LoadedFather));
        if (father == nullptr || !father->m_HasLoadedLinks || !climbed.insert(father).second)
            break;
        top = father;
    }
    if (!top->m_HasLoadedLinks)
        return; // linked meanwhile by a load the climb started

    std::vector<Transform*> stack{top};
    while (!stack.empty())
    {
        Transform* node = stack.back();
        stack.pop_back();
        if (!node->m_HasLoadedLinks)
            continue;
        node->m_HasLoadedLinks = false;
        if (node->GetGameObjectPtr() == nullptr && node->GetLoadedGameObjectID() != 0)
            if (GameObject* owner = dynamic_object_cast<GameObject>(PPtrToObject(node->GetLoadedGameObjectID())))
                owner->WireLoadedComponents();

        dynamic_array<InstanceID> childIDs(kMemTempAlloc);
        childIDs.swap(node->m_LoadedChildren);
        for (InstanceID id : childIDs)
        {
            Transform* child = dynamic_object_cast<Transform>(PPtrToObject(id));
            if (child == nullptr || child == node || child->m_Parent != nullptr ||
                child->m_LoadedFather != node->GetInstanceID() || node->IsChildOf(*child))
                continue;
            // A child loaded on demand by this very lookup (objects of a
            // shared-assets file are integrated one at a time) was awakened
            // inside it and, finding this node already linking, linked its
            // own subtree as a root: it still joins its stored father.
            const bool linkedAsRoot = !child->m_HasLoadedLinks;
            TransformHierarchy* old = child->m_Hierarchy;
            child->m_Parent = node;
            node->m_Children.push_back(child);
            NoteStructureChange();
            child->MoveSubtreeTo(node->m_Hierarchy, node->m_Index);
            if (old != node->m_Hierarchy && old->liveNodes == 0)
                DeleteHierarchy(old);
            if (!linkedAsRoot)
                stack.push_back(child);
            else if (GameObject* parentGO = node->GetGameObjectPtr(); parentGO && !parentGO->IsActive())
                SettleSubtreeInactive(*child);
        }

        // Parents are settled before their children: the walk goes down.
        GameObject* go = node->GetGameObjectPtr();
        if (go && go->HasLoadedActivityPending())
        {
            GameObject* parentGO = node->m_Parent ? node->m_Parent->GetGameObjectPtr() : nullptr;
            go->SettleLoadedActivity(parentGO == nullptr || parentGO->IsActive());
        }
    }
}
