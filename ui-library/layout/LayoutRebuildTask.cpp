/*
 * Turns a change on one rect into a layout rebuild of the subtree it can affect. A report climbs
 * through the live layout groups to a root, and a pooled task for that root goes to the rebuild
 * queue, which later runs its layout stage and hands it back; an immediate rebuild runs the same
 * stage without the queue. The stage walks the tree four times, alternating between collecting
 * sizes and driving rects. Component lists are borrowed from a shared pool and have to be returned
 * on the way out.
 */
#include "ui-library/layout/LayoutRebuildTask.h"

#include "core/objects/GameObject.h"
#include "ui-library/layout/LayoutSizeQuery.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui/Canvas.h"
#include "zaltro/gc.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
void ClearTask(Ref<LayoutRebuildTask> task)
{
    task->Reset();
}

// Layout runs over rect transforms only: a plain transform counts as none.
Ref<Transform> AsRect(const Ref<Transform>& t)
{
    return RectGeometry::IsRect(t) ? t : Ref<Transform>();
}

// The engine asks a driven rect transform to have its driven values applied
// again (after an undo, a load or an animation wrote them): its layout is
// rebuilt as for any other change.
void DrivenPropertiesReapplied(Ref<RectTransform> rect)
{
    LayoutRebuildTask::OnDrivenPropertiesReapplied(Ref<Transform>(rect.get()));
}

// Runs as the class's static constructor, so the handler is attached once and not once per task.
void SubscribeToDrivenReapplies()
{
    RectTransform::add_reapplyDrivenProperties(
        zaltro::BindStatic<RectTransform::ReapplyDrivenProperties, &DrivenPropertiesReapplied>());
}

bool IsLiveEnabledBehaviour(const Ref<Component>& c)
{
    if (c == nullptr)
        return false;
    Ref<Behaviour> b = zaltro::IsInst<Behaviour>(c);
    return b.get() != nullptr && b->get_isActiveAndEnabled();
}
} // namespace

Ref<ObjectPool<LayoutRebuildTask>> LayoutRebuildTask::Pool()
{
    // Forces the static constructor to run before a task is handed out, so the subscription exists
    // by the time layouts are rebuilt.
    zaltro::RunClassConstructor(StaticClass());
    static Ref<ObjectPool<LayoutRebuildTask>> pool = zaltro::New<ObjectPool<LayoutRebuildTask>>(
        nullptr, zaltro::BindStatic<ObjectPool<LayoutRebuildTask>::Action, &ClearTask>());
    return pool;
}

// Not the opposite of IsLiveEnabledBehaviour: a component that is no behaviour is neither live nor
// disabled, so the passes keep it while the climb ignores it.
bool LayoutRebuildTask::IsDisabledBehaviour(const Ref<Component>& c)
{
    Ref<Behaviour> b = zaltro::IsInst<Behaviour>(c);
    return b.get() != nullptr && !b->get_isActiveAndEnabled();
}

void LayoutRebuildTask::Initialize(Ref<Transform> rect)
{
    root = rect;
    // The hash is copied so that it stays the same while the task is queued, even if the transform
    // is destroyed meanwhile.
    rootHash = rect->GetHashCode();
}

// Dropping the root keeps an idle pooled task from holding on to a transform.
void LayoutRebuildTask::Reset()
{
    root = nullptr;
    rootHash = 0;
}

// Compares hashes only, so two tasks for the same root are equal. MarkRoot depends on this to keep
// duplicates out of the queue.
bool LayoutRebuildTask::Equals(System::Object* other)
{
    return other != nullptr && other->GetHashCode() == GetHashCode();
}

Ref<System::String> LayoutRebuildTask::ToString()
{
    return System::String::FromUtf8("(Layout Rebuilder for) " +
                                    (root == nullptr ? std::string("null") : root->get_name()->ToUtf8()));
}

// Once queued, a task is returned to the pool here. Releasing it elsewhere as well would put it in
// the pool twice.
void LayoutRebuildTask::LayoutPassDone()
{
    Pool()->Release(Ref<LayoutRebuildTask>(this));
}

void LayoutRebuildTask::MarkRoot(Ref<Transform> layoutRoot)
{
    Ref<LayoutRebuildTask> task = Pool()->Get();
    task->Initialize(layoutRoot);
    // One task per root: an equal task already queued refuses this one.
    if (!UIRebuildQueue::TryRegisterForLayoutRebuild(Ref<RebuildableElement>(task.get())))
        Pool()->Release(task);
}

void LayoutRebuildTask::MarkForRebuild(Ref<Transform> rect)
{
    if (rect == nullptr || rect->get_gameObject() == nullptr)
        return;
    Ref<ComponentList> list = ListPool<Ref<Component>>::Get();
    Ref<Transform> layoutRoot = rect;
    Ref<Transform> parent = AsRect(rect->get_parent());
    bool climbing = true;
    while (climbing)
    {
        // The climb goes on only while the parent just looked at has a live group. With a rect in
        // group A, A in group B and B in a plain panel, the root is B, and a group above the panel
        // is not reached.
        climbing = false;
        if (parent == nullptr || parent->get_gameObject() == nullptr)
            break;
        list->Clear();
        LayoutSizeQuery::CollectImplementing<ILayoutGroupDriver>(parent->get_gameObject(), list);
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (IsLiveEnabledBehaviour(list->get_Item(i)))
            {
                layoutRoot = parent;
                climbing = true;
                break;
            }
        parent = AsRect(parent->get_parent());
    }
    // No group encloses the rect, so a rebuild is worth queueing only if the rect itself has a
    // live driver.
    if (layoutRoot == rect)
    {
        list->Clear();
        LayoutSizeQuery::CollectImplementing<ILayoutDriver>(rect->get_gameObject(), list);
        bool hasDriver = false;
        for (int32_t i = 0; i < list->get_Count() && !hasDriver; ++i)
            hasDriver = IsLiveEnabledBehaviour(list->get_Item(i));
        if (hasDriver)
            MarkRoot(layoutRoot);
    }
    else
        MarkRoot(layoutRoot);
    ListPool<Ref<Component>>::Release(list);
}

// Runs at once and releases the task itself, because a task that was never queued gets no
// LayoutPassDone call.
void LayoutRebuildTask::RebuildNow(Ref<Transform> rect)
{
    Ref<LayoutRebuildTask> task = Pool()->Get();
    task->Initialize(rect);
    task->PerformStage(RebuildStage::Layout);
    Pool()->Release(task);
}

// Children go first because a group's inputs are built from the sizes its children report. A rect
// with neither a live size source nor a group driver ends the descent, and nothing below it is
// measured.
template <class F> void LayoutRebuildTask::SizePass(Ref<Transform> rect, F action)
{
    if (rect == nullptr)
        return;
    Ref<GameObject> go = rect->get_gameObject();
    Ref<ComponentList> list = ListPool<Ref<Component>>::Get();
    LayoutSizeQuery::CollectImplementing<ILayoutSizeSource>(go, list);
    // Walking backwards keeps the remaining indices valid when RemoveAt shifts the later items
    // down.
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
        if (IsDisabledBehaviour(list->get_Item(i)))
            list->RemoveAt(i);
    // A group driver lets the pass descend even while disabled.
    if (list->get_Count() > 0 || LayoutSizeQuery::HasImplementing<ILayoutGroupDriver>(go))
    {
        const int32_t n = rect->get_childCount();
        for (int32_t i = 0; i < n; ++i)
            SizePass(AsRect(rect->GetChild(i)), action);
        for (int32_t i = 0; i < list->get_Count(); ++i)
            action(zaltro::Cast<ILayoutSizeSource>(list->get_Item(i)).get());
    }
    ListPool<Ref<Component>>::Release(list);
}

// The parent is driven before its children, which then see the size it gave them. Unlike SizePass,
// this stops at a rect whose drivers are all disabled.
template <class F> void LayoutRebuildTask::DrivePass(Ref<Transform> rect, F action)
{
    if (rect == nullptr)
        return;
    Ref<ComponentList> list = ListPool<Ref<Component>>::Get();
    LayoutSizeQuery::CollectImplementing<ILayoutDriver>(rect->get_gameObject(), list);
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
        if (IsDisabledBehaviour(list->get_Item(i)))
            list->RemoveAt(i);
    if (list->get_Count() > 0)
    {
        // Fitters first, so a group places its children inside the fitted size.
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (zaltro::IsInst<ILayoutSelfDriver>(list->get_Item(i)))
                action(zaltro::Cast<ILayoutDriver>(list->get_Item(i)).get());
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (!zaltro::IsInst<ILayoutSelfDriver>(list->get_Item(i)))
                action(zaltro::Cast<ILayoutDriver>(list->get_Item(i)).get());
        const int32_t n = rect->get_childCount();
        for (int32_t i = 0; i < n; ++i)
            DrivePass(AsRect(rect->GetChild(i)), action);
    }
    ListPool<Ref<Component>>::Release(list);
}

void LayoutRebuildTask::PerformStage(RebuildStage stage)
{
    // The queue may call a task for other stages too; only the layout stage has work here.
    if (stage != RebuildStage::Layout)
        return;
    // The order matters: DriveWidth has to finish before height inputs are computed, since a free
    // grid, for one, counts its rows from its final width.
    SizePass(root, [](ILayoutSizeSource* s) { s->ComputeWidthInputs(); });
    DrivePass(root, [](ILayoutDriver* d) { d->DriveWidth(); });
    SizePass(root, [](ILayoutSizeSource* s) { s->ComputeHeightInputs(); });
    DrivePass(root, [](ILayoutDriver* d) { d->DriveHeight(); });
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_CLASS_NAMED(LayoutRebuildTask, "OrvexEngine.UI", "LayoutRebuildTask", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Implements<RebuildableElement>();
    c.Field("root", &LayoutRebuildTask::root).Private();
    c.Field("rootHash", &LayoutRebuildTask::rootHash).Private();
    c.Ctor<&LayoutRebuildTask::ctor>();
    // Pool triggers this through RunClassConstructor.
    c.Cctor(&SubscribeToDrivenReapplies);
}
