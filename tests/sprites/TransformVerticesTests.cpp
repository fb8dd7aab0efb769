// The vertex copy with transform: layouts, mirroring, generated normals and
// tangents, inverse-transpose normals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sprites/TransformVertices.h"

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.MakeIdentity();
    return m;
}
} // namespace

// The output packs only the channels asked for, so this vertex takes 24 bytes: position at 0,
// colour at 12, texture coordinate at 16.
TEST(TransformVertices, SpriteVertexMirroredWithColourAndTexCoord)
{
    // Source: position (1, 2, 0) then the texture coordinate, 20 bytes per vertex.
    const float source[5] = {1, 2, 0, 0.25f, 0.5f};
    // Four different bytes, so a changed channel order would show in the exact compare below.
    const uint32_t colour = 0x80402010u;
    uint8_t out[24] = {};
    // The two -1 arguments say that the source has no normal and no tangent; the flags ask for
    // neither, so negating changes nothing checked here.
    TransformVertices(
        out, Identity(), 1, source, -1, -1, 20, source + 3, MakeExtraLayout(8, 20),
        MakeTransformVerticesFlags(kTransformWriteColor | kTransformNegateGenerated | kTransformMirrorX, colour));
    float f[6];
    memcpy(f, out, 12);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 2.0f);
    EXPECT_EQ(f[2], 0.0f);
    uint32_t c;
    memcpy(&c, out + 12, 4);
    EXPECT_EQ(c, colour);
    memcpy(f, out + 16, 8);
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], 0.5f);
}

TEST(TransformVertices, SpriteVerticesGenerateFromTheMirroredPositionMatrix)
{
    // A sprite vertex with the fill colour and its texture coordinate; the
    // normal and tangent come from the position matrix after mirroring.
    const float source[5] = {1, 2, 0, 0.25f, 0.5f};
    Matrix4x4f scaleZ = Identity();
    // Tells the possible results apart: the generated normal is the negated z axis of the matrix,
    // -2, where an inverse transpose would give -0.5 and normalising would give -1.
    scaleZ.Get(2, 2) = 2.0f;
    struct Case
    {
        const char* what;
        Matrix4x4f matrix;
        uint32_t flags;
        float normal[3];
        float tangent[4];
    };
    const uint32_t sprite =
        kTransformWriteNormal | kTransformWriteColor | kTransformWriteTangent | kTransformNegateGenerated;
    const Case cases[] = {
        {"plain", Identity(), sprite, {0, 0, -1}, {1, 0, 0, -1}},
        {"mirrored in x: the tangent turns", Identity(), sprite | kTransformMirrorX, {0, 0, -1}, {-1, 0, 0, -1}},
        {"no inverse transpose for the normal",
         scaleZ,
         sprite | kTransformNormalsInverseTranspose,
         {0, 0, -2},
         {1, 0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        // position 12, normal 12, colour 4, texture coordinate 8, tangent 16
        uint8_t out[52] = {};
        TransformVertices(out, c.matrix, 1, source, -1, -1, 20, source + 3, MakeExtraLayout(8, 20),
                          MakeTransformVerticesFlags(c.flags, 0xFFFFFFFFu));
        float n[3], t[4];
        // The normal follows the 12 bytes of position; the tangent starts at 12 + 12 + 4 + 8 = 36.
        memcpy(n, out + 12, 12);
        memcpy(t, out + 36, 16);
        // The compares are exact, but a -0 left by a change of sign still equals the expected 0.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(n[i], c.normal[i]) << c.what << " normal " << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t[i], c.tangent[i]) << c.what << " tangent " << i;
    }
}

TEST(TransformVertices, GeneratedNormalsAndTangents)
{
    const float source[3] = {0, 0, 0};
    struct Case
    {
        uint32_t flags;
        // Bytes written for the vertex, position included: 12 + 12 with a normal, 12 + 16 with a
        // tangent, 12 + 8 with the padding.
        size_t size;
        std::vector<float> tail; // what follows the position
    } cases[] = {
        {kTransformWriteNormal | kTransformNegateGenerated, 24, {0, 0, -1}},
        {kTransformWriteNormal, 24, {0, 0, 1}},
        {kTransformWriteTangent, 28, {1, 0, 0, 1}},
        {kTransformWriteTangent | kTransformNegateGenerated, 28, {1, 0, 0, -1}},
        // Mirroring changes positions only.
        {kTransformWriteNormal | kTransformMirrorX | kTransformMirrorY, 24, {0, 0, 1}},
        // Zero padding: 8 zero bytes after the copied channels.
        {kTransformWriteZeroPad, 20, {0, 0}},
    };
    for (const Case& c : cases)
    {
        // Filled with 7, which no case expects, so a channel left unwritten fails just as a write
        // past the end does.
        std::vector<float> out(16, 7.0f);
        TransformVertices(out.data(), Identity(), 1, source, -1, -1, 12, nullptr, 0,
                          MakeTransformVerticesFlags(c.flags, 0));
        for (size_t i = 0; i < c.tail.size(); ++i)
            EXPECT_EQ(out[3 + i], c.tail[i]) << "flags " << c.flags << " float " << i;
        EXPECT_EQ(out[c.size / 4], 7.0f) << "flags " << c.flags << ": nothing written past the vertex";
    }
}

TEST(TransformVertices, SourceNormalsWithAndWithoutInverseTranspose)
{
    Matrix4x4f scale;
    // Stretches x only, so the normal (1, 0, 0) becomes 2 through the matrix itself and 1/2
    // through its inverse transpose.
    scale.MakeScale(Vector3f(2, 1, 1));
    // Position then normal (1, 0, 0), 24 bytes per vertex, two vertices.
    const float source[12] = {1, 1, 1, 1, 0, 0, 3, 0, 0, 1, 0, 0};
    for (bool inverse : {false, true})
    {
        float out[12] = {};
        TransformVertices(out, scale, 2, source, 12, -1, 24, nullptr, 0,
                          MakeTransformVerticesFlags(inverse ? uint32_t(kTransformNormalsInverseTranspose) : 0u, 0));
        EXPECT_EQ(out[0], 2.0f);
        // An output vertex is six floats, so the second one has its position at 6 and its normal
        // at 9.
        EXPECT_EQ(out[6], 6.0f) << "second vertex";
        EXPECT_EQ(out[3], inverse ? 0.5f : 2.0f) << "never normalised";
        EXPECT_EQ(out[9], inverse ? 0.5f : 2.0f);
    }
}

TEST(TransformVertices, SourceTangentsAndTranslation)
{
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(10, 20, 30));
    // Position then tangent (0, 1, 0, -1): 28 bytes.
    const float source[7] = {1, 2, 3, 0, 1, 0, -1};
    float out[7] = {};
    TransformVertices(out, m, 1, source, -1, 12, 28, nullptr, 0,
                      MakeTransformVerticesFlags(kTransformMirrorX | kTransformNegateGenerated, 0));
    // -1 + 10 = 9; mirroring after the move would give -(1 + 10) = -11.
    EXPECT_EQ(out[0], 9.0f) << "mirrored before the translation";
    EXPECT_EQ(out[1], 22.0f);
    EXPECT_EQ(out[2], 33.0f);
    // A tangent is a direction and takes no translation, which would have made x 10 and y 21.
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 1.0f) << "tangents use the unmirrored matrix";
    // The negate flag is for generated channels; applied to this source w it would give 1.
    EXPECT_EQ(out[6], -1.0f) << "w copied";

    float untouched = 5.0f;
    TransformVertices(&untouched, m, 0, source, -1, -1, 28, nullptr, 0, 0);
    EXPECT_EQ(untouched, 5.0f) << "no vertices, nothing written";
}

TEST(TransformVertices, ChannelFormatSizes)
{
    // Indexed by format number, so the order matters as much as the values: format 0 has size 4,
    // format 1 has size 2.
    const uint32_t sizes[13] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    for (uint32_t f = 0; f < 13; ++f)
        EXPECT_EQ(VertexChannelFormatSize(f), sizes[f]) << f;
}
