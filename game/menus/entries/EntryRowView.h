#pragma once
// One row of the entry list: an entry's or offer's icon, title,
// description, have and need amounts and reward line, its action button
// (lit when the requirement is met), an offer's countdown, and the details
// button that tells where the asked-for thing is found.
//
// Engine messages: Update runs `Setup` (the countdown advances every frame).

#include "core/objects/Component.h"

namespace OrvexEngine::UI
{
class UIText;
class UIImage;
class UISelectable;
} // namespace OrvexEngine::UI
class ListEntry;
class EntryListView;

class EntryRowView final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(EntryRowView)
    Ref<OrvexEngine::UI::UIText> titleText;
    Ref<OrvexEngine::UI::UIText> descriptionText;
    Ref<OrvexEngine::UI::UIText> rewardText;
    Ref<OrvexEngine::UI::UIImage> iconImage;
    Ref<OrvexEngine::UI::UISelectable> actionButton;
    Ref<EntryListView> list;
    int32_t entryId;
    Ref<OrvexEngine::UI::UIText> countText;
    Ref<OrvexEngine::UI::UIText> timerText;
    Ref<ListEntry> entry;

    void Fill(Ref<ListEntry> shown, Ref<EntryListView> owner);
    void Setup();
    void Execute();
    void ShowDetails();
    // A tap on the unlit action: a message says what the entry still lacks
    // (its count so far and what is left), or, with nothing counted, that
    // its description says what it waits for.
    void SayWhatIsMissing();

private:
    void FillOffer();
    void FillEntry();
    void HearTapsWhileUnlit();
    void ShowIcon(int32_t sprite);
    // The reward line; `grower` names the member a growth reward grows.
    void ShowReward(Ref<System::String> reward, Ref<System::String> grower = nullptr);
    void ShareTheLines();
};
