/*
 * Keeps a text component in the current language. Setup takes the text from a row of the text
 * table, or one "|"-separated part of it, and falls back to the label's own four strings when the
 * table gives nothing. Follow runs each frame and calls Setup again when the language changes or
 * the table arrives late.
 */
#include "game/title/LanguageLabel.h"

#include <string>
#include <string_view>

#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/title/SettingsManager.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using System::String;

namespace
{
// The text table a label reads: the title menu's on the title, the game's
// in the game; null before either is loaded.
Ref<MasterTables::Table> LabelTable(const Ref<SettingsManager>& titleMenu)
{
    // The title menu has its own master data, so a label with a living `titleMenu` never reads
    // GameState's.
    Ref<MasterDataManager> data =
        OrvexEngine::Object::IsAlive(titleMenu) ? titleMenu->masterData : GameState::masterData;
    return data.get() && data->tables.get() ? data->GetTexts() : nullptr;
}
} // namespace

void LanguageLabel::Setup()
{
    const int32_t language = GameState::languageIndex;
    // Recorded before any return, since Follow compares against it and would otherwise run Setup
    // every frame.
    shownLanguage = language;
    tableRead = false;
    if (fromTextTable)
    {
        Ref<MasterTables::Table> table = LabelTable(titleMenu);
        // Notes that a table was there, not that the row was usable: a bad `textId` falls back
        // once instead of being tried again each frame.
        tableRead = table.get() != nullptr;
        // The checks go from the outside in: table, row number, row, language column, text. Each
        // one guards the access after it, so their order matters.
        if (table.get() && textId >= 0 && textId < table->get_Length() && (*table)[textId].get() && language >= 0 &&
            language < (*table)[textId]->Count() && !String::IsNullOrEmpty((*(*table)[textId])[language]))
        {
            Ref<String> row = (*(*table)[textId])[language];
            // Parts count from 1 here, and 0 means the whole row. For "a|b|c" and part 2 the loop
            // runs once, `from` becomes 2 and "b" is taken; part 4 runs out of bars and gives
            // null.
            if (rowPart > 0)
            {
                // The part's text, or none where the row has fewer parts.
                const std::u16string_view all = row->View();
                size_t from = 0;
                for (int32_t k = 1; k < rowPart && from != std::u16string_view::npos; ++k)
                    if (const size_t bar = all.find(u'|', from); bar != std::u16string_view::npos)
                        from = bar + 1;
                    else
                        from = std::u16string_view::npos;
                const size_t to = from == std::u16string_view::npos ? from : all.find(u'|', from);
                row = from == std::u16string_view::npos
                          ? nullptr
                          : String::FromUtf16(
                                std::u16string(all.substr(from, to == std::u16string_view::npos ? to : to - from)));
            }
            // An empty or missing part is not shown as a blank label but goes on to the fixed
            // strings.
            if (!String::IsNullOrEmpty(row))
            {
                GetComponent<OrvexEngine::UI::UIText>()->SetText(row);
                return;
            }
        }
    }
    // The order is that of the language index: 0 English, 1 French, 2 German, 3 Spanish.
    const Ref<String> texts[4] = {english, french, german, spanish};
    // An index outside the four, or a string left empty, ends in the English text.
    Ref<String> text = language >= 0 && language < 4 ? texts[language] : nullptr;
    GetComponent<OrvexEngine::UI::UIText>()->SetText(String::IsNullOrEmpty(text) ? english : text);
}

void LanguageLabel::Follow()
{
    // A table label shown before the title's master data was loaded takes
    // the table's row once it is there.
    if (GameState::languageIndex != shownLanguage || (fromTextTable && !tableRead && LabelTable(titleMenu).get()))
        Setup();
}

// Setup runs as Start and Follow as Update, so a language change reaches a visible label without
// anyone notifying it.
ZALTRO_CLASS(LanguageLabel, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("english", &LanguageLabel::english);
    c.Field("french", &LanguageLabel::french);
    c.Field("german", &LanguageLabel::german);
    c.Field("spanish", &LanguageLabel::spanish);
    c.Field("fromTextTable", &LanguageLabel::fromTextTable);
    c.Field("textId", &LanguageLabel::textId);
    c.Field("rowPart", &LanguageLabel::rowPart);
    c.Field("titleMenu", &LanguageLabel::titleMenu);
    c.Field("shownLanguage", &LanguageLabel::shownLanguage).Private();
    c.Field("tableRead", &LanguageLabel::tableRead).Private();
    c.Method<&LanguageLabel::Setup>("Start");
    c.Method<&LanguageLabel::Follow>("Update");
}
