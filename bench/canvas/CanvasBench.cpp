// Laying out 10,000 characters of wrapped text through the text generator,
// beside a plain loop that writes the same glyph quads from a lookup table
// (no markup, kerning, alignment or line records).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/text-and-canvas/TextGenerator.h"

using namespace TextRendering;

namespace
{
constexpr int kCharacters = 10000;
constexpr float kWrapWidth = 600.f;

// Returns the raw bytes of the font, or an empty vector when the file cannot be opened; no error
// is raised here. ORVEX_FONT_DIR replaces only the directory, so the file name must stay
// DejaVuSans.ttf.
std::vector<uint8_t> ReadFontFile()
{
    const char* dir = std::getenv("ORVEX_FONT_DIR");
    const std::string path = std::string(dir != nullptr ? dir : "/usr/share/fonts/truetype/dejavu") + "/DejaVuSans.ttf";
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[65536];
        size_t n;
        // A count of zero ends the loop at the end of the file and also on a read error, so a
        // failed read gives a shortened font.
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// The font keeps a pointer to the texture, so the texture is declared first: members are destroyed
// in reverse order and the font goes before what it points at.
struct Setup
{
    FontTextureImage texture;
    FontImpl font;
    std::string text;
    Setup()
    {
        InitializeFontEngine();
        const std::vector<uint8_t> data = ReadFontFile();
        font.m_Name = "Bench";
        font.m_ConvertCase = kConvertCaseDynamic;
        font.m_FontSize = 16;
        font.m_FontNames.push_back(CoreString("DejaVu Sans", kMemFont));
        font.m_FontData.assign(data.data(), data.data() + data.size());
        font.m_Texture = &texture;
        font.AwakeFromLoad(false);
        const char* words[] = {"the ",  "quick ", "brown ", "fox ", "jumps ",
                               "over ", "lazy ",  "dogs ",  "and ", "runs "};
        // 7 and 10 share no factor, so the index runs 0, 7, 4, 1, 8, 5, 2, 9, 6, 3 and uses every
        // word before repeating. The text is the same on each run.
        for (int i = 0; text.size() < size_t(kCharacters); ++i)
            text += words[(i * 7) % 10];
        // One round of the ten words is 50 characters, so 200 rounds give exactly 10,000 and
        // nothing is cut. With other words or another count this trims the last word.
        text.resize(kCharacters);
    }
};

// Built on the first call and shared by both benchmarks, which call it before their timed loops,
// so loading the font is not measured.
Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

// The settings hold only the font's address, so the font must outlive them.
TextGenerationSettings Settings(FontImpl& font)
{
    TextGenerationSettings s;
    s.font = &font;
    s.fontSize = 16;
    s.extents = Vector2f(kWrapWidth, 100000.f);
    s.pivot = Vector2f(0.f, 1.f);
    s.verticalOverflow = 1;
    return s;
}

void BM_TextGenerator(benchmark::State& state)
{
    Setup& setup = GetSetup();
    NativeTextGenerator generator;
    const TextGenerationSettings settings = Settings(setup.font);
    int32_t errors = 0;
    Populate(generator, setup.text.data(), setup.text.size(), settings, errors); // glyphs cached once
    for (auto _ : state)
    {
        Populate(generator, setup.text.data(), setup.text.size(), settings, errors);
        benchmark::DoNotOptimize(generator.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_TextGenerator)->Unit(benchmark::kMicrosecond);

// The peer: quads per character code from a table, pen and baseline by hand.
void BM_PlainVertexLoop(benchmark::State& state)
{
    Setup& setup = GetSetup();
    struct Quad
    {
        Rectf uv, vert;
        float advance;
    };
    // Codes below 32 keep their empty entries; the text has only lower-case letters and spaces, so
    // it never reads them.
    std::vector<Quad> table(128);
    for (int c = 32; c < 128; ++c)
    {
        int32_t errors = 0;
        bool flipped = false;
        setup.font.LookupCharacter(c, 16, 0, 1.f, errors, table[c].uv, table[c].vert, flipped);
        table[c].advance = setup.font.GetCharacterAdvance(c, 16, 0, 1.f, errors);
    }
    // Spaces take a quad too. The loop fills 40,000 vertices and the last four stay spare.
    std::vector<UIVertex> vertices(4 * (kCharacters + 1));
    const float lineHeight = 19.f;
    for (auto _ : state)
    {
        float penX = 0.f, baseline = 15.f;
        for (int i = 0; i < kCharacters; ++i)
        {
            // The mask keeps the index within the 128 entries whatever the byte.
            const Quad& q = table[uint8_t(setup.text[i]) & 127];
            // Wraps at any character, even inside a word. With the pen at 595 and an advance of 9,
            // 604 exceeds 600, so the pen returns to 0 and the baseline goes from 15 to 34.
            if (penX + q.advance > kWrapWidth)
            {
                penX = 0.f;
                baseline += lineHeight;
            }
            UIVertex* v = &vertices[4 * size_t(i)];
            const float left = penX + q.vert.x, right = left + q.vert.width;
            // Here y grows downwards and is negated when the positions are written, so later lines
            // get lower y. The bottom lies below the top only when the glyph's height is negative:
            // baseline 15, y 12 and height -12 give top 3 and bottom 15.
            const float top = baseline - q.vert.y, bottom = top - q.vert.height;
            v[0].position = Vector3f(left, -top, 0.f);
            v[1].position = Vector3f(right, -top, 0.f);
            v[2].position = Vector3f(right, -bottom, 0.f);
            v[3].position = Vector3f(left, -bottom, 0.f);
            v[0].uv0 = Vector2f(q.uv.x, q.uv.y + q.uv.height);
            v[1].uv0 = Vector2f(q.uv.x + q.uv.width, q.uv.y + q.uv.height);
            v[2].uv0 = Vector2f(q.uv.x + q.uv.width, q.uv.y);
            v[3].uv0 = Vector2f(q.uv.x, q.uv.y);
            penX += q.advance;
        }
        benchmark::DoNotOptimize(vertices.data());
        // Makes the compiler treat the vertices as read, so the stores of each pass are kept.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainVertexLoop)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
