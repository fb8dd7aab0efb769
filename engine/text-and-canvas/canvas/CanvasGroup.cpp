/*
 * Fades a branch of UI by announcing group changes down the transform hierarchy and multiplying
 * group alphas on the way up. A change to a group, or to its place in the hierarchy, sends
 * kCanvasGroupChanged to everything below it, and the handler here only marks each renderer dirty.
 * The alpha itself is worked out by ComputeInheritedAlpha, which reads the groups afresh, so no
 * combined value is stored in a group.
 */
#include "engine/text-and-canvas/canvas/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/text-and-canvas/canvas/CanvasMessages.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(UI::CanvasGroup, "CanvasGroup", "UI", UI::CanvasGroup::kClassID, false, true)

namespace UI
{
namespace
{
float ClampAlpha(float alpha)
{
    // NaN needs its own test: std::clamp compares with less-than, which is false for NaN, and
    // would hand it back unchanged.
    return std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

void HandleCanvasGroupChanged(void* receiver, int32_t, MessageData&)
{
    // The cast goes through Object first because a void pointer must return to the type it came
    // from before it is cast down.
    static_cast<CanvasRenderer*>(static_cast<Object*>(receiver))->MarkDirty(kDirtyRebuild | kDirtyAlpha);
}

// A group that moves, or whose children change, may cover other renderers.
void HandleGroupHierarchyChanged(void* receiver, int32_t, MessageData&)
{
    CanvasGroup* group = static_cast<CanvasGroup*>(static_cast<Object*>(receiver));
    if (group->GetEnabled())
        group->AnnounceChange();
}
} // namespace

CanvasGroup::CanvasGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

CanvasGroup::~CanvasGroup() = default;

template <class TransferFunction> void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(CanvasGroup)

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = ClampAlpha(alpha);
    if (GetEnabled())
        AnnounceChange();
}

void CanvasGroup::SetIgnoreParentGroups(bool value)
{
    if (value == m_IgnoreParentGroups)
        return;
    m_IgnoreParentGroups = value;
    if (GetEnabled())
        AnnounceChange();
}

void CanvasGroup::AnnounceChange()
{
    GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActive())
        return;
    // The game object and everything below it hear it: the renderers take
    // their alpha again, scripts (selectables) their permissions.
    if (Transform* transform = go->QueryComponent<Transform>())
    {
        MessageData none;
        SendMessageToTransformHierarchy(*transform, kCanvasGroupChanged, none);
    }
}

void CanvasGroup::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    const uint32_t bits = uint32_t(mode);
    // The announcement is skipped only when bits 1 and 4 are both set; a mode with just one of
    // them still announces.
    if ((bits & 5u) != 5u)
        AnnounceChange();
}

void CanvasGroup::CheckConsistency()
{
    // Loaded data bypasses SetAlpha, so the 0 to 1 range is restored here.
    m_Alpha = ClampAlpha(m_Alpha);
}

void CanvasGroup::AddToManager()
{
    AnnounceChange();
}

void CanvasGroup::RemoveFromManager()
{
    AnnounceChange();
}

void CanvasGroup::RegisterMessageHandlers()
{
    // Registered for the renderer type, although the handler lives here; the two below are for the
    // group's own moves and child changes.
    MessageDispatcher::RegisterMessageCallback(&CanvasRenderer::s_TypeRecord, kCanvasGroupChanged,
                                               &HandleCanvasGroupChanged);
    MessageDispatcher::RegisterMessageCallback(&CanvasGroup::s_TypeRecord, kTransformParentChanged,
                                               &HandleGroupHierarchyChanged);
    MessageDispatcher::RegisterMessageCallback(&CanvasGroup::s_TypeRecord, kTransformChildrenChanged,
                                               &HandleGroupHierarchyChanged);
}

// Groups of 0.5 and, above it, 0.8 give 0.4; if the lower one ignores parent groups, the result is
// 0.5. A null start gives 1, and a null stop walks to the top of the hierarchy.
float CanvasGroup::ComputeInheritedAlpha(Transform* from, Transform* stop)
{
    float alpha = 1.0f;
    for (Transform* t = from; t && t != stop; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        CanvasGroup* group = go ? go->QueryComponent<CanvasGroup>() : nullptr;
        // A disabled group is passed over entirely, so its ignore flag does not end the walk
        // either.
        if (!group || !group->GetEnabled())
            continue;
        alpha *= group->m_Alpha;
        if (group->m_IgnoreParentGroups)
            break;
    }
    return alpha;
}
} // namespace UI
