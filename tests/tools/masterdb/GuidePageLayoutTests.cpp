// Every page of the guide band in each of the four languages, laid out by
// the text generator with the shipped font in the guide's text box as the
// game scene sets it (its size, wrapping or not, at the smallest size its
// best fit may shrink to): every page's lines keep inside the box, so none
// runs under the band's buttons or past its foot.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text-and-canvas/TextGenerator.h"
#include "tests/support/BuildTreePath.h"
#include "tests/text-and-canvas/FontTestSupport.h"
#include "tools/masterdb/MasterDatabase.h"

namespace
{
using namespace TextRendering;

// The guide's text box as the game scene sets it.
struct GuideBox
{
    float width = 0, height = 0;
    int32_t size = 0;  // the smallest size it is drawn at
    int32_t wrap = -1; // 0 wraps at the box's width, 1 runs past it
};

// Read from the scene's "Guide Text" object: its rectangle's size and its
// font settings (with best fit, its smallest size).
GuideBox SceneGuideBox()
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/Game.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    GuideBox box;
    const size_t at = scene.find("\"name\": \"Guide Text\"");
    if (at == std::string::npos)
        return box;
    const size_t end = scene.find("\"name\":", at + 10);
    const std::string object = scene.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::smatch m;
    if (std::regex_search(object, m, std::regex(R"("sizeDelta":\s*\[\s*([0-9.]+)\s*,\s*([0-9.]+)\s*\])")))
        box.width = std::stof(m[1]), box.height = std::stof(m[2]);
    if (std::regex_search(object, m, std::regex(R"("pointSize":\s*([0-9]+))")))
        box.size = std::stoi(m[1]);
    if (std::regex_search(object, m, std::regex(R"("autoSize":\s*true)")) &&
        std::regex_search(object, m, std::regex(R"("autoSizeMin":\s*([0-9]+))")))
        box.size = std::stoi(m[1]);
    if (std::regex_search(object, m, std::regex(R"("horizontalWrap":\s*([0-9]+))")))
        box.wrap = std::stoi(m[1]);
    return box;
}
// The guide's pages are the first 35 rows of the labels (the rest are the
// tips of the loading screen); its heading is row 216 of the texts.
constexpr int kPages = 35;
constexpr int kHeadingRow = 216;

// The page as the guide shows it: the heading, a line break, then the
// page's characters with a break after each 40 (English: at the first space
// from there) or 20 (the other languages) printed characters, tags and the
// pause mark "@" not counted, and the next-page mark after the last.
std::string GuideText(const std::string& heading, const std::string& page, bool english)
{
    const int width = english ? 40 : 20;
    std::string out = heading + "\n";
    int count = 0;
    bool inTag = false;
    // The page's printed characters, as UTF-8 sequences.
    std::vector<std::string> chars;
    for (size_t i = 0; i < page.size();)
    {
        size_t n = 1;
        while (i + n < page.size() && (uint8_t(page[i + n]) & 0xC0) == 0x80)
            ++n;
        chars.push_back(page.substr(i, n));
        i += n;
    }
    size_t lastPrinted = 0;
    for (size_t k = 0; k < chars.size(); ++k)
        if (chars[k] != "@")
            lastPrinted = k;
    for (size_t k = 0; k < chars.size(); ++k)
    {
        const std::string& c = chars[k];
        if (c == "<")
            inTag = true;
        if (inTag)
        {
            out += c;
            inTag = c != ">";
            continue;
        }
        if (c == "@")
            continue;
        out += c;
        if (k == lastPrinted)
        {
            out += " \u25bc";
            break;
        }
        if (count + 1 < width)
            ++count;
        else if (!english || c == " ")
        {
            out += "\n";
            count = 0;
        }
    }
    return out;
}

const masterdb::Table* Find(const std::vector<masterdb::Table>& tables, const std::string& name)
{
    for (const masterdb::Table& t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}
} // namespace

TEST(GuidePages, TheLineBreaksFollowTheGuidesCount)
{
    // English breaks at the first space from the 40th character; the other
    // languages after each 20th, tags and "@" uncounted.
    const struct
    {
        const char* page;
        bool english;
        const char* shown;
    } cases[] = {
        {"ab", true, "H\nab \u25bc"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bc", true,
         "H\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa \nbc \u25bc"},
        {"abcdefghijklmnopqrstuv", false, "H\nabcdefghijklmnopqrst\nuv \u25bc"},
        {"<color=#c04020>abcdefghij</color>klmnopqrst@uv", false,
         "H\n<color=#c04020>abcdefghij</color>klmnopqrst\nuv \u25bc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuideText("H", c.page, c.english), c.shown) << c.page;
}

TEST(GuidePages, EveryPageOfEveryLanguageKeepsInsideTheGuidesBox)
{
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* labels = Find(tables, "labels");
    const masterdb::Table* texts = Find(tables, "texts");
    ASSERT_NE(labels, nullptr);
    ASSERT_NE(texts, nullptr);
    ASSERT_GE(labels->rows.size(), size_t(kPages));
    ASSERT_GT(texts->rows.size(), size_t(kHeadingRow));
    const GuideBox box = SceneGuideBox();
    ASSERT_GT(box.width, 0.f);
    ASSERT_GT(box.height, 0.f);
    ASSERT_GT(box.size, 0);
    ASSERT_GE(box.wrap, 0);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (int p = 0; p < kPages; ++p)
        for (size_t language = 1; language <= 4; ++language)
        {
            ASSERT_LT(language, labels->rows[size_t(p)].size());
            const std::string text =
                GuideText(texts->rows[kHeadingRow][language], labels->rows[size_t(p)][language], language == 1);
            TextGenerationSettings s;
            s.font = &font;
            s.fontSize = box.size;
            s.richText = true;
            s.horizontalOverflow = box.wrap;
            s.verticalOverflow = 1; // every line kept, to be measured
            s.anchor = 0;
            s.extents = Vector2f(box.width, box.height);
            s.pivot = Vector2f(0.f, 1.f);
            int32_t errors = 0;
            Populate(generator, text.c_str(), text.size(), s, errors);
            ASSERT_TRUE(generator.success) << text;
            ASSERT_FALSE(generator.lines.empty()) << text;
            // From the first line's top to the last line's foot.
            const UILineInfo& first = generator.lines.front();
            const UILineInfo& last = generator.lines.back();
            const float tall = first.topY - (last.topY - float(last.height));
            EXPECT_LE(tall, box.height) << "page " << p << ", language " << language << ": " << generator.lines.size()
                                        << " lines: " << text;
            // Across: every glyph's quad within the box's width.
            float right = 0.f;
            for (size_t v = 0; v < generator.vertexCount; ++v)
                right = std::max(right, generator.vertices[v].position.x);
            EXPECT_LE(right, box.width + 1.f) << "page " << p << ", language " << language << ": " << text;
            ++checked;
        }
    EXPECT_EQ(checked, kPages * 4);
}
