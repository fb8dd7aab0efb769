// Scripts lay text out through text generators (records come back in lists
// whose arrays are reused when long enough), read a font's size and
// characters, set a text mesh's text, and a disposed generator refuses
// every call.
#include <gtest/gtest.h>

#include <string>

#include "System/Exception.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/TextMesh.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/support/LogCapture.h"
#include "text/Text.h"
#include "zaltro/delegate.h"
#include "zaltro/exception.h"

namespace
{
using graphicsapitest::Wrap;
template <class T> using List = System::Collections::Generic::List<T>;

template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

// A static font of size 10: ascent 8, descent -2, line height 12; a and b
// advance 10 with quads spanning x 1..9 and 1..10 below the line top.
TextRendering::Font* MakeGridFont()
{
    auto* font = CreateObjectFromCode<TextRendering::Font>();
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_FontSize = 10;
    impl.m_Ascent = 8.f;
    impl.m_Descent = -2.f;
    impl.m_LineSpacing = 12.f;
    for (char c = 'a'; c <= 'b'; ++c)
    {
        TextRendering::CharacterInfo info;
        info.index = c;
        info.uv = Rectf(0.f, 0.5f, 0.125f, -0.25f);
        info.vert = Rectf(1, 7, 8, -9);
        info.advance = 10.f;
        impl.m_CharacterRects.push_back(info);
    }
    impl.RebuildCharacterCache();
    return font;
}

OrvexEngine::TextGenerationSettings Settings(Ref<OrvexEngine::Font> font)
{
    OrvexEngine::TextGenerationSettings s{};
    s.font = font;
    s.color = OrvexEngine::Color{1.f, 1.f, 1.f, 1.f};
    s.lineSpacing = 1.f;
    s.scaleFactor = 1.f;
    s.textAnchor = 0; // upper left
    s.generationExtents = OrvexEngine::Vector2{100.f, 50.f};
    s.pivot = OrvexEngine::Vector2{0.f, 1.f};
    return s;
}
} // namespace

TEST(TextApi, AGeneratorLaysOutAndFillsTheScriptsLists)
{
    TextRendering::Font* native = MakeGridFont();
    Ref<OrvexEngine::Font> font = Wrap<OrvexEngine::Font>(native);
    ASSERT_NE(font.get(), nullptr);
    EXPECT_EQ(font->get_fontSize(), 10);
    EXPECT_FALSE(font->get_dynamic());
    EXPECT_TRUE(font->HasCharacter(u'a'));
    EXPECT_FALSE(font->HasCharacter(u'q'));

    Ref<OrvexEngine::TextGenerator> generator = zaltro::New<OrvexEngine::TextGenerator>();
    EXPECT_EQ(generator->get_characterCount(), 0);
    ASSERT_TRUE(generator->Populate(System::String::FromUtf8("ab"), Settings(font)));
    EXPECT_EQ(generator->get_characterCount(), 3);
    EXPECT_EQ(generator->get_lineCount(), 1);
    const OrvexEngine::Rect extents = generator->get_rectExtents();
    EXPECT_NEAR(extents.m_Width, 100.f, 1e-3f);
    EXPECT_NEAR(extents.m_Height, 50.f, 1e-3f);

    // A list with a long enough array keeps it; a short one gets a new array
    // of exactly the count.
    Ref<List<OrvexEngine::UIVertex>> vertices = zaltro::New<List<OrvexEngine::UIVertex>>(40);
    auto* const longArray = vertices->_items.get();
    generator->GetVertices(vertices);
    EXPECT_EQ(vertices->get_Count(), 12);
    EXPECT_EQ(vertices->_items.get(), longArray);
    // y-up from the box's top-left corner: 'a' spans x 1..9 and y -1..-10.
    EXPECT_EQ(vertices->_items->Data()[0].position.x, 1.f);
    EXPECT_EQ(vertices->_items->Data()[0].position.y, -1.f);
    EXPECT_EQ(vertices->_items->Data()[2].position.x, 9.f);
    EXPECT_EQ(vertices->_items->Data()[2].position.y, -10.f);

    Ref<List<OrvexEngine::UICharInfo>> characters = zaltro::New<List<OrvexEngine::UICharInfo>>(1);
    generator->GetCharacters(characters);
    ASSERT_EQ(characters->get_Count(), 3);
    EXPECT_EQ(characters->_items->get_Length(), 3);
    EXPECT_EQ(characters->_items->Data()[1].cursorPos.x, 10.f);
    EXPECT_EQ(characters->_items->Data()[1].charWidth, 10.f);
    Ref<List<OrvexEngine::UILineInfo>> lines = zaltro::New<List<OrvexEngine::UILineInfo>>();
    generator->GetLines(lines);
    ASSERT_EQ(lines->get_Count(), 1);
    EXPECT_EQ(lines->_items->Data()[0].height, 12);

    EXPECT_EQ(Raised([&] { generator->GetLines(nullptr); }), "ArgumentException: The results list cannot be null");
    // Without a font the generation reports error bit 4.
    EXPECT_EQ(generator->PopulateWithError(System::String::FromUtf8("ab"), Settings(nullptr)), 4);

    generator->Dispose();
    EXPECT_EQ(Raised([&] { generator->get_characterCount(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { generator->GetVertices(vertices); }), "NullReferenceException: GetRef");
    DestroyObjectWithChecks(native);
}

// A static font takes no size, style or best fit: each override is dropped
// with its own warning naming the font, and nothing is said when there is
// nothing to drop.
TEST(TextApi, AStaticFontDropsSizeStyleAndBestFitWithAWarningEach)
{
    TextRendering::Font* native = MakeGridFont();
    native->SetName("Grid");
    Ref<OrvexEngine::Font> font = Wrap<OrvexEngine::Font>(native);
    OrvexEngine::TextGenerationSettings asked = Settings(font);
    asked.fontSize = 14;
    asked.fontStyle = 1;
    asked.resizeTextForBestFit = true;
    {
        LogCapture log;
        const OrvexEngine::TextGenerationSettings used = OrvexEngine::TextGenerator::ValidatedSettings(asked);
        EXPECT_EQ(used.fontSize, 0);
        EXPECT_EQ(used.fontStyle, 0);
        EXPECT_FALSE(used.resizeTextForBestFit);
        EXPECT_EQ(log.messages.size(), 2u);
        for (const std::string& m : log.messages)
            EXPECT_NE(m.find("'Grid'"), std::string::npos) << m;
    }
    {
        LogCapture log;
        const OrvexEngine::TextGenerationSettings used = OrvexEngine::TextGenerator::ValidatedSettings(Settings(font));
        EXPECT_EQ(used.fontSize, 0);
        EXPECT_TRUE(log.messages.empty());
    }
    // A generation asked for a size on this font lays it out in the font's own size, warned once.
    Ref<OrvexEngine::TextGenerator> generator = zaltro::New<OrvexEngine::TextGenerator>();
    {
        LogCapture log;
        EXPECT_TRUE(generator->PopulateWithErrors(System::String::FromUtf8("ab"), asked, nullptr));
        EXPECT_EQ(log.messages.size(), 2u);
        EXPECT_EQ(generator->get_characterCount(), 3);
    }
    // No font at all: error 4, which is neither of the two logged errors.
    {
        LogCapture log;
        EXPECT_FALSE(generator->PopulateWithErrors(System::String::FromUtf8("ab"), Settings(nullptr), nullptr));
        EXPECT_TRUE(log.messages.empty());
    }
    generator->Dispose();
    DestroyObjectWithChecks(native);
}

// Settings that differ only within the float tolerance, or only in the
// out-of-bounds flag, let a generator reuse its last result; any other
// difference does not, and a destroyed font counts as none.
TEST(TextApi, SettingsMatchWithinTheFloatToleranceAndIgnoreTheOutOfBoundsFlag)
{
    TextRendering::Font* native = MakeGridFont();
    Ref<OrvexEngine::Font> font = Wrap<OrvexEngine::Font>(native);
    const OrvexEngine::TextGenerationSettings base = Settings(font);
    struct Case
    {
        const char* what;
        void (*change)(OrvexEngine::TextGenerationSettings&);
        bool equal;
    };
    const Case cases[] = {
        {"same", [](OrvexEngine::TextGenerationSettings&) {}, true},
        {"colour within tolerance", [](OrvexEngine::TextGenerationSettings& s) { s.color.g = 1.0000001f; }, true},
        {"scale within tolerance", [](OrvexEngine::TextGenerationSettings& s) { s.scaleFactor = 1.0000001f; }, true},
        {"pivot within tolerance", [](OrvexEngine::TextGenerationSettings& s) { s.pivot.y = 0.9999999f; }, true},
        {"out-of-bounds flag", [](OrvexEngine::TextGenerationSettings& s) { s.generateOutOfBounds = true; }, true},
        {"colour", [](OrvexEngine::TextGenerationSettings& s) { s.color.g = 0.5f; }, false},
        {"line spacing", [](OrvexEngine::TextGenerationSettings& s) { s.lineSpacing = 1.5f; }, false},
        {"font size", [](OrvexEngine::TextGenerationSettings& s) { s.fontSize = 12; }, false},
        {"extents", [](OrvexEngine::TextGenerationSettings& s) { s.generationExtents.x = 90.f; }, false},
        {"no font", [](OrvexEngine::TextGenerationSettings& s) { s.font = nullptr; }, false},
    };
    for (const Case& c : cases)
    {
        OrvexEngine::TextGenerationSettings other = base;
        c.change(other);
        EXPECT_EQ(base.Equals(other), c.equal) << c.what;
    }
    OrvexEngine::TextGenerationSettings withFont = base;
    DestroyObjectWithChecks(native);
    // The wrapper now stands for no font: it matches settings without one.
    EXPECT_TRUE(withFont.Equals(Settings(nullptr)));
}

TEST(TextApi, ATextMeshsTextIsReadAndWritten)
{
    TextRendering::Font* native = MakeGridFont();
    GameObject* go = CreateGameObject("sign", "Transform", nullptr);
    auto* text = static_cast<TextRenderingPrivate::TextMesh*>(
        AddComponent(*go, &TextRenderingPrivate::TextMesh::s_TypeRecord, nullptr, nullptr));
    ASSERT_NE(text, nullptr);
    text->SetFont(native);
    Ref<OrvexEngine::TextMesh> managed = Wrap<OrvexEngine::TextMesh>(text);
    ASSERT_NE(managed.get(), nullptr);
    managed->set_text(System::String::FromUtf8("ab"));
    EXPECT_EQ(managed->get_text()->ToUtf8(), "ab");
    ASSERT_NE(text->GetMeshIfExists(), nullptr);
    EXPECT_EQ(text->GetMeshIfExists()->GetVertexCount(), 12u);
    DestroyObjectWithChecks(go);
    EXPECT_EQ(Raised([&] { managed->get_text(); }), "NullReferenceException: ");
    DestroyObjectWithChecks(native);
}

namespace
{
OrvexEngine::Font* s_Rebuilt = nullptr;
int s_Notices = 0;
void HearRebuilt(Ref<OrvexEngine::Font> font)
{
    s_Rebuilt = font.get();
    ++s_Notices;
}
} // namespace

TEST(TextApi, ScriptsHearOfARebuiltFontTexture)
{
    TextRendering::Font* native = MakeGridFont();
    Ref<OrvexEngine::Font> font = Wrap<OrvexEngine::Font>(native);
    Ref<OrvexEngine::Font::TextureRebuiltHandler> handler =
        zaltro::BindStatic<OrvexEngine::Font::TextureRebuiltHandler, &HearRebuilt>();
    OrvexEngine::Font::add_textureRebuilt(handler);
    // What the font's texture packer raises after the outermost rebuild.
    TextRendering::FontImpl::TextureRebuiltCallbacks().Invoke<TextRendering::FontImpl*>(&native->GetImpl());
    EXPECT_EQ(s_Notices, 1);
    EXPECT_EQ(s_Rebuilt, font.get());
    OrvexEngine::Font::remove_textureRebuilt(handler);
    TextRendering::FontImpl::TextureRebuiltCallbacks().Invoke<TextRendering::FontImpl*>(&native->GetImpl());
    EXPECT_EQ(s_Notices, 1);
    DestroyObjectWithChecks(native);
}
