/*
 * Collects elements in two queues and drains both in PerformUpdate, which the constructor hooks to
 * the canvas event, so the first GetInstance call starts the service. An update drops dead
 * entries, sorts and runs the layout queue, culls the clippers, then runs the graphic queue; each
 * queue's elements are told that their pass is done before it is cleared. The two performing flags
 * are raised for the length of a pass, and the add and remove methods consult them to refuse
 * changes that would disturb the walk.
 */
#include "ui-library/drawing/UIRebuildQueue.h"

#include "core/app/Debug.h"
#include "ui-library/drawing/UIClipperRegistry.h"
#include "ui/Canvas.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
Ref<System::String> ElementText(const Ref<RebuildableElement>& element)
{
    // RebuildableElement declares no ToString, so the interface pointer is first turned into its
    // object.
    return zaltro::ToObject(element.get())->ToString();
}

void LogRefused(const char* format, const Ref<RebuildableElement>& element)
{
    Debug::LogError(System::String::FromUtf8(std::string(format) + ElementText(element)->ToUtf8()));
}
} // namespace

void UIRebuildQueue::ctor()
{
    layoutQueue = zaltro::New<Queue>();
    graphicQueue = zaltro::New<Queue>();
    // The queue runs once per frame, when the canvases are about to render.
    Canvas::add_willRenderCanvases(zaltro::BindStatic<System::Action<>, &UIRebuildQueue::PerformUpdate>());
}

Ref<UIRebuildQueue> UIRebuildQueue::GetInstance()
{
    // Built on first use and kept from then on; since construction also subscribes PerformUpdate,
    // a single instance means a single subscription.
    static Ref<UIRebuildQueue> instance = zaltro::New<UIRebuildQueue>();
    return instance;
}

bool UIRebuildQueue::TryRegisterForLayoutRebuild(Ref<RebuildableElement> element)
{
    return GetInstance()->AddToLayoutQueue(element);
}

bool UIRebuildQueue::TryRegisterForGraphicRebuild(Ref<RebuildableElement> element)
{
    return GetInstance()->AddToGraphicQueue(element);
}

void UIRebuildQueue::Unregister(Ref<RebuildableElement> element)
{
    Ref<UIRebuildQueue> q = GetInstance();
    // Each removal checks its own flag. During the layout pass the first one is refused with an
    // error, yet the second still takes the element out of the graphic queue.
    q->RemoveFromLayoutQueue(element);
    q->RemoveFromGraphicQueue(element);
}

bool UIRebuildQueue::AddToLayoutQueue(Ref<RebuildableElement> element)
{
    // Joining a running layout pass is allowed: the element runs in what is
    // left of it.
    return layoutQueue->AddUnique(element);
}

bool UIRebuildQueue::AddToGraphicQueue(Ref<RebuildableElement> element)
{
    // Only the graphic pass blocks this. Work requested during layout or culling is accepted and
    // handled later in the same update.
    if (performingGraphics)
    {
        LogRefused("Trying to add to the graphic rebuild queue while it is being rebuilt: ", element);
        return false;
    }
    return graphicQueue->AddUnique(element);
}

void UIRebuildQueue::RemoveFromLayoutQueue(Ref<RebuildableElement> element)
{
    if (performingLayout)
    {
        LogRefused("Trying to remove from a rebuild queue while it is being rebuilt: ", element);
        return;
    }
    // The element is notified without a test that it was queued, so LayoutPassDone must cope with
    // an element that was not waiting.
    element->LayoutPassDone();
    layoutQueue->Remove(element);
}

void UIRebuildQueue::RemoveFromGraphicQueue(Ref<RebuildableElement> element)
{
    if (performingGraphics)
    {
        LogRefused("Trying to remove from a rebuild queue while it is being rebuilt: ", element);
        return;
    }
    element->GraphicPassDone();
    graphicQueue->Remove(element);
}

int32_t UIRebuildQueue::CountAncestors(Ref<Transform> t)
{
    if (t == nullptr)
        return 0;
    // Counts the parent links above t, not t itself: 0 for a root, 2 for a grandchild of the root.
    int32_t n = 0;
    for (Ref<Transform> p = t->get_parent(); p != nullptr; p = p->get_parent())
        ++n;
    return n;
}

int32_t UIRebuildQueue::CompareDepth(Ref<RebuildableElement> x, Ref<RebuildableElement> y)
{
    // Negative when x is nearer the root, so parents sort before their children: depths 1 and 3
    // give -2. Elements at equal depth compare as 0, whatever branch they are in.
    return CountAncestors(x->GetTransform()) - CountAncestors(y->GetTransform());
}

bool UIRebuildQueue::IsValidForUpdate(Ref<RebuildableElement> element)
{
    // get() finds only an empty reference. The comparison with nullptr further down, made on the
    // engine type, finds an object that was destroyed while a reference to it is still held.
    if (element.get() == nullptr)
        return false;
    // An engine object is valid only while it is alive.
    if (Ref<OrvexEngine::Object> engineObject = zaltro::IsInst<OrvexEngine::Object>(zaltro::ToObject(element.get()));
        engineObject.get())
        return engineObject != nullptr;
    // An element that is not an engine object has no such lifetime, so being non-null is enough.
    return true;
}

void UIRebuildQueue::RemoveInvalidItems()
{
    // Walks backward so that a removal does not move entries still to be visited.
    for (int32_t i = layoutQueue->get_Count() - 1; i >= 0; --i)
    {
        Ref<RebuildableElement> e = layoutQueue->get_Item(i);
        if (e.get() == nullptr)
            layoutQueue->RemoveAt(i);
        else if (e->IsDestroyedElement())
        {
            // Removed before the callback, so the entry is already out of the queue when the
            // element's own code runs.
            layoutQueue->RemoveAt(i);
            e->LayoutPassDone();
        }
    }
    for (int32_t i = graphicQueue->get_Count() - 1; i >= 0; --i)
    {
        Ref<RebuildableElement> e = graphicQueue->get_Item(i);
        if (e.get() == nullptr)
            graphicQueue->RemoveAt(i);
        else if (e->IsDestroyedElement())
        {
            graphicQueue->RemoveAt(i);
            e->GraphicPassDone();
        }
    }
}

void UIRebuildQueue::RunPass(Ref<Queue> queue, RebuildStage first, RebuildStage last)
{
    // Every queued element goes through one stage before the next stage begins, so a child's
    // BeforeLayout comes before its parent's Layout. An element that joins during Layout has
    // missed BeforeLayout and gets only the stages that remain.
    for (int32_t stage = int32_t(first); stage <= int32_t(last); ++stage)
        // The size is read again before every element: elements that join
        // during the pass run in it.
        for (int32_t j = 0; j < queue->get_Count(); ++j)
        {
            Ref<RebuildableElement> e = queue->get_Item(j);
            if (!IsValidForUpdate(e))
                continue;
            try
            {
                e->PerformStage(RebuildStage(stage));
            }
            catch (const zaltro::ManagedException& ex)
            {
                // One element's exception is logged with its transform as the context object and
                // the pass goes on; the same element is still called for the later stages.
                Debug::LogException(ex.As<System::Exception>(), Ref<OrvexEngine::Object>(e->GetTransform().get()));
            }
        }
}

namespace
{
// The frame's rebuild is one UI profiler sample of the layout kind (0).
void ProfilerSample(bool begin)
{
    if (begin)
        ZALTRO_ICALL("OrvexEngine.UISystemProfilerApi::BeginSample(OrvexEngine.UISystemProfilerApi/SampleType)",
                     void (*)(int32_t))
    (0);
    else ZALTRO_ICALL("OrvexEngine.UISystemProfilerApi::EndSample(OrvexEngine.UISystemProfilerApi/SampleType)",
                      void (*)(int32_t))(0);
}
} // namespace

void UIRebuildQueue::PerformUpdate()
{
    ProfilerSample(true);
    Ref<UIRebuildQueue> q = GetInstance();
    // Has to come before the sort, which calls GetTransform on the entries without testing them
    // for null.
    q->RemoveInvalidItems();
    q->performingLayout = true;
    // Sorted once, before the stages: later joiners are not put in depth order. The graphic queue
    // is not sorted at all.
    q->layoutQueue->Sort([](const Ref<RebuildableElement>& x, const Ref<RebuildableElement>& y)
                         { return CompareDepth(x, y); });
    q->RunPass(q->layoutQueue, RebuildStage::BeforeLayout, RebuildStage::AfterLayout);
    // The flag is still up here, so a callback that tries to leave the layout queue is refused and
    // the indices stay valid.
    for (int32_t i = 0; i < q->layoutQueue->get_Count(); ++i)
        q->layoutQueue->get_Item(i)->LayoutPassDone();
    q->layoutQueue->Clear();
    q->performingLayout = false;

    // Both flags are down at this point, so clipping can still queue graphic work for the pass
    // below.
    UIClipperRegistry::CullAll();

    q->performingGraphics = true;
    // Additions are refused from here on, so this queue cannot grow through the add method while
    // it runs.
    q->RunPass(q->graphicQueue, RebuildStage::BeforeRender, RebuildStage::LateBeforeRender);
    for (int32_t i = 0; i < q->graphicQueue->get_Count(); ++i)
        q->graphicQueue->get_Item(i)->GraphicPassDone();
    q->graphicQueue->Clear();
    q->performingGraphics = false;
    ProfilerSample(false);
}

ZALTRO_ENUM(RebuildStage, "OrvexEngine.UI", "RebuildStage", "OrvexEngine.UI.dll")
{
    // RunPass counts through these numbers, so the stages of one pass must stay consecutive: 0 to
    // 2 for layout, 3 and 4 for graphics.
    c.Value("BeforeLayout", 0);
    c.Value("Layout", 1);
    c.Value("AfterLayout", 2);
    c.Value("BeforeRender", 3);
    c.Value("LateBeforeRender", 4);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_INTERFACE(RebuildableElement, "OrvexEngine.UI", "RebuildableElement", "OrvexEngine.UI.dll")
{
    c.Method<&RebuildableElement::PerformStage>("PerformStage");
    c.Method<&RebuildableElement::GetTransform>("GetTransform");
    c.Method<&RebuildableElement::LayoutPassDone>("LayoutPassDone");
    c.Method<&RebuildableElement::GraphicPassDone>("GraphicPassDone");
    c.Method<&RebuildableElement::IsDestroyedElement>("IsDestroyedElement");
}

ZALTRO_CLASS_NAMED(UIRebuildQueue, "OrvexEngine.UI", "UIRebuildQueue", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    // Registered as private although the C++ class declares these fields public.
    c.Field("performingLayout", &UIRebuildQueue::performingLayout).Private();
    c.Field("performingGraphics", &UIRebuildQueue::performingGraphics).Private();
    c.Field("layoutQueue", &UIRebuildQueue::layoutQueue).Private();
    c.Field("graphicQueue", &UIRebuildQueue::graphicQueue).Private();
}
