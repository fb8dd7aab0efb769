#pragma once
// The procedural texture kit: graphs of image operations (constants, value
// noise, gradients, blends, levels, normals from heights, input values) in an
// assembly form of our own; a linker that puts graph assemblies, declared and
// channel-shuffled outputs, constant inputs and an output selection into one
// linked binary; and an engine that computes selected outputs of a linked
// binary from pushed input values under a memory budget, asking its host for
// memory and handing each finished output back.
//
// Inputs hold four numbers, an image (RGBA8 rows, top row first, as an
// image file holds them) or a string.
//
// Every operation returns 0 for success or one of the error codes below.
// Assemblies and binaries are outside data: every count, offset and node
// reference is checked before use.
//
// Sections: graph building, linking, computing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace proceduralkit
{
enum Error : uint32_t
{
    kOk = 0,
    kErrorIndexPastEnd = 1, // an input index past the last one
    kErrorBadData = 2,      // an assembly or binary that does not read
    kErrorBadArgument = 3,
    kErrorUnknownUid = 4,
    kErrorOutOfBudget = 5, // the memory budget is below what an output needs
    kErrorOutOfMemory = 6, // the host's allocation failed
    kErrorNothingLinked = 7,
};

// ---------------------------------------------------------------- graph building

enum NodeOp : uint8_t
{
    kOpConstant = 0, // params: r, g, b, a (0..1)
    kOpGradient = 1, // params: colour a (4), colour b (4), axis (0 x, 1 y)
    // params: frequency f (lattice cells across), seed s, and optionally the
    // uid of a string input whose bytes (summed) add to the seed. Texel
    // (x, y) of a w x h image samples (x f / w, y f / h); lattice point
    // (i, j), wrapped at f so the image tiles, holds ((7 i + 13 j + 5 s) mod
    // 16) / 15, and the values between blend with smoothstep weights. Grey,
    // alpha 1.
    kOpValueNoise = 2,
    kOpBlend = 3,            // inputs: a, b; params: factor (0 all a, 1 all b), or inputs a, b, mask (mask's red)
    kOpLevels = 4,           // inputs: source; params: in low, in high, out low, out high (per channel, clamped)
    kOpNormalFromHeight = 5, // inputs: height (red); params: intensity
    kOpInputValue = 6,       // params: input uid; the input's four floats as a colour
    kOpShuffle = 7, // inputs: four nodes; params: the channel taken from each, then optionally 4 x (level at 0, at 1)
                    // and a use-levels flag (made by the linker)
    // params: input uid of an image input. Texel (x, y) of a w x h output
    // takes the nearest texel of the pushed image: column floor((x + 0.5) sw
    // / w) and, counting rows from the bottom, floor((y + 0.5) sh / h).
    // Opaque black while no image was pushed.
    kOpInputImage = 8,
};

// What an input holds; the engine reads numbers as four floats or four ints.
enum InputType : int32_t
{
    kInputFloat = 0,
    kInputFloat2 = 1,
    kInputFloat3 = 2,
    kInputFloat4 = 3,
    kInputInt = 4,
    kInputImage = 5,
    kInputString = 6,
    kInputInt2 = 8,
    kInputInt3 = 9,
    kInputInt4 = 10,
};

// The value pushed for an image input: RGBA8 pixels, the top row first,
// `rowBytes` apart. The kit copies them; sides are 1 to 4096.
struct ImageInput
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    const uint8_t* pixels = nullptr;
};
// Strings are pushed as zero-terminated bytes, at most this many before the zero.
constexpr size_t kMaxStringInput = 65536;

struct GraphNode
{
    uint8_t op = kOpConstant;
    std::vector<uint32_t> inputs; // indices of earlier nodes of the same graph
    std::vector<float> params;
};

struct GraphOutput
{
    uint32_t uid = 0;
    uint32_t node = 0;
    std::string identifier;
};

struct GraphInput
{
    uint32_t uid = 0;
    int32_t type = kInputFloat4;
    std::string identifier;
    float defaults[4] = {0, 0, 0, 0};
    bool constant = false; // fixed by the linker
};

// One graph: nodes in evaluation order (each reads earlier nodes only).
struct Graph
{
    std::vector<GraphNode> nodes;
    std::vector<GraphOutput> outputs;
    std::vector<GraphInput> inputs;
};

// The graph's assembly bytes, and back. Reading checks every count and reference.
std::vector<uint8_t> WriteAssembly(const Graph& graph);
uint32_t ReadAssembly(const uint8_t* bytes, size_t size, Graph& out);

// ---------------------------------------------------------------- linking

struct LinkerContext;
struct LinkerHandle;

enum RenameKind : int32_t
{
    kRenameOutput = 0,
    kRenameInput = 1,
};
typedef void (*RenameCallback)(void* user, int32_t kind, uint32_t previousUid, uint32_t newUid);

uint32_t CreateLinkerContext(LinkerContext** out);
// Told of each uid the linker gives a new value (a later instance of a graph
// whose uids are already taken).
uint32_t SetRenameCallback(LinkerContext* context, RenameCallback callback, void* user);
uint32_t ReleaseLinkerContext(LinkerContext* context);
uint32_t CreateLinkerHandle(LinkerContext* context, LinkerHandle** out);
uint32_t ReleaseLinkerHandle(LinkerHandle* handle);

// One instance of a graph.
uint32_t PushAssembly(LinkerHandle* handle, const uint8_t* bytes, size_t size);

// A new output whose channel c is channel `sourceChannels[c]` of output
// `sourceUids[c]` (uid 0: the channel is 1 for alpha, else 0). With
// `useLevels`, a channel value v becomes levels[c][0] + v (levels[c][1] -
// levels[c][0]).
struct ShuffleRecord
{
    uint32_t sourceUids[4];
    uint8_t sourceChannels[4];
    float levels[4][2] = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
    uint32_t useLevels = 0;
};
uint32_t DeclareOutput(LinkerHandle* handle, uint32_t* newUid, const ShuffleRecord& shuffle);

// The input is fixed in the binary to these values (ints, bit-cast for float inputs).
uint32_t SetConstantInput(LinkerHandle* handle, uint32_t inputUid, const int32_t values[4]);

enum SelectMode : int32_t
{
    kSelectOne = 1,
    kSelectClear = 2,
};
// Only selected outputs are linked; none selected links every output.
uint32_t SelectOutputs(LinkerHandle* handle, int32_t mode, uint32_t uid);

// The binary; its bytes stay valid until the context is released.
uint32_t Link(LinkerHandle* handle, const uint8_t** bytes, size_t* size);

// ---------------------------------------------------------------- computing

struct Context;
struct Handle;

// A finished output: RGBA8 rows, bottom row first, from the host's allocator.
struct OutputImage
{
    uint32_t uid;
    int32_t width;
    int32_t height;
    uint8_t* pixels;
    size_t size;
};

struct HostCallbacks
{
    void* user = nullptr;
    // May fail (null): the computation reports kErrorOutOfMemory for that output.
    void* (*allocate)(void* user, size_t size, size_t alignment) = nullptr;
    void (*release)(void* user, void* memory) = nullptr;
    // The image now belongs to the host.
    void (*outputReady)(void* user, Handle* handle, const OutputImage& image) = nullptr;
};

uint32_t CreateContext(const HostCallbacks& callbacks, Context** out);
uint32_t ReleaseContext(Context* context);
uint32_t CreateHandle(Context* context, const uint8_t* binary, size_t size, Handle** out);
uint32_t ReleaseHandle(Handle* handle);

struct InputDescription
{
    uint32_t uid;
    int32_t type;
    std::string identifier;
    std::vector<uint32_t> alteredOutputs; // linked uids of the outputs the input reaches
};
uint32_t GetInputDescription(Handle* handle, uint32_t index, InputDescription* out);
struct OutputDescription
{
    uint32_t uid;
    std::string identifier;
};
uint32_t GetOutputDescription(Handle* handle, uint32_t index, OutputDescription* out);

enum PushFlags : uint32_t
{
    kPushHint = 0x800, // a hint for the next computation: remembered, changes nothing now
};
// `values`: four floats for float types, four int32 for int types, an
// ImageInput for images, zero-terminated bytes for strings; null keeps the
// current value. Constant inputs of the binary refuse new values.
uint32_t PushInput(Handle* handle, uint32_t flags, uint32_t index, int32_t type, const void* values);
// The outputs the next start computes (added to those already pushed).
uint32_t PushOutputs(Handle* handle, uint32_t flags, const uint32_t* uids, size_t count);
// Bytes the computation may hold at once; applies from the next start.
uint32_t SetMemoryBudget(Handle* handle, uint64_t bytes);
// The budget as the host hands it over: 112 bytes, zero but for one byte per
// processor slot 0 to 31 at bytes 4 to 35 (9 the slot may be used, 1 not)
// and the byte budget (native order) at bytes 72 to 79.
struct MemoryBudgetRecord
{
    uint8_t bytes[112] = {};
};
// The record's budget and processor slots; applies from the next start.
uint32_t SetMemoryBudget(Handle* handle, const MemoryBudgetRecord& record);
// The slots of the last record (9 used, 1 not); all 9 before any record.
uint32_t GetProcessorSlots(Handle* handle, uint8_t slots[32]);
// Computes every pushed output at 2^log2 w x 2^log2 h ("$outputsize", an
// int2 input, when the graph has one; 256 x 256 otherwise), hands each to
// the host and forgets the pushed list. The first failure code is returned;
// outputs that can still be made are made.
uint32_t Start(Handle* handle);
uint32_t Stop(Handle* handle);
// How many outputs the last start computed, and how many node evaluations it ran.
uint32_t GetLastRunCounts(Handle* handle, uint32_t* outputs, uint32_t* evaluations);
} // namespace proceduralkit
