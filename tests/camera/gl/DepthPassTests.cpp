// The depth pass: each object drawn by its shadow-caster pass under the
// shadow keywords of a directional light with hard shadows, its items keyed
// and ordered by sub-shader, geometry, depth, material and sub-mesh.
#include "engine/camera/renderloops/DepthPass.h"

#include "engine/meshes/renderers/RenderNode.h"
#include "tests/camera/gl/CameraDrawFixture.h"

namespace cameradraw
{
namespace
{
// Shows the camera's depth texture, pixel for pixel.
const char* kDepthTextureView = R"(#! shader "CameraTest/DepthTextureView"
#! pass "MAIN"
#! ztest always
#! zwrite off
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
void main()
{
    float d = texture2D(_CameraDepthTexture, gl_FragCoord.xy / 64.0).r;
    gl_FragColor = vec4(d, d, d, 1.0);
}
#endif
)";

// Its own pass draws the quad where it stands; its shadow-caster pass moves
// it five units right, but only in its "SHADOWS_DEPTH" variant.
const char* kCasterMoves = R"(#! shader "CameraTest/CasterMoves"
#! property _Color color 1 1 1 1
#! pass "MAIN"
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT R"(#! pass "SHADOWCASTER"
#! tag LightMode ShadowCaster
#! keywords
#! keywords SHADOWS_DEPTH
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
#ifdef SHADOWS_DEPTH
    world.x += 5.0;
#endif
    gl_Position = orvex_MatrixVP * world;
}
#endif
)" FRAMETEST_BLACK_FRAGMENT;

// The quad at x = -2.5 reaches the depth texture through its caster's
// "SHADOWS_DEPTH" variant, at x = 2.5; where its own pass draws it the
// depth texture holds nothing. Orthographic depth: (10 - 0.3) / (100 - 0.3).
TEST_F(CameraTargetTest, TheDepthTextureHoldsWhatTheShadowCasterPassDrawsUnderTheDepthShadowKeyword)
{
    Shader* moves = LoadShader(kCasterMoves);
    Shader* view = LoadShader(kDepthTextureView);
    ASSERT_TRUE(moves && moves->IsSupported() && view && view->IsSupported());
    m_Camera->SetDepthTextureMode(1);
    MakeMeshObject("Moves", {-2.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0, -1, 1, moves));
    MakeMeshObject("Viewer", {0, 0, -1.0f}, NewMesh("quad", 10.0f), NewMaterial(1, 1, 1, 3000, 1, view));
    RenderFrameWithTargets();
    const int quadDepth = int(255.0 * (10.0 - 0.3) / (100.0 - 0.3) + 0.5);
    ExpectPixels({{"where the caster draws it", 2.5f, 0, {quadDepth, quadDepth, quadDepth, 255}},
                  {"where its own pass draws it", -2.5f, 0, {255, 255, 255, 255}}},
                 &PixelAt);
}

TEST(DepthPassKeys, TheKeyPacksSubShaderGeometryDepthMaterialAndSubMesh)
{
    // 5.0f is 0x40A00000: its top ten bits 0x102; -5.0f's 0x302. Mesh key
    // 0x12345: its low 14 bits 0x2345, its low 16 bits 0x2345. Material id
    // 0x1FE: bits 1..8 are 0xFF. First sub-mesh 3.
    struct Case
    {
        const char* what;
        uint16_t subMeshCount;
        float depth;
        uint64_t key;
    };
    const Case cases[] = {
        // 2 << 56 | 0x2345 << 42 | 0x102 << 32 | 0xFF << 24 | 3 << 16 | 0x2345
        {"a mesh with sub-meshes", 1, 5.0f, 0x028D1502FF032345ull},
        // the geometry field all ones (0x3FFF << 42)
        {"no sub-meshes", 0, 5.0f, 0x02FFFD02FF032345ull},
        {"behind the camera", 1, -5.0f, 0x028D1702FF032345ull},
    };
    for (const Case& c : cases)
    {
        RenderNode node = {};
        node.meshID = 0x12345u;
        node.subMeshCount = c.subMeshCount;
        node.firstSubMesh = 3;
        EXPECT_EQ(DepthPassSortKey(2, node, c.depth, 0x1FE), c.key) << c.what;
    }
}

TEST(DepthPassKeys, ItemsSortByKeyThenMaterialIndex)
{
    DepthPassItem items[] = {
        {7, 0, 0, nullptr, 1}, {3, 1, 0, nullptr, 2}, {7, 2, 0, nullptr, 0}, {3, 3, 0, nullptr, 0}};
    SortDepthPassItems(items, 4);
    const uint32_t nodes[] = {3, 1, 2, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[i].nodeIndex, nodes[i]) << i;
}
} // namespace
} // namespace cameradraw
