/*
 * Holds a text's font settings as plain serialized data, with a factory for default values and a
 * step that brings the sizes into a consistent order. AfterLoad works on the object in place, and
 * CreateDefault does not call it. The registration at the end names the serialized fields and
 * their former names.
 */
#include "ui-library/text/TextFontSettings.h"

#include "core/objects/MarkerAttributes.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
// The lower limit is tested first, so it would win if the limits were ever reversed.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

Ref<TextFontSettings> TextFontSettings::CreateDefault()
{
    // Each call makes a new object, so changing one result does not affect another.
    Ref<TextFontSettings> s = zaltro::New<TextFontSettings>();
    s->fontAsset = nullptr;
    // The three default sizes already keep the order AfterLoad enforces: 10 <= 14 <= 40.
    s->pointSize = 14;
    s->textStyle = 0;
    s->autoSize = false;
    s->autoSizeMin = 10;
    s->autoSizeMax = 40;
    s->anchor = 0;
    s->alignToGlyphBounds = false;
    s->markupEnabled = true;
    s->horizontalWrap = 0;
    s->verticalWrap = 0;
    s->lineSpacingFactor = 1.0f;
    return s;
}

// The order matters: the limits are clamped against the already clamped size.
void TextFontSettings::AfterLoad()
{
    // Afterwards autoSizeMin <= pointSize <= autoSizeMax holds. A loaded size of 20 with limits 30
    // and 10 ends with both limits at 20.
    pointSize = Clamp(pointSize, 0, kLargestSize);
    autoSizeMin = Clamp(autoSizeMin, 0, pointSize);
    autoSizeMax = Clamp(autoSizeMax, pointSize, kLargestSize);
}
} // namespace OrvexEngine::UI

using OrvexEngine::UI::TextFontSettings;

ZALTRO_CLASS_NAMED(TextFontSettings, "OrvexEngine.UI", "TextFontSettings", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    using T = TextFontSettings;
    using OrvexEngine::SerializeField;
    using OrvexEngine::Serialization::FormerlySerializedAsAttribute;
    // The former name lets data saved under it still load into the renamed field, so it must stay
    // as long as such data exists.
    c.Field("fontAsset", &T::fontAsset).Private().Attr<SerializeField>().Attr<FormerlySerializedAsAttribute>("font");
    c.Field("pointSize", &T::pointSize)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("fontSize");
    c.Field("textStyle", &T::textStyle)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("fontStyle");
    c.Field("autoSize", &T::autoSize).Private().Attr<SerializeField>();
    c.Field("autoSizeMin", &T::autoSizeMin).Private().Attr<SerializeField>();
    c.Field("autoSizeMax", &T::autoSizeMax).Private().Attr<SerializeField>();
    c.Field("anchor", &T::anchor).Private().Attr<SerializeField>().Attr<FormerlySerializedAsAttribute>("alignment");
    c.Field("alignToGlyphBounds", &T::alignToGlyphBounds).Private().Attr<SerializeField>();
    c.Field("markupEnabled", &T::markupEnabled)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("richText");
    c.Field("horizontalWrap", &T::horizontalWrap).Private().Attr<SerializeField>();
    c.Field("verticalWrap", &T::verticalWrap).Private().Attr<SerializeField>();
    c.Field("lineSpacingFactor", &T::lineSpacingFactor).Private().Attr<SerializeField>();
    c.Implements<OrvexEngine::ISerializationCallbackReceiver>();
    c.Ctor<&T::ctor>();
}
