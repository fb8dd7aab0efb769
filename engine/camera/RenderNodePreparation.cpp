/*
 * Builds render nodes in parallel, closes the gaps between the jobs' output, then finishes on the
 * calling thread. ScheduleRenderNodePreparation gives the queue one slot per visible entry and
 * each job its own stretch of slots, so jobs write without locking. CombineRenderNodePreparation
 * packs the nodes to the front, and FinishRenderNodePreparation waits, appends the deferred
 * entries, trims the queue and frees the shared RenderNodePrepareData. The queue must stay alive
 * and must not be resized by others between scheduling and finishing.
 */
#include "engine/camera/RenderNodePreparation.h"

#include "engine/camera/renderloops/RenderLoop.h"

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RendererScene.h"

namespace
{
constexpr int kMinimumItemsPerJob = 128;

uint32_t RendererTypeOf(const SceneNode& node)
{
    // The result indexes the builder tables, so a missing renderer or a type past their end is
    // folded into kRendererUnknown.
    const uint32_t type = node.renderer ? node.renderer->GetRendererType() : kRendererUnknown;
    return type < kRenderNodePrepareTypeCount ? type : kRendererUnknown;
}

void SetCurrentList(RenderNodePrepareContext& context, const RenderNodePrepareData& data, uint32_t list)
{
    // The cursor and end are left alone: callers set them afterwards, as positions within this
    // list and not within the concatenation.
    context.listIndex = list;
    context.visibleIndices = data.visible[list].indices;
    context.visibleSize = data.visible[list].size;
    context.sceneNodes = data.lists[list].nodes;
    context.sceneBounds = data.lists[list].bounds;
    context.sceneNodeCount = data.lists[list].count;
}

// A type's builder, or the default pair when the type registered no
// main-thread builder (a job builder alone is not enough).
RenderNodePrepareFunction JobBuilderFor(uint32_t type)
{
    const RenderNodePrepareCallbacks& c = GetRenderNodePrepareCallbacks(type);
    return c.mainThread && c.job ? c.job : &DefaultPrepareRenderNodesJob;
}
RenderNodePrepareFunction MainThreadBuilderFor(uint32_t type)
{
    const RenderNodePrepareCallbacks& c = GetRenderNodePrepareCallbacks(type);
    return c.mainThread ? c.mainThread : &DefaultPrepareRenderNodes;
}

// A builder that consumed nothing would loop for ever; one item is dropped instead.
void RunBuilder(RenderNodePrepareFunction builder, RenderNodePrepareContext& context)
{
    // A builder may take several items in one call by moving itemCursor on. When one is dropped,
    // outputIndex does not move, so no node stands for it.
    const uint32_t before = context.itemCursor;
    builder(context);
    if (context.itemCursor == before)
        ++context.itemCursor;
}

void JobEntry(void* user, unsigned index)
{
    RenderNodePreparationJob(static_cast<RenderNodePrepareData*>(user), index);
}

void CombineEntry(void* user)
{
    CombineRenderNodePreparation(static_cast<RenderNodePrepareData*>(user));
}

void DestroyPreparation(RenderNodePrepareData* data)
{
    for (uint32_t type = 0; type < kRenderNodePrepareTypeCount; ++type)
    {
        const RenderNodePrepareCallbacks& c = GetRenderNodePrepareCallbacks(type);
        if (c.destroyScratch && data->scratch[type])
            c.destroyScratch(data->scratch[type]);
    }
    for (RenderNodePrepareContext*& context : data->contexts)
    {
        DeleteWithLabel(context, kMemTempJobAlloc);
        context = nullptr;
    }
    // FinishRenderNodePreparation nulls this pointer once the queue has taken the lists, so only
    // lists that were not attached are destroyed here.
    DestroyPreparedRenderObjectLists(data->drawLists);
    DeleteWithLabel(data, kMemTempJobAlloc);
}
} // namespace

static_assert(kMaxRenderNodePrepareJobs <= kMaxPreparedListParts, "a part of the draw lists per job");

bool PrepareCameraRenderNodes(const CameraCullingResults& results, uint32_t flags, RenderNodeQueue& queue,
                              const RenderListSortView* listFor)
{
    // With nothing visible the schedule returns null, which FinishRenderNodePreparation reports as
    // no change.
    return FinishRenderNodePreparation(
        ScheduleRenderNodePreparation(queue, results.parameters.renderers, results.visible, nullptr, flags, listFor,
                                      results.parameters.lodData, results.parameters.lodDataCount));
}

namespace
{
void (*s_ProjectorNodeHook)(RenderNodeQueue& queue) = nullptr;
} // namespace

void SetProjectorNodeHook(void (*hook)(RenderNodeQueue& queue))
{
    s_ProjectorNodeHook = hook;
}

RenderNodePrepareData* ScheduleRenderNodePreparation(RenderNodeQueue& queue,
                                                     const SceneNodeList lists[kVisibleListCount],
                                                     const VisibleIndexList visible[kVisibleListCount], void* extraData,
                                                     uint32_t flags, const RenderListSortView* listFor,
                                                     const LODDataRecord* lodData, uint32_t lodDataCount)
{
    // The sum is 64-bit so that the 32-bit sizes cannot wrap. Totals above INT32_MAX are refused
    // because job ranges and node counts are signed 32-bit.
    uint64_t total = 0;
    for (int l = 0; l < kVisibleListCount; ++l)
        total += visible[l].size;
    if (total == 0 || total > uint64_t(INT32_MAX))
        return nullptr;

    // From here on the caller owes a FinishRenderNodePreparation call, exactly one, since that is
    // what frees this data.
    RenderNodePrepareData* data = NewWithLabel(RenderNodePrepareData, kMemTempJobAlloc);
    for (uint32_t type = 0; type < kRenderNodePrepareTypeCount; ++type)
        if (RenderNodePrepareCreateScratch create = GetRenderNodePrepareCallbacks(type).createScratch)
            data->scratch[type] = create();
    data->queue = &queue;
    data->flags = flags;
    data->extraData = extraData;
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        data->lists[l] = lists[l];
        data->visible[l] = visible[l];
    }

    // Projectors add their nodes after the preparation, growing the queue
    // then: no capacity is reserved for them.
    // Not cleared: every builder writes each node it keeps in full (the
    // common fill gives every field a value), and slots it leaves are cut off.
    const size_t capacity = size_t(total);
    queue.nodes.resize_for_overwrite(capacity);

    data->jobCount = SplitJobRanges(data->ranges, int(total), kMinimumItemsPerJob);
    for (int j = 0; j < data->jobCount; ++j)
    {
        RenderNodePrepareContext* context =
            NewWithLabel(RenderNodePrepareContext, kMemTempJobAlloc, queue.customDataPages);
        context->queue = &queue;
        // A raw pointer into the queue's storage, taken after the resize above; another resize
        // while jobs run would leave it dangling.
        context->nodes = queue.nodes.data();
        // Output begins at the same position as input: a job whose range starts at 128 writes from
        // slot 128. It stays clear of the next job's slots as long as builders write at most one
        // node per item.
        context->outputIndex = uint32_t(data->ranges[j].startIndex);
        context->data = data;
        context->lodData = lodData;
        context->lodDataCount = lodData ? lodDataCount : 0;
        data->contexts[j] = context;
    }
    // Saved before the jobs are submitted, because the combine step overwrites the queue's count
    // and FinishRenderNodePreparation needs the old one to compare.
    data->previousJobNodeCount = queue.jobNodeCount;
    if (listFor)
        data->drawLists = CreatePreparedRenderObjectLists(*listFor, data->jobCount);
    SubmitParallelJob(data->ticket, &JobEntry, data, data->jobCount, &CombineEntry);
    return data;
}

void RenderNodePreparationJob(RenderNodePrepareData* data, unsigned jobIndex)
{
    RenderNodePrepareFunction builders[kRenderNodePrepareTypeCount];
    for (uint32_t type = 0; type < kRenderNodePrepareTypeCount; ++type)
        builders[type] = JobBuilderFor(type);

    RenderNodePrepareContext& context = *data->contexts[jobIndex];
    const JobRange& range = data->ranges[jobIndex];
    // The range counts through all lists end to end. With list sizes 100, 0 and 50, a range
    // starting at 90 with 40 items takes items 90 to 99 of the first list, skips the empty one and
    // takes items 0 to 29 of the third.
    const uint64_t rangeEnd = uint64_t(range.startIndex) + uint64_t(range.count);
    uint64_t position = uint64_t(range.startIndex);
    uint64_t listOffset = 0;
    for (uint32_t l = 0; l < uint32_t(kVisibleListCount) && position < rangeEnd; ++l)
    {
        const uint64_t size = data->visible[l].size;
        if (size == 0 || position >= listOffset + size)
        {
            listOffset += size;
            continue;
        }
        SetCurrentList(context, *data, l);
        context.itemCursor = uint32_t(position - listOffset);
        context.itemEnd = uint32_t(std::min(size, rangeEnd - listOffset));
        // The type is read again at the cursor after every builder call, so a list mixing renderer
        // types switches builder as it goes.
        while (context.itemCursor < context.itemEnd)
            RunBuilder(builders[RendererTypeOf(context.CurrentSceneNode())], context);
        position = listOffset + context.itemEnd;
        listOffset += size;
    }
    // The job's nodes are still in this processor's caches: their draw list
    // items cost far less made here than by another pass over the queue.
    if (data->drawLists)
        ListPreparedRenderObjects(*data->drawLists, int32_t(jobIndex), *data->queue, size_t(range.startIndex),
                                  size_t(context.outputIndex));
}

// Fills each job's unused slots with the last nodes of the latest job that still has some. With
// ranges starting at 0, 4 and 8 and 2, 4 and 1 nodes written, node 8 moves to slot 2 and node 7 to
// slot 3, leaving slots 0 to 6 filled and a count of 7. Node order is not kept.
void CombineRenderNodePreparation(RenderNodePrepareData* data)
{
    const int jobs = data->jobCount;
    int64_t written[kMaxRenderNodePrepareJobs] = {};
    // outputIndex is one past the job's last node, so subtracting the range start gives the number
    // written.
    for (int j = 0; j < jobs; ++j)
        written[j] = int64_t(data->contexts[j]->outputIndex) - data->ranges[j].startIndex;
    RenderNode* nodes = data->queue->nodes.data();
    for (int i = 0; i + 1 < jobs; ++i)
    {
        while (data->ranges[i].startIndex + written[i] < data->ranges[i + 1].startIndex)
        {
            int donor = -1;
            for (int j = jobs - 1; j > i; --j)
                if (written[j] > 0)
                {
                    donor = j;
                    break;
                }
            // No later job has nodes left, so the filled part already ends inside this range.
            if (donor < 0)
                break;
            nodes[data->ranges[i].startIndex + written[i]] = nodes[data->ranges[donor].startIndex + written[donor] - 1];
            --written[donor];
            ++written[i];
            // The jobs' draw list items name nodes by index.
            data->drawListsStale = true;
        }
    }
    // After the moves, the last job that still holds nodes marks the end of the filled part; zero
    // if none wrote any.
    int32_t dense = 0;
    for (int j = jobs - 1; j >= 0; --j)
        if (written[j] > 0)
        {
            dense = int32_t(data->ranges[j].startIndex + written[j]);
            break;
        }
    data->queue->jobNodeCount = dense;
}

bool FinishRenderNodePreparation(RenderNodePrepareData* data)
{
    if (!data)
        return false;
    // Until this returns, the jobs may still be writing the nodes, the deferred lists and the
    // count read below.
    WaitForJobTicket(data->ticket);

    RenderNodePrepareFunction builders[kRenderNodePrepareTypeCount];
    for (uint32_t type = 0; type < kRenderNodePrepareTypeCount; ++type)
        builders[type] = MainThreadBuilderFor(type);

    RenderNodeQueue& queue = *data->queue;
    uint32_t next = uint32_t(queue.jobNodeCount);
    // The lists name nodes by index, so they are handed over only if the combine step moved
    // nothing. The count passed excludes the deferred nodes, which are appended below.
    if (data->drawLists && !data->drawListsStale)
    {
        AttachPreparedRenderObjectLists(queue, data->drawLists, next);
        data->drawLists = nullptr;
    }
    for (int j = 0; j < data->jobCount; ++j)
    {
        RenderNodePrepareContext& context = *data->contexts[j];
        for (const auto& [list, item] : context.deferred)
        {
            // Each deferred entry is replayed as a range of one item, writing at the shared end of
            // the queue instead of in its job's old range. The storage still has its full capacity
            // here, one slot per visible entry.
            SetCurrentList(context, *data, list);
            context.itemCursor = item;
            context.itemEnd = item + 1;
            context.outputIndex = next;
            builders[RendererTypeOf(context.CurrentSceneNode())](context);
            next = context.outputIndex;
        }
    }
    queue.jobNodeCount = int32_t(next);
    // The callback range is reset to an empty one right after the renderer nodes, and the queue
    // trimmed to them, before the hook adds its own.
    queue.callbackNodeFirst = uint32_t(queue.jobNodeCount);
    queue.callbackNodeCount = 0;
    queue.nodes.resize_for_overwrite(size_t(queue.jobNodeCount));
    // The projectors' callback nodes follow the renderer nodes.
    if ((data->flags & kPrepareAddProjectors) != 0 && s_ProjectorNodeHook)
        s_ProjectorNodeHook(queue);
    // Only the counts are compared: 280 nodes replaced by 280 different ones report false.
    const bool changed = queue.jobNodeCount != data->previousJobNodeCount;
    DestroyPreparation(data);
    return changed;
}
