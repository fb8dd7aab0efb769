// Scripts write and read a texture's pixels, one at a time, a block or a
// whole mip level, and reach the engine's white texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "web/Texture2D.h"

namespace
{
using graphicsapitest::Wrap;

// Takes channels as 8-bit steps from 0 to 255 and scales them to the 0 to 1 floats a colour holds:
// 51 becomes 0.2.
OrvexEngine::Color Rgba(int r, int g, int b, int a)
{
    OrvexEngine::Color c{};
    c.ctor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    return c;
}

// A distinct colour for each (x, y) of a level, exact in 8 bits.
OrvexEngine::Color PixelColor(int x, int y, int level)
{
    // x alone moves red and y alone green, so swapped or shifted coordinates show up. For x and y
    // up to 3 and level up to 2 every channel stays within a byte: red ends at 70, green at 105,
    // blue at 85, and alpha falls to 195.
    return Rgba(10 + 20 * x, 15 + 30 * y, 40 * level + 5, 255 - 10 * (x + y));
}

Ref<zaltro::Array<OrvexEngine::Color>> Colors(const std::vector<OrvexEngine::Color>& colors)
{
    auto array = zaltro::Array<OrvexEngine::Color>::New(int32_t(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
        (*array)[int32_t(i)] = colors[i];
    return array;
}

// The tolerance is half an 8-bit step, so float rounding passes but a channel stored one step off,
// 1/255 away, fails.
void ExpectColor(const OrvexEngine::Color& got, const OrvexEngine::Color& want, const std::string& where)
{
    EXPECT_NEAR(got.r, want.r, 0.5f / 255) << where;
    EXPECT_NEAR(got.g, want.g, 0.5f / 255) << where;
    EXPECT_NEAR(got.b, want.b, 0.5f / 255) << where;
    EXPECT_NEAR(got.a, want.a, 0.5f / 255) << where;
}
} // namespace

TEST(TextureApi, PixelsWrittenFromScriptsReadBackAsWritten)
{
    // Its red of 1 is below the 10 that PixelColor starts from, so an untouched pixel can't pass
    // for a written one.
    const OrvexEngine::Color background = Rgba(1, 2, 3, 4);
    enum Kind
    {
        kOnePixel,
        kWholeMip,
        kBlock,
        kSmallestMip
    };
    struct Case
    {
        const char* name;
        Kind kind;
    };
    for (const Case& c : {Case{"one pixel", kOnePixel}, Case{"whole mip 0", kWholeMip},
                          Case{"2x2 block at (1, 1)", kBlock}, Case{"mip 2 of a 4x4 texture", kSmallestMip}})
    {
        SCOPED_TRACE(c.name);
        Texture2D* native = CreateObjectFromCode<Texture2D>();
        // A 4x4 texture with mips has levels of 4x4, 2x2 and 1x1, which is why mip 2 can be
        // written below.
        ASSERT_TRUE(native->InitTexture(4, 4, kTexFormatRGBA32, kTextureInitMipmap, 1, -1));
        Ref<OrvexEngine::Texture2D> texture = Wrap<OrvexEngine::Texture2D>(native);
        // Every pixel of mip 0 starts from the background.
        texture->SetPixels(Colors(std::vector<OrvexEngine::Color>(16, background)));

        // What each pixel of mip 0 should hold afterwards.
        std::vector<OrvexEngine::Color> expected(16, background);
        switch (c.kind)
        {
        case kOnePixel:
            texture->SetPixel(1, 2, PixelColor(1, 2, 0));
            // Pixels run row by row, so (1, 2) is at index 2 * 4 + 1 = 9.
            expected[2 * 4 + 1] = PixelColor(1, 2, 0);
            break;
        case kWholeMip:
        {
            std::vector<OrvexEngine::Color> all;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    all.push_back(PixelColor(x, y, 0));
            texture->SetPixels(Colors(all));
            expected = all;
            break;
        }
        case kBlock:
        {
            std::vector<OrvexEngine::Color> block;
            // The block is packed two pixels to a row while expected keeps rows of four, so its
            // four colours land at indices 5, 6, 9 and 10.
            for (int y = 1; y < 3; ++y)
                for (int x = 1; x < 3; ++x)
                {
                    block.push_back(PixelColor(x, y, 0));
                    expected[y * 4 + x] = PixelColor(x, y, 0);
                }
            texture->SetPixels(1, 1, 2, 2, Colors(block), 0);
            break;
        }
        case kSmallestMip:
            // 4 >> 2 is 1: the level is one pixel.
            texture->SetPixels(Colors({PixelColor(0, 0, 2)}), 2);
            break;
        }
        // Rebuilding the mips would overwrite the level written by hand.
        texture->Apply(c.kind != kSmallestMip);
        // In the mip 2 case expected is still all background, so this loop also proves that
        // writing level 2 left mip 0 alone.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ExpectColor(texture->GetPixel(x, y), expected[y * 4 + x],
                            "(" + std::to_string(x) + ", " + std::to_string(y) + ")");
        // The loop above covers mip 0 only, so level 2 is read through the native texture. Its
        // blue should be 85; a level rebuilt from the background would give 3.
        if (c.kind == kSmallestMip)
        {
            ColorRGBAf level2{};
            ASSERT_TRUE(native->GetPixels(0, 0, 1, 1, 2, 0, &level2));
            const OrvexEngine::Color want = PixelColor(0, 0, 2);
            EXPECT_NEAR(level2.r, want.r, 0.5f / 255);
            EXPECT_NEAR(level2.b, want.b, 0.5f / 255);
            EXPECT_NEAR(level2.a, want.a, 0.5f / 255);
        }
        Object::DestroyObject(native);
    }
}

TEST(TextureApi, WhiteTextureIsTheEnginesOwn)
{
    // The built-in textures are shared state: the test creates them only if absent, and cleans up
    // only what it created.
    const bool made = GetWhiteTexture() == nullptr;
    if (made)
        InitBuiltinTextures();
    Texture2D* white = GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    Ref<OrvexEngine::Texture2D> script = OrvexEngine::Texture2D::get_whiteTexture();
    ASSERT_NE(script.get(), nullptr);
    // Comparing the native pointer behind the wrapper shows that scripts get the engine's own
    // object, not a white copy.
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(script.get())), white);
    if (made)
        CleanupBuiltinTextures();
}
