/*
 * Turns the element records of a canvas into draw batches plus one vertex and one index buffer,
 * through a chain of jobs. Schedule starts the chain: Generate expands records into instructions
 * in parallel, Combine packs them, Sort reorders them by overlap depth and material, and
 * DrawRecords cuts the result into batches and sub-batches. FillCanvasGeometry then writes the
 * vertices and indices, drops the mesh references and frees the shared build state. The batch data
 * may be read only after waiting for the build, and each new Schedule waits for the previous one.
 */
#include "engine/text-and-canvas/canvas/CanvasBatching.h"

// Sections: vertex format; instruction generation; compatibility, grid and
// sort; draw records and batches; geometry fill; scheduling and the batch data.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/containers/HashMap.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/Object.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"

namespace UI
{
namespace
{
// Index values are written as 16 bits relative to their sub-batch, so with 65535 vertices gathered
// the highest is 65534 and still fits.
constexpr int32_t kMaxSubBatchVertices = 65535;
// Absolute tolerance, applied to x, y, width and height separately when two clip rectangles are
// compared.
constexpr float kClipTolerance = 1e-6f;
// This is 2^31 - 128, the largest float below 2^31, so a size clamped to it converts to int32_t
// without overflow.
constexpr double kMaxCellSize = 2147483520.0;
constexpr int kMinRecordsPerJob = 1024;

struct CanvasPropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName mainTexTexelSize{"_MainTex_TexelSize"};
    FastPropertyName alphaTex{"_AlphaTex"};
    FastPropertyName textureSampleAdd{"_TextureSampleAdd"};
    FastPropertyName useClipRect{"_UseClipRect"};
    FastPropertyName clipRect{"_ClipRect"};
};

const CanvasPropertyNames& PropertyNames()
{
    // Built at the first call rather than at program start. C++ makes the initialisation of a
    // local static thread-safe, which matters because FillSheet gets here from a job.
    static CanvasPropertyNames s_Names;
    return s_Names;
}
} // namespace

// ---- vertex format

int32_t CanvasVertexStride(int32_t flags)
{
    // The base 24 bytes are position (12), four colour bytes (4) and the first texture coordinate
    // (8). With every optional channel on, the stride is 24 + 24 + 12 + 16 = 76. The sum has to
    // agree with CanvasChannelLayout and with the bytes FillCanvasGeometry writes per vertex.
    int32_t stride = 24;
    if (flags & kCanvasChannelTexCoord1)
        stride += 8;
    if (flags & kCanvasChannelTexCoord2)
        stride += 8;
    if (flags & kCanvasChannelTexCoord3)
        stride += 8;
    if (flags & kCanvasChannelNormal)
        stride += 12;
    if (flags & kCanvasChannelTangent)
        stride += 16;
    return stride;
}

uint32_t CanvasChannelMask(int32_t flags)
{
    // Position, colour and the first texture coordinate are in every canvas vertex, so no flag
    // exists for them here; the rest follow the same flags as the stride.
    uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    if (flags & kCanvasChannelNormal)
        mask |= 1u << kShaderChannelNormal;
    if (flags & kCanvasChannelTexCoord1)
        mask |= 1u << kShaderChannelTexCoord1;
    if (flags & kCanvasChannelTexCoord2)
        mask |= 1u << kShaderChannelTexCoord2;
    if (flags & kCanvasChannelTexCoord3)
        mask |= 1u << kShaderChannelTexCoord3;
    if (flags & kCanvasChannelTangent)
        mask |= 1u << kShaderChannelTangent;
    return mask;
}

float CanvasGammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    // White maps to exactly 1, with no rounding from pow.
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

// ---- instruction generation

bool MakeCanvasInstruction(const CanvasElementRecord& record, int32_t slot, bool screenSpace,
                           CanvasRenderInstruction& out)
{
    // A false return leaves the other fields as they were, so a caller may read them only when
    // valid is set.
    out.valid = 0;
    // A nested canvas yields a marker instead of geometry: it skips the culling, alpha and mesh
    // checks below, has no material, and later forces a break between batches at its place in the
    // order.
    if (record.nestedCanvas)
    {
        out.material = 0;
        out.subMesh = SubMesh{};
        out.meshData = record.meshData;
        out.matrix = record.elementToCanvas;
        out.canvasBounds = record.canvasBounds;
        std::memcpy(out.overlapA, record.overlapA, sizeof(out.overlapA));
        std::memcpy(out.overlapB, record.overlapB, sizeof(out.overlapB));
        out.color = record.color;
        out.inheritedAlpha = record.inheritedAlpha;
        out.nestedCanvas = 1;
        out.flat = record.flat;
        out.rectClipping = 0;
        out.valid = 1;
        return true;
    }
    // Generate asks for slot 0 even when a record has no materials; the slot test is what turns
    // that request down.
    if (record.culled || record.meshData == nullptr || slot >= record.materialCount)
        return false;
    const MinMaxBounds& b = record.canvasBounds;
    // Written as a negated "greater than" so that NaN bounds are dropped along with empty ones.
    // Outside screen space, flat or empty bounds are let through.
    if (screenSpace && !(b.m_Max.x > b.m_Min.x && b.m_Max.y > b.m_Min.y))
        return false;
    // Zero, negative and NaN alpha all fail these comparisons, so an element that would add
    // nothing visible costs no vertices.
    if (!(record.color.a > 0.0f) || !(record.inheritedAlpha > 0.0f))
        return false;
    const SubMesh& sub = record.subMeshes[slot];
    if (sub.indexCount == 0 || sub.vertexCount == 0)
        return false;
    // The id alone is not enough: it must also resolve to an object at the time the job runs.
    if (record.materials[slot] == 0 || PPtrToObject(record.materials[slot]) == nullptr)
        return false;
    out.material = record.materials[slot];
    out.subMesh = sub;
    out.mainTexture = record.mainTexture;
    out.alphaTexture = record.alphaTexture;
    out.texelSize = record.texelSize;
    out.meshData = record.meshData;
    out.matrix = record.elementToCanvas;
    std::memcpy(out.overlapA, record.overlapA, sizeof(out.overlapA));
    std::memcpy(out.overlapB, record.overlapB, sizeof(out.overlapB));
    out.canvasBounds = record.canvasBounds;
    out.color = record.color;
    out.inheritedAlpha = record.inheritedAlpha;
    out.clipRect = record.clipRect;
    out.alphaOnlyTexture = record.alphaOnlyTexture;
    out.rectClipping = record.rectClipping;
    out.nestedCanvas = 0;
    out.flat = record.flat;
    out.valid = 1;
    return true;
}

// ---- compatibility, grid and sort

uint32_t CheckCanvasBatchCompatibility(const CanvasRenderInstruction& earlier, const CanvasRenderInstruction& later)
{
    // Zero means the two may share a batch; otherwise the value is a power of two naming the first
    // difference found. The sorting code only tests for non-zero. An instruction is compatible
    // with itself even if it is not flat.
    if (&earlier == &later)
        return 0;
    if (!later.flat)
        return 1;
    if (later.nestedCanvas)
        return 2;
    if (earlier.material != later.material)
        return 4;
    if (earlier.rectClipping != later.rectClipping)
        return 8;
    if (!(earlier.mainTexture == later.mainTexture))
        return 16;
    if (earlier.alphaOnlyTexture != later.alphaOnlyTexture)
        return 32;
    // Both flags are equal by now, so the rectangles are compared only when both instructions
    // clip. Rectangles left over in unclipped instructions do not matter.
    if (later.rectClipping)
    {
        const Rectf& a = earlier.clipRect;
        const Rectf& b = later.clipRect;
        if (std::fabs(a.x - b.x) > kClipTolerance || std::fabs(a.y - b.y) > kClipTolerance ||
            std::fabs(a.width - b.width) > kClipTolerance || std::fabs(a.height - b.height) > kClipTolerance)
            return 64;
    }
    return 0;
}

// Cell size from the larger side of the canvas rectangle, never below 1. An 800 by 600 rectangle
// with a bucket size of 0.25 gives 800 * 0.25 = 200.
int32_t ComputeCanvasRectCellSize(float width, float height, float bucketSize)
{
    // Multiplied as doubles so that two large floats cannot overflow to infinity before the clamp.
    double size = double(std::max(std::fabs(width), std::fabs(height))) * double(bucketSize);
    size = std::min(size, kMaxCellSize);
    // NaN passes through std::min unchanged, and converting it to an integer is undefined, so it
    // is caught first and ends as a cell of 1.
    int32_t cell = std::isnan(size) ? 0 : int32_t(size);
    return cell < 2 ? 1 : cell;
}

// Takes the larger of the rectangle's cell size and one derived from the bounds of the
// instructions. With a rectangle cell of 200, bounds 400 wide and a bucket size of 0.25, the
// bounds give 100 and the result is 200.
int32_t ComputeCanvasCellSize(int32_t rectCellSize, float bucketSize, const MinMaxBounds& bounds, int32_t count)
{
    // Used only when there are no instructions or the bounds are inverted, as when nothing was
    // added to them. Valid bounds replace it, even with a smaller value.
    int32_t extent = 120;
    if (count > 0 && bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y)
    {
        double size =
            double(std::max(std::fabs(bounds.m_Max.x - bounds.m_Min.x), std::fabs(bounds.m_Max.y - bounds.m_Min.y))) *
            double(bucketSize);
        size = std::min(size, kMaxCellSize);
        extent = std::isnan(size) ? 0 : int32_t(size);
    }
    return std::max(rectCellSize, extent);
}

namespace
{
// One element in one cell. An element that covers several cells has an entry in each, all with the
// same depth.
struct GridEntry
{
    // Copied from the instruction so that walking a chain does not have to fetch the instruction
    // for entries that do not overlap.
    float overlapA[4];
    int32_t sequence;
    // Relative to the grid's base, which is added only to the value ComputeDepth returns.
    int32_t depth;
    // Index of the next entry in the same cell, or -1 at the end of the chain.
    int32_t next;
};

// Cells keyed by their integer coordinates; each cell is a chain of entries in
// one shared array, so the grid makes two allocations however many cells.
class CanvasBatchGrid
{
public:
    CanvasBatchGrid() : m_Cells(~uint64_t(0), ~uint64_t(0) - 1, kMemTempJobAlloc) {}
    // Forgets the elements seen so far and lifts later depths to start at the given base, so that
    // nothing after a barrier can sort in front of it.
    void Reset(int32_t base)
    {
        m_Cells.Clear();
        m_Entries.clear();
        m_Base = base;
    }

    // Finds the lowest depth at which the element still draws after what it overlaps, then records
    // the element for later ones. Elements must come in drawing order. Say A is at depth 0 and B
    // overlaps it with another material: B gets 1. If C overlaps B and is compatible with it, C
    // also gets 1 and can join B's batch.
    int32_t ComputeDepth(const CanvasRenderInstruction& ins, const CanvasRenderInstruction* all, int32_t size)
    {
        const MinMaxBounds& b = ins.canvasBounds;
        const double s = double(size);
        // The range is half open: bounds from 10 to 250 with a cell size of 100 cover cells 0, 1
        // and 2, while 0 to 100 cover only cell 0. Floor rather than truncation keeps negative
        // coordinates in the right cell.
        const int64_t x0 = int64_t(std::floor(double(b.m_Min.x) / s)), x1 = int64_t(std::ceil(double(b.m_Max.x) / s));
        const int64_t y0 = int64_t(std::floor(double(b.m_Min.y) / s)), y1 = int64_t(std::ceil(double(b.m_Max.y) / s));
        int32_t local = 0;
        for (int64_t y = y0; y < y1; ++y)
            for (int64_t x = x0; x < x1; ++x)
            {
                auto it = m_Cells.Find(Key(x, y));
                if (it != m_Cells.end())
                    local = std::max(local, QueryDepth(it->second, ins, all));
            }
        // Insertion waits until all cells have been queried. The depth is the maximum over the
        // cells, so entries stored earlier could carry too low a value, and where clamped cells
        // share a key the element would meet its own entry.
        for (int64_t y = y0; y < y1; ++y)
            for (int64_t x = x0; x < x1; ++x)
            {
                // A cell seen for the first time starts at -1, the end mark. An existing cell
                // yields its current head, which becomes the new entry's next, so chains run from
                // newest to oldest.
                auto inserted = m_Cells.Insert(Key(x, y), -1);
                GridEntry e;
                std::memcpy(e.overlapA, ins.overlapA, sizeof(e.overlapA));
                e.sequence = ins.sequenceIndex;
                e.depth = local;
                e.next = inserted.first->second;
                inserted.first->second = int32_t(m_Entries.size());
                m_Entries.push_back(e);
            }
        return m_Base + local;
    }

private:
    // The map keeps ~0 and ~0 - 1 as its empty and removed marks: the plain
    // two's-complement pair would give cell (-1, -1) and (-1, -2) those keys
    // (the cells just left of and below the canvas's middle), so the
    // coordinates are offset by 2^31 and held below the largest two, which
    // keeps every key under both marks. Cells past the clamp share a key,
    // which only makes the overlap test look at more entries.
    static uint64_t Key(int64_t x, int64_t y)
    {
        const auto biased = [](int64_t v)
        {
            const int64_t held = std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                     int64_t(std::numeric_limits<int32_t>::max()) - 2);
            // Flipping the top bit adds 2^31: -1 becomes 0x7FFFFFFF and 0 becomes 0x80000000. The
            // largest held value, 2147483645, becomes 0xFFFFFFFD, so no half of a key is all ones.
            return uint64_t(uint32_t(int32_t(held)) ^ 0x80000000u);
        };
        // The halves do not overlap, so two different pairs of unclamped coordinates cannot
        // produce the same key.
        return (biased(x) << 32) | biased(y);
    }

    // Answers for one cell in two passes: the first finds the deepest entry the element overlaps,
    // the second checks whether the element can share that depth. If the deepest overlap is 3, the
    // answer is 3 when every overlapped entry at 3 is compatible, and 4 otherwise. With no overlap
    // it is 0.
    int32_t QueryDepth(int32_t head, const CanvasRenderInstruction& ins, const CanvasRenderInstruction* all) const
    {
        int32_t best = -1;
        for (int32_t i = head; i >= 0; i = m_Entries[size_t(i)].next)
            if (CanvasOverlaps(m_Entries[size_t(i)].overlapA, ins.overlapB))
                best = std::max(best, m_Entries[size_t(i)].depth);
        if (best < 0)
            return 0;
        // Only entries at the best depth can stand in the way; shallower ones are drawn earlier
        // whatever their material is.
        for (int32_t i = head; i >= 0; i = m_Entries[size_t(i)].next)
        {
            const GridEntry& e = m_Entries[size_t(i)];
            // The entry's sequence is used as an index into the instruction array, so each
            // instruction's sequenceIndex must equal its position there. Combine sets it that way.
            if (e.depth == best && CanvasOverlaps(e.overlapA, ins.overlapB) &&
                CheckCanvasBatchCompatibility(all[e.sequence], ins) != 0)
                return best + 1;
        }
        return best;
    }

    HashMap<uint64_t, int32_t> m_Cells;
    dynamic_array<GridEntry> m_Entries{kMemTempJobAlloc};
    int32_t m_Base = 0;
};

struct SortKey
{
    int32_t depth;
    int32_t material;
    uint32_t texture;
    int32_t sequence;
};
} // namespace

// Brings compatible elements next to each other while overlapping ones keep their drawing order.
// Take A and C with material 1 and B with material 2, where B overlaps A only: the depths are 0, 1
// and 0, and the output is A, C, B. If C also overlaps B, its depth becomes 2 and the order stays
// A, B, C. The output must hold count entries and must not share memory with the input.
void SortCanvasInstructionsIntoBatches(const CanvasRenderInstruction* instructions, int32_t count,
                                       CanvasRenderInstruction* output, int32_t cellSize, int32_t* depthsOut)
{
    if (count <= 0)
        return;
    // ComputeDepth divides by this value, so zero or a negative size must not reach it.
    cellSize = std::max(cellSize, 1);
    dynamic_array<SortKey> keys(kMemTempJobAlloc);
    keys.resize_uninitialized(size_t(count));
    CanvasBatchGrid grid;
    // The highest depth handed out so far. It only grows, so a barrier placed above it lies above
    // everything before it.
    int32_t running = 0;
    int32_t i = 0;
    while (i < count)
    {
        const CanvasRenderInstruction& ins = instructions[i];
        if (ins.flat && !ins.nestedCanvas)
        {
            const int32_t depth = grid.ComputeDepth(ins, instructions, cellSize);
            running = std::max(running, depth);
            keys[size_t(i)] = {depth, ins.material, uint32_t(ins.mainTexture.m_ID), i};
            ++i;
            continue;
        }
        // Nothing batches across a non-flat element or a nested canvas: each
        // gets its own depth, in order.
        while (i < count && (!instructions[i].flat || instructions[i].nestedCanvas))
        {
            ++running;
            keys[size_t(i)] = {running, instructions[i].material, uint32_t(instructions[i].mainTexture.m_ID), i};
            ++i;
        }
        if (i < count)
        {
            // Flat elements after the barrier start one above it. If the flat elements before
            // reached depth 1, a lone non-flat element gets 2 and the next flat elements start
            // from 3.
            ++running;
            grid.Reset(running);
        }
    }
    // Has to happen before the sort, while key k still belongs to input instruction k.
    if (depthsOut)
        for (int32_t k = 0; k < count; ++k)
            depthsOut[k] = keys[size_t(k)].depth;
    std::sort(keys.begin(), keys.end(),
              [](const SortKey& a, const SortKey& b)
              {
                  if (a.depth != b.depth)
                      return a.depth < b.depth;
                  if (a.material != b.material)
                      return a.material < b.material;
                  if (a.texture != b.texture)
                      return a.texture < b.texture;
                  // The sequence is unique, so no two keys compare equal. std::sort is not stable,
                  // and without this tie-break elements with the same state could swap their
                  // drawing order from one build to the next.
                  return a.sequence < b.sequence;
              });
    for (int32_t k = 0; k < count; ++k)
        std::memcpy(static_cast<void*>(&output[k]), &instructions[keys[size_t(k)].sequence], sizeof(output[k]));
}

// ---- the build: jobs over one block

static_assert(std::is_trivially_copyable_v<CanvasRenderInstruction>, "instructions are copied as bytes");

// Instruction storage that is not constructed up front: a build reserves 8
// slots per record and fills about one, so only the slots used are written.
struct InstructionBlock
{
    CanvasRenderInstruction* data = nullptr;
    size_t size = 0;
    InstructionBlock() = default;
    InstructionBlock(const InstructionBlock&) = delete;
    InstructionBlock& operator=(const InstructionBlock&) = delete;
    // Frees the memory only. Mesh references held by the instructions are counted separately and
    // are released by FillCanvasGeometry.
    ~InstructionBlock() { Free(); }
    // The memory comes back unconstructed, so a slot must be written before it is read. Whatever
    // the block held is freed first, and a count of zero leaves it empty.
    void Allocate(size_t count)
    {
        Free();
        if (count == 0)
            return;
        data = static_cast<CanvasRenderInstruction*>(
            ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, count * sizeof(CanvasRenderInstruction),
                                 alignof(CanvasRenderInstruction) > 16 ? alignof(CanvasRenderInstruction) : 16));
        size = data ? count : 0;
    }
    void Free()
    {
        if (data)
            ORVEX_FREE(kMemTempJobAlloc, data);
        data = nullptr;
        size = 0;
    }
    // Lets Sort exchange its sorted copy for the unsorted block, which is then freed when the
    // local goes out of scope.
    void swap(InstructionBlock& other)
    {
        std::swap(data, other.data);
        std::swap(size, other.size);
    }
    CanvasRenderInstruction& operator[](size_t i) { return data[i]; }
    CanvasRenderInstruction* begin() { return data; }
    CanvasRenderInstruction* end() { return data + size; }
};

// State shared by all jobs of one build. Schedule allocates it and FillCanvasGeometry deletes it.
// There are no locks: the stages run one after another, and parallel Generate calls each write
// only their own range's entries and their own stretch of scratch.
struct CanvasBuildJobs
{
    CanvasBatchData* data = nullptr;
    // Borrowed, not copied. The caller's records and the arrays they point to must stay unchanged
    // until Generate has run.
    const CanvasElementRecord* records = nullptr;
    int32_t recordCount = 0;
    CanvasBatchSettings settings;
    float jobAlpha = 1.0f;
    bool linear = false;
    TextureID whiteTexture{};
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount = 0;
    // How many instructions each range produced; Combine uses these counts to close the gaps
    // between ranges.
    int32_t rangeValid[kMaxJobRanges] = {};
    MinMaxBounds rangeBounds[kMaxJobRanges];
    int32_t rangeVertices[kMaxJobRanges] = {};
    // Sparse output of Generate, with a fixed number of slots set aside per record so that ranges
    // need not know each other's counts.
    InstructionBlock scratch;
    InstructionBlock instructions;
    // Parallel to the sorted instructions: draw record i describes instruction i.
    dynamic_array<CanvasDrawRecord> drawRecords{kMemTempJobAlloc};
    int32_t instructionCount = 0;
    // Union of the bounds of the instructions that draw geometry. Sort derives the cell size from
    // it.
    MinMaxBounds bounds;

    // Handles one range of records and packs its instructions from the range's first slot on. A
    // record yields at most kCanvasRecordSlots instructions, so a range cannot run into the next
    // one's slots.
    static void Generate(void* user, unsigned index)
    {
        CanvasBuildJobs& b = *static_cast<CanvasBuildJobs*>(user);
        const JobRange& r = b.ranges[index];
        CanvasRenderInstruction* out = b.scratch.data + size_t(r.startIndex) * kCanvasRecordSlots;
        int32_t valid = 0, vertices = 0;
        MinMaxBounds bounds;
        for (int32_t i = r.startIndex; i < r.startIndex + r.count; ++i)
        {
            const CanvasElementRecord& rec = b.records[i];
            // At least one try per record, because a nested canvas without materials must still
            // produce its marker.
            const int32_t slots = std::max(1, std::min(rec.materialCount, int32_t(kCanvasRecordSlots)));
            for (int32_t k = 0; k < slots; ++k)
            {
                // The scratch memory is raw, so the slot is constructed in place. After a rejected
                // record the count does not move, and the next try constructs over the same slot.
                CanvasRenderInstruction& ins = *new (&out[valid]) CanvasRenderInstruction();
                if (!MakeCanvasInstruction(rec, k, b.settings.screenSpace, ins))
                    continue;
                // Counts within the range only; Combine replaces it with the position in the whole
                // list.
                ins.sequenceIndex = valid;
                if (!ins.nestedCanvas)
                {
                    // Keeps the mesh data alive after the records are gone, until the fill job has
                    // read it. Nested canvases take no reference, and the release loop skips them
                    // by the same test, so the counts balance.
                    SharedMeshDataAddRef(ins.meshData);
                    vertices += int32_t(ins.subMesh.vertexCount);
                    bounds.Encapsulate(ins.canvasBounds.m_Min);
                    bounds.Encapsulate(ins.canvasBounds.m_Max);
                }
                ++valid;
            }
        }
        b.rangeValid[index] = valid;
        b.rangeVertices[index] = vertices;
        b.rangeBounds[index] = bounds;
    }

    static void SharedMeshDataAddRef(SharedMeshData* data)
    {
        if (data)
            data->AddRef();
    }

    // Runs once after every range is done. Copying range by range keeps the record order: ranges
    // with 3 and 2 valid instructions end up at positions 0 to 2 and 3 to 4.
    static void Combine(void* user)
    {
        CanvasBuildJobs& b = *static_cast<CanvasBuildJobs*>(user);
        int32_t total = 0;
        for (int32_t r = 0; r < b.rangeCount; ++r)
            total += b.rangeValid[r];
        b.instructions.Allocate(size_t(total));
        int32_t at = 0;
        for (int32_t r = 0; r < b.rangeCount; ++r)
        {
            const CanvasRenderInstruction* from = b.scratch.data + size_t(b.ranges[r].startIndex) * kCanvasRecordSlots;
            for (int32_t k = 0; k < b.rangeValid[r]; ++k, ++at)
            {
                std::memcpy(static_cast<void*>(&b.instructions[size_t(at)]), &from[k], sizeof(from[k]));
                // From here until Sort the index equals the array position, which the grid relies
                // on to look instructions up.
                b.instructions[size_t(at)].sequenceIndex = at;
            }
            // A range that produced no vertices has only its initial bounds, which must not be
            // merged into the total.
            if (b.rangeVertices[r] > 0)
            {
                b.bounds.Encapsulate(b.rangeBounds[r].m_Min);
                b.bounds.Encapsulate(b.rangeBounds[r].m_Max);
            }
        }
        b.instructionCount = total;
        // The instructions were copied as bytes together with their mesh references, so the
        // scratch block can go without releasing any.
        b.scratch.Free();
    }

    // Needs the bounds and indices that Combine has completed. Afterwards sequenceIndex still
    // holds the position before sorting and no longer matches the array.
    static void Sort(void* user)
    {
        CanvasBuildJobs& b = *static_cast<CanvasBuildJobs*>(user);
        if (b.instructionCount == 0)
            return;
        const int32_t cell =
            ComputeCanvasCellSize(b.settings.rectCellSize, b.settings.bucketSize, b.bounds, b.instructionCount);
        InstructionBlock sorted;
        sorted.Allocate(b.instructions.size);
        SortCanvasInstructionsIntoBatches(b.instructions.data, b.instructionCount, sorted.data, cell);
        b.instructions.swap(sorted);
    }

    static void DrawRecords(void* user);
};

// What the fill job is handed: the device fills the leading record with the
// mapped memory before the job runs.
struct CanvasFillParameters : GeometryJobOutput
{
    // Copied from the build state so that the vertex loop has the value at hand.
    bool linear = false;
    int32_t channelFlags = 0;
    int32_t stride = 24;
    // Owned by the fill job, which deletes it together with these parameters.
    CanvasBuildJobs* build = nullptr;
    // The fill is handed to the device without a job dependency, so it waits on this ticket itself
    // before reading the draw records.
    JobTicket drawRecords;
};

// ---- draw records and batches

namespace
{
// Decides whether a neighbour in the sorted order can go into the same draw. Flatness is not asked
// here: the order is already settled, and joining neighbours does not change it.
bool SameSubBatch(const CanvasRenderInstruction& first, const CanvasRenderInstruction& next)
{
    if (next.nestedCanvas || next.material != first.material || next.rectClipping != first.rectClipping ||
        !(next.mainTexture == first.mainTexture) || next.alphaOnlyTexture != first.alphaOnlyTexture)
        return false;
    if (!first.rectClipping)
        return true;
    // The comparison is with the first instruction of the sub-batch, not the previous one, so tiny
    // differences cannot add up along a long run.
    const Rectf& a = first.clipRect;
    const Rectf& b = next.clipRect;
    return std::fabs(a.x - b.x) <= kClipTolerance && std::fabs(a.y - b.y) <= kClipTolerance &&
           std::fabs(a.width - b.width) <= kClipTolerance && std::fabs(a.height - b.height) <= kClipTolerance;
}

// Stores the draw state twice: as plain fields on the sub-batch and as shader properties in its
// sheet. Sub-batches are reused between builds, so a sheet from an earlier build may already be
// present.
void FillSheet(CanvasSubBatch& sub, const CanvasRenderInstruction& ins, TextureID white)
{
    sub.mainTexture = ins.mainTexture;
    sub.alphaTexture = ins.alphaTexture;
    sub.useClipRect = ins.rectClipping;
    const float inf = std::numeric_limits<float>::infinity();
    if (ins.rectClipping)
    {
        // The rectangle is stored as two corners: x 10 with width 100 becomes 10 and 110. Without
        // clipping, the infinite corners contain every point.
        sub.clipRect[0] = ins.clipRect.x;
        sub.clipRect[1] = ins.clipRect.y;
        sub.clipRect[2] = ins.clipRect.x + ins.clipRect.width;
        sub.clipRect[3] = ins.clipRect.y + ins.clipRect.height;
    }
    else
    {
        sub.clipRect[0] = sub.clipRect[1] = -inf;
        sub.clipRect[2] = sub.clipRect[3] = inf;
    }
    const CanvasPropertyNames& names = PropertyNames();
    if (!names.mainTex.IsValid())
        return; // no property names without the engine's start-up: the plain values above serve
    // A sheet someone else still holds (a draw in flight) is replaced, never cleared in place.
    if (sub.sheet && sub.sheet->GetRefCount() > 1)
    {
        sub.sheet->Release();
        sub.sheet = nullptr;
    }
    if (!sub.sheet)
        sub.sheet = NewWithLabel(ShaderPropertySheet, kMemCanvas, kMemCanvas);
    ShaderPropertySheet& sheet = *sub.sheet;
    sheet.Clear(true);
    // Six is the number of properties set below when the element has an alpha texture.
    sheet.ReserveProperties(6);
    // Without a texture of its own an element samples white, so plain
    // coloured elements draw in their colour.
    sheet.SetTexture(names.mainTex, ins.mainTexture.IsValid() ? ins.mainTexture : white, kTexDim2D);
    const float texel[4] = {ins.texelSize.x, ins.texelSize.y, ins.texelSize.z, ins.texelSize.w};
    sheet.SetVector(names.mainTexTexelSize, texel);
    if (ins.alphaTexture.IsValid())
        sheet.SetTexture(names.alphaTex, ins.alphaTexture, kTexDim2D);
    // An alpha-only texture adds 1 to red, green and blue and nothing to alpha; other textures add
    // zero.
    const float add[4] = {ins.alphaOnlyTexture ? 1.0f : 0.0f, ins.alphaOnlyTexture ? 1.0f : 0.0f,
                          ins.alphaOnlyTexture ? 1.0f : 0.0f, 0.0f};
    sheet.SetVector(names.textureSampleAdd, add);
    sheet.SetFloat(names.useClipRect, ins.rectClipping ? 1.0f : 0.0f);
    sheet.SetVector(names.clipRect, sub.clipRect);
}
} // namespace

// Walks the sorted instructions once. A run with one material becomes a batch, and within it a run
// with the same textures and clipping becomes a sub-batch. Materials 5, 5, 5, 7 with textures a,
// a, b, a give a batch of two sub-batches and a batch of one. This job writes into the
// CanvasBatchData, so readers have to wait for it.
void CanvasBuildJobs::DrawRecords(void* user)
{
    CanvasBuildJobs& b = *static_cast<CanvasBuildJobs*>(user);
    CanvasBatchData& data = *b.data;
    const int32_t count = b.instructionCount;
    // Rows that belong to nested canvases keep their default values; the fill job passes over rows
    // not marked valid.
    b.drawRecords.resize_initialized(size_t(count), CanvasDrawRecord());
    // The job colour goes through bytes, as the device would see it.
    const float jobAlpha = std::floor(b.jobAlpha * 255.0f + 0.5f) / 255.0f;
    // Both totals run on across batches, because the whole canvas shares one vertex and one index
    // buffer.
    int32_t runningVertices = 0, runningIndices = 0;
    MinMaxBounds bounds;
    int32_t i = 0;
    while (i < count)
    {
        const CanvasRenderInstruction& head = b.instructions[size_t(i)];
        CanvasBatch batch;
        if (head.nestedCanvas)
        {
            // The marker batch holds no sub-batches and ends the run before it, so the nested
            // canvas can be drawn at exactly this point.
            batch.nestedCanvas = 1;
            data.m_Batches.push_back(batch);
            ++i;
            continue;
        }
        batch.material = head.material;
        batch.firstSubBatch = data.m_UsedSubBatches;
        while (i < count && !b.instructions[size_t(i)].nestedCanvas &&
               b.instructions[size_t(i)].material == batch.material)
        {
            const CanvasRenderInstruction& first = b.instructions[size_t(i)];
            // Entries beyond the used count are left from earlier builds and are taken again with
            // their sheets; the array grows only when they run out.
            if (data.m_UsedSubBatches == int32_t(data.m_SubBatches.size()))
                data.m_SubBatches.push_back(CanvasSubBatch());
            // The reference is taken after the array may have grown, since growth can move the
            // elements.
            CanvasSubBatch& sub = data.m_SubBatches[size_t(data.m_UsedSubBatches++)];
            FillSheet(sub, first, b.whiteTexture);
            sub.topology = kPrimitiveTriangles;
            // Two bytes per index: after 300 indices the sub-batch starts at byte 600.
            sub.firstIndexByte = 2 * runningIndices;
            sub.baseVertex = runningVertices;
            sub.firstVertex = 0;
            const int32_t startVertices = runningVertices, startIndices = runningIndices;
            while (i < count && SameSubBatch(first, b.instructions[size_t(i)]))
            {
                const CanvasRenderInstruction& ins = b.instructions[size_t(i)];
                const int32_t vc = int32_t(ins.subMesh.vertexCount);
                // A single instruction past the limit still takes a sub-batch
                // of its own: its indices are rebased to the sub-batch, so
                // they fit as long as the mesh's own 16-bit indices do.
                if (runningVertices > startVertices && runningVertices - startVertices + vc > kMaxSubBatchVertices)
                    break;
                CanvasDrawRecord& rec = b.drawRecords[size_t(i)];
                rec.meshData = ins.meshData;
                rec.firstVertex = int32_t(ins.subMesh.firstVertex);
                rec.vertexCount = vc;
                rec.firstIndexByte = int32_t(ins.subMesh.firstByte);
                rec.indexCount = int32_t(ins.subMesh.indexCount);
                rec.matrix = ins.matrix;
                // The fill job subtracts this base to make indices relative to the sub-batch.
                rec.subBatchBaseVertex = sub.baseVertex;
                rec.valid = 1;
                const float c[3] = {ins.color.r, ins.color.g, ins.color.b};
                // Only red, green and blue are converted; alpha is linear in either colour space.
                for (int k = 0; k < 3; ++k)
                    rec.color[k] = b.linear ? CanvasGammaToLinear(c[k]) : c[k];
                // Canvas, element and inherited alpha are multiplied here once, so the fill job
                // needs a single factor per vertex.
                rec.color[3] = jobAlpha * ins.color.a * ins.inheritedAlpha;
                runningVertices += vc;
                runningIndices += int32_t(ins.subMesh.indexCount);
                bounds.Encapsulate(ins.canvasBounds.m_Min);
                bounds.Encapsulate(ins.canvasBounds.m_Max);
                ++i;
            }
            sub.vertexCount = runningVertices - startVertices;
            sub.indexCount = runningIndices - startIndices;
            ++batch.subBatchCount;
        }
        data.m_Batches.push_back(batch);
    }
    data.m_Bounds = bounds;
}

// ---- geometry fill

namespace
{
// One channel of a record's vertices: its first element and stride, looked
// up once per record rather than per vertex.
struct ChannelReader
{
    // Null when the mesh lacks the channel or stores it in a format not read here; Read then
    // changes nothing.
    const uint8_t* base = nullptr;
    uint32_t stride = 0;
    uint8_t format = kVertexFormatFloat;
    int dimension = 0;

    ChannelReader(const VertexData& vd, int channel, uint32_t firstVertex)
    {
        if (!vd.HasChannel(channel))
            return;
        // The pointer already starts at the sub-mesh's first vertex, so Read counts vertices from
        // zero within the sub-mesh.
        base = vd.GetChannelPointer(channel, firstVertex, &stride);
        format = vd.GetChannel(channel).format;
        dimension = vd.GetChannel(channel).dimension;
        // Colours set as four bytes are stored in the colour format: bytes too.
        if (format != kVertexFormatFloat && format != kVertexFormatUNorm8 && format != kVertexFormatColor)
            base = nullptr; // other formats read as the defaults
    }
    // Leaves `out` as it is (the caller's default) when the mesh lacks the channel.
    void Read(uint32_t vertex, float* out, int dims) const
    {
        if (!base)
            return;
        const uint8_t* p = base + size_t(vertex) * stride;
        // Copies only the components both sides have. A channel with two components read as three
        // leaves the third at the caller's default.
        const int n = std::min(dimension, dims);
        if (format == kVertexFormatFloat)
            std::memcpy(out, p, size_t(n) * sizeof(float));
        else
            for (int k = 0; k < n; ++k)
                out[k] = float(p[k]) * (1.0f / 255.0f);
    }
};

// Clamps to 0..1 and rounds to the nearest byte, so 0.5 gives 128. NaN fails the first comparison
// and becomes 0.
uint8_t ToByte(float v)
{
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint8_t(v * 255.0f + 0.5f);
}
} // namespace

// Last stage of a build: copies the meshes of the draw records into the mapped buffers,
// transformed into canvas space and tinted. The clean-up at the end must run on every path, since
// nothing else releases the mesh references or frees the build, so the loop leaves by break rather
// than return.
void FillCanvasGeometry(void* fillParameters)
{
    // The pointer was converted from the base type to void, so it must go back through the same
    // base type before the downcast.
    CanvasFillParameters* params = static_cast<CanvasFillParameters*>(static_cast<GeometryJobOutput*>(fillParameters));
    WaitForJobTicket(params->drawRecords);
    CanvasBuildJobs& b = *params->build;
    const int32_t flags = params->channelFlags;
    const size_t stride = size_t(params->stride);
    uint8_t* vout = static_cast<uint8_t*>(params->vertices);
    uint16_t* iout = static_cast<uint16_t*>(params->indices);
    // Without mapped memory (no device, or a range the device could not map)
    // nothing is written; the references and blocks still go.
    const size_t vcap = vout ? params->vertexSize / stride : 0;
    const size_t icap = iout ? params->indexSize / 2 : 0;
    size_t vat = 0, iat = 0;
    for (const CanvasDrawRecord& rec : b.drawRecords)
    {
        if (b.instructionCount == 0 || !vout || !iout)
            break;
        if (!rec.valid || rec.meshData == nullptr)
            continue;
        const SharedMeshData& mesh = *rec.meshData;
        const VertexData& vd = mesh.vertexData;
        // Totals come from the renderers' shares; a record that would not fit
        // (or reads past its mesh) is left out rather than written past the end.
        if (vat + size_t(rec.vertexCount) > vcap || iat + size_t(rec.indexCount) > icap ||
            uint64_t(rec.firstVertex) + uint64_t(rec.vertexCount) > vd.GetVertexCount() ||
            uint64_t(rec.firstIndexByte) / 2 + uint64_t(rec.indexCount) > mesh.GetIndexCount())
            continue;
        // Normals and tangents use the element's matrix without its translation. They turn and
        // scale with the element and are not normalised again.
        Matrix4x4f normalMatrix = rec.matrix;
        normalMatrix.m_Data[12] = normalMatrix.m_Data[13] = normalMatrix.m_Data[14] = 0.0f;
        const uint32_t first = uint32_t(rec.firstVertex);
        const ChannelReader position(vd, kShaderChannelVertex, first), normal(vd, kShaderChannelNormal, first);
        const ChannelReader colour(vd, kShaderChannelColor, first), tangent(vd, kShaderChannelTangent, first);
        const ChannelReader uvs[4] = {
            ChannelReader(vd, kShaderChannelTexCoord0, first), ChannelReader(vd, kShaderChannelTexCoord1, first),
            ChannelReader(vd, kShaderChannelTexCoord2, first), ChannelReader(vd, kShaderChannelTexCoord3, first)};
        const bool written[4] = {true, (flags & kCanvasChannelTexCoord1) != 0, (flags & kCanvasChannelTexCoord2) != 0,
                                 (flags & kCanvasChannelTexCoord3) != 0};
        // True only for colours stored as bytes; float colours keep their full precision until the
        // final rounding.
        const bool byteColour = colour.base && colour.format != kVertexFormatFloat;
        for (int32_t v = 0; v < rec.vertexCount; ++v)
        {
            const uint32_t src = uint32_t(v);
            uint8_t* dst = vout + (vat + size_t(v)) * stride;
            float pos[3] = {0, 0, 0};
            position.Read(src, pos, 3);
            const Vector3f p = rec.matrix.MultiplyPoint3(Vector3f(pos[0], pos[1], pos[2]));
            std::memcpy(dst, &p, 12);
            dst += 12;
            // The order of writes here (position, normal, colour, texture coordinates, tangent)
            // must match CanvasChannelLayout, or the device would read the wrong bytes for a
            // channel.
            if (flags & kCanvasChannelNormal)
            {
                // Used when the mesh has no normals: it points along negative z.
                float n[3] = {0, 0, -1};
                normal.Read(src, n, 3);
                const Vector3f tn = normalMatrix.MultiplyVector3(Vector3f(n[0], n[1], n[2]));
                std::memcpy(dst, &tn, 12);
                dst += 12;
            }
            float col[4] = {1, 1, 1, 1};
            colour.Read(src, col, 4);
            if (byteColour) // bytes stay exact through the round trip
                for (int k = 0; k < 4; ++k)
                    col[k] = std::floor(col[k] * 255.0f + 0.5f) / 255.0f;
            for (int k = 0; k < 4; ++k)
            {
                float c = col[k];
                // The record's colour was converted in DrawRecords already, so both factors are
                // linear before they are multiplied.
                if (k < 3 && params->linear)
                    c = CanvasGammaToLinear(c);
                dst[k] = ToByte(c * rec.color[k]);
            }
            dst += 4;
            for (int u = 0; u < 4; ++u)
            {
                if (!written[u])
                    continue;
                float uv[2] = {0, 0};
                uvs[u].Read(src, uv, 2);
                std::memcpy(dst, uv, 8);
                dst += 8;
            }
            if (flags & kCanvasChannelTangent)
            {
                float t[4] = {1, 0, 0, -1};
                tangent.Read(src, t, 4);
                const Vector3f tt = normalMatrix.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
                // The fourth component is carried over untransformed, since it is a sign and not
                // part of the direction.
                const float tw[4] = {tt.x, tt.y, tt.z, t[3]};
                std::memcpy(dst, tw, 16);
            }
        }
        const uint16_t* indices = mesh.GetIndices() + rec.firstIndexByte / 2;
        // Moves indices from the mesh's numbering to the sub-batch's. With 140 vertices written, a
        // sub-batch base of 100 and a first vertex of 8, the shift is 40 and mesh index 10 becomes
        // 10 - 8 + 40 = 42.
        const int32_t shift = int32_t(vat) - rec.subBatchBaseVertex;
        for (int32_t k = 0; k < rec.indexCount; ++k)
            iout[iat + size_t(k)] = uint16_t(int32_t(indices[k]) - rec.firstVertex + shift);
        vat += size_t(rec.vertexCount);
        iat += size_t(rec.indexCount);
    }
    // Pairs with the reference taken in Generate, one per instruction that draws geometry, whether
    // or not its vertices were written.
    for (CanvasRenderInstruction& ins : b.instructions)
        if (!ins.nestedCanvas && ins.meshData)
            SharedMeshData::Release(ins.meshData);
    // Schedule keeps no pointer to either object once the fill has been handed over, so this job
    // can delete both.
    DeleteWithLabel(&b, kMemTempJobAlloc);
    DeleteWithLabel(params, kMemTempJobAlloc);
}

// ---- scheduling and the batch data

CanvasBatchData::~CanvasBatchData()
{
    Release();
}

// Ends the device's fill job if one is outstanding. Zero means none, and clearing the handle makes
// a second call do nothing.
void CanvasBatchData::EndGeometryJob()
{
    if (m_GeometryJob == 0)
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->EndGeometryJob(m_GeometryJob);
    m_GeometryJob = 0;
}

namespace
{
// One interleaved stream in the canvas's channel order.
VertexChannelsLayout CanvasChannelLayout(int32_t channelFlags)
{
    VertexChannelsLayout layout;
    // Offsets grow in the order the channels are added. With normals on, position is at 0, normal
    // at 12, colour at 24 and the first texture coordinate at 28. The largest total, 76, fits in a
    // byte.
    uint8_t offset = 0;
    auto add = [&](int channel, uint8_t format, uint8_t dimension, uint8_t bytes)
    {
        layout.channels[channel] = ChannelInfo{0, offset, format, dimension};
        offset = uint8_t(offset + bytes);
    };
    add(kShaderChannelVertex, kVertexFormatFloat, 3, 12);
    if (channelFlags & kCanvasChannelNormal)
        add(kShaderChannelNormal, kVertexFormatFloat, 3, 12);
    // Four normalised bytes, the form ToByte produces.
    add(kShaderChannelColor, kVertexFormatUNorm8, 4, 4);
    add(kShaderChannelTexCoord0, kVertexFormatFloat, 2, 8);
    if (channelFlags & kCanvasChannelTexCoord1)
        add(kShaderChannelTexCoord1, kVertexFormatFloat, 2, 8);
    if (channelFlags & kCanvasChannelTexCoord2)
        add(kShaderChannelTexCoord2, kVertexFormatFloat, 2, 8);
    if (channelFlags & kCanvasChannelTexCoord3)
        add(kShaderChannelTexCoord3, kVertexFormatFloat, 2, 8);
    if (channelFlags & kCanvasChannelTangent)
        add(kShaderChannelTangent, kVertexFormatFloat, 4, 16);
    return layout;
}

// The holder kept when only this canvas holds it and it is large enough;
// otherwise a new one (whoever still draws the old geometry keeps it alive).
// A zero size keeps what there is: nothing is drawn from it this frame.
SharedGfxBuffer* SizeCanvasBuffer(SharedGfxBuffer* holder, uint32_t size, uint32_t target, uint32_t stride)
{
    if (size == 0)
        return holder;
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.mode = kGfxBufferModeDynamic;
    desc.stride = stride;
    return SharedGfxBuffer::Require(holder, desc, true);
}
} // namespace

// Starts a build and returns while it may still be running. The records and this object must stay
// in place until the build has been waited for, because the jobs hold plain pointers to both. The
// totals set the buffer sizes, and the fill job leaves out geometry that goes beyond them.
void CanvasBatchData::Schedule(int32_t recordCount, const CanvasElementRecord* records, int32_t totalVertices,
                               int32_t totalIndices, const CanvasBatchSettings& settings, float canvasAlpha)
{
    // The previous build writes the batches: it is done before they reset.
    WaitForJobTicket(m_Ticket);
    // The fill may still be writing into the buffers, so it has to end before they are resized or
    // reused below.
    EndGeometryJob();
    m_Batches.clear();
    // Only the count goes back to zero; the sub-batches stay in the array so that their property
    // sheets can be reused.
    m_UsedSubBatches = 0;
    m_Bounds = MinMaxBounds();
    m_ChannelFlags = settings.channelFlags;
    m_Stride = CanvasVertexStride(settings.channelFlags);
    // Clamped before the conversion to unsigned, where a negative total would turn into a huge
    // size.
    totalVertices = std::max(totalVertices, 0);
    totalIndices = std::max(totalIndices, 0);
    const uint32_t vertexBytes = uint32_t(m_Stride) * uint32_t(totalVertices);
    const uint32_t indexBytes = 2 * uint32_t(totalIndices);
    GfxDevice* device = GetGfxDevicePtr();
    if (device)
    {
        m_VertexBuffer = SizeCanvasBuffer(m_VertexBuffer, vertexBytes, kGfxBufferTargetVertex, uint32_t(m_Stride));
        m_IndexBuffer = SizeCanvasBuffer(m_IndexBuffer, indexBytes, kGfxBufferTargetIndex, 2);
        m_Layout = CanvasChannelLayout(m_ChannelFlags);
        m_Declaration = device->GetVertexDeclaration(m_Layout);
    }
    // With nothing to draw, the batches stay empty and no job is started, so a later wait has
    // nothing to wait for.
    if (recordCount <= 0 || totalVertices == 0 || totalIndices == 0 || records == nullptr)
        return;

    CanvasBuildJobs* build = NewWithLabel(CanvasBuildJobs, kMemTempJobAlloc);
    build->data = this;
    build->records = records;
    build->recordCount = recordCount;
    build->settings = settings;
    build->jobAlpha = canvasAlpha;
    build->linear = QueryShaderColorSpace() == 1; // the project's colour space, 1 linear
    if (device)
        if (Texture2D* white = GetWhiteTexture())
            build->whiteTexture = white->GetTextureID();
    build->scratch.Allocate(size_t(recordCount) * kCanvasRecordSlots);
    build->rangeCount = SplitJobRanges(build->ranges, recordCount, kMinRecordsPerJob);
    // If the split yields no range, all records go into a single one, so that Generate and Combine
    // still run.
    if (build->rangeCount <= 0)
    {
        build->ranges[0] = {0, recordCount, 1};
        build->rangeCount = 1;
    }

    JobTicket generated, sorted;
    // Each stage is tied to the ticket of the one before, which is what lets them share the build
    // state. The member ticket stands for the last stage that writes batch data.
    SubmitParallelJob(generated, &CanvasBuildJobs::Generate, build, build->rangeCount, &CanvasBuildJobs::Combine);
    SubmitJobAfter(sorted, &CanvasBuildJobs::Sort, build, generated);
    SubmitJobAfter(m_Ticket, &CanvasBuildJobs::DrawRecords, build, sorted);

    CanvasFillParameters* params = NewWithLabel(CanvasFillParameters, kMemTempJobAlloc);
    params->linear = build->linear;
    params->channelFlags = m_ChannelFlags;
    params->stride = m_Stride;
    params->build = build;
    // Taken before the member ticket can be replaced further down, so the fill waits for the draw
    // records and not for itself.
    params->drawRecords = m_Ticket;
    if (device && GetVertexBuffer() && GetIndexBuffer())
    {
        m_GeometryJob = device->GetGeometryJobHandles().AllocateHandle();
        GeometryJobDesc job;
        job.handle = m_GeometryJob;
        job.output = params;
        job.vertexBuffer = GetVertexBuffer();
        job.vertexOffset = 0;
        job.vertexSize = vertexBytes;
        job.indexBuffer = GetIndexBuffer();
        job.indexOffset = 0;
        job.indexSize = indexBytes;
        // On this path the member ticket covers the batches only, and the geometry is tracked by
        // the handle. The batches can therefore be ready while vertices are still being written.
        device->ScheduleGeometryJobs(&FillCanvasGeometry, &job, 1);
        return;
    }
    // No buffers to fill: the fill still runs after the draw records, to
    // drop the mesh references and free the build, and the batch data's
    // ticket then covers it.
    JobTicket filled;
    // The cast to the base type before the conversion to void mirrors the one with which
    // FillCanvasGeometry takes the pointer back.
    SubmitJobAfter(filled, &FillCanvasGeometry, static_cast<GeometryJobOutput*>(params), m_Ticket);
    m_Ticket = filled;
}

// After this the batches, sub-batches and bounds can be read. It does not end a fill that was
// given to the device.
void CanvasBatchData::WaitForBuild()
{
    WaitForJobTicket(m_Ticket);
}

// Waits for the batches and then ends the device's fill as well, so it covers the whole build.
void CanvasBatchData::Wait()
{
    WaitForJobTicket(m_Ticket);
    EndGeometryJob();
}

// The jobs write into the arrays freed here, so they must finish first.
void CanvasBatchData::Release()
{
    WaitForJobTicket(m_Ticket);
    EndGeometryJob();
    // Goes over the whole array, not just the used part, because entries left from larger builds
    // hold sheets too.
    for (CanvasSubBatch& sub : m_SubBatches)
        if (sub.sheet)
            sub.sheet->Release();
    m_SubBatches.clear_dealloc();
    m_Batches.clear_dealloc();
    m_UsedSubBatches = 0;
    m_Bounds = MinMaxBounds();
    SharedGfxBuffer::Release(m_VertexBuffer);
    SharedGfxBuffer::Release(m_IndexBuffer);
    // Cleared because the destructor calls Release again, and the references have already been
    // given up.
    m_VertexBuffer = m_IndexBuffer = nullptr;
    m_Declaration = nullptr;
}
} // namespace UI
