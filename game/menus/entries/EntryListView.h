#pragma once
// The entry list: the game scene's tasks that the player fulfils for a
// reward, shown in tabs by category, with the two timed offers first on
// tab 1 late in the story. `ListEntry` is the plain record behind one row;
// `EntryListView.Evaluate` decides whether an entry's requirement is met and
// how much the player has and needs.
//
// Engine messages: Start runs `Setup`.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UISelectable;
}

class ListEntry final : public System::Object
{
    ZALTRO_DECLARE(ListEntry)
    int32_t id; // a `rows309` row, or -1 / -2 for the timed offers
    bool available;
    bool counted;
    Ref<System::String> haveText;
    Ref<System::String> needText;

    void ctor(int32_t entry)
    {
        id = entry;
        available = false;
        counted = false;
    }
};

class EntryListView final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(EntryListView)
    using GameObject = OrvexEngine::GameObject;

    Ref<GameObject> rowPrefab;
    Ref<GameObject> panel;
    Ref<GameObject> scrollbarObject;
    Ref<System::Collections::Generic::List<Ref<GameObject>>> rows;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::UI::UISelectable>>> tabButtons;
    int32_t category;
    // Shown over the list while the chosen tab has no task, so an empty tab
    // says why it is empty.
    Ref<GameObject> emptyNote;

    void ctor();

    void ShowCategory(int32_t shown);
    void ShowFirstCategory() { ShowCategory(0); }
    void Close();
    void Setup();
    // Whether the entry's requirement is met, with its amounts. An empty
    // requirement text, a missing token or a number that does not parse
    // raises the runtime's index or format error.
    static void Evaluate(Ref<ListEntry> entry);

    // Design pixels between two rows.
    static constexpr float kRowGap = 4.0f;

    // Sizes the list to hold its rows (at least its view's height) and
    // shows its start: the list is the content of a view that scrolls it.
    void FitContent();

private:
    // Adds the entry's row; false when it could not be filled.
    bool AddRow(Ref<ListEntry> entry);
};
