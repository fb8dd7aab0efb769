/*
 * Keeps the tree of canvases, lists what each one draws and schedules the building of its batches.
 * A canvas is filed either in the manager's sorted list (a root, or a nested canvas that sorts on
 * its own) or in its parent's nested list, and re-parenting, enabling and override changes move it
 * between them. Changes just set dirty bits or queue renderers; the batch update then works them
 * off in a fixed order: transforms, alpha, element list, queued renderers, batch jobs, nested
 * canvases. Render mode, scale and plane distance are taken from the root, while sorting comes
 * from the nearest canvas that overrides it.
 */
#include "engine/text-and-canvas/canvas/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log/LogReport.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/text-and-canvas/canvas/CanvasCameraEmission.h"
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"
#include "engine/text-and-canvas/canvas/CanvasGroup.h"
#include "engine/text-and-canvas/canvas/CanvasMessages.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(UI::Canvas, "Canvas", "UI", UI::Canvas::kClassID, false, true)

namespace UI
{
// If set, called after a canvas's batch jobs are scheduled and before its dirty bit is cleared.
void (*Canvas::s_RebuildHook)(Canvas& canvas) = nullptr;

namespace
{
// The floor for the scale setters, which keeps a scale of zero or below from being stored.
constexpr float kMinScaleFactor = 0.0001f;
// A coarser floor, applied when the canvas's values are checked for consistency.
constexpr float kConsistentScaleFactor = 0.001f;
constexpr float kDefaultBucketSize = 0.0f;

// Re-parenting reaches canvases and canvas renderers as "OnTransformChanged"
// with the parenting bit, sent to the moved transform and everything below
// it. A canvas cloned at the top of a scene and then put under another
// canvas (a dropdown's list) becomes that canvas's nested canvas here.
void HandleCanvasTransformChanged(void* receiver, int32_t, MessageData& data)
{
    // Other kinds of transform change are left to the change systems below; this message matters
    // just for a new parent.
    if (data.GetData<int32_t>() & kTransformChangedParenting)
        static_cast<Canvas*>(static_cast<Object*>(receiver))->HandleParentingChange();
}

// Another canvas joined or left above or below this one: every list is
// built again, and this canvas finds its parent again.
void HandleCanvasHierarchyChangedOnCanvas(void* receiver, int32_t, MessageData&)
{
    // Starts from the manager's canvases and goes down through the nested lists, which together
    // hold the filed canvases.
    for (Canvas* listed : GetCanvasManager().GetCanvases())
        listed->MarkElementListsDirty();
    static_cast<Canvas*>(static_cast<Object*>(receiver))->HandleParentingChange();
}

// The renderer's canvas and the canvases above it list their elements
// again; the rebuild finds the renderer's canvas anew. The renderer keeps
// the canvas it has until then, so that its marks still queue it.
void HandleCanvasHierarchyChangedOnRenderer(void* receiver, int32_t, MessageData&)
{
    for (Canvas* c = static_cast<CanvasRenderer*>(static_cast<Object*>(receiver))->GetCanvas(); c;
         c = c->GetParentCanvas())
        c->SetDirty(kCanvasElementListDirty);
}

void HandleRendererTransformChanged(void* receiver, int32_t, MessageData& data)
{
    if (data.GetData<int32_t>() & kTransformChangedParenting)
        static_cast<CanvasRenderer*>(static_cast<Object*>(receiver))->HandleParentingChange();
}

// A canvas follows its transform through two change systems (its pose, and
// its children's order) and one hierarchy system.
constexpr uint32_t kCanvasPoseInterests = 7;
constexpr uint32_t kCanvasChildOrderInterests = 32;
// Negative until the system is registered, which happens when a canvas first declares its
// interest.
TransformChangeSystemID s_CanvasPoseSystem = -1;
TransformChangeSystemID s_CanvasChildOrderSystem = -1;
int32_t s_CanvasHierarchySystem = -1;

// Finds the canvas on a reported transform. The slot may be out of range, empty or without a
// canvas, and callers have to expect null for each of these.
Canvas* CanvasAt(const TransformAccess& access)
{
    if (!access.hierarchy || access.index < 0 || size_t(access.index) >= access.hierarchy->transforms.size())
        return nullptr;
    Transform* t = access.hierarchy->transforms[size_t(access.index)];
    GameObject* go = t ? t->GetGameObjectPtr() : nullptr;
    return go ? go->QueryComponent<Canvas>() : nullptr;
}

// Every canvas on a transform whose parent or children changed finds its parent again.
void OnCanvasHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (Canvas* canvas = CanvasAt(transforms[i]))
            canvas->HandleParentingChange();
}

// Registers the change systems on first need; later calls find the IDs set and do nothing.
void EnsureCanvasChangeSystems()
{
    if (s_CanvasPoseSystem < 0)
        s_CanvasPoseSystem = GetTransformChangeDispatch().RegisterSystem(kCanvasPoseInterests);
    if (s_CanvasChildOrderSystem < 0)
        s_CanvasChildOrderSystem = GetTransformChangeDispatch().RegisterSystem(kCanvasChildOrderInterests);
    if (s_CanvasHierarchySystem < 0)
        s_CanvasHierarchySystem =
            GetTransformHierarchyChangeDispatch().RegisterSystem(kHierarchyAnyChange, &OnCanvasHierarchyChanged);
}

// The transforms changed for a canvas system; consumes the changes.
dynamic_array<TransformAccess> TakeChangedCanvasTransforms(TransformChangeSystemID system)
{
    // Reading the changes uses them up for all canvases, so a caller has to handle the whole list,
    // not just its own entry.
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    if (system >= 0)
        GetTransformChangeDispatch().GetChangedTransforms(system, changed);
    return changed;
}

// True when the ID leads to an object that exists and whose class is exactly Camera.
bool IsLiveCamera(InstanceID id)
{
    if (id == 0)
        return false;
    Object* object = PPtrToObject(id);
    return object != nullptr && object->GetTypeRecord()->classID == kClassID_Camera;
}
} // namespace

Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Source.owner = this;
}

Canvas::~Canvas()
{
    // Those holding this canvas's geometry must let go of it before the members are destroyed.
    NotifyAssetUsers(m_AssetUsers, 0);
}

template <class TransferFunction> void Canvas::Transfer(TransferFunction& transfer)
{
    // The names, their order and the alignment step form the stored format, so a change to them
    // needs a new version and a rule for older data.
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    // Older data had no channel choice: its UI shaders read these three.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(2))
            m_AdditionalShaderChannelsFlag = kOldDataShaderChannels;
    // The bucket size is kept within 0 to 1 whatever the data held.
    if (!(m_SortingBucketNormalizedSize >= 0.0f && m_SortingBucketNormalizedSize <= 1.0f))
        m_SortingBucketNormalizedSize = std::isnan(m_SortingBucketNormalizedSize)
                                            ? kDefaultBucketSize
                                            : std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
}
ORVEX_IMPLEMENT_TRANSFERS(Canvas)

Transform* Canvas::GetOwnTransform() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->QueryComponent<Transform>() : nullptr;
}

// Climbs the parent links to the top; a canvas without a parent is its own root.
const Canvas* Canvas::GetRootCanvas() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas)
        c = c->m_ParentCanvas;
    return c;
}

Canvas* Canvas::GetRootCanvas()
{
    return const_cast<Canvas*>(static_cast<const Canvas*>(this)->GetRootCanvas());
}

// The mode in effect, which is the root's: a nested canvas's own value is ignored. Camera mode
// without a live camera counts as overlay, so the answer can change when the camera is destroyed,
// without any setter being called.
int32_t Canvas::GetRenderMode() const
{
    const Canvas* root = GetRootCanvas();
    if (root->m_RenderMode == kRenderModeScreenSpaceCamera && !IsLiveCamera(root->m_Camera.id))
        return kRenderModeScreenSpaceOverlay;
    return root->m_RenderMode;
}

// The nearest canvas, this one included, that decides sorting. With A holding B, which overrides,
// and B holding C, the answer for both B and C is B.
const Canvas* Canvas::GetSortingCanvas() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return c;
}

Canvas* Canvas::GetSortingCanvas()
{
    return const_cast<Canvas*>(static_cast<const Canvas*>(this)->GetSortingCanvas());
}

// The same climb as for sorting, but it stops at the canvas that overrides pixel snapping, which
// may be a different one.
bool Canvas::GetPixelPerfect() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

// The position in the manager's sorted list. A nested canvas that does not sort on its own is not
// in that list and gets the list's length.
int32_t Canvas::GetRenderOrder() const
{
    const dynamic_array<Canvas*>& list = GetCanvasManager().GetCanvases();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this)
            return int32_t(i);
    return int32_t(list.size());
}

void Canvas::SetRenderMode(int32_t mode)
{
    if (mode == m_RenderMode)
        return;
    m_RenderMode = mode;
    SetBothDirtyBits();
    // The mode is the first sorting key, but the list needs sorting just when this canvas is filed
    // in it.
    if (IsAddedToManager() && (!m_ParentCanvas || m_OverrideSorting))
        GetCanvasManager().SortCanvases();
}

void Canvas::SetPlaneDistance(float distance)
{
    if (distance == m_PlaneDistance)
        return;
    m_PlaneDistance = distance;
    // The remembered value follows each setter, so that a later load does not take the setter's
    // change for an edit of its own.
    m_PreviousPlaneDistance = distance;
    // Sorting reads the root's distance, so a nested canvas's value changes nothing that is drawn.
    if (!m_ParentCanvas)
    {
        GetCanvasManager().SortCanvases();
        SetBothDirtyBits();
    }
}

void Canvas::SetPixelPerfect(bool value)
{
    m_PixelPerfect = value;
    m_PreviousPixelPerfect = value;
}

void Canvas::SetOverridePixelPerfect(bool value)
{
    m_OverridePixelPerfect = value;
}

void Canvas::SetSortingBucketNormalizedSize(float size)
{
    // Clamping would let a NaN through, and comparing it with the stored value would report a
    // change each time.
    if (std::isnan(size))
        return;
    size = std::clamp(size, 0.0f, 1.0f);
    if (size == m_SortingBucketNormalizedSize)
        return;
    m_SortingBucketNormalizedSize = size;
    m_PreviousBucketSize = size;
    SetBothDirtyBits();
}

void Canvas::SetAdditionalShaderChannels(int32_t flags)
{
    if (flags == m_AdditionalShaderChannelsFlag)
        return;
    m_AdditionalShaderChannelsFlag = flags;
    SetBothDirtyBits();
}

// Sets the scale on the root, whichever canvas is called. The rectangle is brought up to date
// before the dimension message goes out, so that receivers measure against the new size.
void Canvas::SetScaleFactor(float value)
{
    Canvas* root = GetRootCanvas();
    if (std::isnan(value))
        return;
    // Raised to the floor before the comparison, so setting 0 twice stores 0.0001 once and does no
    // work the second time.
    value = std::max(value, kMinScaleFactor);
    if (value == root->m_ScaleFactor)
        return;
    root->m_ScaleFactor = value;
    root->SetBothDirtyBits();
    root->UpdateCanvasRectTransform(true);
    root->SendDimensionsChangeToHierarchy();
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    // Like the scale, this belongs to the root. It leaves the root's own rectangle alone and just
    // has the hierarchy measure again.
    Canvas* root = GetRootCanvas();
    if (std::isnan(value))
        return;
    value = std::max(value, kMinScaleFactor);
    if (value == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = value;
    root->SendDimensionsChangeToHierarchy();
}

void Canvas::SetOverrideSorting(bool value)
{
    // Only a nested canvas can override its parent's sorting.
    if (!m_ParentCanvas || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    RefileOnOverrideChange();
}

void Canvas::SetSortingOrder(int32_t order)
{
    // Such a canvas sorts with its parent, so its own order is not changed.
    if (m_ParentCanvas && !m_OverrideSorting)
        return;
    // Kept in 16 bits, so the usable range is -32768 to 32767.
    m_SortingOrder = int16_t(order);
    // The manager compares sorting orders between overlay canvases alone, so in other modes its
    // list would come out the same.
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        GetCanvasManager().SortCanvases();
}

void Canvas::SetSortingLayerID(int32_t id)
{
    // Overlay canvases are not sorted by layer, so the call has no effect on them.
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        return;
    if (m_ParentCanvas && !m_OverrideSorting)
        return;
    // An ID that names no layer falls back to 0 rather than being stored.
    if (!GetTagManager().IsValidSortingLayerID(id))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RecomputeSortingLayerValue();
}

void Canvas::RecomputeSortingLayerValue()
{
    // Sorting compares this value and not the ID, so it must be refreshed whenever the ID changes.
    m_SortingLayerValue = int16_t(GetTagManager().GetSortingLayerValueFromID(m_SortingLayerID));
}

// The nearest usable canvas from a transform upwards, the transform itself included; to find a
// canvas's parent, start at the parent transform, or the canvas finds itself.
Canvas* Canvas::FindCanvasFrom(Transform* transform)
{
    for (Transform* t = transform; t; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        Canvas* canvas = go ? go->QueryComponent<Canvas>() : nullptr;
        // A canvas on its way out is passed over, so those below it settle on the next one up.
        if (!canvas || canvas->m_BeingRemoved)
            continue;
        // A disabled canvas on an active game object still counts.
        if (go->IsActive() || canvas->IsAddedToManager())
            return canvas;
    }
    return nullptr;
}

// Takes the canvas out of the list that its current parent and override flag say it is in. It must
// run before either of them changes, or it looks in the wrong list and a stale entry stays behind.
void Canvas::TakeOutOfPlace()
{
    if (!m_ParentCanvas || m_OverrideSorting)
    {
        GetCanvasManager().RemoveCanvas(this);
        return;
    }
    dynamic_array<Canvas*>& siblings = m_ParentCanvas->m_NestedCanvases;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end())
        siblings.erase(it);
    m_ParentCanvas->SetDirty(kCanvasElementListDirty);
}

// The counterpart: files the canvas by its parent and override flag as they are now, so both must
// be set first. Nothing is filed twice, as both lists are searched before adding.
void Canvas::PutIntoPlace()
{
    if (m_ParentCanvas && !m_OverrideSorting)
    {
        dynamic_array<Canvas*>& siblings = m_ParentCanvas->m_NestedCanvases;
        if (std::find(siblings.begin(), siblings.end(), this) == siblings.end())
            siblings.push_back(this);
        m_ParentCanvas->SetDirty(kCanvasElementListDirty);
        return;
    }
    GetCanvasManager().AddCanvas(this);
}

void Canvas::UpdateParent()
{
    Transform* own = GetOwnTransform();
    Canvas* parent = own ? FindCanvasFrom(own->GetParent()) : nullptr;
    if (parent == m_ParentCanvas)
        return;
    // The cached bounds of a canvas include its nested ones, so both the old and the new chain of
    // parents have to measure again.
    m_BoundsDirty = true;
    for (Canvas* c = m_ParentCanvas; c; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
    for (Canvas* c = parent; c; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
    // Unfiled under the old parent, switched, then filed under the new one; the two helpers read
    // the parent, so this order matters.
    TakeOutOfPlace();
    m_ParentCanvas = parent;
    PutIntoPlace();
}

void Canvas::HandleParentingChange()
{
    if (!IsAddedToManager())
        return;
    // Marked before the update because that returns early when the parent canvas is the same,
    // although the canvas may now sit elsewhere among its siblings.
    if (m_ParentCanvas)
        m_ParentCanvas->SetDirty(kCanvasElementListDirty);
    UpdateParent();
    RefreshRootWorldToLocal();
    SetBothDirtyBits();
    if (m_ParentCanvas)
        m_ParentCanvas->SetBothDirtyBits();
}

// Called once the override flag has already changed, so the take-out helper would look in the
// wrong list. It therefore moves the canvas between the parent's nested list and the manager's
// explicitly, and then has the canvases below find their place again.
void Canvas::RefileOnOverrideChange()
{
    m_PreviousOverrideSorting = m_OverrideSorting;
    if (m_ParentCanvas)
    {
        dynamic_array<Canvas*>& siblings = m_ParentCanvas->m_NestedCanvases;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (m_OverrideSorting)
        {
            if (it != siblings.end())
                siblings.erase(it);
            GetCanvasManager().AddCanvas(this);
        }
        else
        {
            GetCanvasManager().RemoveCanvas(this);
            if (it == siblings.end())
                siblings.push_back(this);
        }
        m_ParentCanvas->SetDirty(kCanvasElementListDirty);
    }
    SendHierarchyChanged();
    RefreshRootWorldToLocal();
    SetBothDirtyBits();
}

void Canvas::NotifyRemoval()
{
    // Set before the message goes out, so that the searches it sets off already skip this canvas.
    m_BeingRemoved = true;
    // The canvases and renderers below stop using it.
    SendHierarchyChanged();
}

void Canvas::SendHierarchyChanged()
{
    if (Transform* own = GetOwnTransform())
    {
        MessageData none;
        SendMessageToTransformHierarchy(*own, kCanvasHierarchyChanged, none);
    }
}

// Reaches the nested canvases filed under this one. Those that sort on their own are in the
// manager's list and have to be marked from there.
void Canvas::MarkElementListsDirty()
{
    SetDirty(kCanvasElementListDirty);
    for (Canvas* nested : m_NestedCanvases)
        nested->MarkElementListsDirty();
}

void Canvas::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    SetBothDirtyBits();
    // The bits of the mode decide which parts run; several can be set, and the blocks below run in
    // order.
    const uint32_t bits = uint32_t(mode);
    if ((bits & (1u | 4u)) && IsAddedToManager())
    {
        UpdateCanvasRectTransform(true);
        SendDimensionsChangeToHierarchy();
    }
    if (bits & (1u | 4u | 8u))
        RecomputeSortingLayerValue();
    // Takes the loaded values as the baseline for later comparison. As this comes before the
    // comparing block, a mode with both kinds of bit finds no differences there.
    if (bits & (1u | 2u))
    {
        m_PreviousOverrideSorting = m_OverrideSorting;
        m_PreviousPixelPerfect = m_PixelPerfect;
        m_PreviousPlaneDistance = m_PlaneDistance;
        m_PreviousBucketSize = m_SortingBucketNormalizedSize;
    }
    // Works out what was edited by comparing with the remembered values, and does for each
    // difference what its setter or refiling would do.
    if (bits & 16u)
    {
        if (m_PlaneDistance != m_PreviousPlaneDistance)
        {
            m_PreviousPlaneDistance = m_PlaneDistance;
            if (!m_ParentCanvas)
            {
                GetCanvasManager().SortCanvases();
                SetBothDirtyBits();
            }
        }
        if (m_PixelPerfect != m_PreviousPixelPerfect)
        {
            // Pixel-perfect layouts snap differently: the rectangles below re-measure.
            m_PreviousPixelPerfect = m_PixelPerfect;
            SendDimensionsChangeToHierarchy();
        }
        if (m_OverrideSorting != m_PreviousOverrideSorting)
            RefileOnOverrideChange();
        if (m_SortingBucketNormalizedSize != m_PreviousBucketSize)
        {
            // Clamped and then compared again: an edit from 1 to 1.5 comes back to 1 and causes no
            // rebuild.
            m_SortingBucketNormalizedSize = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
            if (m_SortingBucketNormalizedSize != m_PreviousBucketSize)
            {
                m_PreviousBucketSize = m_SortingBucketNormalizedSize;
                SetBothDirtyBits();
            }
        }
    }
}

// Repairs values and filing that were changed without the setters. A scale of 0.0004 is raised to
// 0.001, and a canvas found in the wrong list for its override flag is moved to the other one.
void Canvas::CheckConsistency()
{
    if (m_ScaleFactor < kConsistentScaleFactor)
        m_ScaleFactor = kConsistentScaleFactor;
    if (m_ParentCanvas)
    {
        dynamic_array<Canvas*>& siblings = m_ParentCanvas->m_NestedCanvases;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (m_OverrideSorting && it != siblings.end())
        {
            siblings.erase(it);
            GetCanvasManager().AddCanvas(this);
        }
        else if (!m_OverrideSorting && it == siblings.end())
        {
            siblings.push_back(this);
            GetCanvasManager().RemoveCanvas(this);
        }
    }
    if (IsAddedToManager() && GetRenderMode() == kRenderModeScreenSpaceOverlay)
        GetCanvasManager().SortCanvases();
    SetBothDirtyBits();
}

// Switches the notifications about this canvas's transform on or off. Adding and removing the
// canvas call it in pairs, so a canvas that is not in use is not reported.
void Canvas::SetChangeSystemsInterest(bool interested)
{
    Transform* own = GetOwnTransform();
    if (!own)
        return;
    EnsureCanvasChangeSystems();
    for (TransformChangeSystemID system : {s_CanvasPoseSystem, s_CanvasChildOrderSystem})
        if (system >= 0)
            GetTransformChangeDispatch().SetSystemInterested(own->GetTransformAccess(), system, interested);
    if (s_CanvasHierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(own->GetTransformAccess(), s_CanvasHierarchySystem,
                                                                  interested);
}

// Nested canvases keep the root's matrix too, so elements at any depth are placed in the root's
// space. If the root has no transform, the previous matrix stays.
void Canvas::RefreshRootWorldToLocal()
{
    if (Transform* rootTransform = GetRootCanvas()->GetOwnTransform())
        m_Source.rootWorldToLocal = rootTransform->GetWorldToLocalMatrix();
}

// Handles the pending changes of all canvases at once: whichever canvas updates first uses them up
// and marks the others, which then find their dirty bits set.
void Canvas::ApplyCanvasTransformChanges()
{
    for (const TransformAccess& access : TakeChangedCanvasTransforms(s_CanvasPoseSystem))
        if (Canvas* canvas = CanvasAt(access))
        {
            canvas->RefreshRootWorldToLocal();
            canvas->SetBothDirtyBits();
        }
}

// Puts the canvas in use. The parent is found before filing, which depends on it, and the message
// follows the filing, so that canvases and renderers below can already find this one.
void Canvas::AddToManager()
{
    SetChangeSystemsInterest(true);
    m_BeingRemoved = false;
    Transform* own = GetOwnTransform();
    m_ParentCanvas = own ? FindCanvasFrom(own->GetParent()) : nullptr;
    PutIntoPlace();
    SendHierarchyChanged();
    RefreshRootWorldToLocal();
    SetBothDirtyBits();
    if (m_ParentCanvas)
        m_ParentCanvas->SetBothDirtyBits();
}

void Canvas::RemoveFromManager()
{
    // Uses the parent to find the right list, so the parent is cleared afterwards.
    TakeOutOfPlace();
    SendHierarchyChanged();
    m_ParentCanvas = nullptr;
    ReleaseElementList();
    // The returned set is dropped on purpose: the renderers queued here have no canvas left to be
    // synced into.
    GetCanvasManager().TakeDirtyRenderers(this);
    SetChangeSystemsInterest(false);
}

void Canvas::CleanupBeforeDestroy()
{
    // Removing a canvas that is not in the list does nothing, so this is fine for a nested one.
    GetCanvasManager().RemoveCanvas(this);
    GetCanvasManager().TakeDirtyRenderers(this);
    // The nested canvases outlive this call and must not keep a pointer to a canvas that is going
    // away.
    for (Canvas* nested : m_NestedCanvases)
        if (nested->m_ParentCanvas == this)
            nested->m_ParentCanvas = nullptr;
    m_NestedCanvases.clear();
    if (m_ParentCanvas)
        TakeOutOfPlace();
    m_ParentCanvas = nullptr;
    ReleaseElementList();
    // Users let go of the geometry before the batch data that holds it is released.
    NotifyAssetUsers(m_AssetUsers, 0);
    m_BatchData.Release();
    Super::CleanupBeforeDestroy();
}

// Drops the built geometry but keeps the canvas in use; the dirty bits make the next update build
// it again.
void Canvas::ReleaseGPUData()
{
    NotifyAssetUsers(m_AssetUsers, 0);
    m_BatchData.Release();
    SetBothDirtyBits();
}

void Canvas::ReleaseElementList()
{
    ReleaseCanvasElementList(m_Source, m_BatchData.GetTicket());
}

CanvasBatchSettings Canvas::MakeBatchSettings() const
{
    CanvasBatchSettings settings;
    settings.screenSpace = GetRenderMode() != kRenderModeWorldSpace;
    const float bucket = GetRootCanvas()->m_SortingBucketNormalizedSize;
    // A size of 0 is built as 0.1. The value is the root's, so canvases nested in one root share
    // it.
    settings.bucketSize = bucket == 0.0f ? 0.1f : bucket;
    GameObject* go = GetGameObjectPtr();
    RectTransform* rect = go ? go->QueryComponent<RectTransform>() : nullptr;
    // The cell size follows from the rectangle's width and height; without a rectangle a fixed 120
    // is used.
    settings.rectCellSize =
        rect ? ComputeCanvasRectCellSize(rect->GetRect().width, rect->GetRect().height, settings.bucketSize) : 120;
    settings.channelFlags = m_AdditionalShaderChannelsFlag;
    return settings;
}

// Brings one canvas up to date and then the canvases nested in it. Parents go first because a
// nested canvas multiplies its parent's alpha into its own.
void Canvas::UpdateBatches(bool driveRectangle)
{
    (void)driveRectangle; // screen-space rectangles are driven by the rectangle steps
    // The previous build's fill ends here if no draw ended it: a frame whose
    // drawing the host skipped draws no overlay, and a canvas that does not
    // build again would keep that build's job memory until a frame is drawn.
    m_BatchData.Wait();

    ApplyCanvasTransformChanges();

    // The canvas alpha: the groups between this canvas and its parent, then
    // the parent's alpha unless a group ignores parent groups.
    float alpha = 1.0f;
    bool stopped = false;
    Transform* stop = m_ParentCanvas ? m_ParentCanvas->GetOwnTransform() : nullptr;
    // Stops short of the parent canvas's transform: the groups from there on are already part of
    // the parent's alpha and would count twice.
    for (Transform* t = GetOwnTransform(); t && t != stop; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        CanvasGroup* group = go ? go->QueryComponent<CanvasGroup>() : nullptr;
        // A disabled group neither fades nor stops the climb.
        if (!group || !group->GetEnabled())
            continue;
        // A group at 0.5 under a canvas with alpha 0.8 gives 0.4. If that group ignores parent
        // groups, the climb ends with it and the result stays 0.5.
        alpha *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
        {
            stopped = true;
            break;
        }
    }
    if (!stopped && m_ParentCanvas)
        alpha *= m_ParentCanvas->m_CanvasAlpha;
    if (alpha != m_CanvasAlpha)
    {
        m_CanvasAlpha = alpha;
        m_Flags |= kCanvasBatchesDirty;
    }

    // The list is rebuilt before the queued renderers are synced, so that they write into the new
    // records and not into ones about to be released. A rebuild also sets the batch bit that is
    // tested below.
    CollectCanvasRendererMoves();
    RebuildElementList();
    // The queue is moved out before the loop, so a renderer that queues itself again while syncing
    // goes into a fresh set for the next update.
    for (CanvasRenderer* renderer : GetCanvasManager().TakeDirtyRenderers(this))
        renderer->Sync();

    if (m_Flags & kCanvasBatchesDirty)
    {
        // A fully transparent canvas is built with no elements, which empties its earlier batches
        // instead of leaving them to be drawn.
        const int32_t count = m_CanvasAlpha > 0.0f ? int32_t(m_Source.records.size()) : 0;
        ScheduleCanvasBatchJobs(m_BatchData, count, m_Source.records.data(), m_Source.totalVertices,
                                m_Source.totalIndices, MakeBatchSettings(), m_CanvasAlpha);
        if (s_RebuildHook)
            s_RebuildHook(*this);
        ++m_RebuildCount;
        m_Flags &= uint16_t(~kCanvasBatchesDirty);
        // The bounds of the canvases above include this one's, so their caches go stale with it.
        for (Canvas* c = this; c; c = c->m_ParentCanvas)
            c->m_BoundsDirty = true;
    }
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateBatches(false);
}

// The bounds of this canvas and of those nested in it, kept until something marks them dirty. They
// can make the caller wait for the build.
MinMaxBounds Canvas::GetBounds()
{
    if (m_BoundsDirty)
    {
        // The batch bounds are read from the scheduled build, so it has to be finished first.
        m_BatchData.WaitForBuild();
        MinMaxBounds bounds = m_BatchData.GetBounds();
        for (Canvas* nested : m_NestedCanvases)
        {
            const MinMaxBounds b = nested->GetBounds();
            // A nested canvas with nothing to measure has invalid bounds, which would spoil the
            // union.
            if (b.IsValid())
            {
                bounds.Encapsulate(b.m_Min);
                bounds.Encapsulate(b.m_Max);
            }
        }
        m_CachedBounds = bounds;
        m_BoundsDirty = false;
    }
    return m_CachedBounds;
}

// Adds a record that holds a nested canvas's place among this canvas's elements, with its
// rectangle as the bounds.
void Canvas::AppendNestedMarker(Canvas& nested)
{
    // The matrix to the root's space is used below, so pending moves are applied first.
    ApplyCanvasTransformChanges();
    CanvasElementRecord record;
    // Read before the record is added, so it is the index the record will have.
    record.elementIndex = int32_t(m_Source.records.size());
    record.nestedCanvas = 1;
    Transform* t = nested.GetOwnTransform();
    Matrix4x4f l2w;
    if (t)
        l2w = t->ComputeLocalToWorldMatrix();
    else
        l2w.MakeIdentity();
    MultiplyMatrices4x4(m_Source.rootWorldToLocal, l2w, record.elementToCanvas);
    GameObject* go = nested.GetGameObjectPtr();
    if (RectTransform* rect = go ? go->QueryComponent<RectTransform>() : nullptr)
    {
        const Rectf& r = rect->GetRect();
        // Turns position and size into corners: x -50, y -20, width 100 and height 40 give (-50,
        // -20) and (50, 20).
        record.localBounds = MinMaxBounds(Vector3f(r.x, r.y, 0), Vector3f(r.x + r.width, r.y + r.height, 0));
    }
    ComputeRecordCanvasBounds(record);
    m_Source.records.push_back(record);
}

// Walks the transforms depth first, parent before children, so that records come in drawing order.
// An inactive object ends its whole branch.
void Canvas::WalkForElementList(Transform& transform, float& order)
{
    GameObject* go = transform.GetGameObjectPtr();
    if (!go || !go->IsActive())
        return;
    if (CanvasRenderer* renderer = go->QueryComponent<CanvasRenderer>())
    {
        Canvas* owner = FindCanvasFrom(&transform);
        if (owner == this)
        {
            renderer->SetCanvas(this);
            // The second argument tells the opening record from the closing one. The children are
            // walked between the two, so the closing one undoes what the opening one set up after
            // they have drawn.
            renderer->AppendToElementList(m_Source, false);
            for (Transform* child : transform.GetChildren())
                WalkForElementList(*child, order);
            if (renderer->GetHasPopInstruction())
                renderer->AppendToElementList(m_Source, true);
            // The children were walked above; going on would list them twice.
            return;
        }
        // The renderer belongs to a canvas further down. The climb finds the canvas directly below
        // this one: with A holding B and B holding C, a renderer of C met from A leads to B.
        Canvas* direct = owner;
        while (direct && direct->m_ParentCanvas != this)
            direct = direct->m_ParentCanvas;
        if (direct)
        {
            // A canvas that sorts on its own draws from the manager's list, not here.
            if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), direct) != m_NestedCanvases.end() &&
                direct->m_Order == -1.0f)
            {
                AppendNestedMarker(*direct);
                // A set order means the marker is already there, so further renderers of the same
                // nested canvas add none. The marker lands where the first of its renderers is
                // met.
                direct->m_Order = order;
                order += 1.0f;
            }
            // What lies below is listed by the nested canvas itself.
            return;
        }
    }
    for (Transform* child : transform.GetChildren())
        WalkForElementList(*child, order);
}

// Orders nested canvases by layer (except in overlay), then by sorting order, then by where the
// walk met them. Those the walk did not reach have order -1 and go last rather than first.
void Canvas::SortNestedCanvases()
{
    const bool overlay = GetRenderMode() == kRenderModeScreenSpaceOverlay;
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(),
                     [overlay](const Canvas* a, const Canvas* b)
                     {
                         if (!overlay && a->m_SortingLayerValue != b->m_SortingLayerValue)
                             return a->m_SortingLayerValue < b->m_SortingLayerValue;
                         const int32_t oa = a->GetSortingOrder(), ob = b->GetSortingOrder();
                         if (oa != ob)
                             return oa < ob;
                         const bool unsetA = a->m_Order == -1.0f, unsetB = b->m_Order == -1.0f;
                         if (unsetA || unsetB)
                             return !unsetA && unsetB;
                         return a->m_Order < b->m_Order;
                     });
}

// Numbers elements in drawing order across canvases, sharing one counter. Markers have a record
// but no link, so a link whose record index is ahead of the position reveals a nested canvas. With
// links to records 0 and 2 and a nested canvas of two elements, the first link gets 0, the nested
// elements get 1 and 2, and the second link gets 3.
void Canvas::NumberAbsoluteDepths(int32_t& counter)
{
    size_t next = 0;
    int32_t position = 0;
    size_t link = 0;
    while (link < m_Source.links.size())
    {
        CanvasLinkSlot* slot = m_Source.links[link];
        // An empty slot still takes up a position, but no depth.
        if (!slot)
        {
            ++position;
            ++link;
            continue;
        }
        if (slot->recordIndex > position && next < m_NestedCanvases.size())
        {
            // Nested canvases are taken in their sorted order, which need not be the order of the
            // markers.
            m_NestedCanvases[next++]->NumberAbsoluteDepths(counter);
            ++position;
            continue;
        }
        slot->absoluteDepth = counter++;
        ++position;
        ++link;
    }
    // Nested canvases that no gap in the links stood for are numbered after the last element.
    while (next < m_NestedCanvases.size())
        m_NestedCanvases[next++]->NumberAbsoluteDepths(counter);
}

void Canvas::RebuildElementList()
{
    // A canvas whose children were reordered is listed again by its parent.
    for (const TransformAccess& access : TakeChangedCanvasTransforms(s_CanvasChildOrderSystem))
        if (Canvas* canvas = CanvasAt(access); canvas && canvas->m_ParentCanvas)
            canvas->m_ParentCanvas->SetDirty(kCanvasElementListDirty);
    // Tested after the loop above, since that may have marked this very canvas.
    if (!(m_Flags & kCanvasElementListDirty))
        return;
    ReleaseElementList();
    // Resets each to unplaced, which is how the walk tells whether a marker is still needed.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_Order = -1.0f;
    float order = 0.0f;
    if (Transform* own = GetOwnTransform())
        WalkForElementList(*own, order);
    // Sorted after the walk, which sets the orders compared, and before the numbering, which
    // follows the sorted list.
    SortNestedCanvases();
    int32_t counter = 0;
    // Starts from the canvas that decides the sorting, not from this one, because a longer list
    // here shifts the depths of what follows it in the canvases above.
    GetSortingCanvas()->NumberAbsoluteDepths(counter);
    m_Flags &= uint16_t(~kCanvasElementListDirty);
    m_Flags |= kCanvasBatchesDirty;
}

// ---- canvas manager

void CanvasManager::AddCanvas(Canvas* canvas)
{
    // The whole list is sorted again, so that canvases of one sorting order
    // stay in instance-id order whoever was enabled first: the game's
    // layered canvases (a balloon's text over its tail) are built on it.
    if (!Contains(canvas))
        m_Canvases.push_back(canvas);
    SortCanvases();
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
}

bool CanvasManager::Contains(const Canvas* canvas) const
{
    return std::find(m_Canvases.begin(), m_Canvases.end(), canvas) != m_Canvases.end();
}

// Sorts by the mode in effect, then by plane distance or sorting order, then by instance ID.
// Camera canvases go from far to near, so one at distance 100 comes before one at 50; overlay
// canvases go from the lowest order up. The ID settles ties, so the result does not depend on when
// a canvas was added.
void CanvasManager::SortCanvases()
{
    std::stable_sort(m_Canvases.begin(), m_Canvases.end(),
                     [](const Canvas* a, const Canvas* b)
                     {
                         const int32_t ma = a->GetRenderMode(), mb = b->GetRenderMode();
                         if (ma != mb)
                             return ma < mb;
                         if (ma == kRenderModeScreenSpaceCamera)
                         {
                             const float da = a->GetRootCanvas()->GetPlaneDistance(),
                                         db = b->GetRootCanvas()->GetPlaneDistance();
                             if (da != db)
                                 return da > db;
                         }
                         if (ma == kRenderModeScreenSpaceOverlay)
                         {
                             const int32_t oa = a->GetSortingOrder(), ob = b->GetSortingOrder();
                             if (oa != ob)
                                 return oa < ob;
                         }
                         return a->GetInstanceID() < b->GetInstanceID();
                     });
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    // A set, so marking a renderer several times before the next update queues it once.
    m_DirtyRenderers[canvas].insert(renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    auto it = m_DirtyRenderers.find(canvas);
    if (it == m_DirtyRenderers.end())
        return;
    it->second.erase(renderer);
    // Empty sets are dropped, so that no entry stays behind under a canvas that may later be
    // destroyed.
    if (it->second.empty())
        m_DirtyRenderers.erase(it);
}

// For when the canvas is not given: looks through the queues of all canvases, so that no queue
// keeps a pointer to the renderer.
void CanvasManager::RemoveDirtyRenderer(CanvasRenderer* renderer)
{
    for (auto it = m_DirtyRenderers.begin(); it != m_DirtyRenderers.end();)
    {
        it->second.erase(renderer);
        it = it->second.empty() ? m_DirtyRenderers.erase(it) : std::next(it);
    }
}

// Hands the queue over and leaves none behind, so the caller can walk the result while new
// renderers are queued.
std::set<CanvasRenderer*> CanvasManager::TakeDirtyRenderers(Canvas* canvas)
{
    std::set<CanvasRenderer*> out;
    auto it = m_DirtyRenderers.find(canvas);
    if (it != m_DirtyRenderers.end())
    {
        out.swap(it->second);
        m_DirtyRenderers.erase(it);
    }
    return out;
}

bool CanvasManager::IsDirty(const Canvas* canvas, const CanvasRenderer* renderer) const
{
    auto it = m_DirtyRenderers.find(const_cast<Canvas*>(canvas));
    // The casts only fit the key types of the lookup; neither object is changed.
    return it != m_DirtyRenderers.end() && it->second.count(const_cast<CanvasRenderer*>(renderer)) != 0;
}

CanvasManager& GetCanvasManager()
{
    static CanvasManager s_Manager;
    return s_Manager;
}

void RegisterCanvasClasses()
{
    // The registered type shows that this ran before, which keeps types, message callbacks and
    // frame steps from being added twice.
    if (TypeRegistry::FindByClassID(Canvas::kClassID) == &Canvas::s_TypeRecord)
        return;
    TypeRegistry::RegisterType(TypeRegistrationDesc{&Canvas::s_TypeRecord});
    TypeRegistry::RegisterType(TypeRegistrationDesc{&CanvasRenderer::s_TypeRecord});
    TypeRegistry::RegisterType(TypeRegistrationDesc{&CanvasGroup::s_TypeRecord});
    MessageDispatcher::RegisterMessageCallback(&Canvas::s_TypeRecord, kTransformChanged, &HandleCanvasTransformChanged,
                                               nullptr, &kTypeRecordInt);
    MessageDispatcher::RegisterMessageCallback(&CanvasRenderer::s_TypeRecord, kTransformChanged,
                                               &HandleRendererTransformChanged, nullptr, &kTypeRecordInt);
    MessageDispatcher::RegisterMessageCallback(&Canvas::s_TypeRecord, kCanvasHierarchyChanged,
                                               &HandleCanvasHierarchyChangedOnCanvas);
    MessageDispatcher::RegisterMessageCallback(&CanvasRenderer::s_TypeRecord, kCanvasHierarchyChanged,
                                               &HandleCanvasHierarchyChangedOnRenderer);
    CanvasGroup::RegisterMessageHandlers();
    InstallCanvasFrameSteps();
    InstallCanvasCameraSteps();
}
} // namespace UI

// When the module is linked, the engine's class registration picks it up.
namespace
{
struct CanvasClassRegistration
{
    // Runs when the static object below is constructed, and just notes the function; the classes
    // are registered when the engine calls it.
    CanvasClassRegistration() { AddNativeClassRegistration(&UI::RegisterCanvasClasses); }
} s_CanvasClassRegistration;
} // namespace
