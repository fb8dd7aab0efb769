#pragma once
// RewardListSorter: beside the reward window; at start-up it puts the
// current record's owned units in order of name, second name and number,
// then has the window show them.
//
// Engine messages: Start runs `Setup`.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"

class EntryPickerWindow;

class RewardListSorter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(RewardListSorter)
    using TextList = System::Collections::Generic::List<Ref<System::String>>;

    // The reward window (the entry picker window), shown with page 0.
    Ref<EntryPickerWindow> rewardWindow;

    void Setup();
    static Ref<System::String> KeyName(Ref<TextList> row);
    static Ref<System::String> KeySecond(Ref<TextList> row);
    static int32_t KeyNumber(Ref<TextList> row);
};
