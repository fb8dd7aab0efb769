// Every page of the guide band in each of the four languages, laid out by
// the text generator with the shipped font in the guide's text box as the
// game scene sets it (its size, wrapping or not, at the smallest size its
// best fit may shrink to): every page's lines keep inside the box, so none
// runs under the band's buttons or past its foot, and break between words.
// The speakers' balloons likewise, in the balloon's text box, and the
// shop's offer lines in theirs.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <regex>
#include <set>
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

// A text box as a scene sets it.
struct GuideBox
{
    float width = 0, height = 0;
    int32_t pointSize = 0; // its font's size
    int32_t size = 0;      // the smallest size it is drawn at
    int32_t wrap = -1;     // 0 wraps at the box's width, 1 runs past it
};

// Read from the scene file's object of that name: its rectangle's size and
// its font settings (with best fit, its smallest size); all zero without it.
GuideBox SceneTextBox(const std::string& file, const std::string& name)
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/" + file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    GuideBox box;
    const size_t at = scene.find("\"name\": \"" + name + "\"");
    if (at == std::string::npos)
        return box;
    const size_t end = scene.find("\"name\":", at + 10);
    const std::string object = scene.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::smatch m;
    if (std::regex_search(object, m, std::regex(R"("sizeDelta":\s*\[\s*([0-9.]+)\s*,\s*([0-9.]+)\s*\])")))
        box.width = std::stof(m[1]), box.height = std::stof(m[2]);
    if (std::regex_search(object, m, std::regex(R"("pointSize":\s*([0-9]+))")))
        box.pointSize = box.size = std::stoi(m[1]);
    if (std::regex_search(object, m, std::regex(R"("autoSize":\s*true)")) &&
        std::regex_search(object, m, std::regex(R"("autoSizeMin":\s*([0-9]+))")))
        box.size = std::stoi(m[1]);
    if (std::regex_search(object, m, std::regex(R"("horizontalWrap":\s*([0-9]+))")))
        box.wrap = std::stoi(m[1]);
    return box;
}
GuideBox SceneGuideBox()
{
    return SceneTextBox("Game.json", "Guide Text");
}
// The guide's pages are the first 35 rows of the labels (then the tips of
// the battle view, 35 to 58) and the page after a guided run that ended
// short, whose words are part 62 of text 26 (the labels hold 59 rows); its
// heading is row 216 of the texts.
constexpr int kPages = 35, kRunAgainPage = 59, kTopLevelRow = 26, kRunAgainPart = 62;
constexpr int kHeadingRow = 216;

// The page as the guide shows it: the heading, a line break, then the
// page's characters (the pause mark "@" left out) and the next-page mark
// after the last printed one; the text box wraps the lines itself.
std::string GuideText(const std::string& heading, const std::string& page)
{
    std::string out = heading + "\n";
    for (size_t i = 0; i < page.size(); ++i)
        if (page[i] != '@')
            out += page[i];
    if (!page.empty() && page.back() != '@' && page.back() != '>')
        out += "\u00a0\u25bc";
    return out;
}

// UTF-8 to UTF-16 (the generator's line starts count UTF-16 units).
std::u16string Utf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();)
    {
        const uint8_t b = uint8_t(s[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t c = n == 1 ? b : n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            c = (c << 6) | (uint8_t(s[i + k]) & 0x3Fu);
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        }
        else
            out += char16_t(c);
        i += n;
    }
    return out;
}

// The printed text of each laid-out line (markup left out), from the
// generator's line starts.
std::vector<std::u16string> ShownLines(const TextRendering::NativeTextGenerator& generator, const std::string& text)
{
    const std::u16string units = Utf16(text);
    std::vector<std::u16string> lines;
    for (size_t l = 0; l < generator.lines.size(); ++l)
    {
        const size_t from = size_t(generator.lines[l].startCharIdx);
        const size_t to = l + 1 < generator.lines.size() ? size_t(generator.lines[l + 1].startCharIdx) : units.size();
        std::u16string line;
        bool inTag = false;
        for (size_t i = from; i < to && i < units.size(); ++i)
        {
            if (units[i] == u'<')
                inTag = true;
            if (!inTag)
                line += units[i];
            if (units[i] == u'>')
                inTag = false;
        }
        lines.push_back(line);
    }
    return lines;
}

// A break falls between words when the line before it ends in a space or a
// line break, or the next line starts with a space.
std::string WordBroken(const std::vector<std::u16string>& lines)
{
    for (size_t l = 0; l + 1 < lines.size(); ++l)
    {
        const bool endsWord = lines[l].empty() || lines[l].back() == u' ' || lines[l].back() == u'\n';
        const bool nextStartsWord = lines[l + 1].empty() || lines[l + 1].front() == u' ';
        if (!endsWord && !nextStartsWord)
            return "line " + std::to_string(l) + " breaks a word";
    }
    return "";
}

// The words of a text, split at its spaces and line breaks.
std::vector<std::u16string> Words(const std::u16string& text)
{
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t c : text)
    {
        if (c == u' ' || c == u'\n')
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        else
            word += c;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The right edge of the drawn glyphs: a space's flat quad, which the box
// lets run past its edge at a break, draws nothing.
float VisibleRight(const TextRendering::NativeTextGenerator& generator)
{
    float right = 0.f;
    for (size_t q = 0; q + 3 < generator.vertexCount; q += 4)
        if (generator.vertices[q].position.y != generator.vertices[q + 2].position.y)
            for (size_t v = q; v < q + 4; ++v)
                right = std::max(right, generator.vertices[v].position.x);
    return right;
}

float VisibleLeft(const TextRendering::NativeTextGenerator& generator)
{
    float left = std::numeric_limits<float>::max();
    for (size_t q = 0; q + 3 < generator.vertexCount; q += 4)
        if (generator.vertices[q].position.y != generator.vertices[q + 2].position.y)
            for (size_t v = q; v < q + 4; ++v)
                left = std::min(left, generator.vertices[v].position.x);
    return left;
}

// The printed text, markup left out.
std::u16string Printed(const std::string& text)
{
    std::u16string out;
    bool inTag = false;
    for (char16_t c : Utf16(text))
    {
        if (c == u'<')
            inTag = true;
        if (!inTag)
            out += c;
        if (c == u'>')
            inTag = false;
    }
    return out;
}

TextRendering::TextGenerationSettings Settings(TextRendering::FontImpl& font, float width, float height, int32_t size)
{
    TextRendering::TextGenerationSettings s;
    s.font = &font;
    s.fontSize = size;
    s.richText = true;
    s.horizontalOverflow = 0;
    s.verticalOverflow = 1; // every line kept, to be measured
    s.anchor = 0;
    s.extents = Vector2f(width, height);
    s.pivot = Vector2f(0.f, 1.f);
    return s;
}

const masterdb::Table* Find(const std::vector<masterdb::Table>& tables, const std::string& name)
{
    for (const masterdb::Table& t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}
} // namespace

TEST(GuidePages, ThePageTextCarriesNoBreakOfItsOwn)
{
    // The heading, a line break, the page (no "@"), the next-page mark
    // unless the page ends in a tag.
    EXPECT_EQ(GuideText("H", "ab"), "H\nab\u00a0\u25bc");
    EXPECT_EQ(GuideText("H", "Ouvrez la@ boutique"), "H\nOuvrez la boutique\u00a0\u25bc");
    EXPECT_EQ(GuideText("H", "<color=#c04020>abc</color>"), "H\n<color=#c04020>abc</color>");
}

TEST(GuidePages, WrappedLinesBreakBetweenWordsAndKeepToTheBoxsWidth)
{
    // Laid out by the text generator with the shipped font, wrapping at the
    // box's width: every line holds whole words, in order and none lost,
    // and keeps inside the width; only a word wider than the whole line is
    // cut.
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    const struct
    {
        const char* text;
        float width;
        int32_t size;
        size_t leastLines;
        bool wordCut; // one word is wider than the line
    } cases[] = {
        {"Did you hear that? Something moves behind the workshop.", 132, 9, 2, false},
        {"Bienvenue ! Ouvrez la boutique avec le bouton marqué, puis l'atelier vous attend près de l'entrée.", 456, 16,
         2, false},
        {"Bienvenue à l'atelier, ami. Les champs sont calmes aujourd'hui.", 132, 9, 2, false},
        {"Touchez une pièce pour la voir, encore pour la faire : l'établi s'en occupe.", 200, 16, 3, false},
        {"Öffne die Werkstattübersicht und sieh dir die Materialbeschaffungsabteilung genau an.", 300, 16, 3, false},
        {"Die Materialbeschaffungsabteilungsleiterin", 132, 9, 2, true},
    };
    for (const auto& c : cases)
    {
        const std::string text = c.text;
        int32_t errors = 0;
        Populate(generator, text.c_str(), text.size(), Settings(font, c.width, 1000.f, c.size), errors);
        ASSERT_TRUE(generator.success) << text;
        const std::vector<std::u16string> lines = ShownLines(generator, text);
        EXPECT_GE(lines.size(), c.leastLines) << text;
        const float right = VisibleRight(generator);
        EXPECT_LE(right, c.width + 1.f) << text;
        std::vector<std::u16string> shown;
        for (const std::u16string& line : lines)
            for (const std::u16string& w : Words(line))
                shown.push_back(w);
        if (c.wordCut)
        {
            EXPECT_GT(shown.size(), Words(Printed(text)).size()) << text << ": the long word is cut";
            continue;
        }
        EXPECT_EQ(shown, Words(Printed(text))) << text << ": a word is broken or lost";
        EXPECT_EQ(WordBroken(lines), "") << text;
    }
}

TEST(GuidePages, TheNextPageMarkWrapsWithTheLastWordNotAlone)
{
    // A box just wide enough for the page without its mark: after a plain
    // space the mark would wrap alone; after the no-break space the last
    // word goes down with it.
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    const std::string bare = "Then buy the storehouse: it keeps the stock.";
    int32_t errors = 0;
    Populate(generator, bare.c_str(), bare.size(), Settings(font, 2000.f, 1000.f, 16), errors);
    ASSERT_TRUE(generator.success);
    const float width = VisibleRight(generator) + 2.f;
    struct Case
    {
        const char* joint;
        std::u16string lastLine;
    };
    for (const Case& c : {Case{" ", u"\u25bc"}, Case{"\u00a0", u"stock.\u00a0\u25bc"}})
    {
        const std::string text = bare + c.joint + "\u25bc";
        Populate(generator, text.c_str(), text.size(), Settings(font, width, 1000.f, 16), errors);
        ASSERT_TRUE(generator.success) << text;
        const std::vector<std::u16string> lines = ShownLines(generator, text);
        ASSERT_EQ(lines.size(), 2u) << text;
        EXPECT_EQ(lines.back(), c.lastLine) << text;
    }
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
    std::vector<int> pages;
    for (int p = 0; p < kPages; ++p)
        pages.push_back(p);
    pages.push_back(kRunAgainPage);
    for (const int p : pages)
        for (size_t language = 1; language <= 4; ++language)
        {
            std::string words;
            if (p == kRunAgainPage)
            {
                // Part 62 of text 26: its 62nd '|' opens it.
                const std::string& all = texts->rows[kTopLevelRow][language];
                size_t from = 0;
                for (int part = 0; part < kRunAgainPart && from != std::string::npos; ++part)
                    from = all.find('|', from) == std::string::npos ? std::string::npos : all.find('|', from) + 1;
                ASSERT_NE(from, std::string::npos) << "text 26 has no part 62";
                words = all.substr(from, all.find('|', from) - from);
                ASSERT_FALSE(words.empty());
            }
            else
            {
                ASSERT_LT(language, labels->rows[size_t(p)].size());
                words = labels->rows[size_t(p)][language];
            }
            const std::string text = GuideText(texts->rows[kHeadingRow][language], words);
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
            const float right = VisibleRight(generator);
            EXPECT_LE(right, box.width + 1.f) << "page " << p << ", language " << language << ": " << text;
            const std::vector<std::u16string> shown = ShownLines(generator, text);
            EXPECT_EQ(WordBroken(shown), "") << "page " << p << ", language " << language << ": " << text;
            EXPECT_NE(shown.back(), u"\u25bc") << "page " << p << ", language " << language << ": the mark alone";
            ++checked;
        }
    EXPECT_EQ(checked, (kPages + 1) * 4);
}

TEST(GuidePages, EveryBalloonOfEveryLanguageWrapsBetweenWordsInsideTheBalloon)
{
    // The speakers' balloon (stage/balloon): its text box is the balloon's
    // rectangle less the text's inset, wrapping at its width.
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/stage/Prefabs.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string prefabs = all.str();
    const size_t at = prefabs.find("{\"path\": \"stage/balloon\"");
    ASSERT_NE(at, std::string::npos);
    const std::string balloon = prefabs.substr(at, prefabs.find("{\"path\":", at + 10) - at);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        balloon, m, std::regex(R"re("name": "Balloon", "rect": \{[^}]*"sizeDelta": \[([0-9.]+), ([0-9.]+)\])re")));
    const float outerWidth = std::stof(m[1]), outerHeight = std::stof(m[2]);
    ASSERT_TRUE(std::regex_search(
        balloon, m,
        std::regex(
            R"re("name": "Balloon Text", "rect": \{[^}]*"sizeDelta": \[(-?[0-9.]+), (-?[0-9.]+)\][^]*?"pointSize": ([0-9]+), "anchor": [0-9]+, "horizontalWrap": ([0-9]))re")));
    const float width = outerWidth + std::stof(m[1]), height = outerHeight + std::stof(m[2]);
    const int32_t size = std::stoi(m[3]);
    EXPECT_EQ(std::stoi(m[4]), 0) << "the balloon's text wraps at its width";

    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* events = Find(tables, "events");
    ASSERT_NE(events, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (const std::vector<std::string>& row : events->rows)
        for (size_t language = 3; language < row.size() && language <= 6; ++language)
        {
            // A script's steps are joined by "$"; a speech is "speaker~text".
            std::stringstream steps(row[language]);
            std::string step;
            while (std::getline(steps, step, '$'))
            {
                const size_t tilde = step.find('~');
                if (step.empty() || step[0] == '^' || tilde == std::string::npos)
                    continue;
                std::string text;
                for (char ch : step.substr(tilde + 1))
                    if (ch != '@')
                        text += ch;
                text += " "; // the wrap point the balloon adds at its end
                int32_t errors = 0;
                Populate(generator, text.c_str(), text.size(), Settings(font, width, height, size), errors);
                ASSERT_TRUE(generator.success) << text;
                const std::vector<std::u16string> lines = ShownLines(generator, text);
                std::vector<std::u16string> shown;
                for (const std::u16string& line : lines)
                    for (const std::u16string& w : Words(line))
                        shown.push_back(w);
                EXPECT_EQ(shown, Words(Printed(text))) << text << ": a word is broken";
                const UILineInfo& first = generator.lines.front();
                const UILineInfo& last = generator.lines.back();
                EXPECT_LE(first.topY - (last.topY - float(last.height)), height) << text;
                const float right = VisibleRight(generator);
                EXPECT_LE(right, width + 1.f) << text;
                ++checked;
            }
        }
    EXPECT_GT(checked, 40);
}

TEST(NewGameLabels, TheConfirmButtonsWordFitsOnItsFaceInEveryLanguage)
{
    // The new game's last button ("Begin", text 213: "Commencer" in French)
    // draws its label at best fit in the label's box; the box must lie on the
    // button's flat face, the button less its sliced rim of 40 units a side
    // (the rim's highlight and shade, measured on a frame of the 240-unit
    // button: face from 40 to 200), or a letter on the dark shade reads as
    // cut ("Commence").
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/NewGame.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        scene, m, std::regex(R"re("name": "Option Confirm", "rect": \{[^}]*"sizeDelta": \[([0-9.]+), ([0-9.]+)\])re")));
    const float buttonWidth = std::stof(m[1]), buttonHeight = std::stof(m[2]);
    ASSERT_TRUE(std::regex_search(
        scene, m,
        std::regex(
            R"re("name": "Label 4", "rect": \{[^}]*"anchoredPosition": \[(-?[0-9.]+), (-?[0-9.]+)\], "sizeDelta": \[(-?[0-9.]+), (-?[0-9.]+)\][^]*?"pointSize": ([0-9]+), "anchor": [0-9]+, "horizontalWrap": ([0-9]), "autoSize": true, "autoSizeMin": ([0-9]+), "autoSizeMax": ([0-9]+))re")));
    const float x = std::stof(m[1]);
    const float width = buttonWidth + std::stof(m[3]), height = buttonHeight + std::stof(m[4]);
    const int32_t minSize = std::stoi(m[7]), maxSize = std::stoi(m[8]);
    constexpr float kRim = 40.f;
    EXPECT_GE(x - width / 2.f, -buttonWidth / 2.f + kRim) << "the label's box starts on the face";
    EXPECT_LE(x + width / 2.f, buttonWidth / 2.f - kRim) << "the label's box ends on the face";

    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* texts = Find(tables, "texts");
    ASSERT_NE(texts, nullptr);
    ASSERT_GT(texts->rows.size(), size_t(213));
    EXPECT_EQ(texts->rows[213][2], "Commencer");
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    for (size_t language = 1; language <= 4; ++language)
    {
        const std::string text = texts->rows[213][language];
        TextGenerationSettings s = Settings(font, width, height, maxSize);
        s.bestFit = true;
        s.minSize = minSize;
        s.maxSize = maxSize;
        s.verticalOverflow = 0;
        int32_t errors = 0;
        Populate(generator, text.c_str(), text.size(), s, errors);
        ASSERT_TRUE(generator.success) << text;
        EXPECT_EQ(generator.lines.size(), size_t(1)) << text << ": the word on one line, whole";
        EXPECT_LE(VisibleRight(generator), width + 1.f) << text;
        EXPECT_GE(generator.fontSizeUsed, minSize) << text;
        // The word leaves room on the face a side: drawn from one edge of
        // the face to the other it reads as cramped into the button.
        // The label centres its word on the box's middle, x.
        constexpr float kRoom = 12.f;
        const float wordWidth = VisibleRight(generator) - VisibleLeft(generator);
        EXPECT_GE(x - wordWidth / 2.f, -buttonWidth / 2.f + kRim + kRoom) << text;
        EXPECT_LE(x + wordWidth / 2.f, buttonWidth / 2.f - kRim - kRoom) << text;
    }
}

TEST(TitleLabels, EachTitleButtonsWordLiesOnItsFaceAndFitsInEveryLanguage)
{
    // The title's four buttons stretch one sliced frame whose rim (its
    // highlight and shade) takes a sixth of the button a side (the new
    // game's 240-unit button: face 40 to 200); a label box reaching onto
    // the rim draws its word's first letters on the highlight
    // ("Clasificaciones", "Mitwirkende"). Each label stretches with its
    // button (anchors 0 to 1), its box the button plus its size delta.
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/Title.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* texts = Find(tables, "texts");
    ASSERT_NE(texts, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    for (const char* button : {"Start Button", "Settings Button", "Quit Button", "Credits Button"})
    {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(scene, m,
                                      std::regex(std::string("\"name\": \"") + button +
                                                 R"re(", "rect": \{[^}]*"sizeDelta": \[([0-9.]+), ([0-9.]+)\])re")))
            << button;
        const float buttonWidth = std::stof(m[1]), buttonHeight = std::stof(m[2]);
        ASSERT_TRUE(std::regex_search(
            scene, m,
            std::regex(
                std::string("\"name\": \"") + button +
                R"re( Label", "rect": \{[^}]*"anchoredPosition": \[(-?[0-9.]+), (-?[0-9.]+)\], "sizeDelta": \[(-?[0-9.]+), (-?[0-9.]+)\][^]*?"autoSizeMin": ([0-9]+), "autoSizeMax": ([0-9]+)[^]*?"textId": ([0-9]+))re")))
            << button;
        const float x = std::stof(m[1]);
        const float width = buttonWidth + std::stof(m[3]), height = buttonHeight + std::stof(m[4]);
        const int32_t minSize = std::stoi(m[5]), maxSize = std::stoi(m[6]);
        const size_t textId = size_t(std::stoi(m[7]));
        const float rim = buttonWidth / 6.f;
        EXPECT_GE(x - width / 2.f, -buttonWidth / 2.f + rim - 0.5f) << button << ": the label's box starts on the face";
        EXPECT_LE(x + width / 2.f, buttonWidth / 2.f - rim + 0.5f) << button << ": the label's box ends on the face";
        ASSERT_GT(texts->rows.size(), textId);
        for (size_t language = 1; language <= 4; ++language)
        {
            const std::string text = texts->rows[textId][language];
            TextGenerationSettings s = Settings(font, width, height, maxSize);
            s.bestFit = true;
            s.minSize = minSize;
            s.maxSize = maxSize;
            s.verticalOverflow = 0;
            int32_t errors = 0;
            Populate(generator, text.c_str(), text.size(), s, errors);
            ASSERT_TRUE(generator.success) << text;
            EXPECT_EQ(generator.lines.size(), size_t(1)) << button << ": " << text << " on one line, whole";
            EXPECT_LE(VisibleRight(generator), width + 1.f) << button << ": " << text;
        }
    }
}

TEST(TitleLabels, TheSlotPanelSaysWhatItIsForInEveryLanguageOnOneLineAboveItsRows)
{
    // The slot panel (600 high) holds its three rows from 140 to 480; the
    // band above them names what the panel is for. Its words follow the
    // player's language, each on one line inside the heading's box.
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/Title.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        scene, m,
        std::regex(
            R"re("name": "Slot Heading", "rect": \{[^}]*"anchoredPosition": \[([0-9.]+), ([0-9.]+)\], "sizeDelta": \[([0-9.]+), ([0-9.]+)\][^\n]*"pointSize": ([0-9]+)[^\n]*"english": "([^"]+)", "french": "([^"]+)", "german": "([^"]+)", "spanish": "([^"]+)")re")))
        << "the slot panel has a heading in four languages";
    const float y = std::stof(m[2]), width = std::stof(m[3]), height = std::stof(m[4]);
    EXPECT_GE(y, 480.f) << "above the first row";
    EXPECT_LE(y + height, 600.f) << "inside the panel";
    EXPECT_EQ(m[6].str(), "Choose a save slot");
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    for (int k = 6; k <= 9; ++k)
    {
        const std::string text = m[k].str();
        int32_t errors = 0;
        Populate(generator, text.c_str(), text.size(), Settings(font, width, height, std::stoi(m[5])), errors);
        ASSERT_TRUE(generator.success) << text;
        EXPECT_EQ(generator.lines.size(), size_t(1)) << text;
        EXPECT_LE(VisibleRight(generator), width) << text;
    }
}

TEST(ShopOffers, EveryOffersLinesKeepInsideTheirBoxBeforeTheBuyButtonInEveryLanguage)
{
    // An offer's title box (lists scene, "Shop Offer Title N") shows the
    // offer's name, a line break and its description, one line each and
    // unwrapped: past the box's width a line runs under the Buy button.
    const GuideBox box = SceneTextBox("lists/Lists.json", "Shop Offer Title 4");
    ASSERT_GT(box.width, 0.f);
    ASSERT_GT(box.pointSize, 0);
    const float width = box.width;
    const int32_t size = box.pointSize;
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* offers = Find(tables, "offers");
    ASSERT_NE(offers, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (const std::vector<std::string>& row : offers->rows)
        for (size_t language = 1; language <= 4; ++language)
            for (size_t column : {language, language + 4})
            {
                const std::string& line = row[column];
                int32_t errors = 0;
                Populate(generator, line.c_str(), line.size(), Settings(font, 4000.f, 1000.f, size), errors);
                ASSERT_TRUE(generator.success) << line;
                EXPECT_LE(VisibleRight(generator), width) << "offer " << row[0] << ": " << line;
                ++checked;
            }
    EXPECT_EQ(checked, 8 * 4 * 2);
    // A storehouse's offer names it by its column and, raised, by its step
    // (text 26's part 18 between): the widest is the fourth's last step.
    const masterdb::Table* texts = Find(tables, "texts");
    ASSERT_NE(texts, nullptr);
    const std::vector<std::string>* built = nullptr;
    for (const std::vector<std::string>& row : offers->rows)
        if (row[0] == "5")
            built = &row;
    ASSERT_NE(built, nullptr);
    int named = 0;
    for (const std::vector<std::string>& row : texts->rows)
        if (row[0] == "26")
            for (size_t language = 1; language <= 4; ++language)
            {
                std::stringstream parts(row[language]);
                std::string lead;
                for (int part = 0; part <= 18; ++part)
                    std::getline(parts, lead, '|');
                ASSERT_FALSE(lead.empty()) << language;
                const std::string line = (*built)[language] + " 4" + lead + "4 \u2192 5";
                int32_t errors = 0;
                Populate(generator, line.c_str(), line.size(), Settings(font, 4000.f, 1000.f, size), errors);
                ASSERT_TRUE(generator.success) << line;
                EXPECT_LE(VisibleRight(generator), width) << line;
                ++named;
            }
    EXPECT_EQ(named, 4);
}

TEST(TaskRows, EveryTasksTitleAndBodyKeepInsideTheirRowInEveryLanguage)
{
    // A task row's title and body (entry row scene, "Entry Description";
    // the title's box above it is as wide and as large) are one unwrapped
    // line each: past the box's width a line runs out of the row.
    const GuideBox box = SceneTextBox("EntryRow.json", "Entry Description");
    ASSERT_GT(box.width, 0.f);
    ASSERT_GT(box.pointSize, 0);
    const float width = box.width;
    const int32_t size = box.pointSize;
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* entries = Find(tables, "entries");
    ASSERT_NE(entries, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (const std::vector<std::string>& row : entries->rows)
        for (size_t column = 2; column < 10; ++column)
        {
            const std::string& line = row[column];
            int32_t errors = 0;
            Populate(generator, line.c_str(), line.size(), Settings(font, 8000.f, 1000.f, size), errors);
            ASSERT_TRUE(generator.success) << line;
            EXPECT_LE(VisibleRight(generator), width) << "task " << row[0] << ": " << line;
            ++checked;
        }
    EXPECT_EQ(checked, 309 * 8);
}

namespace
{
// An object's rectangle as a scene or prefab file sets it (anchors and pivot
// at the lower left, as the roster's objects are laid out): x, width.
struct Span
{
    float left = 0, width = 0;
    float Right() const { return left + width; }
    float Centre() const { return left + width / 2.f; }
};
Span SceneSpan(const std::string& file, const std::string& name)
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/" + file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    std::smatch m;
    Span s;
    EXPECT_TRUE(std::regex_search(
        scene, m,
        std::regex(
            "\"name\": \"" + name +
            R"re("[^{]*"rect": \{[^}]*"anchoredPosition": \[(-?[0-9.]+), -?[0-9.]+\], "sizeDelta": \[([0-9.]+), [0-9.]+\])re")))
        << name;
    if (!m.empty())
        s.left = std::stof(m[1]), s.width = std::stof(m[2]);
    return s;
}
} // namespace

TEST(RosterRows, EachNumberStandsUnderItsHeaderAndTheWorkPlaceAndButtonsUnderWork)
{
    // The tabs stand in the roster window; a row stands in the rows' box,
    // centred in it, so its x 0 is the box's left plus half the difference.
    const Span rows = SceneSpan("lists/Lists.json", "Roster Rows");
    const Span row = SceneSpan("lists/ListPrefabs.json", "Roster Row");
    const float origin = rows.left + (rows.width - row.width) / 2.f;
    auto inWindow = [&](const char* name)
    {
        Span s = SceneSpan("lists/ListPrefabs.json", name);
        s.left += origin;
        return s;
    };
    std::vector<Span> tabs;
    for (int k = 0; k < 6; ++k)
        tabs.push_back(SceneSpan("lists/Lists.json", "Roster Tab " + std::to_string(k)));
    for (int k = 0; k + 1 < 6; ++k)
        EXPECT_LE(tabs[size_t(k)].Right(), tabs[size_t(k) + 1].left) << "tab " << k << " before the next";
    // Tab 0 names the members: the name lies under it, past the portrait.
    const Span name = inWindow("Row Name");
    EXPECT_GE(name.left, tabs[0].left) << "name";
    EXPECT_LE(name.Right(), tabs[1].left) << "name";
    // Tabs 1-4 sort by the four levels: each number centred under its tab.
    for (int j = 1; j <= 4; ++j)
    {
        const Span level = inWindow(("Row Level " + std::to_string(j)).c_str());
        EXPECT_NEAR(level.Centre(), tabs[size_t(j)].Centre(), 2.f) << "level " << j;
        EXPECT_GE(level.left, tabs[size_t(j)].left) << "level " << j;
        EXPECT_LE(level.Right(), tabs[size_t(j)].Right()) << "level " << j;
    }
    // Tab 5 sorts by the work place: the place, its caption and the row's two
    // buttons lie under it, one after another, inside the row.
    float before = tabs[5].left;
    for (const char* part : {"Row Work", "Row Open", "Row Assign"})
    {
        const Span s = inWindow(part);
        EXPECT_GE(s.left, before) << part;
        EXPECT_LE(s.Right(), tabs[5].Right()) << part;
        EXPECT_LE(s.Right(), origin + row.width) << part;
        before = s.Right();
    }
    const Span caption = inWindow("Row Work Caption");
    EXPECT_GE(caption.left, tabs[5].left);
    EXPECT_LE(caption.Right(), inWindow("Row Open").left);
}

TEST(TechniqueWindow, EveryTechniquesDescriptionWrapsInsideItsBoxInEveryLanguage)
{
    // The technique window's description ("List Technique About") wraps at
    // its box's width; unwrapped, "Each battle fought with this technique
    // adds to its mastery; ..." ran out of the panel onto the yard.
    const GuideBox box = SceneTextBox("lists/Lists.json", "List Technique About");
    ASSERT_GT(box.width, 0.f);
    ASSERT_GT(box.pointSize, 0);
    EXPECT_EQ(box.wrap, 0) << "the description wraps at its box's width";
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* techniques = Find(tables, "traits");
    ASSERT_NE(techniques, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    for (const std::vector<std::string>& row : techniques->rows)
        for (size_t column = 5; column < 9; ++column)
        {
            const std::string& text = row[column];
            TextGenerationSettings s = Settings(font, box.width, box.height, box.pointSize);
            s.horizontalOverflow = box.wrap;
            int32_t errors = 0;
            Populate(generator, text.c_str(), text.size(), s, errors);
            ASSERT_TRUE(generator.success) << text;
            EXPECT_LE(VisibleRight(generator), box.width + 1.f) << "technique " << row[0] << ": " << text;
            ASSERT_FALSE(generator.lines.empty()) << text;
            // From the first line's top to the last line's foot.
            const UILineInfo& first = generator.lines.front();
            const UILineInfo& last = generator.lines.back();
            EXPECT_LE(first.topY - (last.topY - float(last.height)), box.height)
                << "technique " << row[0] << ": " << text;
        }
}

TEST(TaskRows, AnOffersCountdownKeepsInsideItsBoxInEveryLanguage)
{
    // A trader's offer row shows, beside its buttons, "next offer in" (or
    // "claimed, next in") and the minutes and seconds left, at most 59:59,
    // on one unwrapped line: past the box's width it runs under the buttons.
    const GuideBox box = SceneTextBox("EntryRow.json", "Entry Timer");
    ASSERT_GT(box.width, 0.f);
    ASSERT_GT(box.size, 0);
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* texts = Find(tables, "texts");
    ASSERT_NE(texts, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (const std::vector<std::string>& row : texts->rows)
        if (row[0] == "305" || row[0] == "307")
            for (size_t language = 1; language <= 4; ++language)
            {
                const std::string line = row[language] + "59:59";
                int32_t errors = 0;
                Populate(generator, line.c_str(), line.size(), Settings(font, 8000.f, 1000.f, box.size), errors);
                ASSERT_TRUE(generator.success) << line;
                EXPECT_LE(VisibleRight(generator), box.width) << line;
                ++checked;
            }
    EXPECT_EQ(checked, 2 * 4);
}

TEST(Looks, EachLookIsNamedAboveItsIconInEveryLanguage)
{
    // The shop's look page (lists scene): each of the twelve options has a
    // name of its own over its icon, in the four languages, in at most two
    // lines that keep inside its box at a size still read on the smallest
    // window (12 points; the names were drawn at 6 to 10, too small to read).
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/lists/Lists.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    std::set<std::string> english;
    std::vector<std::string> french;
    for (int option = 0; option < 12; ++option)
    {
        const std::string name = "Look Option " + std::to_string(option);
        SCOPED_TRACE(name);
        const size_t at = scene.find("\"name\": \"" + name + "\"");
        ASSERT_NE(at, std::string::npos);
        const size_t next = scene.find("\"name\": \"Look Option ", at + 10);
        const std::string own = scene.substr(at, next == std::string::npos ? std::string::npos : next - at);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            own, m,
            std::regex(
                R"re("name": "Look Name".*"sizeDelta": \[(\d+), \d+\].*"LanguageLabel", "fields": \{"english": "([^"]+)", "french": "([^"]+)", "german": "([^"]+)", "spanish": "([^"]+)"\})re")));
        const float width = std::stof(m[1]);
        english.insert(m[2]);
        french.push_back(m[3]);
        for (int language = 2; language <= 5; ++language)
        {
            const std::string text = m[language];
            int32_t errors = 0;
            Populate(generator, text.c_str(), text.size(), Settings(font, width, 1000.f, 12), errors);
            ASSERT_TRUE(generator.success) << text;
            EXPECT_LE(generator.lines.size(), size_t(2)) << text;
            EXPECT_LE(VisibleRight(generator), width) << text;
        }
    }
    EXPECT_EQ(english.size(), 12u) << "each look its own name";
    // French names a colour by an adjective that agrees with its shape:
    // gold is "doré", as blue is "bleu" ("Disque or" reads as two nouns).
    const std::vector<std::string> gold = {"Disque doré", "Carré doré", "Losange doré"};
    ASSERT_GE(french.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(french.begin(), french.begin() + 3), gold);
}

TEST(AreaPanel, EachFoeAndFindPlaceAnswersATap)
{
    // The gate's area panel (menus scene): each of its seven foe places and
    // fourteen find places is a button whose tap runs its info's Setup, which
    // names what the place shows; the foe places read the foes' table.
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/menus/MenuWindow.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    for (int place = 0; place < 21; ++place)
    {
        const bool foe = place < 7;
        const std::string name =
            foe ? "Menu Opponent " + std::to_string(place) : "Menu Found " + std::to_string(place - 7);
        SCOPED_TRACE(name);
        const size_t at = scene.find("\"name\": \"" + name + "\"");
        ASSERT_NE(at, std::string::npos);
        // Its own components come before its children.
        const std::string own = scene.substr(at, scene.find("\"children\"", at) - at);
        EXPECT_NE(own.find("\"script\": \"UIButton\""), std::string::npos);
        EXPECT_TRUE(std::regex_search(own, std::regex(R"("component": "InfoButtonA"\s*\},\s*"method": "Setup")")));
        EXPECT_TRUE(std::regex_search(own, std::regex(std::string(R"("monsterEntry": )") + (foe ? "true" : "false"))));
    }
}

TEST(AreaPanel, ItsWordBeforeARunKeepsInsideItsBoxInEveryLanguage)
{
    // The gate's area panel, before a run met anything at a stage, says so
    // under its empty places (text 26's part 17): wrapped at the box's width,
    // every line inside its height and no word cut.
    const GuideBox box = SceneTextBox("menus/MenuWindow.json", "Menu Dispatch Text 1");
    ASSERT_GT(box.width, 0.f);
    ASSERT_GT(box.size, 0);
    ASSERT_EQ(box.wrap, 0);
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* texts = Find(tables, "texts");
    ASSERT_NE(texts, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (const std::vector<std::string>& row : texts->rows)
        if (row[0] == "26")
            for (size_t language = 1; language <= 4; ++language)
            {
                std::stringstream parts(row[language]);
                std::string text;
                for (int part = 0; part <= 17; ++part)
                    std::getline(parts, text, '|');
                ASSERT_FALSE(text.empty()) << language;
                int32_t errors = 0;
                Populate(generator, text.c_str(), text.size(), Settings(font, box.width, 1000.f, box.size), errors);
                ASSERT_TRUE(generator.success) << text;
                const UILineInfo& first = generator.lines.front();
                const UILineInfo& last = generator.lines.back();
                EXPECT_LE(first.topY - (last.topY - float(last.height)), box.height) << text;
                EXPECT_LE(VisibleRight(generator), box.width + 1.f) << text;
                std::vector<std::u16string> shown;
                for (const std::u16string& line : ShownLines(generator, text))
                    for (const std::u16string& w : Words(line))
                        shown.push_back(w);
                EXPECT_EQ(shown, Words(Printed(text))) << text << ": a word is broken";
                ++checked;
            }
    EXPECT_EQ(checked, 4);
}

TEST(RosterRows, EveryWorkPlaceNameKeepsInsideItsRowInEveryLanguage)
{
    // A working member's row shows "Works at" (its caption, above) and the
    // workshop's name below it at best fit; the name wraps at most onto two
    // lines inside its box, and the box stands clear of the row's lower edge
    // and under the caption ("Travaille à / Établi de / cueillette" ran down
    // to the row's foot). The rows are 48 units high; a workshop's names
    // are the items' rows 1100 to 1120 (four levels of five workshops).
    constexpr float kRowHeight = 48.f, kFoot = 4.f;
    const GuideBox box = SceneTextBox("lists/ListPrefabs.json", "Row Work");
    ASSERT_GT(box.width, 0.f);
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/lists/ListPrefabs.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string prefabs = all.str();
    auto bottomOf = [&](const char* name)
    {
        std::smatch m;
        EXPECT_TRUE(
            std::regex_search(prefabs, m,
                              std::regex(std::string("\"name\": \"") + name +
                                         R"re(", "rect": \{[^}]*"anchoredPosition": \[-?[0-9.]+, (-?[0-9.]+)\])re")))
            << name;
        return m.empty() ? 0.f : std::stof(m[1]);
    };
    const float nameBottom = bottomOf("Row Work"), captionBottom = bottomOf("Row Work Caption");
    EXPECT_GE(nameBottom, kFoot) << "the name's box stands clear of the row's foot";
    EXPECT_LE(nameBottom + box.height, captionBottom) << "the name's box stands under the caption";
    EXPECT_LE(captionBottom + SceneTextBox("lists/ListPrefabs.json", "Row Work Caption").height, kRowHeight);

    const std::string file = all.str();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(file, m, std::regex(R"re("name": "Row Work", [^]*?"autoSizeMax": ([0-9]+))re")));
    const int32_t maxSize = std::stoi(m[1]);
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* items = Find(tables, "items");
    ASSERT_NE(items, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (const std::vector<std::string>& row : items->rows)
    {
        if (row.empty() || std::atoi(row[0].c_str()) < 1100 || std::atoi(row[0].c_str()) > 1120)
            continue;
        for (size_t language = 2; language <= 5; ++language)
        {
            const std::string& text = row[language];
            TextGenerationSettings s = Settings(font, box.width, box.height, maxSize);
            s.bestFit = true;
            s.minSize = box.size;
            s.maxSize = maxSize;
            s.verticalOverflow = 0;
            int32_t errors = 0;
            Populate(generator, text.c_str(), text.size(), s, errors);
            ASSERT_TRUE(generator.success) << text;
            ASSERT_FALSE(generator.lines.empty()) << text;
            EXPECT_LE(generator.lines.size(), size_t(2)) << text;
            const UILineInfo& first = generator.lines.front();
            const UILineInfo& last = generator.lines.back();
            EXPECT_LE(first.topY - (last.topY - float(last.height)), box.height)
                << text << " at " << generator.fontSizeUsed << " on " << generator.lines.size() << " lines";
            EXPECT_LE(VisibleRight(generator), box.width + 1.f) << text;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 21 * 4); // rows 1100 to 1120 in four languages
}

namespace
{
// The vertical span (bottom, top) of the scene object of that name, its
// rectangle centred on its anchored position (the menus' rectangles have
// their pivot at the centre).
std::pair<float, float> VerticalSpan(const std::string& file, const std::string& name)
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/" + file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    const size_t at = scene.find("\"name\": \"" + name + "\"");
    EXPECT_NE(at, std::string::npos) << name;
    if (at == std::string::npos)
        return {0.f, 0.f};
    const std::string object = scene.substr(at, 600);
    std::smatch p, s;
    const std::regex pair(R"(\[\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\])");
    const size_t pos = object.find("\"anchoredPosition\""), size = object.find("\"sizeDelta\"");
    EXPECT_NE(pos, std::string::npos) << name;
    EXPECT_NE(size, std::string::npos) << name;
    const std::string ps = object.substr(pos), ss = object.substr(size);
    if (!std::regex_search(ps, p, pair) || !std::regex_search(ss, s, pair))
        return {0.f, 0.f};
    const float y = std::stof(p[2]), h = std::stof(s[2]);
    return {y - h / 2, y + h / 2};
}
} // namespace

// The workshop menu's detail: the refinery's gem selector stands between the
// seventh line (a refined piece's maker) and the first material line, and
// the last material line above the Make button; none of them overlap.
TEST(MenuDetail, TheGemSelectorKeepsClearOfTheLinesAndTheMaterials)
{
    const char* file = "menus/MenuWindow.json";
    const auto line = VerticalSpan(file, "Menu Detail Line 6"), gems = VerticalSpan(file, "Menu Variants"),
               first = VerticalSpan(file, "Menu Material 0"), last = VerticalSpan(file, "Menu Material 2"),
               make = VerticalSpan(file, "Menu Make");
    EXPECT_LE(gems.second, line.first) << "the selector under the seventh line";
    EXPECT_LE(first.second, gems.first) << "the first material under the selector";
    EXPECT_LE(make.second, last.first) << "the Make button under the last material";
}

// A gathered kind's detail (an ore or a herb on the gathering bench's menu)
// shows its description on one line of the detail (the line's box, 190 wide
// at its font's size): every language's words keep inside it.
TEST(MenuDetail, AGatheredKindsDescriptionKeepsInsideItsLineInEveryLanguage)
{
    const GuideBox box = SceneTextBox("menus/MenuWindow.json", "Menu Detail Text 1");
    ASSERT_GT(box.width, 0.f);
    ASSERT_GT(box.size, 0);
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* items = Find(tables, "items");
    ASSERT_NE(items, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (const std::vector<std::string>& row : items->rows)
    {
        // Ores (1 to 59) and herbs (60 to 119); 112 is the money bag, no
        // workshop's kind.
        const int id = std::atoi(row[0].c_str());
        if (id < 1 || id > 119 || id == 112)
            continue;
        for (size_t language = 0; language < 4; ++language)
        {
            const std::string& text = row[6 + language];
            TextGenerationSettings s = Settings(font, box.width, box.height, box.size);
            s.horizontalOverflow = 1;
            int32_t errors = 0;
            Populate(generator, text.c_str(), text.size(), s, errors);
            ASSERT_TRUE(generator.success) << text;
            EXPECT_LE(VisibleRight(generator), box.width + 1.f) << id << ": " << text;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 118 * 4);
}

TEST(EntryRows, EveryTasksRewardLineKeepsInsideItsBoxInEveryLanguage)
{
    // A task's reward line, written as its row writes it: text 183, a space,
    // then by token "C" n (grouped, " G"), "G" i^c (the item's name, " ×", c),
    // "I" (a member's name and text 186), "D" (text 284), then text 180, 184
    // and text 185 before each piece an "R" teaches, ", " between. At best
    // fit in the row's reward box it keeps inside it (a named piece makes the
    // longest lines: "Minerai de Marond ×8, …, nouvelle pièce : Charme de
    // Dozorren"), every word shown.
    const GuideBox box = SceneTextBox("EntryRow.json", "Entry Reward");
    ASSERT_GT(box.width, 0.f);
    ASSERT_GT(box.size, 0);
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/EntryRow.json");
    std::stringstream all;
    all << in.rdbuf();
    std::smatch m;
    const std::string file = all.str();
    ASSERT_TRUE(std::regex_search(file, m, std::regex(R"re("name": "Entry Reward"[^]*?"autoSizeMax": ([0-9]+))re")));
    const int32_t maxSize = std::stoi(m[1]);
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* texts = Find(tables, "texts");
    const masterdb::Table* items = Find(tables, "items");
    const masterdb::Table* entries = Find(tables, "entries");
    ASSERT_NE(texts, nullptr);
    ASSERT_NE(items, nullptr);
    ASSERT_NE(entries, nullptr);
    auto cell = [](const masterdb::Table* t, const std::string& id, size_t column)
    {
        for (const std::vector<std::string>& r : t->rows)
            if (!r.empty() && r[0] == id && column < r.size())
                return r[column];
        return std::string();
    };
    size_t rewardColumn = 0;
    while (rewardColumn < entries->columns.size() && entries->columns[rewardColumn] != "reward")
        ++rewardColumn;
    ASSERT_LT(rewardColumn, entries->columns.size());
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (const std::vector<std::string>& entry : entries->rows)
        for (size_t language = 1; language <= 4; ++language)
        {
            const std::string reward = entry[rewardColumn];
            std::vector<std::string> pieces, late;
            bool member = false, area = false;
            std::stringstream tokens(reward);
            for (std::string t; std::getline(tokens, t, '@');)
            {
                if (t.empty())
                    continue;
                const std::string rest = t.substr(1);
                switch (t[0])
                {
                case 'C':
                    pieces.push_back(rest + " G"); // ungrouped: as long as grouped less its marks
                    break;
                case 'G':
                    pieces.push_back(cell(items, rest.substr(0, rest.find('^')), 1 + language) + " \u00d7" +
                                     rest.substr(rest.find('^') + 1));
                    break;
                case 'I':
                    pieces.push_back("Renpeka " + cell(texts, "186", language));
                    break;
                case 'D':
                    pieces.push_back(cell(texts, "284", language));
                    break;
                case 'S':
                    member = true;
                    break;
                case 'A':
                    area = true;
                    break;
                case 'R':
                    late.push_back(cell(texts, "185", language) + cell(items, rest, 1 + language));
                    break;
                default:
                    break;
                }
            }
            if (member)
                pieces.push_back(cell(texts, "180", language));
            if (area)
                pieces.push_back(cell(texts, "184", language));
            pieces.insert(pieces.end(), late.begin(), late.end());
            std::string text = cell(texts, "183", language) + " ";
            for (size_t i = 0; i < pieces.size(); ++i)
                text += (i ? ", " : "") + pieces[i];
            TextGenerationSettings s = Settings(font, box.width, box.height, maxSize);
            s.bestFit = true;
            s.minSize = box.size;
            s.maxSize = maxSize;
            s.verticalOverflow = 0;
            int32_t errors = 0;
            Populate(generator, text.c_str(), text.size(), s, errors);
            ASSERT_TRUE(generator.success) << text;
            ASSERT_FALSE(generator.lines.empty()) << text;
            // The box's fit keeps every word (a line past its height would
            // be dropped), on two lines at most, inside its width.
            EXPECT_LE(generator.lines.size(), size_t(2)) << "entry " << entry[0] << ": " << text;
            std::vector<std::u16string> shown;
            for (const std::u16string& line : ShownLines(generator, text))
                for (const std::u16string& w : Words(line))
                    shown.push_back(w);
            EXPECT_EQ(shown, Words(Printed(text))) << "entry " << entry[0] << ": " << text;
            EXPECT_LE(VisibleRight(generator), box.width + 1.f) << text;
            ++checked;
        }
    EXPECT_EQ(checked, int(entries->rows.size()) * 4);
}

TEST(StatusTechniques, AnEmptyTechniquePlaceSaysSoOnOneLineInEveryLanguage)
{
    // A member's status shows each open technique place as an icon and a
    // name box of 80 units beside the place's two small buttons; an empty
    // place says so (text 49) on one line of that box, not broken over two
    // ("(no technique" / ")" read as two words).
    const GuideBox box = SceneTextBox("lists/Lists.json", "Status Technique Name 0");
    ASSERT_EQ(box.width, 80.f);
    ASSERT_EQ(box.wrap, 0);
    ASSERT_GT(box.size, 0);
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* texts = Find(tables, "texts");
    ASSERT_NE(texts, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (const std::vector<std::string>& row : texts->rows)
        if (row[0] == "49")
            for (size_t language = 1; language <= 4; ++language)
            {
                const std::string& text = row[language];
                ASSERT_FALSE(text.empty()) << language;
                int32_t errors = 0;
                Populate(generator, text.c_str(), text.size(), Settings(font, box.width, box.height, box.size), errors);
                ASSERT_TRUE(generator.success) << text;
                EXPECT_EQ(generator.lines.size(), size_t(1)) << text;
                EXPECT_LE(VisibleRight(generator), box.width + 1.f) << text;
                ++checked;
            }
    EXPECT_EQ(checked, 4);
}

namespace
{
// The vertical span (bottom, top) of the lists scene's object of that name,
// its pivot at the lower left: the anchored position's y, and that plus the
// height.
std::pair<float, float> LowerLeftSpan(const std::string& name)
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/lists/Lists.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    std::smatch m;
    EXPECT_TRUE(std::regex_search(
        scene, m,
        std::regex(
            "\"name\": \"" + name +
            R"re("[^{]*"rect": \{[^}]*"anchoredPosition": \[-?[0-9.]+, (-?[0-9.]+)\], "sizeDelta": \[[0-9.]+, ([0-9.]+)\])re")))
        << name;
    if (m.empty())
        return {0.f, 0.f};
    const float y = std::stof(m[1]);
    return {y, y + std::stof(m[2])};
}
} // namespace

// The member window's element page lies over the lower rows: each place's
// row (its cell, its text and its i and x buttons) and each stat's row (its
// name, strip, value, bonus and growth bar) stands wholly above the page or
// wholly under it, never cut in half by the page's top edge; the page's
// fourteen lines keep inside the page.
TEST(MemberWindow, TheElementPageLeavesEveryPlaceRowWholeAboveItOrHidesItWhole)
{
    const auto page = LowerLeftSpan("Status Detail");
    ASSERT_GT(page.second, page.first);
    for (int k = 0; k < 5; ++k)
        for (const char* part : {"Status Place ", "Status Place Text ", "Status Place Info ", "Status Place Off "})
        {
            const std::string name = part + std::to_string(k);
            const auto s = LowerLeftSpan(name);
            const bool whole = s.first >= page.second;
            const bool hidden = s.first >= page.first && s.second <= page.second;
            EXPECT_TRUE(whole || hidden) << name << " " << s.first << "-" << s.second << " against the page's "
                                         << page.first << "-" << page.second;
        }
    for (int k = 0; k < 6; ++k)
        for (const char* part :
             {"Status Stat Name ", "Status Stat Strip ", "Status Stat ", "Status Bonus ", "Status Growth Frame "})
        {
            const std::string name = part + std::to_string(k);
            const auto s = LowerLeftSpan(name);
            EXPECT_TRUE(s.first >= page.second || (s.first >= page.first && s.second <= page.second))
                << name << " " << s.first << "-" << s.second << " against the page's " << page.first << "-"
                << page.second;
        }
    // The page keeps under the title band (the arrows and its toggle stand
    // there): inside the window's parchment.
    const auto parchment = LowerLeftSpan("Status Window Parchment");
    EXPECT_GE(page.first, parchment.first);
    EXPECT_LE(page.second, parchment.second);
    const float height = page.second - page.first;
    for (int k = 0; k < 14; ++k)
        for (const char* part : {"Status Detail Label ", "Status Detail Value "})
        {
            const std::string name = part + std::to_string(k);
            const auto s = LowerLeftSpan(name);
            EXPECT_GE(s.first, 0.f) << name;
            EXPECT_LE(s.second, height) << name;
        }
}

TEST(Notices, TheFootersWordLiesOnItsButtonFaceOnOneLineInEveryLanguage)
{
    // A notice's footer ("Close", text 18; "Tap to close", text 74) is drawn
    // over a button face of the sliced button frame, whose rim (highlight and
    // shade) takes a sixth of the face a side, as the title's buttons measure
    // (seen in a window: on the 320-unit face the flat part runs from 53 to
    // 267). Its label box lies on the flat part, and each word keeps on one
    // line inside it at its best fit ("Tippen zum Schließen" ran onto the
    // shade at 22 points, unshrunk).
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/Game.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        scene, m,
        std::regex(
            R"re("name": "Message Footer Face", "rect": \{[^}]*"anchoredPosition": \[([0-9.]+), ([0-9.]+)\], "sizeDelta": \[([0-9.]+), ([0-9.]+)\])re")));
    const float faceX = std::stof(m[1]), faceWidth = std::stof(m[3]);
    ASSERT_TRUE(std::regex_search(
        scene, m,
        std::regex(
            R"re("name": "Message Footer", "rect": \{[^}]*"anchoredPosition": \[([0-9.]+), ([0-9.]+)\], "sizeDelta": \[([0-9.]+), ([0-9.]+)\][^\n]*"pointSize": ([0-9]+), "anchor": [0-9]+, "horizontalWrap": ([0-9]), "autoSize": true, "autoSizeMin": ([0-9]+), "autoSizeMax": ([0-9]+))re")))
        << "the footer's word is drawn at its best fit";
    const float x = std::stof(m[1]), width = std::stof(m[3]), height = std::stof(m[4]);
    const int32_t minSize = std::stoi(m[7]), maxSize = std::stoi(m[8]);
    EXPECT_EQ(m[6].str(), "0") << "the box wraps, so a word too wide shrinks";
    const float rim = faceWidth / 6.f;
    EXPECT_GE(x, faceX + rim - 0.5f) << "the label's box starts on the face";
    EXPECT_LE(x + width, faceX + faceWidth - rim + 0.5f) << "the label's box ends on the face";

    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* texts = Find(tables, "texts");
    ASSERT_NE(texts, nullptr);
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    for (size_t id : {size_t(18), size_t(74)})
    {
        ASSERT_GT(texts->rows.size(), id);
        for (size_t language = 1; language <= 4; ++language)
        {
            const std::string text = texts->rows[id][language];
            TextGenerationSettings s = Settings(font, width, height, maxSize);
            s.bestFit = true;
            s.minSize = minSize;
            s.maxSize = maxSize;
            s.verticalOverflow = 0;
            int32_t errors = 0;
            Populate(generator, text.c_str(), text.size(), s, errors);
            ASSERT_TRUE(generator.success) << text;
            EXPECT_EQ(generator.lines.size(), size_t(1)) << text << ": the word on one line, whole";
            EXPECT_LE(VisibleRight(generator), width + 1.f) << text;
            EXPECT_GE(generator.fontSizeUsed, minSize) << text;
        }
    }
}

TEST(MenuDetail, EachMaterialsWhereButtonKeepsItsWordOnItsFaceInEveryLanguage)
{
    // A material's "Where?" button (44 by 14 in the menu window) draws a
    // sliced frame whose edge and highlight take about 2 units a side; its
    // word's box keeps 3 units in from the button's ends and shrinks a word
    // too wide to one line inside it ("¿Dónde?" at 8 points touched both
    // ends of the button).
    const char* words[] = {"Where?", "O\u00f9\u00a0?", "Wo?", "\u00bfD\u00f3nde?"};
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    for (int place = 0; place < 3; ++place)
    {
        const std::string name = "Menu Material Info " + std::to_string(place);
        const GuideBox button = SceneTextBox("menus/MenuWindow.json", name);
        const GuideBox box = SceneTextBox("menus/MenuWindow.json", name + " Label");
        ASSERT_GT(button.width, 0.f) << name;
        ASSERT_GT(box.width, 0.f) << name;
        EXPECT_LE(box.width, button.width - 2 * 3.f) << name << ": the word's box keeps off the ends";
        EXPECT_EQ(box.wrap, 0) << name << ": a word too wide shrinks";
        EXPECT_LT(box.size, box.pointSize) << name << ": the word is drawn at its best fit";
        for (const char* word : words)
        {
            const std::string text = word;
            TextGenerationSettings s = Settings(font, box.width, box.height, box.pointSize);
            s.bestFit = true;
            s.minSize = box.size;
            s.maxSize = box.pointSize;
            s.verticalOverflow = 0;
            int32_t errors = 0;
            Populate(generator, text.c_str(), text.size(), s, errors);
            ASSERT_TRUE(generator.success) << text;
            EXPECT_EQ(generator.lines.size(), size_t(1)) << name << ": " << text;
            EXPECT_LE(VisibleRight(generator), box.width + 0.5f) << name << ": " << text;
        }
    }
}

TEST(Catalogue, EveryFoesAndPiecesNameKeepsInsideItsCellInEveryLanguage)
{
    // The catalogue's and the collection's cells (list prefab "Collection
    // Cell") name a foe or a piece beside its icon; a name too long for one
    // line breaks between its words and shrinks to fit, never running past
    // the cell, where the list cuts it ("Ácaro del céspe").
    const GuideBox box = SceneTextBox("lists/ListPrefabs.json", "Cell Name");
    ASSERT_GT(box.width, 0.f);
    EXPECT_EQ(box.wrap, 0) << "a long name wraps";
    EXPECT_LT(box.size, box.pointSize) << "a long name shrinks";
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    NativeTextGenerator generator;
    int checked = 0;
    for (const auto& [table, first] : {std::pair<const char*, size_t>{"units", 1}, {"items", 2}})
    {
        const masterdb::Table* t = Find(tables, table);
        ASSERT_NE(t, nullptr) << table;
        for (const std::vector<std::string>& row : t->rows)
            for (size_t language = 0; language < 4 && first + language < row.size(); ++language)
            {
                const std::string& text = row[first + language];
                if (text.empty())
                    continue;
                TextGenerationSettings s = Settings(font, box.width, box.height, box.pointSize);
                s.bestFit = true;
                s.minSize = box.size;
                s.maxSize = box.pointSize;
                s.verticalOverflow = 0;
                int32_t errors = 0;
                Populate(generator, text.c_str(), text.size(), s, errors);
                ASSERT_TRUE(generator.success) << text;
                EXPECT_LE(VisibleRight(generator), box.width + 1.f) << table << " " << row[0] << ": " << text;
                EXPECT_EQ(WordBroken(ShownLines(generator, text)), "") << table << " " << row[0] << ": " << text;
                ++checked;
            }
    }
    EXPECT_GT(checked, 1000);
}
