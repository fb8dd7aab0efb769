#pragma once
// The two grid views that fill themselves with one cell per entry: the
// inventory under the menu screen's tabs (seven cells a row; the kinds of one
// tab that the player knows, greyed when their materials are short, the
// repeated one marked; for refining the free owned entries), and the
// collection of the list window (two a row; the catalogue entries found or
// the techniques of a tab). `ListRowButton` is an inventory or picker cell,
// `RowSelectorButton` a collection cell.
//
// Engine messages: ListRowButton's Update runs `UpdateVisibility`.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"

namespace OrvexEngine::UI
{
class UIImage;
class UIText;
} // namespace OrvexEngine::UI

class InventoryView final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(InventoryView)
    using Objects = System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>;
    Ref<OrvexEngine::GameObject> cellPrefab;
    Ref<Objects> cells;
    Ref<OrvexEngine::GameObject> moreIndicator;

    void ctor();
    virtual void Rebuild(int32_t tab);
    void RefreshTints();

private:
    Ref<OrvexEngine::GameObject> MakeCell();
    // Cells for the known kinds in [from, to) of the menu's category.
    void AddKinds(int32_t from, int32_t to, int32_t repeatKind);
};

// Open for stand-ins that record the tabs asked for.
class CollectionView : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(CollectionView)
    using Objects = System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>;
    Ref<OrvexEngine::GameObject> cellPrefab;
    Ref<Objects> cells;
    Ref<OrvexEngine::GameObject> moreIndicator;

    void ctor();
    virtual void Rebuild(int32_t tab);
    // The base portrait of a catalogue id: 178 → 79, 200 and up → id − 200,
    // 100..199 → id − 100, else the id.
    static int32_t PortraitOf(int32_t id);

private:
    Ref<OrvexEngine::GameObject> MakeCell(int32_t id, Ref<System::String> name, Ref<OrvexEngine::Sprite> icon);
};

class ListRowButton final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ListRowButton)
    Ref<OrvexEngine::GameObject> iconObject;
    Ref<OrvexEngine::UI::UIImage> owner;
    int32_t entryId;
    int32_t secondId;
    Ref<OrvexEngine::Component> repeatMark;
    Ref<OrvexEngine::Component> selectionMark;
    Ref<OrvexEngine::Component> ownerView;

    void Choose();
    void ChooseForDetail();
    void UpdateVisibility();
    // The cells of the view the cell belongs to (an inventory or a picker).
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>> SiblingCells();
};

class RowSelectorButton final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(RowSelectorButton)
    Ref<OrvexEngine::UI::UIImage> icon;
    Ref<OrvexEngine::UI::UIText> nameText;
    int32_t entryId;

    void Choose();
};
