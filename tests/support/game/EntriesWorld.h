#pragma once
// The entry list's test world: the game scene of the game test environment,
// master rows written for the entries, offers and details tables, and an
// entry list with its tabs, scrollbar and row prefab.

#include <string>
#include <vector>

#include "engine/textures/Texture2D.h"
#include "game/menus/entries/EntryListView.h"
#include "game/menus/entries/EntryRowView.h"
#include "game/menus/workshop/EntryPickerWindow.h"
#include "tests/support/game/GameWorld.h"

namespace entriestest
{
// A reward window of the tests: it records the pages shown.
class TestRewardWindow final : public EntryPickerWindow
{
    ZALTRO_DECLARE(TestRewardWindow)
    void Show(int32_t page) override;
};
std::vector<int>& WindowPagesShown();

class EntriesWorld : public gameworld::GameWorld
{
protected:
    using TextList = SaveTableRecord::TextList;

    void SetUp() override;
    void TearDown() override;
    void AddMasterRows(std::vector<masterdb::Table>& tables) override;

    // The entry list with five tab buttons, a scrollbar and its row prefab.
    void BuildList();
    // An owned unit: id, then elements 1 to 7 (4 and 5 and 7 are compared).
    void AddUnit(int id, int e4, int e5, int e7, const char* name = "u");
    static Ref<TextList> Row(const std::vector<std::string>& cells);
    static std::vector<std::string> Cells(const Ref<TextList>& row);
    // The rows the list shows, top to bottom.
    std::vector<Ref<EntryRowView>> Rows();
    // The entry ids of the rows, top to bottom.
    std::vector<int> Ids();
    static std::string Text(const Ref<OrvexEngine::UI::UIText>& text);
    std::string Pref(const std::string& key);
    bool Interactable(const Ref<OrvexEngine::UI::UISelectable>& control);

    Ref<EntryListView> list;
    Ref<GameObject> rowPrefab, panel, scrollbarObject, listWindow, emptyNote;
    // The portraits' sprite index of the row's icon, -1 for none.
    int IconOf(const Ref<EntryRowView>& row);
    Texture2D* texture_ = nullptr;
};
} // namespace entriestest
