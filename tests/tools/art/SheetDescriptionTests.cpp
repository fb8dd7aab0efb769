// The bundle description's sheet forms: a sheet asset becomes its texture and
// one sprite per frame, a frame pattern becomes the list of references, and a
// generated file is found in the art folder; faults name their line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/artgen/Sheets.h"
#include "tools/datagen/SpriteSheets.h"

namespace
{
namespace fs = std::filesystem;
using namespace artgen;

// Runs the description expander against a real packed sheet in a temporary folder. SetUp draws
// eleven frames, packs them, writes kit.png and kit.json and points ORVEX_ART_DIR at them; the
// tests pass JSON text through Expand and read the resulting tree, or the error string when it is
// refused. The environment variable belongs to the whole process, so it has to be set before a
// test expands anything and is unset afterwards. m_Window keeps the packer's own placement of the
// window to compare with.
class SheetDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the path has to be a writable
        // string and is copied to m_Dir only after the call succeeds.
        std::string pattern = (fs::temp_directory_path() / "orvex-sheets-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
        // A sheet of ten 4 x 4 items and a 12 x 12 window with borders of 3.
        SheetContent content{"kit", {}};
        // Item i is filled with palette index i, so a cut-out picture shows by its colour which
        // item it came from.
        for (int i = 0; i < 10; ++i)
            content.frames.push_back(Frame{"item/" + std::to_string(i), Sprite8(4, 4, uint8_t(i))});
        Frame window{"window", Sprite8(12, 12, kNavy)};
        window.border[0] = window.border[1] = window.border[2] = window.border[3] = 3;
        // The border and a pivot at 0 give the window values that the first test can follow
        // through to its sprite.
        window.pivotY = 0;
        content.frames.push_back(window);
        PackedSheet packed;
        std::string error;
        ASSERT_TRUE(PackSheet(content, packed, error)) << error;
        std::vector<uint8_t> png;
        ASSERT_TRUE(EncodePicturePNG(ToPicture(packed.image), png));
        ASSERT_TRUE(WriteFile(m_Dir + "/kit.png", png));
        ASSERT_TRUE(WriteFile(m_Dir + "/kit.json", SheetJson(packed)));
        // The window was added last, and the tests rely on frames keeping the order in which they
        // were added: back() is the window here, as is the last sprite in the expanded list.
        m_Window = packed.frames.back();
        setenv("ORVEX_ART_DIR", m_Dir.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ORVEX_ART_DIR");
        // The error_code form reports a failed removal through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }
    // The expanded text's tree, or the error.
    std::string Expand(const std::string& text, JsonNode& out)
    {
        std::string error;
        // An empty result means success, so a failure that left no message gets a text of its own
        // and cannot pass for one. The expander runs only if the text parsed.
        if (!ParseJsonText(text, out, error) || !ExpandSpriteSheets(out, error))
            return error.empty() ? "failed without a reason" : error;
        return {};
    }
    std::string m_Dir;
    PackedFrame m_Window;
};

TEST_F(SheetDescriptionTest, ASheetAssetIsItsTextureAndASpritePerFrame)
{
    JsonNode root;
    ASSERT_EQ(Expand(R"({"assets": [{"class": "Mesh", "name": "M"}, {"sheet": "kit", "pixelsPerUnit": 2}]})", root),
              "");
    const JsonNode& assets = *root.Find("assets");
    // The mesh, the texture, ten items and the window.
    ASSERT_EQ(assets.items.size(), 13u);
    // The sheet asset is replaced where it stood: the mesh before it keeps index 0, the texture
    // takes 1 and frame i takes 2 + i, which puts the window at 2 + 10 = 12.
    EXPECT_EQ(assets.items[0].Find("name")->text, "M");
    const JsonNode& texture = assets.items[1];
    EXPECT_EQ(texture.Find("class")->text, "Texture2D");
    EXPECT_EQ(texture.Find("name")->text, "kit");
    // With no "frames" list the whole sheet is used, so the path carries no "#" and no rectangles.
    EXPECT_EQ(texture.Find("art")->text, "sheet:" + (fs::path(m_Dir) / "kit.png").string());
    // Pixel art: point-filtered and clamped, so a frame never samples its neighbour.
    const JsonNode* fields = texture.Find("fields");
    ASSERT_NE(fields, nullptr);
    const JsonNode* settings = fields->Find("m_TextureSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_DOUBLE_EQ(settings->Find("m_FilterMode")->number, 0.0);
    EXPECT_DOUBLE_EQ(settings->Find("m_WrapU")->number, 1.0);
    EXPECT_DOUBLE_EQ(settings->Find("m_WrapV")->number, 1.0);
    EXPECT_EQ(assets.items[2].Find("name")->text, "kit:item/0");
    const JsonNode& window = assets.items[12];
    EXPECT_EQ(window.Find("class")->text, "Sprite");
    EXPECT_EQ(window.Find("name")->text, "kit:window");
    const JsonNode& sprite = *window.Find("sprite");
    EXPECT_EQ(sprite.Find("texture")->text, "kit");
    const JsonNode& rect = *sprite.Find("rect");
    ASSERT_EQ(rect.items.size(), 4u);
    // The position comes from the packer's result rather than a literal, so a change in packing
    // order does not break this test; the size is the 12 x 12 drawn in SetUp.
    EXPECT_EQ(rect.items[0].integer, m_Window.x);
    EXPECT_EQ(rect.items[1].integer, m_Window.y);
    EXPECT_EQ(rect.items[2].integer, 12);
    EXPECT_EQ(rect.items[3].integer, 12);
    EXPECT_DOUBLE_EQ(sprite.Find("pivot")->items[1].number, 0.0);
    // The value given once on the sheet asset is handed down to its sprites.
    EXPECT_DOUBLE_EQ(sprite.Find("pixelsPerUnit")->number, 2.0);
    ASSERT_NE(sprite.Find("border"), nullptr);
    EXPECT_EQ(sprite.Find("border")->items[3].integer, 3);
    // A frame without borders has no "border" entry at all, rather than one of zeros.
    EXPECT_EQ(assets.items[2].Find("sprite")->Find("border"), nullptr);
}

TEST_F(SheetDescriptionTest, PrefixesKeepOnlyTheirFramesInATextureOfTheirOwn)
{
    JsonNode root;
    ASSERT_EQ(Expand(R"({"assets": [{"sheet": "kit", "frames": ["window"]}]})", root), "");
    ASSERT_EQ(root.Find("assets")->items.size(), 2u);
    EXPECT_EQ(root.Find("assets")->items[1].Find("name")->text, "kit:window");
    // The window alone: at the lower left of its own sheet.
    const JsonNode& rect = *root.Find("assets")->items[1].Find("sprite")->Find("rect");
    EXPECT_EQ(rect.items[0].integer, 0);
    EXPECT_EQ(rect.items[1].integer, 0);
    EXPECT_EQ(rect.items[2].integer, 12);
    EXPECT_EQ(rect.items[3].integer, 12);

    // The ten items, 4 x 4 each with a pixel of space, in one row of a sheet
    // 64 wide and 4 high: item 3 at x = 15.
    ASSERT_EQ(Expand(R"({"assets": [{"sheet": "kit", "frames": ["item/"]}]})", root), "");
    // Expand has put a new tree in root, so references are taken afresh here; rect above belongs
    // to the earlier tree and must not be read any more.
    const JsonNode& assets = *root.Find("assets");
    ASSERT_EQ(assets.items.size(), 11u);
    // The texture is at index 0 this time, so item 3 is at 1 + 3 = 4. Its x is three steps of 4 +
    // 1 pixels.
    const JsonNode& item3 = *assets.items[4].Find("sprite")->Find("rect");
    EXPECT_EQ(assets.items[4].Find("name")->text, "kit:item/3");
    EXPECT_EQ(item3.items[0].integer, 15);
    EXPECT_EQ(item3.items[1].integer, 0);
    // The texture's picture is cut from the sheet in that layout: each item
    // is filled with the palette colour of its number.
    Picture cut;
    ASSERT_TRUE(DrawPicture(assets.items[0].Find("art")->text, cut));
    // Ten items and the nine gaps between them need 10 * 4 + 9 = 49 pixels, which fit one row of
    // 64.
    EXPECT_EQ(cut.width, 64);
    EXPECT_EQ(cut.height, 4);
    for (int item = 0; item < 10; ++item)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Items start every 5 pixels, so x from 0 to 3 covers the item itself and leaves
                // the gap column unchecked.
                const uint8_t* px = cut.At(item * 5 + x, y);
                EXPECT_EQ(px[0], kPalette[item].r) << item;
                EXPECT_EQ(px[1], kPalette[item].g) << item;
                EXPECT_EQ(px[2], kPalette[item].b) << item;
                EXPECT_EQ(px[3], 255) << item;
            }
    // A prefix with a range stands for one prefix per number: items 2 to 4
    // and the window, packed anew.
    ASSERT_EQ(Expand(R"({"assets": [{"sheet": "kit", "frames": ["item/{2-4}", "window"]}]})", root), "");
    const JsonNode& some = *root.Find("assets");
    // One texture, items 2, 3 and 4, and the window: the range includes both its ends, and the
    // sprites follow at 1 to 4.
    ASSERT_EQ(some.items.size(), 5u);
    EXPECT_EQ(some.items[1].Find("name")->text, "kit:item/2");
    EXPECT_EQ(some.items[3].Find("name")->text, "kit:item/4");
    EXPECT_EQ(some.items[4].Find("name")->text, "kit:window");
    EXPECT_NE(Expand(R"({"assets": [{"sheet": "kit", "frames": ["item/{4-2}"]}]})", root).find("a range {A-B}"),
              std::string::npos);
    // A rectangle outside the sheet, or a spoilt list, draws nothing.
    const std::string png = "sheet:" + (fs::path(m_Dir) / "kit.png").string();
    // The first rectangle is good and the second would end at x = 60 + 8 = 68; one bad rectangle
    // is enough to refuse the whole list.
    EXPECT_FALSE(DrawPicture(png + "#0,0,4,4;60,0,8,8", cut));
    EXPECT_FALSE(DrawPicture(png + "#0,0,4", cut));
    EXPECT_FALSE(DrawPicture(png + "#0,0,4,4;", cut));
    EXPECT_FALSE(DrawPicture(png + "#", cut));
    // The same first rectangle on its own is drawn, which shows that the refusals above come from
    // the lists and not from the file.
    EXPECT_TRUE(DrawPicture(png + "#0,0,4,4", cut));
}

TEST_F(SheetDescriptionTest, AFramePatternIsTheListOfReferences)
{
    JsonNode root;
    ASSERT_EQ(Expand(R"({"fields": {"sprites": [{"asset": "first"}, {"sheetFrames": "kit:item/{2-7}"},
                        {"sheetFrames": ["kit:window", "kit:item/{0-0}"]}], "one": {"asset": "kit:item/3"}}})",
                     root),
              "");
    const JsonNode& list = *root.Find("fields")->Find("sprites");
    // One plain reference, six from {2-7}, the window and one from {0-0} make 9. Patterns expand
    // in place, so the order of the list is kept.
    ASSERT_EQ(list.items.size(), 9u);
    EXPECT_EQ(list.items[0].Find("asset")->text, "first");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list.items[size_t(1 + i)].Find("asset")->text, "kit:item/" + std::to_string(2 + i));
    EXPECT_EQ(list.items[7].Find("asset")->text, "kit:window");
    EXPECT_EQ(list.items[8].Find("asset")->text, "kit:item/0");
    EXPECT_EQ(list.items[1].line, 1);
}

TEST_F(SheetDescriptionTest, AGeneratedFileIsTakenFromTheArtFolder)
{
    JsonNode root;
    ASSERT_EQ(Expand(R"({"dataFiles": [{"name": "a.ogg", "generated": "sound/title.ogg"}]})", root), "");
    const JsonNode& entry = root.Find("dataFiles")->items[0];
    EXPECT_EQ(entry.Find("name")->text, "a.ogg");
    // SetUp writes no sound folder, so the expansion only builds the path and does not require the
    // file to exist.
    EXPECT_EQ(entry.Find("file")->text, (fs::path(m_Dir) / "sound/title.ogg").string());
    // "generated" is replaced by "file", not kept beside it.
    EXPECT_EQ(entry.Find("generated"), nullptr);
}

TEST_F(SheetDescriptionTest, FaultsNameTheirLine)
{
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // Expand reads them. Frame "a" starts at 4 and is 8 wide, reaching 12 in a sheet of 8;
    // short.json lacks its "height".
    std::ofstream(m_Dir + "/bent.json") << R"({"width": 8, "height": 8, "frames": [
      {"name": "a", "rect": [4, 4, 8, 8], "pivot": [0.5, 0.5]}]})";
    std::ofstream(m_Dir + "/short.json") << R"({"width": 8, "frames": []})";
    // Each message is only a part of the expected error, so the wording around it may change
    // without touching the table.
    struct Case
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"assets\": [\n{\"sheet\": \"nothing\"}]}", "line 2: no sheet \"nothing\""},
        {"{\"assets\": [\n{\"sheet\": \"../kit\"}]}", "line 2: a sheet's name is a plain name"},
        {"{\"assets\": [{\"sheet\": \"kit\", \"frames\": [\"nope/\"]}]}", "has no frame with the given prefixes"},
        {"{\"assets\": [{\"sheet\": \"kit\", \"pixelsPerUnit\": 0}]}", "\"pixelsPerUnit\" must be above 0"},
        {"{\"assets\": [{\"sheet\": \"kit\", \"colour\": 1}]}", "a sheet asset has \"sheet\""},
        {"{\"assets\": [{\"sheet\": \"bent\"}]}", "frame \"a\" lies outside its sheet"},
        {"{\"assets\": [{\"sheet\": \"short\"}]}", "a sheet has its \"width\", \"height\" and \"frames\""},
        {"{\"x\": [\n\n{\"sheetFrames\": \"kit:item/{0-10}\"}]}", "line 3: sheet \"kit\" has no frame \"item/10\""},
        {"{\"x\": [{\"sheetFrames\": \"kit:item/{4-2}\"}]}", "a range {A-B} runs from a whole number A up to B"},
        {"{\"x\": [{\"sheetFrames\": \"kit:item/{1-2}{3-4}\"}]}", "at most one range"},
        {"{\"x\": [{\"sheetFrames\": \"item/3\"}]}", "a frame pattern is \"sheet:frame\""},
        {"{\"x\": [{\"sheetFrames\": 3}]}", "\"sheetFrames\" is a pattern"},
        {"{\"dataFiles\": [{\"name\": \"a\", \"generated\": \"../a.ogg\"}]}", "names a file inside the art folder"},
    };
    for (const Case& c : cases)
    {
        JsonNode root;
        // If a case were accepted, Expand would return an empty string, in which no message can be
        // found, so the check below fails then too.
        const std::string error = Expand(c.text, root);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n" << error;
    }
    // kit2 does not exist either, so this also shows that the missing variable is reported ahead
    // of the missing sheet.
    unsetenv("ORVEX_ART_DIR");
    JsonNode root;
    EXPECT_NE(Expand(R"({"assets": [{"sheet": "kit2"}]})", root).find("needs ORVEX_ART_DIR"), std::string::npos);
}
} // namespace
