#pragma once
// LanguageLabel: a scene label that follows the player's language, reading
// the title menu's text table on the title and the game's in the game.

#include "core/objects/Component.h"

class SettingsManager;

// A scene label in the player's language: a row of the text table where
// the table holds the label (textId, when fromTextTable is set; on the
// title the table is the title menu's), else the game's own words, which
// the scene writes in each of the four languages (English where the scene
// left the player's empty). It follows the game's language: a language
// applied in the settings relabels it at the next frame.
class LanguageLabel final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(LanguageLabel)
    Ref<System::String> english;
    Ref<System::String> french;
    Ref<System::String> german;
    Ref<System::String> spanish;
    bool fromTextTable;
    int32_t textId;
    // A row that holds several texts ("|" between them): 1 + the index of
    // the one the label shows; 0 shows the whole row.
    int32_t rowPart;
    Ref<SettingsManager> titleMenu;
    int32_t shownLanguage; // run time: the language last shown, -1 before
    bool tableRead;        // run time: whether the table was there to read
    void Setup();
    void Follow();
};
