/*
 * Gives scripts fonts, text meshes and text generators, and registers their types with the runtime
 * by name. Most methods forward to an engine function named by a signature string; the logic on
 * this side lies in the font event and the generator. A populate call first compares text and
 * settings with the last ones, and on a mismatch corrects the settings for the font, runs the
 * native layout and stores its error bits. Vertices, characters, lines and extents are then read
 * from the generator, so they describe the latest layout, including one run merely to measure a
 * preferred size.
 */
#include "text/Text.h"

#include <cfloat>

#include "core/app/Debug.h"
#include "core/math/MathTypes.h"
#include "zaltro/delegate.h"
#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
// ---- Font

Font::Statics Font::s_statics;

Ref<Material> Font::get_material()
{
    // The string names the engine function and the pointer type gives its C++ shape. The compiler
    // cannot check one against the other, so a change to a signature has to be made in both. The
    // same holds for the other engine calls below.
    return ZALTRO_ICALL("OrvexEngine.Font::get_material()", Material * (*)(Font*))(this);
}
bool Font::HasCharacter(char16_t c)
{
    return ZALTRO_ICALL("OrvexEngine.Font::HasCharacter(System.Char)", bool (*)(Font*, char16_t))(this, c);
}
bool Font::get_dynamic()
{
    return ZALTRO_ICALL("OrvexEngine.Font::get_dynamic()", bool (*)(Font*))(this);
}
int32_t Font::get_fontSize()
{
    return ZALTRO_ICALL("OrvexEngine.Font::get_fontSize()", int32_t(*)(Font*))(this);
}
void Font::add_textureRebuilt(Ref<TextureRebuiltHandler> handler)
{
    // The event lives in the class's statics, not in a font: a handler hears about rebuilds of
    // other fonts too and tells them apart by the argument it is given.
    zaltro::EventAdd(S().textureRebuilt, handler);
}
void Font::remove_textureRebuilt(Ref<TextureRebuiltHandler> handler)
{
    zaltro::EventRemove(S().textureRebuilt, handler);
}
void Font::InvokeTextureRebuilt_Internal(Ref<Font> font)
{
    // The shared event runs first, then the callback held by the font itself. A null font still
    // reaches the shared handlers and merely skips the second step. Each delegate is copied to a
    // local and tested there, so the one tested is the one invoked even if a handler changes the
    // field.
    if (Ref<TextureRebuiltHandler> handler = S().textureRebuilt; handler.get())
        handler->Invoke(font);
    if (font.get() != nullptr)
        if (Ref<FontTextureRebuildCallback> callback = font->m_FontTextureRebuildCallback; callback.get())
            callback->Invoke();
}

// ---- TextMesh

Ref<System::String> TextMesh::get_text()
{
    return ZALTRO_ICALL("OrvexEngine.TextMesh::get_text()", System::String * (*)(TextMesh*))(this);
}
void TextMesh::set_text(Ref<System::String> value)
{
    ZALTRO_ICALL("OrvexEngine.TextMesh::set_text(System.String)", void (*)(TextMesh*, System::String*))
    (this, value.get());
}

// ---- TextGenerationSettings

bool TextGenerationSettings::CompareColors(Color a, Color b)
{
    // All four channels must match, alpha included. The comparison is approximate so that tiny
    // rounding differences in a colour do not cost a new layout.
    return Mathf::Approximately(a.r, b.r) && Mathf::Approximately(a.g, b.g) && Mathf::Approximately(a.b, b.b) &&
           Mathf::Approximately(a.a, b.a);
}

bool TextGenerationSettings::CompareVector2(Vector2 a, Vector2 b)
{
    return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y);
}

bool TextGenerationSettings::Equals(const TextGenerationSettings& o) const
{
    // The fields are listed by hand, so a new setting that affects layout must be added here, or a
    // generator will go on returning the result made with its old value. The font comes last: the
    // chain stops at the first difference, and the engine-object comparison is made when
    // everything before it has matched.
    return CompareColors(color, o.color) && fontSize == o.fontSize &&
           Mathf::Approximately(scaleFactor, o.scaleFactor) && resizeTextMinSize == o.resizeTextMinSize &&
           resizeTextMaxSize == o.resizeTextMaxSize && Mathf::Approximately(lineSpacing, o.lineSpacing) &&
           fontStyle == o.fontStyle && richText == o.richText && textAnchor == o.textAnchor &&
           alignByGeometry == o.alignByGeometry && resizeTextForBestFit == o.resizeTextForBestFit &&
           updateBounds == o.updateBounds && horizontalOverflow == o.horizontalOverflow &&
           verticalOverflow == o.verticalOverflow && CompareVector2(generationExtents, o.generationExtents) &&
           CompareVector2(pivot, o.pivot) &&
           OrvexEngine::Object::Equal(Ref<OrvexEngine::Object>(font.get()), Ref<OrvexEngine::Object>(o.font.get()));
}

// ---- TextGenerator

#define GENERATOR_CALL(sig) "OrvexEngine.TextGenerator::" sig

// Sizes the lists for the expected text: four vertices per character, with room for one character
// more than asked. The default capacity of 50 gives 204 vertices and 51 character records; the
// line list starts at 20 whatever the capacity. These are starting capacities, not limits on the
// text.
void TextGenerator::ctor(int32_t initialCapacity)
{
    using namespace System::Collections::Generic;
    m_Verts = zaltro::New<List<UIVertex>>((initialCapacity + 1) * 4);
    m_Characters = zaltro::New<List<UICharInfo>>(initialCapacity + 1);
    m_Lines = zaltro::New<List<UILineInfo>>(20);
    // The native half is set up by the engine. Nothing in these methods assigns m_Ptr.
    ZALTRO_ICALL(GENERATOR_CALL("Init()"), void (*)(TextGenerator*))(this);
}

void TextGenerator::Dispose()
{
    // An explicit call and the finaliser both come through here, so the native release can be
    // requested more than once for the same object.
    ZALTRO_ICALL(GENERATOR_CALL("Dispose_cpp()"), void (*)(TextGenerator*))(this);
}

// The base finaliser runs whatever the release does.
void TextGenerator::Finalize()
{
    // A local guard object: its destructor runs when Finalize is left, whether Dispose returns or
    // throws.
    struct Base
    {
        TextGenerator* self;
        // The call is qualified with the base class on purpose. An unqualified virtual call would
        // land in this override again and recurse.
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    Dispose();
}

namespace
{
// The caller must have checked that the font is alive, because its name is read here without a
// test. The name fills the {0} in the format, and the font is also passed as the object the
// warning is about.
void WarnAboutFont(const TextGenerationSettings& s, const char* format)
{
    Ref<zaltro::Array<Ref<System::Object>>> args = zaltro::Array<Ref<System::Object>>::New(1);
    (*args)[0] = Ref<System::Object>(s.font->get_name().get());
    Debug::LogWarningFormat(Ref<OrvexEngine::Object>(s.font.get()), System::String::FromUtf8(format), args);
}
} // namespace

// Works on its own copy, so the caller's settings keep what was asked for. A live dynamic font
// returns at once with nothing changed. For a static font, size 24 with style 1 becomes 0 and 0
// with one warning, and best fit is switched off with a second. When the font is missing the same
// overrides are dropped silently, since there is no name to report.
TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings s)
{
    const bool fontExists = OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(s.font.get()));
    if (fontExists && s.font->get_dynamic())
        return s;
    if (s.fontSize != 0 || s.fontStyle != 0)
    {
        if (fontExists)
            WarnAboutFont(s, "Font size and style overrides are only supported for dynamic fonts. Font '{0}' is "
                             "not dynamic.");
        s.fontSize = 0;
        s.fontStyle = 0;
    }
    if (s.resizeTextForBestFit)
    {
        if (fontExists)
            WarnAboutFont(s, "BestFit is only supported for dynamic fonts. Font '{0}' is not dynamic.");
        s.resizeTextForBestFit = false;
    }
    return s;
}

// The two logged bits are independent: a result of 3 logs both messages, while 4, the missing
// font, logs none and simply returns false. A repeated call with unchanged text and settings logs
// these errors again from the stored result, whereas the warnings from ValidatedSettings appear
// just when a layout is really attempted.
bool TextGenerator::PopulateWithErrors(Ref<System::String> text, TextGenerationSettings settings,
                                       Ref<OrvexEngine::Object> context)
{
    const int32_t errors = PopulateWithError(text, settings);
    if (errors == 0)
        return true;
    auto log = [&](const char* format)
    {
        Ref<zaltro::Array<Ref<System::Object>>> args = zaltro::Array<Ref<System::Object>>::New(1);
        // The name is read through the font, so that is skipped when the font is no longer alive;
        // the message is still logged, without a name.
        if (OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(settings.font.get())))
            (*args)[0] = Ref<System::Object>(settings.font->get_name().get());
        Debug::LogErrorFormat(context, System::String::FromUtf8(format), args);
    };
    if (errors & 1)
        log("Font '{0}' is not dynamic: the text was laid out in the font's own size, not the size asked for.");
    if (errors & 2)
        log("Font '{0}' is not dynamic: the text was laid out in the font's own style, not the style asked for.");
    return false;
}

int32_t TextGenerator::PopulateAlways(Ref<System::String> text, const TextGenerationSettings& settings)
{
    // Text and settings are recorded as requested, before validation. If the corrected settings
    // were kept instead, a static font asked for size 24 would be compared with a stored 0 the
    // next time, and the same label would be laid out and warned about again on each call.
    m_LastString = text;
    m_HasGenerated = true;
    // The flags are cleared before the font is checked, so a failed attempt also stops the old
    // vertex list from counting as current.
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    m_LastSettings = settings;
    const TextGenerationSettings s = ValidatedSettings(settings);
    if (!OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(s.font.get())))
    {
        // The missing font is stored as a result like any other, and a matching later call can
        // return 4 without coming back here.
        m_LastValid = 4;
        return 4;
    }
    // The engine takes the colour by address through a non-const pointer, and the validated
    // settings are const, hence the local copy.
    Color color = s.color;
    uint32_t errors = 0;
    // The order of arguments follows the signature string, not the order of the struct's fields;
    // vertical overflow, for instance, goes before horizontal. Neighbouring arguments often share
    // a type, so two swapped ones would still compile. The returned bool is ignored: the error
    // bits written through the last pointer are the result.
    ZALTRO_ICALL(GENERATOR_CALL("INTERNAL_CALL_Populate_Internal_cpp(OrvexEngine.TextGenerator,System.String,"
                                "OrvexEngine.Font,OrvexEngine.Color&,System.Int32,System.Single,System.Single,"
                                "OrvexEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,System.Int32,"
                                "System.Int32,System.Int32,System.Boolean,OrvexEngine.TextAnchor,System.Single,"
                                "System.Single,System.Single,System.Single,System.Boolean,System.Boolean,"
                                "System.UInt32&)"),
                 bool (*)(TextGenerator*, System::String*, Font*, Color*, int32_t, float, float, int32_t, bool, bool,
                          int32_t, int32_t, int32_t, int32_t, bool, int32_t, float, float, float, float, bool, bool,
                          uint32_t*))
    (this, text.get(), s.font.get(), &color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle, s.richText,
     s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize, s.verticalOverflow, s.horizontalOverflow,
     s.updateBounds, s.textAnchor, s.generationExtents.x, s.generationExtents.y, s.pivot.x, s.pivot.y,
     s.generateOutOfBounds, s.alignByGeometry, &errors);
    m_LastValid = int32_t(errors);
    return int32_t(errors);
}

// Strings are compared by content, so an equal text in a different string object still reuses the
// result. A null text on either side never matches and leads to a new layout. Invalidate forces
// one as well, by clearing m_HasGenerated.
int32_t TextGenerator::PopulateWithError(Ref<System::String> text, TextGenerationSettings settings)
{
    // The last result stands while the text and the settings do.
    if (m_HasGenerated && m_LastString.get() != nullptr && text.get() != nullptr &&
        System::String::Equals(m_LastString, text) && m_LastSettings.Equals(settings))
        return m_LastValid;
    return PopulateAlways(text, settings);
}

bool TextGenerator::Populate(Ref<System::String> text, TextGenerationSettings settings)
{
    return PopulateWithError(text, settings) == 0;
}

float TextGenerator::GetPreferredWidth(Ref<System::String> text, TextGenerationSettings settings)
{
    // The settings are a private copy, changed so that the text is measured rather than fitted.
    // This measurement becomes the generator's last result: a Populate with the original settings
    // afterwards lays the text out again if these fields differed.
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithError(text, settings);
    return get_rectExtents().m_Width;
}

float TextGenerator::GetPreferredHeight(Ref<System::String> text, TextGenerationSettings settings)
{
    // Unlike the width, the height keeps the caller's horizontal overflow, because the way lines
    // break across the width decides how tall the text gets.
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithError(text, settings);
    return get_rectExtents().m_Height;
}

Rect TextGenerator::get_rectExtents()
{
    Rect value{};
    ZALTRO_ICALL(GENERATOR_CALL("INTERNAL_get_rectExtents(OrvexEngine.Rect&)"), void (*)(TextGenerator*, Rect*))
    (this, &value);
    return value;
}
int32_t TextGenerator::get_characterCount()
{
    return ZALTRO_ICALL(GENERATOR_CALL("get_characterCount()"), int32_t(*)(TextGenerator*))(this);
}
int32_t TextGenerator::get_lineCount()
{
    return ZALTRO_ICALL(GENERATOR_CALL("get_lineCount()"), int32_t(*)(TextGenerator*))(this);
}
void TextGenerator::GetVertices(Ref<System::Collections::Generic::List<UIVertex>> vertices)
{
    // The list crosses as a plain object, so the compiler does not check its element type against
    // what the engine expects. The typed parameter of this method is what ensures it; the
    // character and line versions below work the same way.
    ZALTRO_ICALL(GENERATOR_CALL("GetVerticesInternal(System.Object)"), void (*)(TextGenerator*, System::Object*))
    (this, vertices.get());
}
void TextGenerator::GetCharacters(Ref<System::Collections::Generic::List<UICharInfo>> characters)
{
    ZALTRO_ICALL(GENERATOR_CALL("GetCharactersInternal(System.Object)"), void (*)(TextGenerator*, System::Object*))
    (this, characters.get());
}
void TextGenerator::GetLines(Ref<System::Collections::Generic::List<UILineInfo>> lines)
{
    ZALTRO_ICALL(GENERATOR_CALL("GetLinesInternal(System.Object)"), void (*)(TextGenerator*, System::Object*))
    (this, lines.get());
}
Ref<System::Collections::Generic::List<UIVertex>> TextGenerator::get_verts()
{
    // The vertices are fetched on the first request after a layout and kept until PopulateAlways
    // clears the flag. The list returned is the generator's own, not a copy: changes a caller
    // makes to it are seen by the next caller, and a later fetch reuses the same list.
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        m_CachedVerts = true;
    }
    return m_Verts;
}
#undef GENERATOR_CALL
} // namespace OrvexEngine

using namespace OrvexEngine;

namespace
{
constexpr const char* kText = "OrvexEngine.TextRenderingModule.dll";
constexpr auto kPublic = zaltro::TypeAttr::Public;
} // namespace

// The strings in these registrations are the names the runtime knows the members by, so renaming a
// C++ member does not rename them. The rebuild notice is registered as a private static method.
ZALTRO_CLASS_NAMED(OrvexEngine::Font, "OrvexEngine", "Font", kText, kPublic | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Object>();
    c.Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback).Private();
    c.Ctor<&Font::ctor>();
    c.Statics(&Font::s_statics);
    c.StaticMethod<&Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal").Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Font::FontTextureRebuildCallback, "", "FontTextureRebuildCallback", kText,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<Font>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::Font::TextureRebuiltHandler, "", "TextureRebuiltHandler", kText,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<Font>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::TextMesh, "OrvexEngine", "TextMesh", kText, kPublic | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Component>();
    c.Ctor<&TextMesh::ctor>();
}
ZALTRO_VALUE(OrvexEngine::UIVertex, "OrvexEngine", "UIVertex", kText, kPublic)
{
    c.Field("position", &UIVertex::position);
    c.Field("normal", &UIVertex::normal);
    c.Field("color", &UIVertex::color);
    c.Field("uv0", &UIVertex::uv0);
    c.Field("uv1", &UIVertex::uv1);
    c.Field("uv2", &UIVertex::uv2);
    c.Field("uv3", &UIVertex::uv3);
    c.Field("tangent", &UIVertex::tangent);
}
ZALTRO_VALUE(OrvexEngine::UICharInfo, "OrvexEngine", "UICharInfo", kText, kPublic)
{
    c.Field("cursorPos", &UICharInfo::cursorPos);
    c.Field("charWidth", &UICharInfo::charWidth);
}
ZALTRO_VALUE(OrvexEngine::UILineInfo, "OrvexEngine", "UILineInfo", kText, kPublic)
{
    c.Field("startCharIdx", &UILineInfo::startCharIdx);
    c.Field("height", &UILineInfo::height);
    c.Field("topY", &UILineInfo::topY);
    c.Field("leading", &UILineInfo::leading);
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kTextGenerationSettingsRefusal[] =
    u"Cannot marshal field 'font' of type 'TextGenerationSettings': Reference type field marshaling is not supported.";
ZALTRO_VALUE(OrvexEngine::TextGenerationSettings, "OrvexEngine", "TextGenerationSettings", kText, kPublic)
{
    c.Field("font", &TextGenerationSettings::font);
    c.Field("color", &TextGenerationSettings::color);
    c.Field("fontSize", &TextGenerationSettings::fontSize);
    c.Field("lineSpacing", &TextGenerationSettings::lineSpacing);
    c.Field("richText", &TextGenerationSettings::richText);
    c.Field("scaleFactor", &TextGenerationSettings::scaleFactor);
    c.Field("fontStyle", &TextGenerationSettings::fontStyle);
    c.Field("textAnchor", &TextGenerationSettings::textAnchor);
    c.Field("alignByGeometry", &TextGenerationSettings::alignByGeometry);
    c.Field("resizeTextForBestFit", &TextGenerationSettings::resizeTextForBestFit);
    c.Field("resizeTextMinSize", &TextGenerationSettings::resizeTextMinSize);
    c.Field("resizeTextMaxSize", &TextGenerationSettings::resizeTextMaxSize);
    c.Field("updateBounds", &TextGenerationSettings::updateBounds);
    c.Field("verticalOverflow", &TextGenerationSettings::verticalOverflow);
    c.Field("horizontalOverflow", &TextGenerationSettings::horizontalOverflow);
    c.Field("generationExtents", &TextGenerationSettings::generationExtents);
    c.Field("pivot", &TextGenerationSettings::pivot);
    c.Field("generateOutOfBounds", &TextGenerationSettings::generateOutOfBounds);
    // Marshalling is registered as a refusal with the message above, and that is why
    // PopulateAlways hands the engine the settings one by one instead of passing the struct.
    c.Marshal(zaltro::RefusedMarshal<kTextGenerationSettingsRefusal>());
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kTextGeneratorRefusal[] = u"Cannot marshal field 'm_LastSettings' of type 'TextGenerator'.";
ZALTRO_CLASS_NAMED(OrvexEngine::TextGenerator, "OrvexEngine", "TextGenerator", kText,
                   kPublic | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &TextGenerator::m_Ptr).Private();
    c.Field("m_LastString", &TextGenerator::m_LastString).Private();
    c.Field("m_LastSettings", &TextGenerator::m_LastSettings).Private();
    c.Field("m_HasGenerated", &TextGenerator::m_HasGenerated).Private();
    c.Field("m_LastValid", &TextGenerator::m_LastValid).Private();
    c.Field("m_Verts", &TextGenerator::m_Verts).Private();
    c.Field("m_Characters", &TextGenerator::m_Characters).Private();
    c.Field("m_Lines", &TextGenerator::m_Lines).Private();
    c.Field("m_CachedVerts", &TextGenerator::m_CachedVerts).Private();
    c.Field("m_CachedCharacters", &TextGenerator::m_CachedCharacters).Private();
    c.Field("m_CachedLines", &TextGenerator::m_CachedLines).Private();
    // The constructor is overloaded, so each cast picks one signature; the bare name would be
    // ambiguous as a template argument.
    c.Ctor<static_cast<void (TextGenerator::*)()>(&TextGenerator::ctor)>();
    c.Ctor<static_cast<void (TextGenerator::*)(int32_t)>(&TextGenerator::ctor)>();
    c.Marshal(zaltro::RefusedMarshal<kTextGeneratorRefusal>());
}
