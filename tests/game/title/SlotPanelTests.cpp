// The save-slot panel: slot names, starting a slot, deleting one behind its
// confirmation, and the cloud copies with their comparison dialog.

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

#include "System/Convert.h"
#include "game/core/GameKeys.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/platform/PlatformServices.h"
#include "game/title/CloudSaveSync.h"
#include "game/title/SceneLoader.h"
#include "game/title/SettingsManager.h"
#include "game/title/SlotDeletionConfirm.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/events/EventDispatch.h"
#include "ui-library/text/UIText.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::S;
using gameworld::U;
using Texts = CloudSaveSync::Texts;

class SlotPanel : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        menu = Inactive<SettingsManager>("Title Menu");
        menu->mainPanel = Make("Main Panel");
        menu->masterData = GameState::masterData;
        Ref<GameObject> loading = Make("Loading Overlay");
        loading->SetActive(false);
        Ref<SceneLoader> loader = loading->AddComponent<SceneLoader>();
        loader->skipStartRoutine = true;
        loader->loadingText = Make("Loading Text")->AddComponent<OrvexEngine::UI::UIText>();
        loader->loadingImage = Make("Loading Picture")->AddComponent<OrvexEngine::UI::UIImage>();
        loader->loadingSprites = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>>();
        loader->loadingSprites->Add(nullptr);
        loader->baseTextOther = S("Loading");
        loader->baseTextLanguage1 = S("Chargement");
        panel = Make("Slot Panel")->AddComponent<CloudSaveSync>();
        panel->settingsManager = menu;
        panel->loadingObject = loading;
        panel->slotListObject = Make("Slot List");
        panel->slotNameTexts = TextList(3, "Name");
        panel->slotTextsA = TextList(4, "Select");
        panel->slotTextsB = TextList(3, "Delete", true);
        panel->cloudButtons = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
        for (int i = 0; i < 6; ++i)
        {
            panel->cloudButtons->Add(Make(("Cloud " + std::to_string(i)).c_str()));
            (*panel->cloudButtons)[i]->AddComponent<OrvexEngine::UI::UIButton>();
            (*panel->cloudButtons)[i]->SetActive(false);
        }
        panel->deleteDialog = Make("Delete Dialog");
        panel->deleteDialog->SetActive(false);
        Ref<SlotDeletionConfirm> confirm = panel->deleteDialog->AddComponent<SlotDeletionConfirm>();
        confirm->labels = TextList(3, "Question");
        confirm->owner = panel;
        panel->compareDialog = Make("Compare Dialog");
        panel->compareDialog->SetActive(false);
        panel->compareText = Make("Compare Text")->AddComponent<OrvexEngine::UI::UIText>();
        Ref<GameObject> confirmButton = Make("Confirm");
        confirmButton->AddComponent<OrvexEngine::UI::UIButton>();
        panel->confirmText = Make("Confirm Label", confirmButton)->AddComponent<OrvexEngine::UI::UIText>();
        panel->cancelText = Make("Cancel Label")->AddComponent<OrvexEngine::UI::UIText>();
    }
    // Labels, each on a button of its own when asked (the delete buttons).
    Ref<Texts> TextList(int count, const char* stem, bool onButtons = false)
    {
        Ref<Texts> list = zaltro::New<Texts>();
        for (int i = 0; i < count; ++i)
        {
            const std::string name = std::string(stem) + " " + std::to_string(i);
            Ref<GameObject> label;
            if (onButtons)
            {
                Ref<GameObject> button = Make(name.c_str());
                button->AddComponent<OrvexEngine::UI::UIButton>();
                label = Make((name + " Label").c_str(), button);
            }
            else
                label = Make(name.c_str());
            list->Add(label->AddComponent<OrvexEngine::UI::UIText>());
        }
        return list;
    }
    bool DeleteOn(int s)
    {
        return (*panel->slotTextsB)[s]
            ->get_transform()
            ->get_parent()
            ->get_gameObject()
            ->GetComponent<OrvexEngine::UI::UIButton>()
            ->GetInteractable();
    }
    // Writes slot s with a name (null: the slot file of a new game without one).
    void WriteSlot(int s, const char* name)
    {
        Ref<SaveSlot> slot = zaltro::New<SaveSlot>(s);
        slot->record->slotLabel = name ? S(name) : nullptr;
        slot->record->money = 100 + s;
        slot->Save();
    }
    std::string Path(int s) { return U(zaltro::New<SaveSlot>(s)->SlotFilePath()); }
    std::string Name(int s) { return U((*panel->slotNameTexts)[s]->GetText()); }
    bool ConfirmOn()
    {
        return panel->confirmText->get_transform()
            ->get_parent()
            ->get_gameObject()
            ->GetComponent<OrvexEngine::UI::UIButton>()
            ->GetInteractable();
    }

    Ref<SettingsManager> menu;
    Ref<CloudSaveSync> panel;
};

TEST_F(SlotPanel, TheSlotsShowTheirNamesAndTheCloudButtonsOnlyForGameCenter)
{
    WriteSlot(1, "Mira");
    WriteSlot(2, "");
    for (int kind : {6, 2})
    {
        PlatformServices::Instance = nullptr;
        MakeFacade(kind);
        panel->RefreshSlotLabels();
        EXPECT_EQ(Name(0), "T203L0");
        // A named slot says its money under its name (money 100 + 1).
        EXPECT_EQ(Name(1), "Mira\n101 G");
        EXPECT_EQ(Name(2), "T203L0");
        for (int s = 0; s < 3; ++s)
        {
            EXPECT_EQ(U((*panel->slotTextsA)[s]->GetText()), "T204L0");
            EXPECT_EQ(U((*panel->slotTextsB)[s]->GetText()), "T205L0");
        }
        EXPECT_EQ(U((*panel->slotTextsA)[3]->GetText()), "T195L0");
        EXPECT_EQ((*panel->cloudButtons)[5]->get_activeSelf(), kind == 2);
    }
}

// Each slot's upload is lit only when the slot holds a game, its download
// only when the cloud holds a copy of it (asked slot by slot, answered by
// the end of each frame).
TEST_F(SlotPanel, TheCloudButtonsAreLitOnlyWhereThereIsSomethingToSendOrFetch)
{
    WriteSlot(0, "Mira");
    WriteSlot(2, "Bo");
    E().cloudAnswersAtOnce = true;
    E().cloud["1_time"] = "Monday";
    E().cloud["2_time"] = "Tuesday";
    MakeFacade(2);
    panel->RefreshSlotLabels();
    Frames(4);
    auto lit = [&](int i)
    { return (*panel->cloudButtons)[i]->GetComponent<OrvexEngine::UI::UIButton>()->GetInteractable(); };
    // Upload and download of slots 0, 1 and 2.
    const std::pair<bool, bool> expected[] = {{true, false}, {false, true}, {true, true}};
    for (int s = 0; s < 3; ++s)
    {
        EXPECT_EQ(lit(2 * s), expected[s].first) << "upload " << s;
        EXPECT_EQ(lit(2 * s + 1), expected[s].second) << "download " << s;
    }
    // A cloud that does not answer in time offers no download.
    E().cloudAnswersAtOnce = false;
    panel->RefreshSlotLabels();
    Frames(4);
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(lit(2 * s + 1)) << "download " << s;
    EXPECT_TRUE(lit(0));
}

// A tap on an unlit Upload (a slot with no game), Download (no copy in the
// cloud) or Delete (a slot with no game) says on the panel's reason line
// why nothing happens; a lit one leaves the line as it is, and the next
// refresh clears it.
TEST_F(SlotPanel, ATapOnAnUnlitButtonSaysWhyOnThePanel)
{
    using namespace OrvexEngine::EventSystems;
    // Text 26: parts 0 to 70 empty but 70, then 71 to 73.
    std::string row;
    for (int part = 0; part < 71; ++part)
        row += part == 70 ? "offer|" : "|";
    row += "nothing to upload|nothing to download|nothing to delete|74";
    (*GameState::masterData->GetTexts())[26]->set_Item(0, S(row.c_str()));
    Ref<OrvexEngine::UI::UIText> reason =
        Make(CloudSaveSync::kReasonName, panel->slotListObject)->AddComponent<OrvexEngine::UI::UIText>();
    WriteSlot(0, "Mira");
    E().cloudAnswersAtOnce = true;
    E().cloud["1_time"] = "Monday";
    MakeFacade(2);
    panel->RefreshSlotLabels();
    Frames(4);
    Ref<PointerEventRecord> click = zaltro::New<PointerEventRecord>(nullptr);
    click->pointerButton = PointerButton::Left;
    auto tap = [&](const Ref<GameObject>& button)
    {
        EventDispatch::SendToObject<PressListener>(button, click, EventDispatch::pressHandler());
        EventDispatch::SendToObject<ClickListener>(button, click, EventDispatch::clickHandler());
    };
    auto cloud = [&](int i) { return (*panel->cloudButtons)[i]; };
    auto remove = [&](int s) { return (*panel->slotTextsB)[s]->get_transform()->get_parent()->get_gameObject(); };
    const struct
    {
        const char* what;
        Ref<GameObject> button;
        const char* said; // the line after the tap
    } cases[] = {
        {"slot 1's upload, an empty slot", cloud(2), "nothing to upload"},
        {"slot 0's download, no copy in the cloud", cloud(1), "nothing to download"},
        {"slot 2's delete, an empty slot", remove(2), "nothing to delete"},
        {"slot 0's delete, lit: the line stays", remove(0), "nothing to delete"},
        {"slot 1's download, lit: the line stays", cloud(3), "nothing to delete"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        tap(c.button);
        EXPECT_EQ(U(reason->GetText()), c.said);
    }
    panel->compareDialog->SetActive(false);
    panel->deleteDialog->SetActive(false);
    panel->RefreshSlotLabels();
    EXPECT_EQ(U(reason->GetText()), "");
}

// A slot file that cannot be read keeps text 344 on its line; the others
// still show their names.
TEST_F(SlotPanel, AnUnreadableSlotShowsText344)
{
    WriteSlot(0, "Mira");
    WriteSlot(1, "Bo");
    {
        std::ofstream damaged(Path(1), std::ios::binary | std::ios::trunc);
        damaged << "not a save record";
    }
    MakeFacade(6);
    panel->RefreshSlotLabels();
    EXPECT_EQ(Name(0), "Mira\n100 G");
    EXPECT_EQ(Name(1), "T344L0");
    EXPECT_EQ(Name(2), "T203L0");
}

// An empty slot (no file, or a file with no name) has nothing to delete;
// a named or unreadable one keeps its Delete. Money reads in groups of
// three, by the language's mark.
TEST_F(SlotPanel, OnlyASlotWithSomethingInItOffersDeleteAndItsMoneyIsGrouped)
{
    WriteSlot(1, "Mira");
    WriteSlot(2, "");
    MakeFacade(6);
    panel->RefreshSlotLabels();
    EXPECT_FALSE(DeleteOn(0));
    EXPECT_TRUE(DeleteOn(1));
    EXPECT_FALSE(DeleteOn(2));
    {
        Ref<SaveSlot> slot = zaltro::New<SaveSlot>(1);
        slot->record->money = 625711;
        slot->Save();
    }
    {
        std::ofstream damaged(Path(2), std::ios::binary | std::ios::trunc);
        damaged << "not a save record";
    }
    // An unreadable slot keeps its Delete (the reading sets the file aside,
    // so a later refresh finds the slot empty).
    panel->RefreshSlotLabels();
    EXPECT_EQ(Name(2), "T344L0");
    EXPECT_TRUE(DeleteOn(2));
    const std::pair<int, const char*> cases[] = {
        {0, "Mira\n625,711 G"}, {1, "Mira\n625\u00a0711 G"}, {2, "Mira\n625.711 G"}};
    for (const auto& [language, line] : cases)
    {
        GameState::languageIndex = language;
        panel->RefreshSlotLabels();
        EXPECT_EQ(Name(1), line) << language;
    }
    GameState::languageIndex = 0;
}

TEST_F(SlotPanel, AnEmptySlotStartsTheNewGameAndANamedOneTheGame)
{
    WriteSlot(1, "Mira");
    const std::pair<int, const char*> cases[] = {{0, "NewGame"}, {1, "Game"}};
    for (const auto& [s, scene] : cases)
    {
        E().scenesLoaded.clear();
        panel->loadingObject->SetActive(false);
        panel->slotListObject->SetActive(true);
        panel->SelectSlot(s);
        EXPECT_EQ(FakeEngine::prefs[PrefKeys::kCurrentSlot], s);
        EXPECT_TRUE(panel->loadingObject->get_activeSelf());
        EXPECT_FALSE(panel->slotListObject->get_activeSelf());
        Frames(3);
        EXPECT_EQ(E().scenesLoaded, std::vector<std::string>{scene});
    }
}

TEST_F(SlotPanel, ASlotIsDeletedOnlyOnConfirmation)
{
    WriteSlot(1, "Mira");
    panel->RefreshSlotLabels();
    panel->AskDeleteSlot(1);
    Ref<SlotDeletionConfirm> dialog = panel->deleteDialog->GetComponent<SlotDeletionConfirm>();
    EXPECT_TRUE(panel->deleteDialog->get_activeSelf());
    EXPECT_EQ(dialog->slotIndex, 1);
    EXPECT_EQ(U((*dialog->labels)[0]->GetText()), "T206L0");
    EXPECT_EQ(U((*dialog->labels)[2]->GetText()), "T208L0");
    dialog->ToggleView();
    EXPECT_FALSE(panel->deleteDialog->get_activeSelf());
    EXPECT_TRUE(std::filesystem::exists(Path(1)));
    panel->AskDeleteSlot(1);
    dialog->Confirm();
    EXPECT_FALSE(panel->deleteDialog->get_activeSelf());
    EXPECT_FALSE(std::filesystem::exists(Path(1)));
    EXPECT_EQ(Name(1), "T203L0");
}

TEST_F(SlotPanel, TheComparisonShowsBothTimesAndOffersOnlyWhatCanBeSent)
{
    WriteSlot(1, "Mira");
    const std::string local = U(zaltro::New<SaveSlot>(1)->GetSaveTimestamp());
    // No answer after four frames: the cloud time reads text 203, the
    // word of a slot with no copy (text 202 is the title's Quit label).
    panel->OpenDownloadDialog(1);
    Frames(3);
    EXPECT_FALSE(panel->compareDialog->get_activeSelf()) << "the answer is awaited";
    Frames(2);
    EXPECT_TRUE(panel->compareDialog->get_activeSelf());
    EXPECT_EQ(U(panel->compareText->GetText()), "T368L0T369L0: " + local + "\n\u2601 T369L0: T203L0\nT367L0");
    EXPECT_FALSE(ConfirmOn()); // nothing to download
    EXPECT_EQ(U(panel->confirmText->GetText()), "T328L0");
    EXPECT_EQ(U(panel->cancelText->GetText()), "T329L0");
    // An answer in time; an upload of a slot without a file has nothing to send.
    E().cloudAnswersAtOnce = true;
    E().cloud["0_time"] = "Monday";
    panel->OpenUploadDialog(0);
    Frame();
    EXPECT_EQ(U(panel->compareText->GetText()), "T368L0T369L0: T203L0\n\u2601 T369L0: Monday\nT366L0");
    EXPECT_FALSE(ConfirmOn());
    E().cloud["1_time"] = "Tuesday";
    panel->OpenUploadDialog(1);
    Frame();
    EXPECT_EQ(U(panel->compareText->GetText()), "T368L0T369L0: " + local + "\n\u2601 T369L0: Tuesday\nT366L0");
    EXPECT_TRUE(ConfirmOn());
}

TEST_F(SlotPanel, UploadsWriteDataThenTimeAndFailedDownloadsLeaveTheSlot)
{
    WriteSlot(1, "Mira");
    WriteSlot(2, "Kestrel");
    const std::string before = U(System::Convert::ToBase64String(zaltro::New<SaveSlot>(2)->ExportBytes()));
    // Upload slot 1.
    panel->transferSlot = 1;
    panel->uploadMode = true;
    panel->ConfirmTransfer();
    EXPECT_EQ(E().cloudWrites, (std::vector<std::string>{"1", "1_time"}));
    EXPECT_EQ(E().cloud["1"], U(System::Convert::ToBase64String(zaltro::New<SaveSlot>(1)->ExportBytes())));
    // Downloads into slot 2: an error, then bytes that are not a record, then slot 1's copy.
    E().cloud["2"] = E().cloud["1"];
    const std::string notARecord = U(System::Convert::ToBase64String(zaltro::Array<uint8_t>::New(40)));
    struct Case
    {
        bool error;
        const std::string* base64;
        const char* name;
        const char* line; // the panel's line: the name and the slot's money
    };
    const Case cases[] = {{true, nullptr, "Kestrel", "Kestrel\n102 G"},
                          {false, &notARecord, "Kestrel", "Kestrel\n102 G"},
                          {false, nullptr, "Mira", "Mira\n101 G"}};
    for (const Case& c : cases)
    {
        panel->transferSlot = 2;
        panel->uploadMode = false;
        panel->ConfirmTransfer();
        EXPECT_EQ(E().dataRequested, "2");
        AnswerDataRequest(c.error, c.base64);
        Frame();
        EXPECT_EQ(U(zaltro::New<SaveSlot>(2)->record->slotLabel), c.name);
        EXPECT_EQ(Name(2), c.line);
    }
    EXPECT_TRUE(FakeEngine::Logged("not a save record", 2));
    EXPECT_NE(before, E().cloud["2"]);
}
} // namespace
