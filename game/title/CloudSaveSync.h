#pragma once
// CloudSaveSync: the title scene's save-slot panel. It lists the three
// slots with their names, starts the game on a chosen slot (the new-game
// scene for an empty one) behind the loading screen, deletes a slot after a
// confirmation, and copies a slot to or from the iCloud key-value store: a
// comparison dialog shows the local file's time and the last upload's time
// before the player confirms.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIText;
}
class SaveSlot;
class SettingsManager;

class CloudSaveSync final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(CloudSaveSync)
    using String = System::String;
    using Texts = System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>;

    Ref<SaveSlot> slot;
    Ref<Texts> slotNameTexts;
    Ref<Texts> slotTextsA;
    Ref<Texts> slotTextsB;
    Ref<SettingsManager> settingsManager;
    Ref<OrvexEngine::GameObject> deleteDialog;
    Ref<OrvexEngine::GameObject> loadingObject;
    Ref<OrvexEngine::GameObject> slotListObject;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>> cloudButtons;
    int32_t transferSlot;
    bool uploadMode;
    Ref<OrvexEngine::GameObject> compareDialog;
    Ref<OrvexEngine::UI::UIText> compareText;
    Ref<OrvexEngine::UI::UIText> confirmText;
    Ref<OrvexEngine::UI::UIText> cancelText;
    Ref<String> cloudTime;
    // The slot a download's answer goes to (the one the transfer built).
    Ref<SaveSlot> downloadSlot;

    void RefreshSlotLabels();
    void SelectSlot(int32_t s);
    void AskDeleteSlot(int32_t s);
    void DeleteSlot(int32_t s);
    void ClosePanel();
    void OpenUploadDialog(int32_t s);
    void OpenDownloadDialog(int32_t s);
    void ConfirmTransfer();
    void OnCloudTimeReceived(bool error, Ref<String> text);
    zaltro::Iterator UploadDialogRoutine(int32_t s);
    zaltro::Iterator DownloadDialogRoutine(int32_t s);
    zaltro::Iterator TransferRoutine();

    // Text n of the table in the language preference (the fallback text on any failure).
    Ref<String> Text(int32_t n);
    static Ref<String> DataKey(int32_t s);
    static Ref<String> TimeKey(int32_t s);

    static constexpr const char* kTimeKeySuffix = "_time";
    static constexpr const char* kSeparatorA = ": ";
    static constexpr const char* kSeparatorB = ": ";
    // The cloud's line starts with a cloud, so the two "Saved" lines differ.
    static constexpr const char* kLineStart = "\u2601 ";
    static constexpr const char* kLineEnd = "\n";
    // A named slot's line: the name, then its money under it.
    static constexpr const char* kSlotLineBreak = "\n";
    static constexpr const char* kSlotMoneyUnit = " G";
    // The panel's line that says why an unlit Upload, Download or Delete
    // does nothing, found by its name in the slot list.
    static constexpr const char* kReasonName = "Slot Reason";
    // A tap on an unlit button of the panel writes text 26's part `part` on
    // the reason line.
    void HearUnlitTaps(Ref<OrvexEngine::GameObject> button, int32_t part);
    void SayWhy(int32_t part);

    // The answer to a download's request: the bytes replace the slot's record.
    void OnDownloaded(bool error, Ref<zaltro::Array<uint8_t>> bytes);

private:
    zaltro::Iterator DialogRoutine(int32_t s, bool upload);
    // Lights or dims cloud button I (upload and download of each slot in turn).
    void SetCloudButton(int32_t i, bool on);
    // Asks the cloud for each slot's copy and lights the downloads that have one.
    zaltro::Iterator CloudCopiesRoutine();
    void SetConfirmInteractable(bool on);
};
