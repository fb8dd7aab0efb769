// The sprite renderer: its size and bounds rules, its material properties and
// tiling description, its render nodes, and the node draws through the OpenGL
// ES device on llvmpipe (single and batched giving the same pixels, the batch
// rules that split runs).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/InstancedDraw.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/log/LogReport.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/RenderNodePrepare.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/sprites/NineSlice.h"
#include "engine/sprites/SpriteRenderNode.h"
#include "engine/sprites/SpriteRenderer.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/sprites/SpriteTestSupport.h"

namespace
{
// A 100 x 50 texel sprite at 100 texels per unit with the given pivot and a 10-texel border.
LivePtr<Sprite> MakeSprite(Texture2D& texture, const Vector2f& pivot)
{
    // At 100 texels per unit the 100 x 50 rectangle is 1 x 0.5 units, and the 10-texel border is
    // 0.1 units on each side. The tests' expected bounds and tiling values follow from these
    // numbers.
    LivePtr<Sprite> sprite = MakeLive<Sprite>();
    sprite->Initialize(&texture, Rectf(0, 0, 100, 50), pivot, 0, 0, Vector4f(10, 10, 10, 10), false, 100, -1, nullptr,
                       nullptr);
    return sprite;
}

// Compares the six faces one by one with an absolute tolerance, so faces expected at 0 are held to
// the same 1e-5 as the others. The text in what names the failing case in the message.
void ExpectBox(const AABB& box, Vector3f lo, Vector3f hi, const char* what)
{
    const Vector3f mn = box.GetMin(), mx = box.GetMax();
    EXPECT_NEAR(mn.x, lo.x, 1e-5f) << what;
    EXPECT_NEAR(mn.y, lo.y, 1e-5f) << what;
    EXPECT_NEAR(mn.z, lo.z, 1e-5f) << what;
    EXPECT_NEAR(mx.x, hi.x, 1e-5f) << what;
    EXPECT_NEAR(mx.y, hi.y, 1e-5f) << what;
    EXPECT_NEAR(mx.z, hi.z, 1e-5f) << what;
}
} // namespace

TEST(SpriteRenderer, FirstSpriteSetsTheSizeAndLaterOnesKeepIt)
{
    auto texture = MakeTexture(128, 64);
    auto first = MakeSprite(*texture, Vector2f(0.5f, 0.5f));
    // 64 texels at 32 per unit make this sprite 2 x 2 units, different from the first on both
    // axes, so a size taken from it by mistake would show.
    auto second = MakeLive<Sprite>();
    second->Initialize(texture.get(), Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 32, -1,
                       nullptr, nullptr);
    auto renderer = MakeLive<SpriteRenderer>();
    renderer->Reset();
    EXPECT_EQ(renderer->GetSize().x, 1.0f);
    EXPECT_EQ(renderer->GetDrawMode(), kSpriteDrawModeSimple);
    EXPECT_EQ(renderer->GetAdaptiveModeThreshold(), 0.5f);
    renderer->SetSprite(first->GetInstanceID());
    // 100 texels / 100 per unit = 1 and 50 / 100 = 0.5. The width equals the value after Reset, so
    // it is the height that proves the size came from the sprite.
    EXPECT_EQ(renderer->GetSize().x, 1.0f);
    EXPECT_EQ(renderer->GetSize().y, 0.5f);
    EXPECT_EQ(renderer->GetCachedSprite(), first.get());
    // A sprite counts the renderers that use it. Replacing the sprite must take the user from the
    // old one and give it to the new one, which the last two checks of this test confirm.
    EXPECT_EQ(first->GetUserCount(), 1);
    renderer->SetSprite(second->GetInstanceID());
    EXPECT_EQ(renderer->GetSize().y, 0.5f) << "a second sprite keeps the size";
    EXPECT_EQ(first->GetUserCount(), 0);
    EXPECT_EQ(second->GetUserCount(), 1);
}

// GetLocalBounds takes the draw mode as an argument, so both rules are checked on renderers whose
// own mode stays at the simple mode that Reset leaves.
TEST(SpriteRenderer, LocalBoundsFollowDrawModeSizePivotAndFlips)
{
    auto texture = MakeTexture(128, 64);
    auto centred = MakeSprite(*texture, Vector2f(0.5f, 0.5f));
    auto corner = MakeSprite(*texture, Vector2f(0, 0));
    struct Case
    {
        const char* what;
        Sprite* sprite;
        int32_t mode;
        bool flipX;
        Vector3f lo, hi;
    };
    // Simple mode: the sprite's own 1 x 0.5 rectangle with depth 0.1 either
    // side; sliced mode: the renderer's size (2, 1) from the pivot, mirrored
    // about it by a flip.
    const Case cases[] = {
        {"simple, centred", centred.get(), kSpriteDrawModeSimple, false, {-0.5f, -0.25f, -0.1f}, {0.5f, 0.25f, 0.1f}},
        {"simple, centred, flipped",
         centred.get(),
         kSpriteDrawModeSimple,
         true,
         {-0.5f, -0.25f, -0.1f},
         {0.5f, 0.25f, 0.1f}},
        {"sliced, corner pivot", corner.get(), kSpriteDrawModeSliced, false, {0, 0, -0.1f}, {2, 1, 0.1f}},
        {"sliced, corner pivot, flipped", corner.get(), kSpriteDrawModeSliced, true, {-2, 0, -0.1f}, {0, 1, 0.1f}},
    };
    for (const Case& c : cases)
    {
        auto renderer = MakeLive<SpriteRenderer>();
        renderer->Reset();
        renderer->SetSprite(c.sprite->GetInstanceID());
        renderer->SetFlipX(c.flipX);
        // This has to come after SetSprite: the first sprite assigned writes its own size, 1 x
        // 0.5, over the renderer's. The simple cases still expect 1 x 0.5, which shows that simple
        // mode ignores this size.
        renderer->SetSize(Vector2f(2, 1));
        // With the corner pivot the sliced box runs x 0..2, and the flip mirrors it about the
        // pivot to -2..0. The centred box is symmetric, so the flip leaves it as it was.
        ExpectBox(renderer->GetLocalBounds(c.mode), c.lo, c.hi, c.what);
    }
    // Without a sprite the box collapses to a point at the origin: even the depth of 0.1 either
    // side is gone.
    auto empty = MakeLive<SpriteRenderer>();
    ExpectBox(empty->GetLocalBounds(kSpriteDrawModeSimple), {0, 0, 0}, {0, 0, 0}, "no sprite");
}

TEST(SpriteRenderer, PropertiesAndTilingDescriptionComeFromTheSprite)
{
    auto texture = MakeTexture(128, 64);
    auto sprite = MakeSprite(*texture, Vector2f(0.5f, 0.5f));
    auto renderer = MakeLive<SpriteRenderer>();
    renderer->Reset();
    renderer->SetSprite(sprite->GetInstanceID());
    // The sprite gave the renderer 1 x 0.5, so a different size is set here to tell newSize, the
    // renderer's, from oldSize, the sprite's own rectangle.
    renderer->SetSize(Vector2f(2, 1));
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    const SpriteTilingProperty d = renderer->GetTilingProperty();
    // Border 10 texels at 100 per unit; the rectangle 100 x 50 texels.
    EXPECT_FLOAT_EQ(d.border.x, 0.1f);
    // The first and the last component of the border are sampled. Both are 10 / 100 = 0.1, since
    // the sprite has the same border on its four sides.
    EXPECT_FLOAT_EQ(d.border.w, 0.1f);
    EXPECT_FLOAT_EQ(d.oldSize.x, 1.0f);
    EXPECT_FLOAT_EQ(d.oldSize.y, 0.5f);
    EXPECT_FLOAT_EQ(d.newSize.x, 2.0f);
    EXPECT_EQ(d.drawMode, kSpriteDrawModeSliced);

    struct Case
    {
        int32_t mask;
        float enabled;
    };
    // Mask interaction has two active values, 1 and 2, but the shader property is a plain switch:
    // both give 1, and only 0 gives 0.
    for (const Case& c : {Case{0, 0.0f}, Case{1, 1.0f}, Case{2, 1.0f}})
    {
        renderer->SetMaskInteraction(c.mask);
        // The sheet is fetched again after each change of the mask interaction, so the check reads
        // the value that belongs to the current setting and not one from an earlier pass.
        const ShaderPropertySheet* sheet = renderer->GetPropertySheet();
        ASSERT_NE(sheet, nullptr);
        const int32_t index =
            sheet->FindPropertyIndex(FastPropertyName("_MaskInteractionEnabled"), ShaderPropertySheet::kFloat);
        // A negative index means the property is missing. The assertion stops the test before that
        // index could be used to read a float.
        ASSERT_GE(index, 0);
        EXPECT_EQ(sheet->GetFloatAt(index), c.enabled) << c.mask;
    }
    // The format index is built from independent parts: channel bit 1 adds 2 and channel bit 7
    // adds 4, so a mask with both gives 2 + 4 = 6, and an empty mask gives 0.
    EXPECT_EQ(SelectSpriteVertexFormat(0), 0);
    EXPECT_EQ(SelectSpriteVertexFormat(1u << 1), 2);
    EXPECT_EQ(SelectSpriteVertexFormat(1u << 7), 4);
    EXPECT_EQ(SelectSpriteVertexFormat((1u << 7) | (1u << 1)), 6);
}

TEST(SpriteRenderer, RemovingTheSpriteReplacesGeneratedRenderDataOnly)
{
    auto texture = MakeTexture(128, 64);
    auto sprite = MakeSprite(*texture, Vector2f(0.5f, 0.5f));
    for (int32_t mode : {kSpriteDrawModeSimple, kSpriteDrawModeSliced})
    {
        auto renderer = MakeLive<SpriteRenderer>();
        renderer->Reset();
        renderer->SetSprite(sprite->GetInstanceID());
        renderer->SetDrawMode(mode);
        // Asking for the render data first makes sure there is something to draw in either mode,
        // so the null result after the sprite is removed is a real change.
        ASSERT_NE(renderer->GetRenderDataForDraw(), nullptr);
        // Kept as an address to compare, never read through: outside simple mode the renderer may
        // put another object in its place when the sprite goes.
        const SpriteRenderData* before = &renderer->GetOwnRenderData();
        const size_t registered = GetSpriteRendererRenderDataCount();
        renderer->SetSprite(0);
        EXPECT_EQ(renderer->GetRenderDataForDraw(), nullptr);
        const SharedMeshData* mesh = renderer->GetOwnRenderData().GetMeshData();
        // Both outcomes count as empty, no mesh at all or a mesh with no vertices. What matters is
        // that no geometry of the removed sprite stays behind.
        EXPECT_TRUE(mesh == nullptr || mesh->vertexData.GetVertexCount() == 0) << mode;
        if (mode == kSpriteDrawModeSimple)
        {
            EXPECT_EQ(&renderer->GetOwnRenderData(), before) << "simple mode keeps its own render data";
        }
        // If the render data was replaced, the new object must take over the registration of the
        // old one. A count one higher would mean a stale entry, one lower an unregistered
        // renderer.
        EXPECT_EQ(GetSpriteRendererRenderDataCount(), registered) << "one own render data per renderer";
    }
}

TEST(SpriteRenderer, TheRegistryHoldsEachLiveRendererOnceWhateverTheOrderOfDestruction)
{
    // The registry is shared by the whole process, so the counts are measured from this starting
    // value and not from zero.
    const size_t before = GetSpriteRendererRenderDataCount();
    std::vector<LivePtr<SpriteRenderer>> renderers;
    for (int i = 0; i < 5; ++i)
        renderers.push_back(MakeLive<SpriteRenderer>());
    ASSERT_EQ(GetSpriteRendererRenderDataCount(), before + 5);
    // Destroyed from the middle, the end and the front: each removal moves
    // the last entry into the hole, which must then know its new place.
    for (int victim : {1, 4, 0, 3, 2})
    {
        // The pointer is emptied but stays in the vector, so the later victim numbers still name
        // the same renderers. Counting places from before: destroying 1 moves renderer 4 from
        // place 4 to place 1. Destroying 4 next must then clear place 1; with its old place 4 it
        // would reach past the four entries left.
        renderers[size_t(victim)].reset();
        size_t live = 0;
        std::vector<uint32_t> places;
        for (const LivePtr<SpriteRenderer>& r : renderers)
            if (r)
            {
                ++live;
                places.push_back(r->GetOwnRenderData().registryIndex);
            }
        EXPECT_EQ(GetSpriteRendererRenderDataCount(), before + live) << "after destroying " << victim;
        // Sorting brings equal places next to each other, so one adjacent_find is enough to find a
        // duplicate.
        std::sort(places.begin(), places.end());
        EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end()) << "two renderers share a place";
        for (uint32_t place : places)
            EXPECT_LT(place, before + live) << "a place past the registry's end";
    }
    EXPECT_EQ(GetSpriteRendererRenderDataCount(), before);
}

// The same colour goes through both settings of the colour space query, 0 without conversion and 1
// with it. Expected bytes are in red, green, blue, alpha order.
TEST(SpriteRenderer, VertexColourConvertsOnlyInLinearSpace)
{
    struct Case
    {
        int space;
        ColorRGBAf colour;
        uint8_t r, g, b, a;
    };
    // sRGB 0.5 is linear ((0.5 + 0.055) / 1.055)^2.4 = 0.214, 54.6 of 255;
    // 0.02 is 0.02 / 12.92 = 0.00155, 0.4 of 255; alpha never converts.
    const Case cases[] = {
        {0, {0.5f, 0.02f, 1.0f, 0.5f}, 128, 5, 255, 128},
        {1, {0.5f, 0.02f, 1.0f, 0.5f}, 55, 0, 255, 128},
    };
    for (const Case& c : cases)
    {
        // Static storage lets the lambda below read the value without a capture. It is assigned
        // separately because a static initialiser would run for the first case only.
        static int s_Space;
        s_Space = c.space;
        SetShaderColorSpaceQuery([] { return s_Space; });
        const uint32_t packed = ColorToVertexColor32(c.colour);
        // The packed value is read in memory order, the order in which a vertex stream would hand
        // the bytes to the shader, so byte 0 is red.
        uint8_t bytes[4];
        std::memcpy(bytes, &packed, 4);
        // A tolerance of 1 allows for rounding: 0.5 * 255 = 127.5 may become 127 or 128. Blue is
        // 1.0, which gives 255 in either space, so it is compared exactly.
        EXPECT_NEAR(bytes[0], c.r, 1) << c.space;
        EXPECT_NEAR(bytes[1], c.g, 1) << c.space;
        EXPECT_EQ(bytes[2], c.b) << c.space;
        EXPECT_NEAR(bytes[3], c.a, 1) << c.space;
    }
    // The query is global and reads a value local to this test, so it is removed before other
    // tests pack colours.
    SetShaderColorSpaceQuery(nullptr);
}

// ---------------------------------------------------------------- node draws on the device

namespace
{
// Vertex colour; the world matrix takes positions to clip space.
const char* kColourShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
uniform mat4 orvex_ObjectToWorld;
out vec4 v_colour;
out vec2 v_uv;
void main() { gl_Position = orvex_ObjectToWorld * in_POSITION0; v_colour = in_COLOR0; v_uv = in_TEXCOORD0; }
#endif
#ifdef FRAGMENT
precision highp float;
in vec4 v_colour;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = v_colour * vec4(step(0.0, v_uv.x), 1.0, 1.0, 1.0); }
#endif
)";

// The same with each instance's rows in texture coordinates 1 to 3 and its
// colour as the vertex colour.
const char* kInstancedColourShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
in vec4 in_TEXCOORD1;
in vec4 in_TEXCOORD2;
in vec4 in_TEXCOORD3;
out vec4 v_colour;
out vec2 v_uv;
void main()
{
    gl_Position = vec4(dot(in_TEXCOORD1, in_POSITION0), dot(in_TEXCOORD2, in_POSITION0), dot(in_TEXCOORD3, in_POSITION0), 1.0);
    v_colour = in_COLOR0;
    v_uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec4 v_colour;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = v_colour * vec4(step(0.0, v_uv.x), 1.0, 1.0, 1.0); }
#endif
)";

GfxDevice* MakeTestDevice()
{
    return CreateTestDeviceGLES();
}

// The vertex inputs both colour shaders read from the mesh; the instanced one gets texture
// coordinates 1 to 3 per instance instead. The fragment stage uses the texture coordinate in
// step(0.0, v_uv.x), which is 1 for coordinates of 0 and up, so it leaves red unchanged while
// keeping that input in use.
constexpr uint32_t kChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// Owns the graphics device for the length of one draw test, together with the two colour programs.
// A test must look at ok first and skip when it is false. It should be declared before the scene
// and the nodes, so that these are destroyed while the device still exists.
struct DeviceFixture
{
    // Stays false when the device cannot be created or when either program fails, so a single
    // check covers both.
    bool ok = false;
    GpuProgram* program = nullptr;
    GpuProgram* instanced = nullptr;
    DeviceFixture()
    {
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = [] { return 3; };
        SetGfxDeviceShellHooks(hooks);
        // The factory has to be in place before CreateGfxDevice, which obtains the device through
        // it.
        SetGfxDeviceFactory(&MakeTestDevice);
        if (!CreateGfxDevice())
            return;
        GfxDevice& device = GetGfxDevice();
        // Opens the frame that the destructor closes, so the draws and pixel reads of a test
        // happen inside one frame.
        device.BeginFrame();
        SetPlainStates(device);
        program = MakeProgram(device, kColourShader);
        instanced = MakeProgram(device, kInstancedColourShader);
        // A null program ends the chain before IsSupported is called on it. The plain program is
        // bound only when both are usable.
        ok = program && program->IsSupported() && instanced && instanced->IsSupported();
        if (ok)
            Use(program);
    }
    // Binds a program with its own parameters. The cast to the GLES class holds because the
    // factory of this fixture creates nothing but GLES devices.
    static void Use(GpuProgram* p)
    {
        GetGfxDevice().SetShaders(p, &static_cast<GlslGpuProgramGLES*>(p)->GetParameters(), nullptr);
    }
    // Also runs after a constructor that returned early, hence the null checks. The programs go
    // first because the device destroys them, then the frame ends and the cached vertex
    // declarations are dropped, and the device itself goes last.
    ~DeviceFixture()
    {
        if (program)
            GetGfxDevice().DestroyGpuProgram(program);
        if (instanced)
            GetGfxDevice().DestroyGpuProgram(instanced);
        if (GetGfxDevicePtr())
        {
            GetGfxDevice().EndFrame();
            GetMeshVertexFormatManager().ForgetDeclarations();
            DestroyGfxDevice();
        }
        // Done even when no device was created, because the constructor installs the factory
        // before it tries.
        SetGfxDeviceFactory(nullptr);
    }
};

// Renderers of one sprite covering clip space x 0..1 in its own units, each
// moved left by its world matrix; the colours and flips are the renderers'.
struct Scene
{
    // The members are destroyed in reverse order: first the renderers, then the sprite they use,
    // then the texture the sprite uses. Changing the order of declaration would change that.
    LivePtr<Texture2D> texture = MakeTexture(64, 64, 0, 0, 64, 64);
    LivePtr<Sprite> sprite = MakeLive<Sprite>();
    std::vector<LivePtr<SpriteRenderer>> renderers;
    Scene()
    {
        // 64 texels at 64 per unit, pivot at the left-bottom corner: one unit square.
        sprite->Initialize(texture.get(), Rectf(0, 0, 64, 64), Vector2f(0, 0), 0, 0, Vector4f(), false, 64, -1, nullptr,
                           nullptr);
    }
    // Appends a renderer and returns it for further changes. The reference is to the renderer and
    // not to the vector's element, so it stays valid when the vector grows.
    SpriteRenderer& Add(const ColorRGBAf& colour, float x, float y, float scale, bool flipX, int32_t mask = 0)
    {
        renderers.push_back(MakeLive<SpriteRenderer>());
        SpriteRenderer& r = *renderers.back();
        r.Reset();
        r.SetSprite(sprite->GetInstanceID());
        r.SetColor(colour);
        r.SetFlipX(flipX);
        r.SetMaskInteraction(mask);
        Matrix4x4f m;
        m.MakeIdentity();
        // Scale on the diagonal and translation in the last column take the unit square to x..x +
        // scale. With x = -1 and scale 0.5 it covers clip -1..-0.5, pixels 0..15 of the 64-pixel
        // target. A flipped sprite covers x - scale..x instead.
        m.Get(0, 0) = scale;
        m.Get(1, 1) = scale;
        m.Get(0, 3) = x;
        m.Get(1, 3) = y;
        // These renderers have no transform to take a matrix from, so it is written straight into
        // the data the render nodes are prepared from.
        r.GetWritableTransformInfo().worldMatrix = m;
        return r;
    }
};

// The nodes of the scene's renderers in one queue, in order.
struct Nodes
{
    RenderNodeQueue queue{kMemTempJobAlloc};
    // Built from the queue's custom data pages, so it must be declared after the queue.
    RenderNodePages pages{queue.customDataPages};
    std::vector<RenderNodeBatchEntry> entries;
    explicit Nodes(Scene& scene)
    {
        // The slots hold no valid node until AddAsRenderNode has written them, and the destructor
        // releases the whole array. So the loop below fills each slot, at the index of its
        // renderer.
        queue.nodes.resize_uninitialized(scene.renderers.size());
        for (size_t i = 0; i < scene.renderers.size(); ++i)
        {
            EXPECT_TRUE(scene.renderers[i]->PrepareForRender(false));
            RenderNodeRequest request{scene.renderers[i].get(), 0.0f, int32_t(i), &pages};
            EXPECT_EQ(scene.renderers[i]->AddAsRenderNode(queue, request), int32_t(i));
            // The entry refers to its node by index. DrawBatch follows the entries and not the
            // node array, so a test can choose order and repetition freely.
            entries.push_back({uint32_t(i), 0});
        }
    }
    // Nodes hold references on the mesh data and buffers of their sprites, and this gives them
    // back.
    ~Nodes() { queue.ReleaseNodes(); }
};

// Samples every 4th pixel of a row, 16 values for the 64-pixel target: element i is pixel 4 * i,
// and a sprite of 16 pixels covers four elements.
std::vector<std::array<int, 4>> ReadRow(GfxDevice& device, int y)
{
    std::vector<std::array<int, 4>> row;
    for (int x = 0; x < 64; x += 4)
        row.push_back(ReadPixel(device, x, y));
    return row;
}
} // namespace

// Draws the same three nodes in three ways and compares the pictures. The statistics show that
// each way really took its own path, since equal pixels alone would not tell.
TEST(SpriteRendererDraw, InstancedBatchedAndSingleDrawsGiveTheSamePixels)
{
    DeviceFixture fixture;
    if (!fixture.ok)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GfxDevice& device = GetGfxDevice();
    Scene scene;
    // Three half-unit sprites side by side across the 64-pixel target
    // (clip x -1..1): red, green mirrored (so it spans x -0.5..0 from its
    // pivot at 0), and blue at half strength.
    scene.Add({1, 0, 0, 1}, -1.0f, -1.0f, 0.5f, false);
    // The pivot lies on the right edge of the green area: the unflipped sprite would cover 0..0.5,
    // where the blue one goes, so a lost flip leaves pixels 16..31 black.
    scene.Add({0, 1, 0, 1}, 0.0f, -1.0f, 0.5f, true);
    scene.Add({0, 0, 1, 0.5f}, 0.0f, -1.0f, 0.5f, false);
    Nodes nodes(scene);
    const float black[4] = {0, 0, 0, 1};

    enum Way
    {
        kBatched,
        kSingle,
        kInstanced
    };
    std::vector<std::vector<std::array<int, 4>>> pictures;
    // A context without per-instance property arrays. Passing it selects instancing with the
    // matrix rows and colour supplied as vertex inputs, which the instanced colour shader expects.
    const InstancingContext instancing;
    for (Way way : {kBatched, kSingle, kInstanced})
    {
        // Without a clear for each way, one that drew nothing would show the picture of the way
        // before it and pass.
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        GetSpriteDrawStats().Reset();
        DeviceFixture::Use(way == kInstanced ? fixture.instanced : fixture.program);
        // The third value switches batching on. It is off for the instanced way, where the context
        // pointer alone asks for instancing.
        BatchDrawRequest request{nodes.entries.data(),
                                 uint32_t(nodes.entries.size()),
                                 uint8_t(way == kBatched),
                                 0,
                                 1,
                                 way == kInstanced ? &instancing : nullptr};
        SpriteRenderNode::DrawBatch(nodes.queue, request, kChannels);
        DeviceFixture::Use(fixture.program);
        const SpriteDrawStats& stats = GetSpriteDrawStats();
        if (way == kBatched)
        {
            EXPECT_EQ(stats.batchedDraws.load(), 1u);
            EXPECT_EQ(stats.batchedNodes.load(), 3u);
        }
        else if (way == kSingle)
            EXPECT_EQ(stats.singleDraws.load(), 3u);
        else
        {
            // One mesh: one draw of three instances, nothing copied.
            EXPECT_EQ(stats.instancedDraws.load(), 1u);
            EXPECT_EQ(stats.instancedNodes.load(), 3u);
            // Rules out a silent fallback, where some nodes would be drawn instanced and the rest
            // by another path.
            EXPECT_EQ(stats.batchedDraws.load() + stats.singleDraws.load(), 0u);
        }
        // The sprites are 0.5 high in clip space from the bottom edge, which is pixel rows 0..15,
        // so row 8 runs through their middle, away from the edges.
        pictures.push_back(ReadRow(device, 8));
    }
    // The batched picture at index 0 is the reference, so the comparison starts with the second
    // one.
    for (size_t way = 1; way < pictures.size(); ++way)
    {
        EXPECT_EQ(pictures[0].size(), pictures[way].size());
        for (size_t i = 0; i < pictures[0].size(); ++i)
            EXPECT_TRUE(Near(pictures[0][i], pictures[way][i]))
                << "way " << way << ", pixel " << i << ": " << ToString(pictures[way][i]);
    }
    // Pixels 0..15: red; 16..31: the mirrored green; 32..47: blue at half
    // alpha (blending is off: the colour is written as it is).
    EXPECT_TRUE(Near(pictures[0][1], {255, 0, 0, 255})) << ToString(pictures[0][1]);
    // Element 5 is pixel 20, inside the green sprite's 16..31. The samples 1, 5, 9 and 13 each lie
    // one step inside their quarter, clear of the borders between sprites.
    EXPECT_TRUE(Near(pictures[0][5], {0, 255, 0, 255})) << ToString(pictures[0][5]);
    EXPECT_TRUE(Near(pictures[0][9], {0, 0, 255, 128})) << ToString(pictures[0][9]);
    // Element 13 is pixel 52. No sprite reaches the last quarter, so the clear colour must still
    // be there.
    EXPECT_TRUE(Near(pictures[0][13], {0, 0, 0, 255})) << ToString(pictures[0][13]);
}

TEST(SpriteRendererDraw, LongRunsCopiedInJobsPutEveryNodeInItsPlace)
{
    DeviceFixture fixture;
    if (!fixture.ok)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GfxDevice& device = GetGfxDevice();
    // Runs long enough to be copied by several jobs. Markers lie spread over
    // a run, from its first node to its last; the fillers lie right of the
    // target (clip x 3..3.5), so a node copied to another node's place shows
    // as a marker missing or misplaced.
    struct Marker
    {
        // Place of the marker among the nodes. The markers of a case must be listed in ascending
        // order, because the loop that builds the scene walks them once alongside the nodes.
        int index;
        ColorRGBAf colour;
        float x;
        bool flip;
    };
    struct Case
    {
        const char* what;
        int count;
        std::vector<Marker> markers;
        // Number of batched draws the run must be split into by the index limit, at 6 indices for
        // a sprite: 4,800 * 6 = 28,800 fits in one.
        uint32_t draws;
        // Every 4th pixel of the row: 0..15, 16..31, 32..47, 48..63.
        std::array<std::array<int, 4>, 4> samples;
    };
    const std::array<int, 4> red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255},
                             white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
    const Case cases[] = {
        // 4,800 sprites: one run (within its 32,000 indices); the green one
        // is mirrored into x -0.5..0.
        {"one run",
         4800,
         {{0, {1, 0, 0, 1}, -1.0f, false},
          {1500, {0, 1, 0, 1}, 0.0f, true},
          {2880, {0, 0, 1, 1}, 0.0f, false},
          {4799, {1, 1, 1, 1}, 0.5f, false}},
         1,
         {red, green, blue, white}},
        // 8,000 sprites: 5,333 fill the first run (31,998 indices), the
        // other 2,667 make a second run whose chunk starts from nothing.
        {"the second of two runs",
         8000,
         {{5333, {1, 0, 0, 1}, -1.0f, false}, {6500, {0, 1, 0, 1}, 0.0f, true}, {7999, {0, 0, 1, 1}, 0.5f, false}},
         2,
         {red, green, black, blue}},
    };
    for (const Case& c : cases)
    {
        Scene scene;
        // m points at the next marker not yet placed and moves on only when its index comes up.
        // All other positions get a magenta filler, a colour no sample expects.
        for (int i = 0, m = 0; i < c.count; ++i)
        {
            if (m < int(c.markers.size()) && c.markers[size_t(m)].index == i)
            {
                const Marker& marker = c.markers[size_t(m)];
                scene.Add(marker.colour, marker.x, -1.0f, 0.5f, marker.flip);
                ++m;
            }
            else
                scene.Add({1, 0, 1, 1}, 3.0f, -1.0f, 0.5f, false);
        }
        Nodes nodes(scene);
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, clear, 1.0f, 0);
        GetSpriteDrawStats().Reset();
        DeviceFixture::Use(fixture.program);
        // The whole scene goes in as one request with batching on, so any split comes from
        // DrawBatch itself.
        BatchDrawRequest request{nodes.entries.data(), uint32_t(nodes.entries.size()), 1, 0, 1, nullptr};
        SpriteRenderNode::DrawBatch(nodes.queue, request, kChannels);
        EXPECT_EQ(GetSpriteDrawStats().batchedDraws.load(), c.draws) << c.what;
        // The node count must match as well as the draw count: a run cut short could still give
        // the right number of draws.
        EXPECT_EQ(GetSpriteDrawStats().batchedNodes.load(), uint32_t(c.count)) << c.what;
        const std::vector<std::array<int, 4>> row = ReadRow(device, 8);
        // Element 1 + 4 * k is pixel 4, 20, 36 and 52, one inside each quarter. In the second case
        // nothing is placed at clip 0..0.5, so its third sample stays black.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_TRUE(Near(row[1 + 4 * k], c.samples[k]))
                << c.what << ", sample " << 1 + 4 * k << ": " << ToString(row[1 + 4 * k]);
    }
}

TEST(SpriteRendererDraw, InstancedDrawsSplitWhereTheMeshChangesAndAtTheInstanceLimit)
{
    DeviceFixture fixture;
    if (!fixture.ok)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    Scene scene;
    // A second sprite of the same texture: its own mesh.
    LivePtr<Sprite> other = MakeLive<Sprite>();
    other->Initialize(scene.texture.get(), Rectf(0, 0, 32, 32), Vector2f(0, 0), 0, 0, Vector4f(), false, 64, -1,
                      nullptr, nullptr);
    scene.Add({1, 0, 0, 1}, -1.0f, -1.0f, 0.5f, false);
    // Add assigns the scene's shared sprite, and the call on its result replaces that with the
    // other one. Node 1 therefore has a different mesh from node 0.
    scene.Add({0, 1, 0, 1}, -0.5f, -1.0f, 0.5f, false).SetSprite(other->GetInstanceID());
    Nodes nodes(scene);
    struct Case
    {
        const char* what;
        // Indices into the two nodes, in drawing order. The same node may appear many times, so
        // the limit cases need no thousands of renderers.
        std::vector<uint32_t> nodeOrder;
        uint32_t draws;
    };
    const uint32_t limit = kMaxInstancesPerDraw;
    // Only neighbours with the same mesh are joined: 0,0 then 1,1 then 0 gives three draws, though
    // two meshes are involved. The last two cases pin the limit from both sides: one more than the
    // limit needs a second draw, and exactly twice the limit must not need a third.
    const Case cases[] = {
        {"one mesh", {0, 0, 0}, 1},
        {"a change of mesh and back", {0, 0, 1, 1, 0}, 3},
        {"one past the instance limit", std::vector<uint32_t>(limit + 1, 0), 2},
        {"twice the limit", std::vector<uint32_t>(2 * limit, 0), 2},
    };
    const InstancingContext instancing;
    DeviceFixture::Use(fixture.instanced);
    for (const Case& c : cases)
    {
        std::vector<RenderNodeBatchEntry> entries;
        for (uint32_t n : c.nodeOrder)
            entries.push_back({n, 0});
        GetSpriteDrawStats().Reset();
        // The device counts draw calls over the whole frame, so each case looks at the difference.
        // This checks the sprite statistics against what really reached the device.
        const uint32_t before = GetGfxDevice().GetFrameStats().drawCalls;
        // Batching is allowed here too, yet the checks expect instanced draws: with a context
        // given, instancing comes first.
        BatchDrawRequest request{entries.data(), uint32_t(entries.size()), 1, 0, 1, &instancing};
        SpriteRenderNode::DrawBatch(nodes.queue, request, kChannels);
        EXPECT_EQ(GetSpriteDrawStats().instancedDraws.load(), c.draws) << c.what;
        EXPECT_EQ(GetGfxDevice().GetFrameStats().drawCalls - before, c.draws) << c.what;
        EXPECT_EQ(GetSpriteDrawStats().instancedNodes.load(), uint32_t(entries.size())) << c.what;
    }
    DeviceFixture::Use(fixture.program);
}

namespace
{
// Vertex colour times the renderer's tint, drawn one node at a time.
const char* kTintShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
uniform mat4 orvex_ObjectToWorld;
out vec4 v_colour;
out vec2 v_uv;
void main() { gl_Position = orvex_ObjectToWorld * in_POSITION0; v_colour = in_COLOR0; v_uv = in_TEXCOORD0; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Tint;
in vec4 v_colour;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = v_colour * _Tint * vec4(step(0.0, v_uv.x), 1.0, 1.0, 1.0); }
#endif
)";

// The same picture from the per-instance arrays: matrix, sprite colour and
// flip, and the renderers' tints, with `size` elements each.
std::string PropertyInstancedShader(int size)
{
    // The size goes into the four array declarations and so decides how many instances fit in a
    // draw. In std140 layout one instance takes 64 bytes for the matrix and 3 * 16 for the
    // vectors, 112 together, so arrays of 8 need 896 bytes. The shader finds its element at the
    // base instance plus gl_InstanceID.
    std::string n = std::to_string(size);
    return R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
layout(std140) uniform OrvexInstancingProps {
    mat4 orvex_ObjectToWorldArray[)" +
           n + R"(];
    vec4 orvex_SpriteRendererColorArray[)" +
           n + R"(];
    vec4 orvex_SpriteFlipArray[)" +
           n + R"(];
    vec4 _Tint[)" +
           n + R"(];
};
uniform float orvex_BaseInstanceID;
out vec4 v_colour;
out vec2 v_uv;
void main()
{
    int i = int(orvex_BaseInstanceID) + gl_InstanceID;
    vec4 p = in_POSITION0;
    p.xy *= orvex_SpriteFlipArray[i].xy;
    gl_Position = orvex_ObjectToWorldArray[i] * p;
    v_colour = orvex_SpriteRendererColorArray[i] * _Tint[i];
    v_uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec4 v_colour;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = v_colour * vec4(step(0.0, v_uv.x), 1.0, 1.0, 1.0); }
#endif
)";
}
} // namespace

// Draws the sprites one at a time with the tint shader, checks that picture against known colours,
// and then uses it as the reference for the draws through per-instance arrays.
TEST(SpriteRendererDraw, PerInstanceArraysDrawRenderersWithTheirOwnPropertiesInFewerDraws)
{
    DeviceFixture fixture;
    if (!fixture.ok)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GfxDevice& device = GetGfxDevice();
    GpuProgram* tint = MakeProgram(device, kTintShader);
    ASSERT_TRUE(tint && tint->IsSupported());
    // Six eighth-wide sprites in a row along the bottom (8 pixels each):
    // the renderers' colours, flips and own tints; the first one's sheet
    // holds no tint, so it takes the material's white.
    struct Marked
    {
        ColorRGBAf colour;
        bool flip;
        // When false the renderer still gets a property block, but one holding an unrelated float.
        // This covers a block that exists and lacks the property the shader wants.
        bool ownTint;
        float tint[4];
        // Colour times tint: {1, 1, 0} times {1, 0.5, 1} is {1, 0.5, 0}, which reads back as 255,
        // 128, 0. For the first sprite the material's white leaves the colour as it is.
        std::array<int, 4> expected;
    };
    const Marked sprites[] = {
        {{1, 0, 0, 1}, false, false, {0, 0, 0, 0}, {255, 0, 0, 255}},
        {{1, 1, 1, 1}, true, true, {0, 1, 0, 1}, {0, 255, 0, 255}},
        {{1, 1, 1, 1}, false, true, {0, 0, 1, 1}, {0, 0, 255, 255}},
        {{1, 1, 0, 1}, false, true, {1, 0.5f, 1, 1}, {255, 128, 0, 255}},
        {{0, 1, 1, 1}, false, true, {1, 1, 0.5f, 1}, {0, 255, 128, 255}},
        {{1, 1, 1, 1}, false, true, {0.5f, 0.5f, 0.5f, 1}, {128, 128, 128, 255}},
    };
    const FastPropertyName tintName("_Tint");
    Scene scene;
    for (size_t k = 0; k < std::size(sprites); ++k)
    {
        // Sprite k must cover pixels 8 * k to 8 * k + 7. The flipped one, k = 1, gets its pivot
        // one slot further right: -1 + 0.25 * 2 = -0.5, from where it reaches back to -0.75, which
        // is pixels 8..15.
        const Marked& s = sprites[k];
        // A mirrored sprite spans the unit to the left of its pivot.
        SpriteRenderer& r = scene.Add(s.colour, -1.0f + 0.25f * float(k + (s.flip ? 1 : 0)), -1.0f, 0.25f, s.flip);
        ShaderPropertySheet block;
        if (s.ownTint)
            block.SetVector(tintName, s.tint);
        else
            block.SetFloat(FastPropertyName("_Unread"), 1.0f);
        // Computed after the last property is set and before the block is handed over, so that the
        // hash matches the contents.
        block.ComputeHash();
        r.SetPropertyBlock(block);
    }
    Nodes nodes(scene);
    ShaderPropertySheet material;
    const float white[4] = {1, 1, 1, 1};
    material.SetVector(tintName, white);
    const float black[4] = {0, 0, 0, 1};

    // One by one.
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    DeviceFixture::Use(tint);
    uint32_t before = device.GetFrameStats().drawCalls;
    for (const RenderNodeBatchEntry& e : nodes.entries)
    {
        // The material is applied again before each node, so that a renderer without its own tint
        // gets white and not the tint left by the node before.
        device.ApplyShaderProperties(material);
        const RenderNode& node = nodes.queue.nodes[e.nodeIndex];
        // Draw is called directly here, so the caller sets the world matrix that the tint shader
        // reads as a uniform.
        device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        SpriteRenderNode::Draw(nodes.queue, int32_t(e.nodeIndex), kChannels, 0);
    }
    EXPECT_EQ(device.GetFrameStats().drawCalls - before, 6u);
    // These sprites are 0.25 high in clip space, pixel rows 0..7, so row 4 is used here where the
    // larger sprites are read at row 8.
    const std::vector<std::array<int, 4>> single = ReadRow(device, 4);
    // Each sprite is 8 pixels wide and so holds two samples: sprite 3 covers pixels 24..31, read
    // at 24 and 28, which are elements 6 and 7.
    for (size_t k = 0; k < std::size(sprites); ++k)
        for (size_t half = 0; half < 2; ++half)
            EXPECT_TRUE(Near(single[2 * k + half], sprites[k].expected))
                << "sprite " << k << ": " << ToString(single[2 * k + half]);
    // Six sprites of 8 pixels end at pixel 47, so element 13, pixel 52, must show the clear
    // colour.
    EXPECT_TRUE(Near(single[13], {0, 0, 0, 255})) << ToString(single[13]);

    // Through the arrays: arrays of 8 take all six in one draw, arrays of 4
    // in a draw of four and one of two.
    struct Case
    {
        int arraySize;
        uint32_t draws;
    };
    // The colour channel is left out because this shader has no vertex colour input: the sprite
    // colour comes from its array.
    constexpr uint32_t kArrayChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    for (const Case c : {Case{8, 1}, Case{4, 2}})
    {
        GpuProgram* arrays = MakeProgram(device, PropertyInstancedShader(c.arraySize).c_str());
        ASSERT_TRUE(arrays && arrays->IsSupported()) << c.arraySize;
        // One slot for each shader stage. The first holds the program's parameters and the others
        // are null.
        const GpuProgramParameters* stages[6] = {&static_cast<GlslGpuProgramGLES*>(arrays)->GetParameters()};
        InstancingProps props;
        props.Build(stages);
        // The instance limit is derived from the array size declared in the shader. The expected
        // draws rest on it: six nodes fit into arrays of 8 at once, and into arrays of 4 as 4 + 2.
        ASSERT_EQ(props.GetMaxInstances(), c.arraySize);
        // Supplies the value for a renderer whose own block lacks a property, here the white tint
        // of the first sprite. The sheet is held by pointer, so it has to outlive the draws.
        props.fallbackSheet = &material;
        InstancingContext context;
        context.props = &props;
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        DeviceFixture::Use(arrays);
        GetSpriteDrawStats().Reset();
        before = device.GetFrameStats().drawCalls;
        BatchDrawRequest request{nodes.entries.data(), uint32_t(nodes.entries.size()), 0, 0, 1, &context};
        SpriteRenderNode::DrawBatch(nodes.queue, request, kArrayChannels);
        EXPECT_EQ(device.GetFrameStats().drawCalls - before, c.draws) << c.arraySize;
        EXPECT_EQ(GetSpriteDrawStats().instancedDraws.load(), c.draws) << c.arraySize;
        const std::vector<std::array<int, 4>> row = ReadRow(device, 4);
        // The whole row is compared, the empty part right of the sprites included, so a stray
        // instance drawn outside its slot would be noticed as well.
        for (size_t i = 0; i < row.size(); ++i)
            EXPECT_TRUE(Near(row[i], single[i])) << c.arraySize << ", pixel " << i << ": " << ToString(row[i]);
        // Another program is bound before this one is destroyed, so the device is not left with a
        // destroyed program as the current one.
        DeviceFixture::Use(fixture.program);
        device.DestroyGpuProgram(arrays);
    }
    device.DestroyGpuProgram(tint);
}

TEST(SpriteRendererDraw, RunsSplitAtAChangeOfMaskInteraction)
{
    DeviceFixture fixture;
    if (!fixture.ok)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    Scene scene;
    scene.Add({1, 0, 0, 1}, -1.0f, -1.0f, 0.5f, false);
    scene.Add({1, 0, 0, 1}, -0.5f, -1.0f, 0.5f, false);
    scene.Add({1, 0, 0, 1}, 0.0f, -1.0f, 0.5f, false, 2);
    Nodes nodes(scene);
    // This test looks at the counters alone and reads no pixels, so the target needs no clear.
    GetSpriteDrawStats().Reset();
    BatchDrawRequest request{nodes.entries.data(), 3, 1, 0, 1, nullptr};
    SpriteRenderNode::DrawBatch(nodes.queue, request, kChannels);
    // Two 4-vertex sprites with the same stencil state batch together; the
    // third, outside masks, starts a run of its own.
    EXPECT_EQ(GetSpriteDrawStats().batchedDraws.load(), 2u);
    EXPECT_EQ(GetSpriteDrawStats().batchedNodes.load(), 3u);
}

// A sprite renderer that cannot be expressed as a single node reports -1 from AddAsRenderNode.
// Nothing is drawn, so no device is needed.
TEST(SpriteRendererDraw, ARendererWithTwoMaterialsAddsNoNode)
{
    Scene scene;
    SpriteRenderer& r = scene.Add({1, 1, 1, 1}, 0, 0, 1, false);
    r.SetMaterialCount(2);
    RenderNodeQueue queue{kMemTempJobAlloc};
    RenderNodePages pages{queue.customDataPages};
    // Provides the slot that the request points at. Both calls must refuse and leave it unwritten.
    queue.nodes.resize_uninitialized(1);
    RenderNodeRequest request{&r, 0.0f, 0, &pages};
    EXPECT_EQ(r.AddAsRenderNode(queue, request), -1);
    auto empty = MakeLive<SpriteRenderer>();
    EXPECT_EQ(empty->AddAsRenderNode(queue, request), -1) << "no sprite, no node";
    // The slot never received a node, so it is dropped here and must not be released like a real
    // one.
    queue.nodes.clear();
}

// ---------------------------------------------------------------- node preparation

namespace
{
int s_IncompleteWarnings = 0;
// Counts one specific message by its text and ignores the rest of the log, so unrelated warnings
// cannot disturb the test.
void CountIncompleteWarnings(void*, const LogEntry& entry, LogType, bool)
{
    if (std::strstr(entry.message, "Incomplete mesh data in Sprite") != nullptr)
        ++s_IncompleteWarnings;
}

// Prepares the input that node preparation works on: each given renderer becomes one scene node,
// and all of them are visible in the order given. A test passes context to PrepareMainThread or
// PrepareJob and reads the results from it and from the queue. The nodes are released when the
// object goes.
struct Preparation
{
    RenderNodeQueue queue{kMemTempJobAlloc};
    std::vector<SceneNode> sceneNodes;
    std::vector<int32_t> visible;
    // Takes the queue's custom data pages, so it must stay declared after the queue.
    RenderNodePrepareContext context{queue.customDataPages};

    explicit Preparation(const std::vector<SpriteRenderer*>& renderers)
    {
        for (SpriteRenderer* r : renderers)
        {
            visible.push_back(int32_t(sceneNodes.size()));
            sceneNodes.push_back(SceneNode{r, 0, 0, 0, 0, 0, 0, 0});
        }
        // Room for one node per renderer, the most that preparation can produce here. The slots
        // are not initialised.
        queue.nodes.resize_uninitialized(renderers.size());
        context.queue = &queue;
        // The context keeps raw pointers into the three arrays. They are taken after the arrays
        // have reached their full size, since further growth could move the contents.
        context.nodes = queue.nodes.data();
        context.visibleIndices = visible.data();
        context.visibleSize = uint32_t(visible.size());
        context.itemEnd = uint32_t(visible.size());
        context.sceneNodes = sceneNodes.data();
        context.sceneNodeCount = uint32_t(sceneNodes.size());
    }
    ~Preparation()
    {
        // Preparation may skip or defer renderers, and then only the first outputIndex slots hold
        // real nodes. The array is cut to that length so that ReleaseNodes does not touch the
        // unwritten rest.
        queue.nodes.resize_uninitialized(context.outputIndex);
        queue.ReleaseNodes();
    }
};
} // namespace

TEST(SpriteRenderNodePreparation, IncompleteMeshesWarnEmptyOnesAndUnresolvedTexturesAreSkippedQuietly)
{
    auto texture = MakeTexture(64, 64, 0, 0, 64, 64);
    // A texture of its own for one sprite, so that destroying it leaves the other three sprites
    // intact.
    auto lost = MakeTexture(64, 64, 0, 0, 64, 64);
    auto make = [](Texture2D* t)
    {
        LivePtr<Sprite> s = MakeLive<Sprite>();
        s->Initialize(t, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 64, -1, nullptr, nullptr);
        return s;
    };
    auto good = make(texture.get()), twoSubMeshes = make(texture.get()), empty = make(texture.get()),
         unresolved = make(lost.get());
    {
        // Acquiring the writable mesh data hands out a reference, which is given back by the
        // Release after the edit. The pointer is then used again for the next sprite.
        SharedMeshData* mesh = twoSubMeshes->GetRenderData().AcquireWritableMeshData();
        mesh->subMeshes.push_back(mesh->subMeshes[0]);
        SharedMeshData::Release(mesh);
        mesh = empty->GetRenderData().AcquireWritableMeshData();
        // Zero vertices make the mesh empty, which is a legitimate state and, unlike the extra
        // sub-mesh, must not cause a warning.
        SetSpriteVertexCount(*mesh, 0);
        SharedMeshData::Release(mesh);
    }
    // Destroyed only after the sprite has been set up with it, so the sprite still names a texture
    // that can no longer be found.
    lost.reset();
    std::vector<LivePtr<SpriteRenderer>> renderers;
    std::vector<SpriteRenderer*> pointers;
    for (Sprite* s : {good.get(), twoSubMeshes.get(), empty.get(), unresolved.get()})
    {
        renderers.push_back(MakeLive<SpriteRenderer>());
        renderers.back()->Reset();
        renderers.back()->SetSprite(s->GetInstanceID());
        pointers.push_back(renderers.back().get());
    }
    s_IncompleteWarnings = 0;
    RegisterLogEntryCallback(&CountIncompleteWarnings);
    {
        Preparation main(pointers);
        SpriteRenderNode::PrepareMainThread(main.context);
        // All four renderers were consumed although one node came out: skipped ones advance the
        // input cursor but not the output index.
        EXPECT_EQ(main.context.itemCursor, 4u);
        EXPECT_EQ(main.context.outputIndex, 1u) << "only the complete sprite becomes a node";
        // The good sprite is first in the input, and its node must sit in slot 0 with no gaps left
        // by the skipped ones.
        EXPECT_EQ(main.queue.nodes[0].renderer, static_cast<BaseRenderer*>(pointers[0]));
        EXPECT_EQ(main.queue.nodes[0].meshID, good->GetSpriteID());
        EXPECT_EQ(s_IncompleteWarnings, 1) << "the two-sub-mesh sprite warns; the empty one does not";
    }
    {
        // From a job: the sprite not yet uploaded waits for the main thread;
        // the ready one (uploaded above) is built.
        auto fresh = make(texture.get());
        auto late = MakeLive<SpriteRenderer>();
        late->Reset();
        late->SetSprite(fresh->GetInstanceID());
        Preparation job({late.get()});
        SpriteRenderNode::PrepareJob(job.context);
        EXPECT_EQ(job.context.outputIndex, 0u);
        ASSERT_EQ(job.context.deferred.size(), 1u);
        // The deferred entry records the position of the renderer, 0 here, which lets the main
        // thread pick it up later.
        EXPECT_EQ(job.context.deferred[0].second, 0u);
    }
    UnregisterLogEntryCallback(&CountIncompleteWarnings);
}

TEST(SpriteRenderNodePreparation, EveryNodeFromAJobHoldsOneReferenceOnItsSpritesMeshAndBuffers)
{
    // Nodes in a row sharing a sprite, broken by another sprite and resumed:
    // each node must hold exactly one reference on its own sprite's records,
    // and releasing the nodes must give every one back. The job builds only
    // uploaded sprites, so this needs a device.
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 3; };
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory([]() -> GfxDevice* { return CreateTestDeviceGLES(); });
    if (!CreateGfxDevice())
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    auto texture = MakeTexture(64, 64, 0, 0, 64, 64);
    auto a = MakeSprite(*texture, Vector2f(0.5f, 0.5f));
    auto b = MakeSprite(*texture, Vector2f(0.5f, 0.5f));
    std::vector<LivePtr<SpriteRenderer>> renderers;
    std::vector<SpriteRenderer*> pointers;
    // The order a, a, a, b, a gives a run, a break and a return to the first sprite. Counting
    // references once per run, or carrying them over the break, would give totals other than 4 for
    // a and 1 for b.
    for (Sprite* s : {a.get(), a.get(), a.get(), b.get(), a.get()})
    {
        renderers.push_back(MakeLive<SpriteRenderer>());
        renderers.back()->Reset();
        renderers.back()->SetSprite(s->GetInstanceID());
        renderers.back()->SetMaterialCount(0); // no material module here
        pointers.push_back(renderers.back().get());
    }
    {
        // The main thread uploads both sprites so the job can build their nodes.
        Preparation main(pointers);
        SpriteRenderNode::PrepareMainThread(main.context);
        ASSERT_EQ(main.context.outputIndex, 5u);
    }
    const SpriteRenderData& da = a->GetRenderData();
    const SpriteRenderData& db = b->GetRenderData();
    ASSERT_NE(da.GetMeshBuffers(), nullptr);
    ASSERT_NE(db.GetMeshBuffers(), nullptr);
    // Taken after the main thread's nodes were released at the end of the block above, so these
    // counts hold just the lasting references and the job's own can be measured as a difference.
    const int32_t meshA = da.GetMeshData()->refCount.load(), meshB = db.GetMeshData()->refCount.load();
    const int32_t buffersA = da.GetMeshBuffers()->refCount.load(), buffersB = db.GetMeshBuffers()->refCount.load();
    {
        Preparation job(pointers);
        SpriteRenderNode::PrepareJob(job.context);
        ASSERT_EQ(job.context.outputIndex, 5u);
        EXPECT_TRUE(job.context.deferred.empty());
        EXPECT_EQ(da.GetMeshData()->refCount.load(), meshA + 4);
        EXPECT_EQ(db.GetMeshData()->refCount.load(), meshB + 1);
        EXPECT_EQ(da.GetMeshBuffers()->refCount.load(), buffersA + 4);
        EXPECT_EQ(db.GetMeshBuffers()->refCount.load(), buffersB + 1);
        // Totals alone could be right with the nodes mixed up, so each node is also checked for
        // the mesh of its own sprite.
        const SharedMeshData* expected[5] = {da.GetMeshData(), da.GetMeshData(), da.GetMeshData(), db.GetMeshData(),
                                             da.GetMeshData()};
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(static_cast<const SpriteNodeData*>(job.queue.nodes[i].customData)->meshData, expected[i]) << i;
    }
    // The job's nodes were released with its Preparation at the closing brace, so the four counts
    // must be back at their starting values.
    EXPECT_EQ(da.GetMeshData()->refCount.load(), meshA);
    EXPECT_EQ(db.GetMeshData()->refCount.load(), meshB);
    EXPECT_EQ(da.GetMeshBuffers()->refCount.load(), buffersA);
    EXPECT_EQ(db.GetMeshBuffers()->refCount.load(), buffersB);
    // The renderers let go of the sprites first, then the sprites go with their mesh buffers, and
    // the device that created the buffers is destroyed last.
    renderers.clear();
    a.reset();
    b.reset();
    DestroyGfxDevice();
}

TEST(SpriteRenderer, SwitchingToSlicedKeepsTheDrawnSizeByRescalingTheTransform)
{
    auto texture = MakeTexture(128, 64);
    auto sprite = MakeSprite(*texture, Vector2f(0.5f, 0.5f));
    // This test needs a real object with a Transform, since the change of draw mode writes its
    // correction into the transform's scale.
    GameObject* go = CreateGameObject("Panel", "Transform", nullptr);
    ASSERT_NE(go, nullptr);
    CoreString error;
    auto* renderer = static_cast<SpriteRenderer*>(AddComponent(*go, &SpriteRenderer::s_TypeRecord, nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error.c_str();
    renderer->SetSprite(sprite->GetInstanceID());
    // Set after the sprite, whose assignment would otherwise replace it with 1 x 0.5. Still in
    // simple mode, it does not change what is drawn yet.
    renderer->SetSize(Vector2f(2, 1));
    // Simple: the sprite's own 1 x 0.5 (extents 0.5, 0.25); sliced: the size
    // 2 x 1 (extents 1, 0.5). The scale halves so the drawn size stays.
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    // The scale is the old extents over the new ones: 0.5 / 1 in x and 0.25 / 0.5 in y, both 0.5.
    // The depth is the same in both modes, so z stays 1.
    const Vector3f scale = go->QueryComponent<Transform>()->GetLocalScale();
    EXPECT_FLOAT_EQ(scale.x, 0.5f);
    EXPECT_FLOAT_EQ(scale.y, 0.5f);
    EXPECT_FLOAT_EQ(scale.z, 1.0f);
    // The renderer belongs to the game object as a component and goes with it, so it is not
    // destroyed separately.
    DestroyObjectWithChecks(go);
}
