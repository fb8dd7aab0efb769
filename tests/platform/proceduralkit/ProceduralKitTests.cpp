// The procedural texture kit on its own: graphs computed to texels worked by
// hand, the linker's renaming, selection, constants and shuffles, inputs that
// recompute only the outputs they reach, the memory budget and damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/proceduralkit/ProceduralKit.h"

namespace
{
using namespace proceduralkit;

// The host: allocations (failing when told to) and the delivered images.
struct Host
{
    bool failAllocations = false;
    std::map<uint32_t, std::vector<uint8_t>> images;
    std::map<uint32_t, int32_t> widths;
    static void* Allocate(void* user, size_t size, size_t)
    {
        return static_cast<Host*>(user)->failAllocations ? nullptr : std::malloc(size);
    }
    static void Release(void*, void* p) { std::free(p); }
    static void Ready(void* user, Handle*, const OutputImage& image)
    {
        auto* host = static_cast<Host*>(user);
        host->images[image.uid].assign(image.pixels, image.pixels + image.size);
        host->widths[image.uid] = image.width;
        std::free(image.pixels);
    }
    HostCallbacks Callbacks() { return HostCallbacks{this, &Allocate, &Release, &Ready}; }
    std::array<int, 4> Texel(uint32_t uid, int x, int y)
    {
        const std::vector<uint8_t>& p = images[uid];
        const size_t at = (size_t(y) * size_t(widths[uid]) + size_t(x)) * 4;
        return {p[at], p[at + 1], p[at + 2], p[at + 3]};
    }
};

// Output 10: a gradient red to blue along x; output 11: value noise of
// frequency 2, seed 0; output 12: levels 0.25..0.75 -> 0..1 of grey 0.5;
// output 13: normals of a flat height; output 14: the "tint" input (uid 30)
// blended half over black. Input 20 is the output size, 4 x 4.
Graph TestGraph()
{
    Graph g;
    g.nodes.push_back({kOpGradient, {}, {1, 0, 0, 1, 0, 0, 1, 1, 0}});
    g.nodes.push_back({kOpValueNoise, {}, {2, 0}});
    g.nodes.push_back({kOpConstant, {}, {0.5f, 0.5f, 0.5f, 1}});
    g.nodes.push_back({kOpLevels, {2}, {0.25f, 0.75f, 0, 1}});
    g.nodes.push_back({kOpNormalFromHeight, {2}, {4}});
    g.nodes.push_back({kOpInputValue, {}, {30}});
    g.nodes.push_back({kOpConstant, {}, {0, 0, 0, 1}});
    g.nodes.push_back({kOpBlend, {6, 5}, {0.5f}});
    g.outputs = {{10, 0, "gradient"}, {11, 1, "noise"}, {12, 3, "levels"}, {13, 4, "normal"}, {14, 7, "tint"}};
    GraphInput size;
    size.uid = 20;
    size.type = kInputInt2;
    size.identifier = "$outputsize";
    size.defaults[0] = size.defaults[1] = 2;
    GraphInput tint;
    tint.uid = 30;
    tint.type = kInputFloat4;
    tint.identifier = "tint";
    tint.defaults[0] = 1, tint.defaults[3] = 1;
    g.inputs = {size, tint};
    return g;
}

struct Linked
{
    LinkerContext* context = nullptr;
    Handle* handle = nullptr;
    Context* engine = nullptr;
    ~Linked()
    {
        ReleaseHandle(handle);
        ReleaseContext(engine);
        ReleaseLinkerContext(context);
    }
};

// Links one instance of the graph (all outputs) and opens a handle on it.
void LinkAndOpen(Linked& l, Host& host, const Graph& graph)
{
    ASSERT_EQ(CreateLinkerContext(&l.context), kOk);
    LinkerHandle* linker = nullptr;
    ASSERT_EQ(CreateLinkerHandle(l.context, &linker), kOk);
    const std::vector<uint8_t> assembly = WriteAssembly(graph);
    ASSERT_EQ(PushAssembly(linker, assembly.data(), assembly.size()), kOk);
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(Link(linker, &bytes, &size), kOk);
    ReleaseLinkerHandle(linker);
    ASSERT_EQ(CreateContext(host.Callbacks(), &l.engine), kOk);
    ASSERT_EQ(CreateHandle(l.engine, bytes, size, &l.handle), kOk);
}

// Gradient, 4 texels: t = (x + 0.5) / 4, so x 0 is red 1 - 0.125 = 223
// (of 255) and blue 0.125 x 255 = 31.875 -> 32; x 3 the other way round.
// Noise, frequency 2 over 4 texels: texel (x, y) samples (x / 2, y / 2);
// lattice values (7 i + 13 j) mod 16 / 15: (0, 0) 0, (1, 0) 7, (0, 1) 13,
// (1, 1) 20 mod 16 = 4. Texel (2, 0) is lattice (1, 0): 7 x 17 = 119;
// (0, 2) is 13 x 17 = 221; (2, 2) is 4 x 17 = 68; (1, 1) lies halfway on
// both axes (smoothstep 0.5 = 0.5): (0 + 7 + 13 + 4) / 4 = 6 -> 102.
// Levels map 0.5 to (0.5 - 0.25) / 0.5 = 0.5 -> 127.5 -> 128. A flat height
// has the normal (0, 0, 1): (128, 128, 255). The tint (1, 0, 0, 1) halfway
// over black: (128, 0, 0, 255).
TEST(ProceduralKit, GraphsComputeTexelsWorkedByHand)
{
    Host host;
    Linked l;
    LinkAndOpen(l, host, TestGraph());
    const uint32_t all[] = {10, 11, 12, 13, 14};
    ASSERT_EQ(PushOutputs(l.handle, 0, all, 5), kOk);
    ASSERT_EQ(Start(l.handle), kOk);
    ASSERT_EQ(host.images.size(), 5u);
    EXPECT_EQ(host.widths[10], 4);
    struct Case
    {
        uint32_t uid;
        int x, y;
        std::array<int, 4> rgba;
    } cases[] = {
        {10, 0, 0, {223, 0, 32, 255}},    {10, 3, 2, {32, 0, 223, 255}},    {11, 0, 0, {0, 0, 0, 255}},
        {11, 2, 0, {119, 119, 119, 255}}, {11, 0, 2, {221, 221, 221, 255}}, {11, 2, 2, {68, 68, 68, 255}},
        {11, 1, 1, {102, 102, 102, 255}}, {12, 1, 3, {128, 128, 128, 255}}, {13, 2, 1, {128, 128, 255, 255}},
        {14, 3, 3, {128, 0, 0, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.Texel(c.uid, c.x, c.y), c.rgba) << "output " << c.uid << " at " << c.x << ", " << c.y;
}

// An input reaches only the outputs it feeds: the tint alters output 14;
// the output size alters all. Pushing the new tint (0, 1, 0, 1) and only
// the outputs it alters computes one output, green at half: (0, 128, 0).
TEST(ProceduralKit, AnInputChangeRecomputesOnlyTheOutputsItReaches)
{
    Host host;
    Linked l;
    LinkAndOpen(l, host, TestGraph());
    InputDescription size, tint, none;
    ASSERT_EQ(GetInputDescription(l.handle, 0, &size), kOk);
    ASSERT_EQ(GetInputDescription(l.handle, 1, &tint), kOk);
    EXPECT_EQ(GetInputDescription(l.handle, 2, &none), kErrorIndexPastEnd);
    EXPECT_EQ(size.alteredOutputs.size(), 5u);
    EXPECT_EQ(tint.alteredOutputs, std::vector<uint32_t>{14});
    const float green[4] = {0, 1, 0, 1};
    ASSERT_EQ(PushInput(l.handle, 0, 1, kInputFloat4, green), kOk);
    ASSERT_EQ(PushOutputs(l.handle, 0, tint.alteredOutputs.data(), tint.alteredOutputs.size()), kOk);
    ASSERT_EQ(Start(l.handle), kOk);
    uint32_t outputs = 0, evaluations = 0;
    ASSERT_EQ(GetLastRunCounts(l.handle, &outputs, &evaluations), kOk);
    EXPECT_EQ(outputs, 1u);
    EXPECT_EQ(evaluations, 16u * 3u); // the blend, the black and the tint at each of 16 texels
    EXPECT_EQ(host.images.size(), 1u);
    EXPECT_EQ(host.Texel(14, 0, 0), (std::array<int, 4>{0, 128, 0, 255}));
    // Hints change nothing now; a wrong type or index is refused.
    const float red[4] = {1, 0, 0, 1};
    EXPECT_EQ(PushInput(l.handle, kPushHint, 1, kInputFloat4, red), kOk);
    EXPECT_EQ(PushInput(l.handle, 0, 1, kInputInt, red), kErrorBadArgument);
    EXPECT_EQ(PushInput(l.handle, 0, 7, kInputFloat4, red), kErrorIndexPastEnd);
    const uint32_t unknown = 99;
    EXPECT_EQ(PushOutputs(l.handle, 0, &unknown, 1), kErrorUnknownUid);
    host.images.clear();
    ASSERT_EQ(PushOutputs(l.handle, 0, tint.alteredOutputs.data(), 1), kOk);
    ASSERT_EQ(Start(l.handle), kOk);
    EXPECT_EQ(host.Texel(14, 0, 0), (std::array<int, 4>{0, 128, 0, 255}));
}

// A 4 x 4 output needs 64 bytes: a budget of 63 makes none and reports the
// budget; 64 makes it. A failed allocation reports memory.
TEST(ProceduralKit, TheMemoryBudgetAndFailedAllocationsAreReported)
{
    Host host;
    Linked l;
    LinkAndOpen(l, host, TestGraph());
    const uint32_t gradient = 10;
    struct Case
    {
        uint64_t budget;
        bool fail;
        uint32_t result;
        size_t images;
    } cases[] = {{63, false, kErrorOutOfBudget, 0}, {64, false, kOk, 1}, {1 << 20, true, kErrorOutOfMemory, 0}};
    for (const Case& c : cases)
    {
        host.images.clear();
        host.failAllocations = c.fail;
        ASSERT_EQ(SetMemoryBudget(l.handle, c.budget), kOk);
        ASSERT_EQ(PushOutputs(l.handle, 0, &gradient, 1), kOk);
        EXPECT_EQ(Start(l.handle), c.result) << c.budget;
        EXPECT_EQ(host.images.size(), c.images) << c.budget;
    }
}

// The host's budget record: the budget at bytes 72 to 79 applies as the plain
// budget does (63 bytes make no 4 x 4 output, 64 do), and its slot bytes at
// 4 to 35 are kept.
TEST(ProceduralKit, ABudgetRecordSetsTheBudgetAndTheProcessorSlots)
{
    Host host;
    Linked l;
    LinkAndOpen(l, host, TestGraph());
    uint8_t slots[32];
    ASSERT_EQ(GetProcessorSlots(l.handle, slots), kOk);
    EXPECT_EQ(std::count(slots, slots + 32, 9), 32) << "every slot before a record";
    const uint32_t gradient = 10;
    for (uint64_t budget : {uint64_t(63), uint64_t(64)})
    {
        MemoryBudgetRecord record;
        for (int i = 0; i < 32; ++i)
            record.bytes[4 + i] = i < 3 ? 9 : 1;
        for (int i = 0; i < 8; ++i)
            record.bytes[72 + i] = uint8_t(budget >> (8 * i)); // little-endian host
        host.images.clear();
        ASSERT_EQ(SetMemoryBudget(l.handle, record), kOk);
        ASSERT_EQ(PushOutputs(l.handle, 0, &gradient, 1), kOk);
        EXPECT_EQ(Start(l.handle), budget == 63 ? kErrorOutOfBudget : kOk) << budget;
        EXPECT_EQ(host.images.size(), budget == 63 ? 0u : 1u) << budget;
        ASSERT_EQ(GetProcessorSlots(l.handle, slots), kOk);
        EXPECT_EQ(std::count(slots, slots + 3, 9), 3);
        EXPECT_EQ(std::count(slots + 3, slots + 32, 1), 29);
    }
}

// The output size is pushed as two log2 sides, clamped to 0 to 12 before
// they become integers: 1e20 gives 2^12 = 4096 texels across, -1e20 one
// texel down, so the gradient is 4096 x 1 x 4 = 16,384 bytes.
TEST(ProceduralKit, AnOutputSizeBeyondTheIntegersIsClampedToTheLargestAndSmallestSide)
{
    Host host;
    Linked l;
    LinkAndOpen(l, host, TestGraph());
    const uint32_t gradient = 10;
    const float size[4] = {1e20f, -1e20f, 0, 0};
    ASSERT_EQ(PushInput(l.handle, 0, 0, kInputInt2, size), kOk);
    ASSERT_EQ(SetMemoryBudget(l.handle, 16384), kOk);
    ASSERT_EQ(PushOutputs(l.handle, 0, &gradient, 1), kOk);
    ASSERT_EQ(Start(l.handle), kOk);
    ASSERT_EQ(host.images.count(gradient), 1u);
    EXPECT_EQ(host.widths[gradient], 4096);
    EXPECT_EQ(host.images[gradient].size(), 16384u);
}

// Two instances of one graph: the second's uids are taken, so it gets new
// ones (told through the callback, outputs and inputs alike) and its value
// nodes follow its renamed inputs. Selecting two outputs links two; a
// constant input refuses new values; a shuffled output takes channels of
// others (red of the gradient, alpha 1 where no source is named).
TEST(ProceduralKit, TheLinkerRenamesSelectsFixesAndShuffles)
{
    LinkerContext* context = nullptr;
    ASSERT_EQ(CreateLinkerContext(&context), kOk);
    std::vector<std::array<uint32_t, 3>> renamed;
    SetRenameCallback(
        context,
        [](void* user, int32_t kind, uint32_t from, uint32_t to) {
            static_cast<std::vector<std::array<uint32_t, 3>>*>(user)->push_back({uint32_t(kind), from, to});
        },
        &renamed);
    LinkerHandle* linker = nullptr;
    ASSERT_EQ(CreateLinkerHandle(context, &linker), kOk);
    const std::vector<uint8_t> assembly = WriteAssembly(TestGraph());
    ASSERT_EQ(PushAssembly(linker, assembly.data(), assembly.size()), kOk);
    EXPECT_TRUE(renamed.empty());
    ASSERT_EQ(PushAssembly(linker, assembly.data(), assembly.size()), kOk);
    // Uids 10 to 30 are taken: the new ones count up from 31, inputs first.
    ASSERT_EQ(renamed.size(), 7u);
    EXPECT_EQ(renamed[0], (std::array<uint32_t, 3>{kRenameInput, 20, 31}));
    EXPECT_EQ(renamed[1], (std::array<uint32_t, 3>{kRenameInput, 30, 32}));
    EXPECT_EQ(renamed[2], (std::array<uint32_t, 3>{kRenameOutput, 10, 33}));
    ShuffleRecord shuffle{{10, 0, 0, 0}, {0, 0, 0, 3}};
    uint32_t shuffled = 0;
    ASSERT_EQ(DeclareOutput(linker, &shuffled, shuffle), kOk);
    EXPECT_EQ(shuffled, 38u);
    const int32_t blue[4] = {0, 0, 0x3F800000, 0x3F800000}; // 0, 0, 1.0f, 1.0f as bits
    ASSERT_EQ(SetConstantInput(linker, 32, blue), kOk);
    EXPECT_EQ(SetConstantInput(linker, 77, blue), kErrorUnknownUid);
    ASSERT_EQ(SelectOutputs(linker, kSelectOne, shuffled), kOk);
    ASSERT_EQ(SelectOutputs(linker, kSelectOne, 37), kOk); // the second instance's tint
    EXPECT_EQ(SelectOutputs(linker, kSelectOne, 99), kErrorUnknownUid);
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(Link(linker, &bytes, &size), kOk);
    ReleaseLinkerHandle(linker);

    Host host;
    Context* engine = nullptr;
    Handle* handle = nullptr;
    ASSERT_EQ(CreateContext(host.Callbacks(), &engine), kOk);
    ASSERT_EQ(CreateHandle(engine, bytes, size, &handle), kOk);
    OutputDescription out;
    ASSERT_EQ(GetOutputDescription(handle, 0, &out), kOk);
    EXPECT_EQ(out.uid, 37u);
    ASSERT_EQ(GetOutputDescription(handle, 1, &out), kOk);
    EXPECT_EQ(out.uid, 38u);
    EXPECT_EQ(GetOutputDescription(handle, 2, &out), kErrorIndexPastEnd);
    // The second instance's tint is fixed to blue: half over black is (0, 0, 128).
    const float red[4] = {1, 0, 0, 1};
    EXPECT_EQ(PushInput(handle, 0, 3, kInputFloat4, red), kErrorBadArgument);
    const uint32_t both[] = {37, 38};
    ASSERT_EQ(PushOutputs(handle, 0, both, 2), kOk);
    ASSERT_EQ(Start(handle), kOk);
    EXPECT_EQ(host.Texel(37, 1, 1), (std::array<int, 4>{0, 0, 128, 255}));
    EXPECT_EQ(host.Texel(38, 0, 0), (std::array<int, 4>{223, 0, 0, 255}));
    ReleaseHandle(handle);
    ReleaseContext(engine);
    ReleaseLinkerContext(context);
}

// Damaged assemblies are refused, never read past.
TEST(ProceduralKit, DamagedAssembliesAreRefused)
{
    const std::vector<uint8_t> good = WriteAssembly(TestGraph());
    Graph g;
    ASSERT_EQ(ReadAssembly(good.data(), good.size(), g), kOk);
    EXPECT_EQ(g.nodes.size(), 8u);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3)});
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    cases.push_back({"wrong magic", magic});
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    cases.push_back({"trailing bytes", trailing});
    Graph forward = TestGraph();
    forward.nodes[3].inputs[0] = 5; // levels reading a later node
    cases.push_back({"a node reading a later node", WriteAssembly(forward)});
    Graph shortParams = TestGraph();
    shortParams.nodes[0].params.resize(3);
    cases.push_back({"too few parameters", WriteAssembly(shortParams)});
    Graph badOutput = TestGraph();
    badOutput.outputs[0].node = 40;
    cases.push_back({"an output past the nodes", WriteAssembly(badOutput)});
    std::vector<uint8_t> hugeCount = good;
    hugeCount[8] = 0xFF, hugeCount[9] = 0xFF, hugeCount[10] = 0xFF, hugeCount[11] = 0x7F;
    cases.push_back({"a huge node count", hugeCount});
    for (const Case& c : cases)
        EXPECT_EQ(ReadAssembly(c.bytes.data(), c.bytes.size(), g), kErrorBadData) << c.what;
    // A linker refuses them too, and an assembly is not a binary.
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    ASSERT_EQ(CreateLinkerContext(&context), kOk);
    ASSERT_EQ(CreateLinkerHandle(context, &linker), kOk);
    EXPECT_EQ(PushAssembly(linker, cases[1].bytes.data(), cases[1].bytes.size()), kErrorBadData);
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(Link(linker, &bytes, &size), kErrorNothingLinked);
    Host host;
    Context* engine = nullptr;
    Handle* handle = nullptr;
    ASSERT_EQ(CreateContext(host.Callbacks(), &engine), kOk);
    EXPECT_EQ(CreateHandle(engine, good.data(), good.size(), &handle), kErrorBadData);
    ReleaseContext(engine);
    ReleaseLinkerHandle(linker);
    ReleaseLinkerContext(context);
}
} // namespace

namespace
{
// Output 15: the "photo" image input (uid 40) as it is; output 16: value
// noise of frequency 2 seeded by the "words" string input (uid 41); output
// 17: a constant, which neither input reaches. 4 x 4 by the default size.
Graph ImageAndTextGraph()
{
    Graph g;
    g.nodes.push_back({kOpInputImage, {}, {40}});
    g.nodes.push_back({kOpValueNoise, {}, {2, 0, 41}});
    g.nodes.push_back({kOpConstant, {}, {0, 0, 0, 1}});
    g.outputs = {{15, 0, "photo"}, {16, 1, "noise"}, {17, 2, "black"}};
    GraphInput size;
    size.uid = 20;
    size.type = kInputInt2;
    size.identifier = "$outputsize";
    size.defaults[0] = size.defaults[1] = 2;
    GraphInput photo;
    photo.uid = 40;
    photo.type = kInputImage;
    photo.identifier = "photo";
    GraphInput words;
    words.uid = 41;
    words.type = kInputString;
    words.identifier = "words";
    g.inputs = {size, photo, words};
    return g;
}
} // namespace

// A 2 x 2 image, top row red then green, bottom row blue then white, on a
// 4 x 4 output: texel x takes column floor((x + 0.5) 2 / 4), so 0 for x 0
// and 1, 1 for x 2 and 3; rows count from the bottom the same way. Texel
// (0, 0) is the bottom-left blue, (3, 0) white, (0, 3) red, (2, 2) green.
// Rows of the pushed image sit 12 bytes apart (4 bytes of padding each).
// Before any push the image is opaque black.
TEST(ProceduralKit, AnImageInputIsSampledTopRowFirst)
{
    Host host;
    Linked l;
    LinkAndOpen(l, host, ImageAndTextGraph());
    InputDescription photo;
    ASSERT_EQ(GetInputDescription(l.handle, 1, &photo), kOk);
    EXPECT_EQ(photo.type, kInputImage);
    EXPECT_EQ(photo.alteredOutputs, std::vector<uint32_t>{15});
    const uint32_t out = 15;
    ASSERT_EQ(PushOutputs(l.handle, 0, &out, 1), kOk);
    ASSERT_EQ(Start(l.handle), kOk);
    EXPECT_EQ(host.Texel(15, 1, 2), (std::array<int, 4>{0, 0, 0, 255}));

    const uint8_t pixels[24] = {255, 0, 0,   255, 0,   255, 0,   255, 9, 9, 9, 9,
                                0,   0, 255, 255, 255, 255, 255, 255, 9, 9, 9, 9};
    ImageInput image;
    image.width = 2, image.height = 2, image.rowBytes = 12, image.pixels = pixels;
    ASSERT_EQ(PushInput(l.handle, 0, 1, kInputImage, &image), kOk);
    ASSERT_EQ(PushOutputs(l.handle, 0, &out, 1), kOk);
    ASSERT_EQ(Start(l.handle), kOk);
    struct Case
    {
        int x, y;
        std::array<int, 4> rgba;
    } cases[] = {{0, 0, {0, 0, 255, 255}}, {1, 1, {0, 0, 255, 255}}, {3, 0, {255, 255, 255, 255}},
                 {0, 3, {255, 0, 0, 255}}, {2, 2, {0, 255, 0, 255}}, {3, 3, {0, 255, 0, 255}}};
    for (const Case& c : cases)
        EXPECT_EQ(host.Texel(15, c.x, c.y), c.rgba) << c.x << ", " << c.y;

    // Descriptions that do not hold an image are refused and keep the last one.
    struct Bad
    {
        const char* what;
        int32_t width, height, rowBytes;
        const uint8_t* pixels;
    } bad[] = {{"no width", 0, 2, 12, pixels},
               {"rows shorter than a row of pixels", 2, 2, 7, pixels},
               {"no pixels", 2, 2, 12, nullptr},
               {"too wide", 4097, 1, 4 * 4097, pixels}};
    for (const Bad& b : bad)
    {
        ImageInput wrong;
        wrong.width = b.width, wrong.height = b.height, wrong.rowBytes = b.rowBytes, wrong.pixels = b.pixels;
        EXPECT_EQ(PushInput(l.handle, 0, 1, kInputImage, &wrong), kErrorBadArgument) << b.what;
    }
    host.images.clear();
    ASSERT_EQ(PushOutputs(l.handle, 0, &out, 1), kOk);
    ASSERT_EQ(Start(l.handle), kOk);
    EXPECT_EQ(host.Texel(15, 0, 3), (std::array<int, 4>{255, 0, 0, 255}));
}

// The string's bytes add to the noise seed: "ab" is 97 + 98 = 195, and
// lattice (i, j) holds ((7 i + 13 j + 5 x 195) mod 16) / 15; 975 mod 16 =
// 15, so (0, 0) holds 15/15 -> 255 and (1, 0) (7 + 975) mod 16 = 6 -> 6 x
// 17 = 102; texel 2 of 4 samples lattice 1. The empty string is seed 0:
// (0, 0) 0 and (1, 0) 7 -> 119. The string reaches the noise only; a
// string without its zero within the limit is refused.
TEST(ProceduralKit, AStringInputSeedsTheNoise)
{
    Host host;
    Linked l;
    LinkAndOpen(l, host, ImageAndTextGraph());
    InputDescription words;
    ASSERT_EQ(GetInputDescription(l.handle, 2, &words), kOk);
    EXPECT_EQ(words.alteredOutputs, std::vector<uint32_t>{16});
    const uint32_t out = 16;
    struct Case
    {
        const char* text;
        int first, second;
    } cases[] = {{"ab", 255, 102}, {"", 0, 119}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(PushInput(l.handle, 0, 2, kInputString, c.text), kOk);
        ASSERT_EQ(PushOutputs(l.handle, 0, &out, 1), kOk);
        ASSERT_EQ(Start(l.handle), kOk);
        EXPECT_EQ(host.Texel(16, 0, 0)[0], c.first) << '"' << c.text << '"';
        EXPECT_EQ(host.Texel(16, 2, 0)[0], c.second) << '"' << c.text << '"';
    }
    const std::string tooLong(kMaxStringInput + 1, 'a');
    EXPECT_EQ(PushInput(l.handle, 0, 2, kInputString, tooLong.c_str()), kErrorBadArgument);
    const float numbers[4] = {1, 2, 3, 4};
    EXPECT_EQ(PushInput(l.handle, 0, 2, kInputFloat4, numbers), kErrorBadArgument);
}
