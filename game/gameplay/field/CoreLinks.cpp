/*
 * Implements the shared services over static state, so all callers see the same flags, log and
 * page list. Money and material stock are kept in the save tables instead, which is why Reset
 * leaves them untouched. The log and the page list don't exist until something is first added.
 */
#include "game/gameplay/field/CoreLinks.h"

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/presentation/windows/UIManager.h"
#include "zaltro/register.h"

using System::String;

void CoreLinks::PlaySound(Ref<OrvexEngine::AudioSource> source)
{
    if (battleViewOpen)
        return;
    // The volume is read at every play, so a changed setting applies from the next sound on.
    source->set_volume(OrvexEngine::PlayerPrefs::GetFloat(String::FromUtf8(kPrefEffectsVolume), 0.0f));
    source->Play();
}

Ref<String> CoreLinks::GetText(int32_t id)
{
    Ref<MasterTables::Table> texts = GameState::masterData->GetTexts();
    return (*(*texts)[id])[GameState::languageIndex];
}

int32_t CoreLinks::GetMoney()
{
    return SaveTables::Money();
}

void CoreLinks::SetMoney(int32_t value)
{
    SaveTables::Money() = value < 0 ? 0 : value;
}

void CoreLinks::AddLogLine(Ref<String> line)
{
    // The list is null at the start and after Reset, so code reading it directly must allow for
    // that.
    if (logLines == nullptr)
        logLines = zaltro::New<System::Collections::Generic::List<Ref<String>>>();
    logLines->Add(line);
}

void CoreLinks::LogColoured(Ref<String> line, OrvexEngine::Color colour)
{
    // The log shows coloured lines as rich text.
    char hex[16];
    // Clamps to 0..1 and rounds to the nearest byte, so each channel fits two hex digits: 1, 0.5,
    // 0 becomes #ff8000. Alpha is ignored.
    auto byte = [](float c) { return int(c < 0 ? 0 : c > 1 ? 255 : c * 255.0f + 0.5f); };
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", byte(colour.r), byte(colour.g), byte(colour.b));
    AddLogLine(String::Concat(String::FromUtf8(std::string("<color=") + hex + ">"), line, ZSTR(u"</color>")));
}

void CoreLinks::OpenPopup(int32_t page)
{
    // With the guide off the page isn't recorded at all, so it won't turn up later.
    if (guideOff)
        return;
    if (popupsOpened == nullptr)
        popupsOpened = zaltro::New<System::Collections::Generic::List<int32_t>>();
    popupsOpened->Add(page);
}

// Works in two passes so that a shortage of one material leaves the whole stock unchanged. A kind
// that lists no materials succeeds and takes nothing.
bool CoreLinks::ConsumeMaterials(int32_t kind)
{
    Ref<MasterTables::TextList> row = (*GameState::masterData->GetRows1130())[kind];
    Ref<SaveTableRecord::Ints> stock = SaveTables::StockCounts();
    int32_t ids[3], counts[3], n = 0;
    // Id and count sit side by side in columns 17/18, 19/20 and 21/22, at most three pairs, which
    // is what the arrays hold. A blank id or a row too short for the pair is skipped, and later
    // pairs move up.
    for (int32_t k = 17; k <= 21; k += 2)
    {
        if (row->Count() <= k + 1 || String::IsNullOrEmpty((*row)[k]))
            continue;
        ids[n] = RowValues::Int(row, k);
        counts[n] = RowValues::Int(row, k + 1);
        ++n;
    }
    for (int32_t j = 0; j < n; ++j)
        if ((*stock)[ids[j]] < counts[j])
            return false;
    for (int32_t j = 0; j < n; ++j)
        (*stock)[ids[j]] -= counts[j];
    return true;
}

void CoreLinks::ResumePauseMenu(Ref<OrvexEngine::GameObject> pauseMenu)
{
    OrvexEngine::Time::set_timeScale(float(gameSpeed == 0 ? 1 : gameSpeed));
    pauseMenu->SetActive(false);
}

// Drops the lists instead of emptying them, so a holder of the old log keeps its lines. A static
// added to this class needs its starting value here too.
void CoreLinks::Reset()
{
    uiManager = nullptr;
    leadCharacter = nullptr;
    companionCharacter = nullptr;
    menuCollapsed = battleViewOpen = storyRunning = guideOff = dragging = false;
    gameSpeed = 1;
    logLines = nullptr;
    popupsOpened = nullptr;
    isNotchScreen = false;
    menuIconLists = nullptr;
    soundPrefabs = nullptr;
    counterB = 0;
}

// Registers the static fields only; the services are called directly from C++.
ZALTRO_CLASS(CoreLinks, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.StaticField("uiManager", &CoreLinks::uiManager);
    c.StaticField("leadCharacter", &CoreLinks::leadCharacter);
    c.StaticField("companionCharacter", &CoreLinks::companionCharacter);
    c.StaticField("menuCollapsed", &CoreLinks::menuCollapsed);
    c.StaticField("battleViewOpen", &CoreLinks::battleViewOpen);
    c.StaticField("storyRunning", &CoreLinks::storyRunning);
    c.StaticField("guideOff", &CoreLinks::guideOff);
    c.StaticField("dragging", &CoreLinks::dragging);
    c.StaticField("gameSpeed", &CoreLinks::gameSpeed);
    c.StaticField("logLines", &CoreLinks::logLines);
    c.StaticField("popupsOpened", &CoreLinks::popupsOpened);
    c.StaticField("isNotchScreen", &CoreLinks::isNotchScreen);
    c.StaticField("menuIconLists", &CoreLinks::menuIconLists);
    c.StaticField("soundPrefabs", &CoreLinks::soundPrefabs);
    c.StaticField("counterB", &CoreLinks::counterB);
}
