/*
 * Fills the slot list from the three saves and carries out what the player picks there: play,
 * delete, upload or download. The cloud store answers by callback, so the routines ask, wait up to
 * four frames and read the answer from `cloudTime`, which the slots' check and the comparison
 * dialog share and clear before asking. A transfer takes two steps: the dialog routine stores slot
 * and direction, and ConfirmTransfer later acts on them. A deletion or a download ends by building
 * the labels anew.
 */
#include "game/title/CloudSaveSync.h"

#include "System/DateTime.h"
#include "System/Number.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/UnlitTaps.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/CloudStore.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/title/SceneLoader.h"
#include "game/title/SettingsManager.h"
#include "game/title/SlotDeletionConfirm.h"
#include "ui-library/controls/Button.h"
#include "ui-library/events/EventTrigger.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::PlayerPrefs;
using System::String;

namespace
{
// Converts from UTF-8, which matters for kLineStart, whose cloud sign is not ASCII.
Ref<String> Literal(const char* text)
{
    return String::FromUtf8(text);
}
} // namespace

Ref<String> CloudSaveSync::Text(int32_t n)
{
    return settingsManager->TitleText(n);
}

Ref<String> CloudSaveSync::DataKey(int32_t s)
{
    return System::Int32::ToString(s);
}

// Slot 1 keeps its data under "1" and its upload time under "1_time". Upload, download and both
// checks must agree on these keys.
Ref<String> CloudSaveSync::TimeKey(int32_t s)
{
    return String::Concat(System::Int32::ToString(s), Literal(kTimeKeySuffix));
}

// Writes one part of text 26 on the reason line, counting from 0; a negative part clears the line.
// Without a slot list, or without a text of that name in it, nothing happens.
void CloudSaveSync::SayWhy(int32_t part)
{
    Ref<OrvexEngine::Transform> line = OrvexEngine::Object::IsAlive(slotListObject)
                                           ? slotListObject->get_transform()->Find(Literal(kReasonName))
                                           : nullptr;
    Ref<OrvexEngine::UI::UIText> text =
        line != nullptr ? line->get_gameObject()->GetComponent<OrvexEngine::UI::UIText>() : nullptr;
    if (text == nullptr)
        return;
    if (part < 0)
    {
        text->SetText(String::Empty());
        return;
    }
    // Text 26 holds its parts "|"-joined.
    const Ref<String> all = Text(TextIds::kTopLevel);
    const std::u16string_view view = all->View();
    // Each turn moves `from` past one bar. For "a|b|c" and part 1, `from` becomes 2, the next bar
    // is at 3 and "b" is shown. For part 3 no bar is left after the second one, `from` becomes
    // npos and the line is cleared.
    size_t from = 0;
    for (int32_t k = 0; k < part && from != std::u16string_view::npos; ++k)
    {
        const size_t bar = view.find(u'|', from);
        from = bar == std::u16string_view::npos ? bar : bar + 1;
    }
    if (from == std::u16string_view::npos)
    {
        text->SetText(String::Empty());
        return;
    }
    // The last part has no bar after it; npos as the length then takes the rest of the text.
    const size_t to = view.find(u'|', from);
    text->SetText(
        String::FromUtf16(std::u16string(view.substr(from, to == std::u16string_view::npos ? to : to - from))));
}

void CloudSaveSync::HearUnlitTaps(Ref<OrvexEngine::GameObject> button, int32_t part)
{
    // A lit button does what it says; the line is left for the unlit ones.
    Ref<CloudSaveSync> self(this);
    HearTapsWhileUnlit(button != nullptr ? button->GetComponent<OrvexEngine::UI::UIButton>() : nullptr,
                       [self, part]
                       {
                           // The listener can outlive the panel, so the panel is checked again at
                           // the time of the tap.
                           if (OrvexEngine::Object::IsAlive(self))
                               self->SayWhy(part);
                       });
}

// Rebuilds the whole panel: names, button captions, which buttons are lit, and the cloud buttons
// where they apply. It also clears the reason line, since an old reason may no longer hold.
void CloudSaveSync::RefreshSlotLabels()
{
    SayWhy(-1);
    for (int32_t s = 0; s < 3; ++s)
    {
        // The loop reuses the `slot` field and leaves it on slot 2, so later operations build the
        // slot they need instead of relying on it.
        slot = zaltro::New<SaveSlot>(s);
        Ref<OrvexEngine::UI::UIText> name = (*slotNameTexts)[s];
        // The unreadable text is set first and replaced only once the record has been read, so
        // each failure below leaves it standing.
        name->SetText(Text(TextIds::kUnreadableSave));
        // Stays false for a damaged or unreadable save, so Delete stays lit there; only a record
        // that reads as having no label dims it.
        bool empty = false;
        // A file that could not be read was set aside and the slot starts
        // anew: its line keeps text 344 instead of the new-game name.
        if (!slot->damagedFile.get())
        {
            try
            {
                Ref<String> label = SaveTables::SlotLabel(slot->record);
                empty = String::IsNullOrEmpty(label);
                // A named slot says what it holds under its name: the
                // workshop's money, grouped as the money box shows it.
                name->SetText(
                    empty ? Text(TextIds::kEmptySlot)
                          : String::Concat(label, Literal(kSlotLineBreak),
                                           GroupedDigits::Of(SaveTables::Money(slot->record), GameState::languageIndex),
                                           Literal(kSlotMoneyUnit)));
            }
            catch (const zaltro::ManagedException&)
            {
                // The record could not be read: its line keeps text 344.
            }
        }
        (*slotTextsA)[s]->SetText(Text(TextIds::kPlay));
        (*slotTextsB)[s]->SetText(Text(TextIds::kDeleteSlot));
        // An empty slot has nothing to delete: its Delete does not look
        // or act as if it had.
        for (Ref<OrvexEngine::Transform> t = (*slotTextsB)[s]->get_transform(); t != nullptr; t = t->get_parent())
            if (Ref<OrvexEngine::UI::UIButton> b = t->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>();
                b != nullptr)
            {
                // The button sits on the caption or on one of its ancestors; the climb ends at the
                // nearest one found.
                b->SetInteractable(!empty);
                HearUnlitTaps(b->get_gameObject(), TextIds::kNothingToDelete);
                break;
            }
    }
    (*slotTextsA)[3]->SetText(Text(TextIds::kTitleScreen));
    // Entry 3 of `slotTextsA` is the panel's way back to the title and not a slot, so that list
    // needs four entries where the others need three.
    Ref<PlatformServices> facade = PlatformServices::Instance;
    if (OrvexEngine::Object::IsAlive(facade) && facade->kind == 2 && cloudButtons.get())
    {
        // The cloud buttons are switched on only in this branch; otherwise this method leaves them
        // as they are.
        for (int32_t i = 0; i < cloudButtons->Count(); ++i)
            (*cloudButtons)[i]->SetActive(true);
        // A slot's upload is lit only when the slot holds a game, its
        // download only when the cloud holds a copy (asked slot by slot).
        for (int32_t s = 0; s < 3 && 2 * s + 1 < cloudButtons->Count(); ++s)
        {
            // The buttons come in pairs, upload first: slot 1 has entries 2 and 3. A list of four
            // buttons therefore serves slots 0 and 1, and the loop's bound skips slot 2.
            SetCloudButton(2 * s, zaltro::New<SaveSlot>(s)->GetSaveTimestamp().get() != nullptr);
            // Downloads start dimmed and are lit one by one by CloudCopiesRoutine, so a question
            // that gets no answer leaves them dimmed.
            SetCloudButton(2 * s + 1, false);
            HearUnlitTaps((*cloudButtons)[2 * s], TextIds::kNothingToUpload);
            HearUnlitTaps((*cloudButtons)[2 * s + 1], TextIds::kNothingToDownload);
        }
        if (get_gameObject()->get_activeInHierarchy())
            StartCoroutine(CloudCopiesRoutine().AsEnumerator());
    }
}

void CloudSaveSync::SetCloudButton(int32_t i, bool on)
{
    if (Ref<OrvexEngine::UI::UIButton> b = (*cloudButtons)[i]->GetComponent<OrvexEngine::UI::UIButton>(); b != nullptr)
        b->SetInteractable(on);
}

// Asks for one slot at a time, because `cloudTime` holds a single answer and does not say which
// slot it belongs to.
zaltro::Iterator CloudSaveSync::CloudCopiesRoutine()
{
    for (int32_t s = 0; s < 3 && 2 * s + 1 < cloudButtons->Count(); ++s)
    {
        Ref<CloudStore::StringAnswer> answer =
            zaltro::Bind<CloudStore::StringAnswer, &CloudSaveSync::OnCloudTimeReceived>(Ref<CloudSaveSync>(this));
        // Without this the previous slot's time would end the wait at once and light the wrong
        // download.
        cloudTime = nullptr;
        CloudStore::AddStringAnswered(answer);
        CloudStore::RequestString(TimeKey(s));
        // The answer comes within a frame or two; one that has not come
        // after four counts as no copy.
        for (int32_t frame = 0; frame < 4 && !cloudTime.get(); ++frame)
            co_yield zaltro::New<OrvexEngine::WaitForEndOfFrame>();
        // An answer that comes after the wait must not be taken for the next slot's, so the
        // listener goes even when none has arrived.
        CloudStore::RemoveStringAnswered(answer);
        // Leaving here also keeps `cloudTime` as the dialog set it; the slots not yet asked stay
        // dimmed.
        if (compareDialog.get() && compareDialog->get_activeSelf())
            co_return; // a dialog opened meanwhile asks the cloud itself
        SetCloudButton(2 * s + 1, cloudTime.get() != nullptr);
    }
    cloudTime = nullptr;
}

// Starts the game on slot `s`. The choice travels to the next scene through the preference, which
// GameBootstrap reads to build its own SaveSlot, so it is written before the load begins.
void CloudSaveSync::SelectSlot(int32_t s)
{
    slot = zaltro::New<SaveSlot>(s);
    PlayerPrefs::SetInt(Literal(PrefKeys::kCurrentSlot), s);
    loadingObject->SetActive(true);
    slotListObject->SetActive(false);
    // A record without a label counts as empty, the same test the slot list uses, so a line shown
    // as empty leads to the new-game scene.
    const bool empty = String::IsNullOrEmpty(SaveTables::SlotLabel(slot->record));
    loadingObject->GetComponent<SceneLoader>()->LoadSceneAsync(
        Literal(empty ? SceneNames::kNewGame : SceneNames::kGame));
}

// Nothing is deleted here: the dialog gets the slot number, the question and the captions of its
// two answers.
void CloudSaveSync::AskDeleteSlot(int32_t s)
{
    deleteDialog->SetActive(true);
    deleteDialog->GetComponent<SlotDeletionConfirm>()->Show(s, Text(TextIds::kDeleteThisSave),
                                                            Text(TextIds::kDeleteConfirm), Text(TextIds::kKeep));
}

// Deletes without asking, so the confirmation has to come first. The labels are then rebuilt,
// which dims Delete if the slot now reads as empty.
void CloudSaveSync::DeleteSlot(int32_t s)
{
    slot = zaltro::New<SaveSlot>(s);
    slot->DeleteSlotFile(s);
    RefreshSlotLabels();
}

void CloudSaveSync::ClosePanel()
{
    settingsManager->mainPanel->SetActive(true);
    get_gameObject()->SetActive(false);
}

void CloudSaveSync::OpenUploadDialog(int32_t s)
{
    StartCoroutine(UploadDialogRoutine(s).AsEnumerator());
}

void CloudSaveSync::OpenDownloadDialog(int32_t s)
{
    StartCoroutine(DownloadDialogRoutine(s).AsEnumerator());
}

// Takes no slot: it acts on the `transferSlot` and `uploadMode` that the last dialog routine
// stored.
void CloudSaveSync::ConfirmTransfer()
{
    StartCoroutine(TransferRoutine().AsEnumerator());
}

// Reaches the button through its caption: the Button component must be on the direct parent of
// `confirmText`, so moving the caption in the scene breaks this.
void CloudSaveSync::SetConfirmInteractable(bool on)
{
    confirmText->get_transform()
        ->get_parent()
        ->get_gameObject()
        ->GetComponent<OrvexEngine::UI::UIButton>()
        ->SetInteractable(on);
}

// Takes one answer per question and stops listening. An error is stored as null, which the waiting
// routines cannot tell from silence, so they wait out their four frames and treat it as no copy.
void CloudSaveSync::OnCloudTimeReceived(bool error, Ref<String> text)
{
    CloudStore::RemoveStringAnswered(
        zaltro::Bind<CloudStore::StringAnswer, &CloudSaveSync::OnCloudTimeReceived>(Ref<CloudSaveSync>(this)));
    cloudTime = error ? nullptr : text;
}

zaltro::Iterator CloudSaveSync::UploadDialogRoutine(int32_t s)
{
    return DialogRoutine(s, true);
}

zaltro::Iterator CloudSaveSync::DownloadDialogRoutine(int32_t s)
{
    return DialogRoutine(s, false);
}

// Prepares the comparison for either direction and opens the dialog last, once its texts are
// filled in. Nothing is transferred here.
zaltro::Iterator CloudSaveSync::DialogRoutine(int32_t s, bool upload)
{
    transferSlot = s;
    uploadMode = upload;
    // An earlier dialog may have dimmed the button, so it is lit again before the checks below.
    SetConfirmInteractable(true);
    slot = zaltro::New<SaveSlot>(s);
    Ref<String> localTime = slot->GetSaveTimestamp();
    // A missing local save blocks only an upload; a download into an empty slot is allowed.
    if (!localTime.get())
    {
        localTime = Text(TextIds::kEmptySlot);
        if (upload)
            SetConfirmInteractable(false); // nothing to upload
    }
    cloudTime = nullptr; // not a time an earlier question was answered
    CloudStore::AddStringAnswered(
        zaltro::Bind<CloudStore::StringAnswer, &CloudSaveSync::OnCloudTimeReceived>(Ref<CloudSaveSync>(this)));
    CloudStore::RequestString(TimeKey(s));
    // The answer comes within a frame or two (as the slots' check waits).
    for (int32_t frame = 0; frame < 4 && !cloudTime.get(); ++frame)
        co_yield zaltro::New<OrvexEngine::WaitForEndOfFrame>();
    CloudStore::RemoveStringAnswered(
        zaltro::Bind<CloudStore::StringAnswer, &CloudSaveSync::OnCloudTimeReceived>(Ref<CloudSaveSync>(this)));
    // Silence, an error and a missing copy all end here. Like a missing local save above, this
    // blocks only the direction that would need the copy.
    if (!cloudTime.get())
    {
        // No cloud copy: the same word as a slot without a local one (the
        // title's Quit label is no time).
        cloudTime = Text(TextIds::kEmptySlot);
        if (!upload)
            SetConfirmInteractable(false); // nothing to download
    }
    // The body is built in order: the heading with the local time, a line break, the cloud's line
    // with its time, a line break, and last the question, which depends on the direction.
    Ref<String> body =
        String::Concat(Text(TextIds::kDeviceThenCloud), Text(TextIds::kSavedMark), Literal(kSeparatorA), localTime);
    body = String::Concat(body, Literal(kLineEnd));
    body = String::Concat(body, Literal(kLineStart), Text(TextIds::kSavedMark), Literal(kSeparatorB));
    body = String::Concat(body, cloudTime, Literal(kLineEnd));
    body = String::Concat(body, Text(upload ? TextIds::kSendSaveToCloud : TextIds::kTakeCloudCopy));
    compareText->SetText(body);
    confirmText->SetText(Text(TextIds::kSend));
    cancelText->SetText(Text(TextIds::kCancel));
    compareDialog->SetActive(true);
}

// Writes through `downloadSlot` and not `slot`, because `slot` is replaced whenever labels are
// rebuilt or another slot is opened while the answer is on its way.
void CloudSaveSync::OnDownloaded(bool error, Ref<zaltro::Array<uint8_t>> bytes)
{
    if (error || !downloadSlot.get())
        return;
    // Bytes that are not a complete record leave the slot as it was.
    try
    {
        downloadSlot->ImportBytes(bytes);
    }
    catch (const zaltro::ManagedException& e)
    {
        GameApi::LogWarning(
            ("The cloud copy is not a save record and was not taken: " + std::string(e.what())).c_str());
    }
}

zaltro::Iterator CloudSaveSync::TransferRoutine()
{
    if (uploadMode)
    {
        Ref<SaveSlot> source = zaltro::New<SaveSlot>(transferSlot);
        // The time is stored along with the data because both checks look only at the time key:
        // data without a time would count as no copy, and its download would stay dimmed.
        CloudStore::StoreData(DataKey(transferSlot), source->ExportBytes());
        CloudStore::StoreString(TimeKey(transferSlot), System::DateTime::get_Now().ToString());
        co_return;
    }
    // Must be set before the request, as OnDownloaded ignores an answer while there is no slot to
    // receive it.
    downloadSlot = zaltro::New<SaveSlot>(transferSlot);
    CloudStore::RequestData(DataKey(transferSlot), zaltro::Bind<CloudStore::DataAnswer, &CloudSaveSync::OnDownloaded>(
                                                       Ref<CloudSaveSync>(this)));
    co_yield zaltro::New<OrvexEngine::WaitForEndOfFrame>();
    RefreshSlotLabels();
}

// A ButtonAction finds its operation by the name registered here, so changing such a string cuts
// off each scene action that still uses the old one.
ZALTRO_CLASS(CloudSaveSync, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = CloudSaveSync;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("slot", &T::slot).Private();
    c.Field("slotNameTexts", &T::slotNameTexts);
    c.Field("slotTextsA", &T::slotTextsA);
    c.Field("slotTextsB", &T::slotTextsB);
    c.Field("settingsManager", &T::settingsManager);
    c.Field("deleteDialog", &T::deleteDialog);
    c.Field("loadingObject", &T::loadingObject);
    c.Field("slotListObject", &T::slotListObject);
    c.Field("cloudButtons", &T::cloudButtons);
    c.Field("transferSlot", &T::transferSlot).Private();
    c.Field("uploadMode", &T::uploadMode).Private();
    c.Field("compareDialog", &T::compareDialog);
    c.Field("compareText", &T::compareText);
    c.Field("confirmText", &T::confirmText);
    c.Field("cancelText", &T::cancelText);
    c.Field("cloudTime", &T::cloudTime).Private();
    c.Field("downloadSlot", &T::downloadSlot).Private();
    c.Method<&T::RefreshSlotLabels>("RefreshSlotLabels");
    c.Method<&T::SelectSlot>("SelectSlot");
    c.Method<&T::AskDeleteSlot>("AskDeleteSlot");
    c.Method<&T::DeleteSlot>("DeleteSlot");
    c.Method<&T::ClosePanel>("ClosePanel");
    c.Method<&T::OpenUploadDialog>("OpenUploadDialog");
    c.Method<&T::OpenDownloadDialog>("OpenDownloadDialog");
    c.Method<&T::ConfirmTransfer>("ConfirmTransfer");
    c.Method<&T::OnCloudTimeReceived>("OnCloudTimeReceived");
    c.Method<&T::OnDownloaded>("OnDownloaded").Private();
    c.Method<&T::UploadDialogRoutine>("UploadDialogRoutine");
    c.Method<&T::DownloadDialogRoutine>("DownloadDialogRoutine");
    c.Method<&T::TransferRoutine>("TransferRoutine");
}
