#pragma once
// RosterTabBar: the roster window's tab bar (each tab a sort order of the
// roster list) and its close button. TechniquePlaceButton: one of the five
// technique places of the member status panel: it opens the technique list
// for its place, empties it, or tells the technique's progress.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"

namespace OrvexEngine::UI
{
class UISelectable;
}
class RosterListView;

class RosterTabBar final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(RosterTabBar)
    Ref<RosterListView> rosterList;
    int32_t selectedTab;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::UI::UISelectable>>> tabButtons;

    void SelectTab(int32_t index);
    void Close();
    // The guide's pages that speak of a button in the list, and the pages
    // before them that open it: Work for the first worker (step 2), the gate
    // worker's Status (step 7).
    static constexpr int32_t kPageOpenTheListToWork = 3, kPageTapWork = 4;
    static constexpr int32_t kPageOpenTheListToEquip = 15, kPageTapStatus = 16;
};

class TechniquePlaceButton final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(TechniquePlaceButton)
    int32_t place;

    void OpenList();
    void Remove();
    void ShowInfo();

    // The progress text of technique t for member m: the mastered mark, or
    // the points reached out of the points needed.
    static Ref<System::String> Progress(int32_t member, int32_t technique);
};
