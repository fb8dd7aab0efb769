// Sections: assembly form, linking, evaluation, computing.
#include "platform/proceduralkit/ProceduralKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace proceduralkit
{
// ---------------------------------------------------------------- assembly form

namespace
{
// A stored or pushed float as an integer within [lo, hi], clamped while it
// is still a float: beyond int's range the conversion has no value.
int32_t ClampToInt(float v, int32_t lo, int32_t hi)
{
    // The negated test also sends NaN to lo, since any comparison with NaN is false.
    if (!(v >= float(lo)))
        return lo;
    // The cast truncates toward zero, so 4.7 within [0, 12] gives 4.
    return v >= float(hi) ? hi : int32_t(v);
}

// The two magics keep the stages apart: PushAssembly rejects a linked binary and CreateHandle
// rejects an unlinked assembly, both as bad data.
constexpr char kAssemblyMagic[4] = {'P', 'K', 'G', 'A'};
constexpr char kBinaryMagic[4] = {'P', 'K', 'L', 'B'};
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kMaxNodes = 1024;   // also bounds the evaluation depth
constexpr uint32_t kMaxEntries = 1024; // outputs, inputs
constexpr uint32_t kMaxText = 256;

// Parameters each operation needs at least, and its node inputs.
struct OpShape
{
    uint8_t params;
    uint8_t minInputs, maxInputs;
};
// Indexed by op number, so the rows must stay in op order. The evaluator reads these parameters
// and inputs without checking their counts, so a new parameter it relies on must raise the minimum
// here. Extra parameters are allowed; value noise and shuffle use them for optional features.
constexpr OpShape kShapes[] = {
    {4, 0, 0}, // constant
    {9, 0, 0}, // gradient
    {2, 0, 0}, // value noise
    {1, 2, 3}, // blend
    {4, 1, 1}, // levels
    {1, 1, 1}, // normal from height
    {1, 0, 0}, // input value
    {4, 4, 4}, // shuffle
    {1, 0, 0}, // input image
};

class Writer
{
public:
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U32(uint32_t v)
    {
        // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float v)
    {
        // The float's bits go through U32, so floats get the same fixed byte order as integers.
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void Text(const std::string& s)
    {
        U32(uint32_t(s.size()));
        Raw(s.data(), s.size());
    }
    // Grows, then copies: GCC's overflow check misreads an insert at the end
    // of an empty vector when optimising for the thread sanitizer.
    void Raw(const char* p, size_t n)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + n);
        if (n > 0)
            std::memcpy(m_Bytes.data() + at, p, n);
    }
    // Moves the bytes out, so this has to be the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    std::vector<uint8_t> m_Bytes;
};

class Reader
{
public:
    Reader(const uint8_t* p, size_t n) : m_P(p), m_N(n) {}
    bool U8(uint8_t& v) { return Take(&v, 1); }
    bool U32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Take(b, 4))
            return false;
        // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
        // more would be shifted into the sign bit.
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool F32(float& v)
    {
        uint32_t u;
        if (!U32(u))
            return false;
        std::memcpy(&v, &u, 4);
        // NaN and infinity count as read failures, so every parameter and default in a graph that
        // ReadGraph accepts is finite.
        return std::isfinite(v);
    }
    bool Text(std::string& s)
    {
        uint32_t n;
        // The length is checked against both the cap and the bytes that remain before any text is
        // copied.
        if (!U32(n) || n > kMaxText || n > Left())
            return false;
        s.assign(reinterpret_cast<const char*>(m_P + m_At), n);
        m_At += n;
        return true;
    }
    bool Take(void* out, size_t n)
    {
        // Comparing with what is left, not adding n to the position, leaves no sum that could
        // overflow.
        if (n > Left())
            return false;
        std::memcpy(out, m_P + m_At, n);
        m_At += n;
        return true;
    }
    // Cannot wrap below zero, because every advance of m_At is first checked against this value.
    size_t Left() const { return m_N - m_At; }

private:
    const uint8_t* m_P;
    size_t m_N;
    size_t m_At = 0;
};

// Lays out magic, version, nodes, outputs and inputs, each list led by its count. ReadGraph takes
// the fields in exactly this order, so the two must change together, and a new layout needs a new
// kFormatVersion or older bytes would be misread.
std::vector<uint8_t> WriteGraph(const Graph& g, const char magic[4])
{
    Writer w;
    w.Raw(magic, 4);
    w.U32(kFormatVersion);
    w.U32(uint32_t(g.nodes.size()));
    for (const GraphNode& n : g.nodes)
    {
        w.U8(n.op);
        w.U8(uint8_t(n.inputs.size()));
        w.U8(uint8_t(n.params.size()));
        // A filler that rounds the node header up to four bytes; ReadGraph consumes it without
        // looking at its value.
        w.U8(0);
        for (uint32_t i : n.inputs)
            w.U32(i);
        for (float f : n.params)
            w.F32(f);
    }
    w.U32(uint32_t(g.outputs.size()));
    for (const GraphOutput& o : g.outputs)
    {
        w.U32(o.uid);
        w.U32(o.node);
        w.Text(o.identifier);
    }
    w.U32(uint32_t(g.inputs.size()));
    for (const GraphInput& in : g.inputs)
    {
        w.U32(in.uid);
        w.U32(uint32_t(in.type));
        w.U8(in.constant ? 1 : 0);
        for (float f : in.defaults)
            w.F32(f);
        w.Text(in.identifier);
    }
    return w.Take();
}

// On an error, out may hold a partly read graph, so callers must drop it. Evaluation leans on the
// checks made here and does not repeat them.
uint32_t ReadGraph(const uint8_t* bytes, size_t size, const char magic[4], Graph& out)
{
    out = Graph{};
    if (!bytes) // no bytes at all read as damaged data
        return size ? kErrorBadArgument : kErrorBadData;
    Reader r(bytes, size);
    char m[4];
    uint32_t version = 0, count = 0;
    // A node takes at least its four header bytes, so with 40 bytes left a count above 10 is
    // refused before the resize allocates anything.
    if (!r.Take(m, 4) || std::memcmp(m, magic, 4) != 0 || !r.U32(version) || version != kFormatVersion ||
        !r.U32(count) || count > kMaxNodes || count > r.Left() / 4)
        return kErrorBadData;
    out.nodes.resize(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        GraphNode& n = out.nodes[k];
        uint8_t inputs = 0, params = 0, pad = 0;
        if (!r.U8(n.op) || !r.U8(inputs) || !r.U8(params) || !r.U8(pad) || n.op > kOpInputImage)
            return kErrorBadData;
        const OpShape& shape = kShapes[n.op];
        // Inputs must fit a range but parameters only have a minimum: value noise passes with two
        // or with three.
        if (params < shape.params || inputs < shape.minInputs || inputs > shape.maxInputs)
            return kErrorBadData;
        // Each index must be below the node's own, so the recursion in Evaluator::At and Reaches
        // ends, and Link can find the nodes it needs in one backward pass.
        n.inputs.resize(inputs);
        for (uint32_t& i : n.inputs)
            if (!r.U32(i) || i >= k) // nodes read earlier nodes only: no cycles
                return kErrorBadData;
        n.params.resize(params);
        for (float& f : n.params)
            if (!r.F32(f))
                return kErrorBadData;
    }
    if (!r.U32(count) || count > kMaxEntries)
        return kErrorBadData;
    out.outputs.resize(count);
    // The node index is checked here because later code uses it directly; a graph without nodes
    // can therefore have no outputs.
    for (GraphOutput& o : out.outputs)
        if (!r.U32(o.uid) || !r.U32(o.node) || o.node >= out.nodes.size() || !r.Text(o.identifier))
            return kErrorBadData;
    if (!r.U32(count) || count > kMaxEntries)
        return kErrorBadData;
    out.inputs.resize(count);
    for (GraphInput& in : out.inputs)
    {
        uint32_t type = 0;
        uint8_t constant = 0;
        if (!r.U32(in.uid) || !r.U32(type) || !r.U8(constant))
            return kErrorBadData;
        // The type is not checked against the known ones; pushing a value to an input of an
        // unknown type ends in PushInput's last branch as a bad argument.
        in.type = int32_t(type);
        in.constant = constant != 0;
        for (float& f : in.defaults)
            if (!r.F32(f))
                return kErrorBadData;
        if (!r.Text(in.identifier))
            return kErrorBadData;
    }
    // Bytes left over after the last input make the whole graph bad data.
    return r.Left() == 0 ? kOk : kErrorBadData;
}
} // namespace

std::vector<uint8_t> WriteAssembly(const Graph& graph)
{
    return WriteGraph(graph, kAssemblyMagic);
}

uint32_t ReadAssembly(const uint8_t* bytes, size_t size, Graph& out)
{
    return ReadGraph(bytes, size, kAssemblyMagic, out);
}

// ---------------------------------------------------------------- linking

struct LinkerContext
{
    // Null means that PushAssembly renames uids without telling anyone.
    RenameCallback rename = nullptr;
    void* user = nullptr;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> binaries;
};

// Collects pushed assemblies and declared outputs in one graph, from which Link cuts out the
// selected part. The graph keeps the rule that a node reads only nodes with lower indices.
struct LinkerHandle
{
    // Borrowed, and used by PushAssembly and Link, so the context must outlive those calls.
    LinkerContext* context;
    Graph graph;
    // Inputs and outputs share this one set, so an output cannot keep a uid that an input already
    // has.
    std::set<uint32_t> used;
    // Empty means that Link takes every output.
    std::set<uint32_t> selected;
    uint32_t Fresh()
    {
        // One above the largest uid in use, without filling gaps: {3, 7} gives 8, then 9.
        uint32_t uid = used.empty() ? 1 : *used.rbegin() + 1;
        used.insert(uid);
        return uid;
    }
};

uint32_t CreateLinkerContext(LinkerContext** out)
{
    if (!out)
        return kErrorBadArgument;
    *out = new LinkerContext();
    return kOk;
}

uint32_t SetRenameCallback(LinkerContext* context, RenameCallback callback, void* user)
{
    if (!context)
        return kErrorBadArgument;
    context->rename = callback;
    context->user = user;
    return kOk;
}

uint32_t ReleaseLinkerContext(LinkerContext* context)
{
    // This also frees every binary that Link returned through this context, so callers must be
    // done with those bytes or have copied them.
    delete context;
    return kOk;
}

uint32_t CreateLinkerHandle(LinkerContext* context, LinkerHandle** out)
{
    if (!context || !out)
        return kErrorBadArgument;
    *out = new LinkerHandle{context, {}, {}, {}};
    return kOk;
}

uint32_t ReleaseLinkerHandle(LinkerHandle* handle)
{
    delete handle;
    return kOk;
}

uint32_t PushAssembly(LinkerHandle* handle, const uint8_t* bytes, size_t size)
{
    if (!handle)
        return kErrorBadArgument;
    // Parsing into a local graph, and checking the totals before merging, leaves the handle
    // unchanged when the assembly is refused.
    Graph g;
    if (const uint32_t error = ReadAssembly(bytes, size, g))
        return error;
    if (handle->graph.nodes.size() + g.nodes.size() > kMaxNodes ||
        handle->graph.outputs.size() + g.outputs.size() > kMaxEntries ||
        handle->graph.inputs.size() + g.inputs.size() > kMaxEntries)
        return kErrorBadData;
    // A uid already taken by an earlier instance gets a new one, told to the caller.
    auto place = [handle](uint32_t uid, int32_t kind)
    {
        // Uid 0 is replaced even when unused, because DeclareOutput reads 0 as a channel without a
        // source.
        if (!handle->used.count(uid) && uid != 0)
        {
            handle->used.insert(uid);
            return uid;
        }
        const uint32_t fresh = handle->Fresh();
        if (handle->context->rename)
            handle->context->rename(handle->context->user, kind, uid, fresh);
        return fresh;
    };
    // Maps an assembly's own input uids to the placed ones, so that its nodes can be rewritten
    // below. Inputs are placed before outputs, so when both carry the same uid the input keeps it
    // and the output is renamed.
    std::map<uint32_t, uint32_t> inputUids;
    for (GraphInput& in : g.inputs)
        in.uid = inputUids[in.uid] = place(in.uid, kRenameInput);
    for (GraphOutput& o : g.outputs)
        o.uid = place(o.uid, kRenameOutput);
    // Node indices are local to their assembly, so they shift by the nodes already present: with 5
    // of them, a reference to node 2 becomes 7.
    const uint32_t base = uint32_t(handle->graph.nodes.size());
    for (GraphNode& n : g.nodes)
    {
        for (uint32_t& i : n.inputs)
            i += base;
        if (n.op == kOpInputValue)
        {
            const float uid = n.params[0];
            // The range test comes first because converting a float outside uint32_t's range is
            // undefined. A uid that matches no input becomes 0, a value that place does not keep.
            auto it = uid >= 0.0f && uid < 4294967296.0f ? inputUids.find(uint32_t(uid)) : inputUids.end();
            n.params[0] = it == inputUids.end() ? 0.0f : float(it->second);
        }
        handle->graph.nodes.push_back(std::move(n));
    }
    for (GraphOutput& o : g.outputs)
    {
        o.node += base;
        handle->graph.outputs.push_back(std::move(o));
    }
    for (GraphInput& in : g.inputs)
        handle->graph.inputs.push_back(std::move(in));
    return kOk;
}

// Adds a shuffle node that takes each channel from an existing output, and publishes it under a
// fresh uid. Its parameters are four channel numbers, optionally followed by four pairs of levels
// and a flag, which is the order the evaluator expects.
uint32_t DeclareOutput(LinkerHandle* handle, uint32_t* newUid, const ShuffleRecord& shuffle)
{
    if (!handle || !newUid)
        return kErrorBadArgument;
    GraphNode node;
    node.op = kOpShuffle;
    for (int c = 0; c < 4; ++c)
    {
        if (shuffle.sourceChannels[c] > 3)
            return kErrorBadArgument;
        if (shuffle.sourceUids[c] == 0)
        {
            // No source: 0, or 1 for alpha, from a constant of its own.
            handle->graph.nodes.push_back(GraphNode{kOpConstant, {}, {0, 0, 0, 1}});
            node.inputs.push_back(uint32_t(handle->graph.nodes.size() - 1));
            node.params.push_back(float(c));
            continue;
        }
        auto it = std::find_if(handle->graph.outputs.begin(), handle->graph.outputs.end(),
                               [&](const GraphOutput& o) { return o.uid == shuffle.sourceUids[c]; });
        if (it == handle->graph.outputs.end())
            return kErrorUnknownUid;
        // Links to the node behind the output, not to the output itself, so Link can leave the
        // source output out and still keep its node.
        node.inputs.push_back(it->node);
        node.params.push_back(float(shuffle.sourceChannels[c]));
    }
    if (shuffle.useLevels)
    {
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 2; ++k)
            {
                if (!std::isfinite(shuffle.levels[c][k]))
                    return kErrorBadArgument;
                node.params.push_back(shuffle.levels[c][k]);
            }
        // This thirteenth parameter switches the levels on; without it the evaluator passes the
        // channels through unscaled.
        node.params.push_back(1.0f);
    }
    // Added after any constants made above, so all its inputs have lower indices, as ReadGraph
    // demands of the linked binary.
    handle->graph.nodes.push_back(std::move(node));
    *newUid = handle->Fresh();
    handle->graph.outputs.push_back(GraphOutput{*newUid, uint32_t(handle->graph.nodes.size() - 1), "shuffled"});
    return kOk;
}

// Fixes an input's value in the linked graph. All four words are read whatever the input's width.
uint32_t SetConstantInput(LinkerHandle* handle, uint32_t inputUid, const int32_t values[4])
{
    if (!handle || !values)
        return kErrorBadArgument;
    for (GraphInput& in : handle->graph.inputs)
    {
        if (in.uid != inputUid)
            continue;
        const bool floats = in.type >= kInputFloat && in.type <= kInputFloat4;
        for (int i = 0; i < 4; ++i)
        {
            // For float inputs the words carry float bits, so 0x3F800000 becomes 1.0; for other
            // types the integer itself is converted, so 3 becomes 3.0.
            if (floats)
                std::memcpy(&in.defaults[i], &values[i], 4);
            else
                in.defaults[i] = float(values[i]);
            // A NaN or infinity written into the binary would make ReadGraph reject all of it, so
            // it becomes 0 here.
            if (!std::isfinite(in.defaults[i]))
                in.defaults[i] = 0.0f;
        }
        // From here on PushInput refuses values for this input.
        in.constant = true;
        return kOk;
    }
    return kErrorUnknownUid;
}

uint32_t SelectOutputs(LinkerHandle* handle, int32_t mode, uint32_t uid)
{
    if (!handle)
        return kErrorBadArgument;
    // Clearing widens the result: with no selection, Link takes all outputs again. Selecting adds
    // to what was selected before.
    if (mode == kSelectClear)
    {
        handle->selected.clear();
        return kOk;
    }
    if (mode != kSelectOne)
        return kErrorBadArgument;
    for (const GraphOutput& o : handle->graph.outputs)
        if (o.uid == uid)
        {
            handle->selected.insert(uid);
            return kOk;
        }
    return kErrorUnknownUid;
}

uint32_t Link(LinkerHandle* handle, const uint8_t** bytes, size_t* size)
{
    if (!handle || !bytes || !size)
        return kErrorBadArgument;
    const Graph& g = handle->graph;
    Graph linked;
    for (const GraphOutput& o : g.outputs)
        if (handle->selected.empty() || handle->selected.count(o.uid))
            linked.outputs.push_back(o);
    if (linked.outputs.empty())
        return kErrorNothingLinked;
    // Only the nodes the linked outputs reach stay; their order is kept.
    std::vector<char> reached(g.nodes.size(), 0);
    for (const GraphOutput& o : linked.outputs)
        reached[o.node] = 1;
    // Going from the last node down, one pass is enough: a node's readers have higher indices, so
    // its mark is final when the loop gets to it.
    for (size_t k = g.nodes.size(); k-- > 0;)
        if (reached[k])
            for (uint32_t i : g.nodes[k].inputs)
                reached[i] = 1;
    // Old index to new index. If nodes 0, 2 and 3 are kept they become 0, 1 and 2, and an input
    // that named node 2 now names 1. Going upward, a node's inputs have their new index before the
    // node is copied.
    std::vector<uint32_t> index(g.nodes.size(), 0);
    for (size_t k = 0; k < g.nodes.size(); ++k)
        if (reached[k])
        {
            index[k] = uint32_t(linked.nodes.size());
            GraphNode n = g.nodes[k];
            for (uint32_t& i : n.inputs)
                i = index[i];
            linked.nodes.push_back(std::move(n));
        }
    for (GraphOutput& o : linked.outputs)
        o.node = index[o.node];
    // All inputs are kept, including those that no remaining node reads, so their order and
    // indices do not depend on the selection.
    linked.inputs = g.inputs;
    // The context owns the bytes, so the returned pointer stays valid through later Link calls and
    // the handle's release, until ReleaseLinkerContext.
    handle->context->binaries.push_back(std::make_unique<std::vector<uint8_t>>(WriteGraph(linked, kBinaryMagic)));
    *bytes = handle->context->binaries.back()->data();
    *size = handle->context->binaries.back()->size();
    return kOk;
}

// ---------------------------------------------------------------- evaluation

struct Context
{
    HostCallbacks host;
};

// A pushed image, top row first.
struct StoredImage
{
    int32_t width = 0;
    int32_t height = 0;
    // Four bytes per pixel with no gaps between rows; empty until an image is pushed.
    std::vector<uint8_t> pixels;
};

std::array<uint8_t, 32> MakeAllSlotsUsed()
{
    std::array<uint8_t, 32> slots;
    slots.fill(9);
    return slots;
}

// One loaded binary with its current input values. The per-input vectors run parallel to
// graph.inputs: CreateHandle adds one entry to each per input, and the same index serves them all.
struct Handle
{
    // Borrowed; Start reaches the host callbacks through it, so the context must outlive the last
    // Start.
    Context* context;
    Graph graph;
    std::vector<std::array<float, 4>> values;   // per input
    std::vector<StoredImage> images;            // per input: what an image input holds
    std::vector<std::string> strings;           // per input: what a string input holds
    std::vector<std::vector<uint32_t>> altered; // per input: output uids
    // Output uids the next Start computes. Start and Stop both empty it.
    std::set<uint32_t> pushed;
    // The largest size in bytes a single output may have; sizes are not added up over a run.
    uint64_t budget = UINT64_MAX;
    // Only stored and handed back by GetProcessorSlots; Start does not read it.
    std::array<uint8_t, 32> processorSlots = MakeAllSlotsUsed();
    uint32_t lastOutputs = 0, lastEvaluations = 0;
};

namespace
{
using Colour = std::array<float, 4>;

float Smooth(float t)
{
    // Keeps 0 and 1 in place and is flat at both, so noise cells join without visible creases;
    // 0.25 becomes 0.15625.
    return t * t * (3.0f - 2.0f * t);
}

float Lattice(int32_t i, int32_t j, int32_t seed)
{
    // A fixed formula instead of a random source, so the same seed gives the same picture. The
    // result is one of 16 steps from 0 to 1: i = 1, j = 1, seed 0 gives 20 % 16 = 4, so 4/15. The
    // remainder keeps the sign of a negative seed, hence the correction below.
    const int32_t v = (7 * i + 13 * j + 5 * seed) % 16;
    return float(v < 0 ? v + 16 : v) / 15.0f;
}

int32_t Wrap(int32_t v, int32_t n)
{
    // C++ remainders take the sign of v, so -1 % 256 is -1 and needs n added to reach 255.
    const int32_t m = v % n;
    return m < 0 ? m + n : m;
}

// Node evaluations one start may run: a graph that would need more (deep
// chains of neighbour-reading nodes) ends with the budget error.
constexpr uint32_t kMaxEvaluations = 1u << 25;

// The input of a uid, or -1.
int32_t FindInput(const Handle& handle, float uid)
{
    // Compared as floats because a node parameter holds the uid as a float; the first match wins.
    for (size_t k = 0; k < handle.graph.inputs.size(); ++k)
        if (float(handle.graph.inputs[k].uid) == uid)
            return int32_t(k);
    return -1;
}

// Computes single pixels by recursion from an output's node down to its sources. Results are not
// cached, so a node read by two others is computed twice, and the evaluation count is what bounds
// the work.
struct Evaluator
{
    const Handle& handle;
    int32_t w, h;
    // Shared by all outputs of one Start and not reset between them, so once it runs out the
    // remaining outputs fail too.
    uint32_t evaluations = 0;

    // A string input's bytes summed: the part of a noise seed that the text gives.
    int32_t TextSeed(float uid) const
    {
        const int32_t k = FindInput(handle, uid);
        // For "ab" this is 97 % 16 = 1, then (1 + 98) % 16 = 3. An unknown uid or an empty text
        // gives 0.
        int32_t sum = 0;
        if (k >= 0)
            for (unsigned char c : handle.strings[size_t(k)])
                sum = (sum + c) % 16; // only the seed modulo 16 matters
        return sum;
    }

    bool Exhausted() const { return evaluations >= kMaxEvaluations; }
    Colour At(uint32_t node, int32_t x, int32_t y)
    {
        // Returning at once lets the recursion unwind quickly. The colour is a filler, since Start
        // discards an output that ends exhausted.
        if (Exhausted())
            return {0, 0, 0, 0};
        ++evaluations;
        const GraphNode& n = handle.graph.nodes[node];
        const std::vector<float>& p = n.params;
        switch (n.op)
        {
        case kOpConstant:
            return {p[0], p[1], p[2], p[3]};
        case kOpGradient:
        {
            // The half samples pixel centres: a width of 4 gives 0.125, 0.375, 0.625 and 0.875. A
            // ninth parameter below 0.5 runs the gradient along x, otherwise along y.
            const float t = p[8] < 0.5f ? (float(x) + 0.5f) / float(w) : (float(y) + 0.5f) / float(h);
            Colour c;
            for (int i = 0; i < 4; ++i)
                c[size_t(i)] = p[size_t(i)] + (p[size_t(4 + i)] - p[size_t(i)]) * t;
            return c;
        }
        case kOpValueNoise:
        {
            const int32_t f = ClampToInt(p[0], 1, 4096);
            // Reducing the seed first keeps the conversion within int's range and changes no
            // whole-number seed's picture, since Lattice repeats every 16 seeds. A seed of 18 acts
            // as 2, and the text adds 0 to 15.
            const int32_t seed = int32_t(std::fmod(p[1], 16.0f)) + (p.size() >= 3 ? TextSeed(p[2]) : 0);
            // Position in cells: with width 256 and 4 cells, x = 96 gives u = 1.5, which is cell 1
            // at fraction 0.5.
            const float u = float(x) * float(f) / float(w), v = float(y) * float(f) / float(h);
            const int32_t i = int32_t(std::floor(u)), j = int32_t(std::floor(v));
            const float sx = Smooth(u - float(i)), sy = Smooth(v - float(j));
            // Wrapping the neighbour makes the noise tile: the last cell blends towards column 0
            // again.
            const float a = Lattice(Wrap(i, f), Wrap(j, f), seed), b = Lattice(Wrap(i + 1, f), Wrap(j, f), seed);
            const float c = Lattice(Wrap(i, f), Wrap(j + 1, f), seed),
                        d = Lattice(Wrap(i + 1, f), Wrap(j + 1, f), seed);
            // Blends the two corner pairs along x, then the two results along y.
            const float value = (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
            return {value, value, value, 1.0f};
        }
        case kOpBlend:
        {
            const Colour a = At(n.inputs[0], x, y), b = At(n.inputs[1], x, y);
            // A third input replaces the fixed weight with its first channel at this pixel. The
            // weight is not clamped: 0.25 between 0.2 and 0.6 gives 0.3, and a weight above 1 goes
            // past the second input.
            const float t = n.inputs.size() == 3 ? At(n.inputs[2], x, y)[0] : p[0];
            Colour c;
            for (size_t i = 0; i < 4; ++i)
                c[i] = a[i] + (b[i] - a[i]) * t;
            return c;
        }
        case kOpLevels:
        {
            Colour c = At(n.inputs[0], x, y);
            // Only the first three channels are remapped; alpha passes through.
            for (size_t i = 0; i < 3; ++i)
            {
                // Maps the range p[0] to p[1] onto p[2] to p[3]: with 0.2, 0.6, 0 and 1, an input
                // of 0.3 gives 0.25. A zero span would divide by zero, so it becomes a hard step
                // at p[1].
                const float span = p[1] - p[0];
                const float t =
                    span == 0.0f ? (c[i] >= p[1] ? 1.0f : 0.0f) : std::clamp((c[i] - p[0]) / span, 0.0f, 1.0f);
                c[i] = p[2] + (p[3] - p[2]) * t;
            }
            return c;
        }
        case kOpNormalFromHeight:
        {
            // Differences between the neighbours on either side, wrapped at the edges so the
            // result tiles. Each pixel evaluates the input four times, so three of these nodes in
            // a chain cost 64 reads of the source.
            const float dx = At(n.inputs[0], Wrap(x + 1, w), y)[0] - At(n.inputs[0], Wrap(x - 1, w), y)[0];
            const float dy = At(n.inputs[0], x, Wrap(y + 1, h))[0] - At(n.inputs[0], x, Wrap(y - 1, h))[0];
            // The half is there because the two samples lie two pixels apart. The 1 under the root
            // keeps the length at 1 or more, so the divisions hold even on flat ground, which
            // gives 0.5, 0.5, 1.
            const float nx = -dx * p[0] * 0.5f, ny = -dy * p[0] * 0.5f;
            const float len = std::sqrt(nx * nx + ny * ny + 1.0f);
            return {nx / len * 0.5f + 0.5f, ny / len * 0.5f + 0.5f, 1.0f / len * 0.5f + 0.5f, 1.0f};
        }
        case kOpInputValue:
        {
            const int32_t k = FindInput(handle, p[0]);
            return k >= 0 ? handle.values[size_t(k)] : Colour{0, 0, 0, 1};
        }
        case kOpInputImage:
        {
            const int32_t k = FindInput(handle, p[0]);
            if (k < 0 || handle.images[size_t(k)].pixels.empty())
                return {0, 0, 0, 1};
            const StoredImage& image = handle.images[size_t(k)];
            // Picks the texel under the pixel's centre in whole numbers: an image 2 wide drawn 4
            // wide uses columns 0, 0, 1, 1. As 2x + 1 is less than 2w, the column stays below the
            // image's width.
            const int64_t sx = (int64_t(2 * x + 1) * image.width) / (2 * int64_t(w));
            const int64_t sy = (int64_t(2 * y + 1) * image.height) / (2 * int64_t(h));
            // The image is stored top row first and is read here from the bottom, so y = 0 takes
            // its last row.
            const uint8_t* texel =
                &image.pixels[(size_t(image.height - 1 - sy) * size_t(image.width) + size_t(sx)) * 4];
            return {texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f};
        }
        case kOpShuffle:
        {
            Colour c;
            // The size test comes first because a shuffle without levels has only four parameters.
            const bool levels = p.size() >= 13 && p[12] != 0.0f;
            for (size_t i = 0; i < 4; ++i)
            {
                // Every channel evaluates its own input, even when several name the same node.
                // With levels 0.2 and 0.8, a value of 0.25 becomes 0.2 + 0.25 * 0.6 = 0.35.
                c[i] = At(n.inputs[i], x, y)[size_t(ClampToInt(p[i], 0, 3))];
                if (levels)
                    c[i] = p[4 + 2 * i] + c[i] * (p[5 + 2 * i] - p[4 + 2 * i]);
            }
            return c;
        }
        default:
            return {0, 0, 0, 1};
        }
    }
};

// Whether the node's cone holds a value node of the input.
bool Reaches(const Graph& g, uint32_t node, uint32_t inputUid, std::vector<char>& seen)
{
    // A node seen before gave no match, or the search would have ended there. Skipping it keeps
    // shared nodes from being walked again; the caller must pass a zeroed vector for each search.
    if (seen[node])
        return false;
    seen[node] = 1;
    const GraphNode& n = g.nodes[node];
    if ((n.op == kOpInputValue || n.op == kOpInputImage) && n.params[0] == float(inputUid))
        return true;
    // Noise can depend on a string input through its optional third parameter, without having a
    // node for that input.
    if (n.op == kOpValueNoise && n.params.size() >= 3 && n.params[2] == float(inputUid))
        return true;
    for (uint32_t i : n.inputs)
        if (Reaches(g, i, inputUid, seen))
            return true;
    return false;
}
} // namespace

// ---------------------------------------------------------------- computing

uint32_t CreateContext(const HostCallbacks& callbacks, Context** out)
{
    // The release callback is optional, and Start checks for it before use.
    if (!out || !callbacks.allocate || !callbacks.outputReady)
        return kErrorBadArgument;
    *out = new Context{callbacks};
    return kOk;
}

uint32_t ReleaseContext(Context* context)
{
    delete context;
    return kOk;
}

uint32_t CreateHandle(Context* context, const uint8_t* binary, size_t size, Handle** out)
{
    if (!context || !out)
        return kErrorBadArgument;
    // Held by a unique_ptr so that bad data frees it on return; the caller's pointer is set only
    // on success.
    auto handle = std::make_unique<Handle>();
    handle->context = context;
    if (const uint32_t error = ReadGraph(binary, size, kBinaryMagic, handle->graph))
        return error;
    const Graph& g = handle->graph;
    for (const GraphInput& in : g.inputs)
    {
        // Inputs start at their defaults, so Start works without any value pushed.
        handle->values.push_back({in.defaults[0], in.defaults[1], in.defaults[2], in.defaults[3]});
        handle->images.emplace_back();
        handle->strings.emplace_back();
        std::vector<uint32_t> altered;
        for (const GraphOutput& o : g.outputs)
        {
            // Cleared for each pair of input and output, since marks from one search would hide
            // matches from the next.
            std::vector<char> seen(g.nodes.size(), 0);
            // The output size changes every output.
            if (in.identifier == "$outputsize" || Reaches(g, o.node, in.uid, seen))
                altered.push_back(o.uid);
        }
        handle->altered.push_back(std::move(altered));
    }
    *out = handle.release();
    return kOk;
}

uint32_t ReleaseHandle(Handle* handle)
{
    delete handle;
    return kOk;
}

uint32_t GetInputDescription(Handle* handle, uint32_t index, InputDescription* out)
{
    if (!handle || !out)
        return kErrorBadArgument;
    if (index >= handle->graph.inputs.size())
        return kErrorIndexPastEnd;
    const GraphInput& in = handle->graph.inputs[index];
    *out = InputDescription{in.uid, in.type, in.identifier, handle->altered[index]};
    return kOk;
}

uint32_t GetOutputDescription(Handle* handle, uint32_t index, OutputDescription* out)
{
    if (!handle || !out)
        return kErrorBadArgument;
    if (index >= handle->graph.outputs.size())
        return kErrorIndexPastEnd;
    *out = OutputDescription{handle->graph.outputs[index].uid, handle->graph.outputs[index].identifier};
    return kOk;
}

uint32_t PushInput(Handle* handle, uint32_t flags, uint32_t index, int32_t type, const void* values)
{
    if (!handle)
        return kErrorBadArgument;
    if (index >= handle->graph.inputs.size())
        return kErrorIndexPastEnd;
    const GraphInput& in = handle->graph.inputs[index];
    // The type must match exactly, and an input fixed by SetConstantInput takes no values.
    if (type != in.type || in.constant)
        return kErrorBadArgument;
    // A hint, or a push without values, is checked against the input but stores nothing, so the
    // earlier value stays.
    if ((flags & kPushHint) || !values)
        return kOk;
    std::array<float, 4>& v = handle->values[index];
    if (type >= kInputFloat && type <= kInputFloat4)
    {
        // Copies four floats whatever the input's width, so the caller must supply 16 bytes even
        // for a single float.
        std::memcpy(v.data(), values, 16);
        for (float& f : v)
            if (!std::isfinite(f))
                f = 0.0f;
    }
    else if (type == kInputInt || (type >= kInputInt2 && type <= kInputInt4))
    {
        int32_t ints[4];
        std::memcpy(ints, values, 16);
        for (int i = 0; i < 4; ++i)
            v[size_t(i)] = float(ints[i]);
    }
    else if (type == kInputImage)
    {
        const auto& image = *static_cast<const ImageInput*>(values);
        // The limits come before the row test, so width * 4 cannot overflow, and the stored copy
        // is at most 4096 * 4096 * 4 = 67108864 bytes.
        if (image.width < 1 || image.height < 1 || image.width > 4096 || image.height > 4096 || !image.pixels ||
            image.rowBytes < image.width * 4)
            return kErrorBadArgument;
        StoredImage& stored = handle->images[index];
        stored.width = image.width;
        stored.height = image.height;
        stored.pixels.resize(size_t(image.width) * size_t(image.height) * 4);
        // Copied row by row to drop the caller's padding: a width of 3 with rows of 16 bytes
        // stores 12 bytes per row.
        for (int32_t row = 0; row < image.height; ++row)
            std::memcpy(&stored.pixels[size_t(row) * size_t(image.width) * 4],
                        image.pixels + size_t(row) * size_t(image.rowBytes), size_t(image.width) * 4);
    }
    else if (type == kInputString)
    {
        const char* text = static_cast<const char*>(values);
        // Looks at most one byte past the limit, which is enough to tell a text of exactly the
        // maximum length from one that is too long.
        const size_t length = strnlen(text, kMaxStringInput + 1);
        if (length > kMaxStringInput)
            return kErrorBadArgument;
        handle->strings[index].assign(text, length);
    }
    else
        return kErrorBadArgument;
    return kOk;
}

uint32_t PushOutputs(Handle* handle, uint32_t flags, const uint32_t* uids, size_t count)
{
    if (!handle || (!uids && count))
        return kErrorBadArgument;
    // All uids are checked before any is added, so one unknown uid leaves the pushed set as it
    // was.
    for (size_t i = 0; i < count; ++i)
        if (std::none_of(handle->graph.outputs.begin(), handle->graph.outputs.end(),
                         [&](const GraphOutput& o) { return o.uid == uids[i]; }))
            return kErrorUnknownUid;
    if (!(flags & kPushHint))
        handle->pushed.insert(uids, uids + count);
    return kOk;
}

uint32_t SetMemoryBudget(Handle* handle, uint64_t bytes)
{
    if (!handle)
        return kErrorBadArgument;
    handle->budget = bytes;
    return kOk;
}

uint32_t SetMemoryBudget(Handle* handle, const MemoryBudgetRecord& record)
{
    if (!handle)
        return kErrorBadArgument;
    // Offset 4 holds the 32 slot bytes, and offset 72 the budget as eight bytes in the host's own
    // order. Copying avoids any alignment demand on the record.
    std::memcpy(handle->processorSlots.data(), record.bytes + 4, 32);
    uint64_t bytes = 0;
    std::memcpy(&bytes, record.bytes + 72, sizeof bytes);
    handle->budget = bytes;
    return kOk;
}

uint32_t GetProcessorSlots(Handle* handle, uint8_t slots[32])
{
    if (!handle || !slots)
        return kErrorBadArgument;
    std::memcpy(slots, handle->processorSlots.data(), 32);
    return kOk;
}

// Computes the pushed outputs in graph order, not in the order they were pushed. A failing output
// does not stop the others; the first error is what gets returned.
uint32_t Start(Handle* handle)
{
    if (!handle)
        return kErrorBadArgument;
    // Sizes are powers of two given by exponent: 8 means 256, used when there is no size input,
    // and the clamp below allows 1 to 4096.
    int32_t log2w = 8, log2h = 8;
    for (size_t k = 0; k < handle->graph.inputs.size(); ++k)
        if (handle->graph.inputs[k].identifier == "$outputsize")
        {
            log2w = ClampToInt(handle->values[k][0], 0, 12);
            log2h = ClampToInt(handle->values[k][1], 0, 12);
        }
    const int32_t w = 1 << log2w, h = 1 << log2h;
    const size_t bytes = size_t(w) * size_t(h) * 4;
    uint32_t result = kOk;
    Evaluator eval{*handle, w, h};
    handle->lastOutputs = 0;
    const HostCallbacks& host = handle->context->host;
    for (const GraphOutput& o : handle->graph.outputs)
    {
        if (!handle->pushed.count(o.uid))
            continue;
        // Tested before allocating, so the host is not asked for memory over the budget; a 256 by
        // 256 output needs 262144 bytes.
        if (bytes > handle->budget)
        {
            result = result ? result : uint32_t(kErrorOutOfBudget);
            continue;
        }
        auto* pixels = static_cast<uint8_t*>(host.allocate(host.user, bytes, 16));
        if (!pixels)
        {
            result = result ? result : uint32_t(kErrorOutOfMemory);
            continue;
        }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                // Channels are clamped to 0 to 1 before scaling and then rounded: 0.5 gives 127.5,
                // stored as 128.
                const Colour c = eval.At(o.node, x, y);
                for (size_t i = 0; i < 4; ++i)
                    pixels[(size_t(y) * size_t(w) + size_t(x)) * 4 + i] =
                        uint8_t(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
            }
        // Pixels computed after the limit are filler, so the buffer goes back to the host and is
        // not counted. Reaching the limit exactly on the last pixel counts as exhausted too.
        if (eval.Exhausted())
        {
            if (host.release)
                host.release(host.user, pixels);
            result = result ? result : uint32_t(kErrorOutOfBudget);
            continue;
        }
        ++handle->lastOutputs;
        // The host has the pixels from here on; Start does not release a delivered buffer.
        host.outputReady(host.user, handle, OutputImage{o.uid, w, h, pixels, bytes});
    }
    // Emptied after failures too, so a retry must push its outputs again; input values stay for
    // the next run.
    handle->pushed.clear();
    handle->lastEvaluations = eval.evaluations;
    return result;
}

uint32_t Stop(Handle* handle)
{
    if (!handle)
        return kErrorBadArgument;
    // Start looks in this set before each output, so calling Stop from outputReady makes the
    // current run skip the remaining ones.
    handle->pushed.clear();
    return kOk;
}

// Reports on the latest Start: the outputs delivered, without those that failed, and the node
// evaluations spent, including those of discarded outputs.
uint32_t GetLastRunCounts(Handle* handle, uint32_t* outputs, uint32_t* evaluations)
{
    if (!handle || !outputs || !evaluations)
        return kErrorBadArgument;
    *outputs = handle->lastOutputs;
    *evaluations = handle->lastEvaluations;
    return kOk;
}
} // namespace proceduralkit
