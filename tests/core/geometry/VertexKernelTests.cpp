/*
 * Runs the vertex transform kernels on one or two vertices and reads the raw output bytes back.
 * Interleaved output is position, normal, extra words, then tangent, with the unrequested parts
 * left out and no gaps. Sprite output is position, optional normal, colour, texture coordinates,
 * then optional tangent. Buffers are filled with 0xEE beforehand, so a byte written past the
 * expected size shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/geometry/VertexKernels.h"
#include "engine/core/math/Matrix4x4.h"

namespace
{
// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble. Up
// to three trailing bytes that don't fill a float are dropped.
std::vector<float> Floats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> f(bytes.size() / 4);
    std::memcpy(f.data(), bytes.data(), f.size() * 4);
    return f;
}
} // namespace

TEST(VertexKernels, InterleavedCopiesTransformAndKeepExtras)
{
    // Source: position, normal, tangent, two extra words; stride 48 bytes.
    struct Src
    {
        float p[3], n[3], t[4];
        uint32_t extra[2];
    } src[2] = {{{1, 2, 3}, {1, 0, 0}, {0, 1, 0, -1}, {0xAABBCCDD, 7}}, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0, 1}, {1, 2}}};
    Matrix4x4f m;
    // Positions get scale and translation, so x = 1 becomes 1 * 2 + 10 = 12. Normals get only the
    // scale and are not renormalised: (1, 0, 0) comes out as (2, 0, 0). The tangent's w passes
    // through unchanged.
    m.MakeScale({2, 1, 1});
    m.SetPosition({10, 0, 0});

    struct Case
    {
        bool normals, tangents;
        int extra;
        std::vector<float> first; // first output vertex as floats
    } cases[] = {
        {false, false, 0, {12, 2, 3}},
        {true, false, 0, {12, 2, 3, 2, 0, 0}},
        {true, true, 2, {12, 2, 3, 2, 0, 0, 0, 0, 0, 1, 0, -1}},
        {false, true, 1, {12, 2, 3, 0, 0, 1, 0, -1}},
    };
    for (const Case& c : cases)
    {
        const InterleavedVertexKernel k = GetInterleavedVertexKernel(c.normals, c.tangents, c.extra);
        ASSERT_NE(k, nullptr);
        // 12 bytes of position, 12 for a normal, 4 per extra word and 16 for a tangent: with
        // everything on and two extras, 48 bytes or 12 floats.
        const size_t size = InterleavedVertexOutputSize(c.normals, c.tangents, c.extra);
        std::vector<uint8_t> out(size * 2 + 4, 0xEE);
        // Normal and tangent are given as byte offsets into the source vertex, but the extras as a
        // pointer to the first vertex's words, which advances by the same stride.
        k(out.data(), m, 2, src, sizeof(Src), offsetof(Src, n), offsetof(Src, t), &src[0].extra[0]);
        const std::vector<float> f = Floats(std::vector<uint8_t>(out.begin(), out.begin() + size));
        ASSERT_EQ(f.size(), c.first.size());
        for (size_t i = 0; i < f.size(); ++i)
        {
            // Extras are compared as integers because they are copied bit for bit; the zeros at
            // their places in the expected list are only fillers.
            const size_t extraStart = 3 + (c.normals ? 3 : 0);
            if (i >= extraStart && i < extraStart + size_t(c.extra))
            {
                uint32_t word;
                std::memcpy(&word, out.data() + i * 4, 4);
                EXPECT_EQ(word, src[0].extra[i - extraStart]);
            }
            else
            {
                EXPECT_EQ(f[i], c.first[i]) << i;
            }
        }
        // Second vertex's extra words come from the next source vertex; nothing past the end is written.
        if (c.extra > 0)
        {
            uint32_t word;
            std::memcpy(&word, out.data() + size + 12 + (c.normals ? 12 : 0), 4);
            EXPECT_EQ(word, 1u);
        }
        EXPECT_EQ(out[size * 2], 0xEE);
    }
    // Six extra words have no kernel, so a caller has to be ready for null.
    EXPECT_EQ(GetInterleavedVertexKernel(true, true, 6), nullptr);
}

TEST(VertexKernels, SpriteKernels)
{
    // Mirrored in x (first column negated) as the caller folds it in.
    Matrix4x4f p;
    p.MakeScale({-1, 1, 1});
    const float src[5] = {1, 2, 0, 0.25f, 0.5f};
    const uint32_t color = 0x11223344;

    // The largest sprite vertex is 12 + 12 + 4 + 8 + 16 = 52 bytes; the last four bytes are the
    // guard.
    uint8_t out[52 + 4];
    std::memset(out, 0xEE, sizeof(out));
    TransformSpriteVerticesColorUV(out, p, 1, src, src + 3, color);
    float f[13];
    std::memcpy(f, out, 12);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 2.0f);
    uint32_t c;
    std::memcpy(&c, out + 12, 4);
    EXPECT_EQ(c, color);
    std::memcpy(f, out + 16, 8);
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], 0.5f);
    EXPECT_EQ(out[24], 0xEE);

    std::memset(out, 0xEE, sizeof(out));
    TransformSpriteVerticesNormalColorUVTangent(out, p, 1, src, src + 3, color);
    // Reads position and normal together, so the normal is in f[3] to f[5]. Colour follows at byte
    // 24, texture coordinates at 28 and the tangent at 36.
    std::memcpy(f, out, 24);
    EXPECT_EQ(f[3], 0.0f);
    EXPECT_EQ(f[4], 0.0f);
    EXPECT_EQ(f[5], -1.0f); // minus the third column
    std::memcpy(&c, out + 24, 4);
    EXPECT_EQ(c, color);
    std::memcpy(f, out + 36, 16);
    EXPECT_EQ(f[0], -1.0f); // tangent = first column (mirrored), w = -1
    EXPECT_EQ(f[3], -1.0f);
    EXPECT_EQ(out[52], 0xEE);

    std::memset(out, 0xEE, sizeof(out));
    TransformSpriteVerticesNormalColorUV(out, p, 0, src, src + 3, color);
    EXPECT_EQ(out[0], 0xEE); // count 0 writes nothing
    EXPECT_EQ(VertexChannelFormatSize(2), 1);
    EXPECT_EQ(VertexChannelFormatSize(12), 4);
    EXPECT_EQ(VertexChannelFormatSize(13), 0);
}
