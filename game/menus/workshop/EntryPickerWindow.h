#pragma once
// EntryPickerWindow: the grid from which the player picks one owned entry (or
// in supply mode one stock kind). It lists the owned rows whose kind falls in
// the window's mode, pads the grid with empty cells up to the party limit,
// and shows the chosen cell in the entry detail panel beside it.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"

class EntryPickerWindow;

namespace OrvexEngine::UI
{
class UIText;
}

// The component of the picker's header cell: it is given the window that
// made it, and says what the grid holds: the pieces held and how many of
// the storehouse's room they take ("Pieces" over "3/20").
class PickerHeader final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PickerHeader)
    Ref<EntryPickerWindow> window;
    Ref<OrvexEngine::UI::UIText> roomText;

    void ShowRoom(int32_t held, int32_t room);
};

// Open for stand-ins that record how the window was asked to show.
class EntryPickerWindow : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(EntryPickerWindow)
    using GameObject = OrvexEngine::GameObject;
    using Objects = System::Collections::Generic::List<Ref<GameObject>>;

    Ref<GameObject> cellPrefab;
    Ref<Objects> cells;
    Ref<GameObject> scrollbarObject;
    int32_t mode;
    int32_t targetPlace;
    Ref<OrvexEngine::Sprite> emptySprite;
    int32_t selectedIndex;
    Ref<GameObject> headerPrefab;
    Ref<GameObject> header;

    void ctor();
    bool IncludesKind(int32_t kind);
    virtual void Show(int32_t selection);
    void Select(int32_t index);
    void Refresh(int32_t selection);
    // Closes the picker together with the detail panel beside it.
    void Close();

    // The guide page that says how to make a blade when the equip step
    // finds none owned.
    static constexpr int32_t kPageNoBlade = 22;

    // The grid's world position of grid place (col, row): eight columns 38
    // units apart from (−212, 110), in the window's own depth.
    static OrvexEngine::Vector3 CellPosition(int32_t col, int32_t row, float depth)
    {
        return {38.0f * float(col) - 212.0f, 110.0f - 38.0f * float(row), depth};
    }

private:
    Ref<GameObject> NewCell(int32_t place);
    void FillEntryCell(Ref<GameObject> cell, int32_t row, int32_t order);
    void MakeEmpty(Ref<GameObject> cell);
    void CloseWithMessage(int32_t body);
    bool AnyOwnedPasses();
};
