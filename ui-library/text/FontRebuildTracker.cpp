/*
 * Keeps a map from font to the set of texts drawn with it, held by one shared instance behind
 * static methods. Track and Untrack maintain the map and the subscription to the font event, and
 * that event calls RebuildForFont, which passes it on to the texts of the one font.
 */
#include "ui-library/text/FontRebuildTracker.h"

#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
void FontRebuildTracker::ctor()
{
    textsByFont = zaltro::New<Map>();
    rebuildCallback = zaltro::BindStatic<Font::TextureRebuiltHandler, &FontRebuildTracker::RebuildForFont>();
}

Ref<FontRebuildTracker> FontRebuildTracker::GetInstance()
{
    // Created on the first call; the language makes this initialisation happen once.
    static Ref<FontRebuildTracker> instance = zaltro::New<FontRebuildTracker>();
    return instance;
}

void FontRebuildTracker::Track(Ref<UIText> text)
{
    if (text == nullptr)
        return;
    Ref<Font> font = text->GetFont();
    if (font == nullptr)
        return;
    Ref<FontRebuildTracker> self = GetInstance();
    Ref<TextSet> set;
    if (!self->textsByFont->TryGetValue(font, set))
    {
        // Tested before the font is added, so only the step from no fonts to one subscribes; a
        // second font finds the count at 1.
        if (self->textsByFont->get_Count() == 0)
            Font::add_textureRebuilt(self->rebuildCallback);
        set = zaltro::New<TextSet>();
        self->textsByFont->Add(font, set);
    }
    set->AddUnique(text);
}

void FontRebuildTracker::Untrack(Ref<UIText> text)
{
    if (text == nullptr)
        return;
    // The set is found through the text's current font, so a text must be untracked before its
    // font changes and tracked again afterwards.
    Ref<Font> font = text->GetFont();
    if (font == nullptr)
        return;
    Ref<FontRebuildTracker> self = GetInstance();
    Ref<TextSet> set;
    if (!self->textsByFont->TryGetValue(font, set))
        return;
    set->Remove(text);
    if (set->get_Count() != 0)
        return;
    // Empty sets are not kept, so a map count of zero means that no text is tracked, which the
    // unsubscribe below and IsSubscribed rely on.
    self->textsByFont->Remove(font);
    if (self->textsByFont->get_Count() == 0)
        Font::remove_textureRebuilt(self->rebuildCallback);
}

void FontRebuildTracker::RebuildForFont(Ref<Font> font)
{
    Ref<TextSet> set;
    if (font.get() == nullptr || !GetInstance()->textsByFont->TryGetValue(font, set))
        return;
    // A text may untrack itself while it rebuilds; walk the live list by
    // index so that a removal does not skip the next text.
    for (int32_t i = 0; i < set->get_Count(); ++i)
        set->m_List->get_Item(i)->OnFontTextureRebuilt();
}

bool FontRebuildTracker::IsSubscribed()
{
    return GetInstance()->textsByFont->get_Count() != 0;
}
} // namespace OrvexEngine::UI

using OrvexEngine::UI::FontRebuildTracker;

ZALTRO_CLASS_NAMED(FontRebuildTracker, "OrvexEngine.UI", "FontRebuildTracker", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    using T = FontRebuildTracker;
    c.Field("textsByFont", &T::textsByFont).Private();
    c.Field("rebuildCallback", &T::rebuildCallback).Private();
    c.Ctor<&T::ctor>();
    c.StaticMethod<&T::RebuildForFont>("RebuildForFont");
}
