#pragma once
// UIListController: the list window's two uses. In catalogue mode it shows
// tabs for the catalogue categories with any entry found and the chosen
// entry's detail with its three parts, each shown once unlocked; in
// technique mode it serves one member: tabs for the technique categories the
// member may use, the chosen technique's mastery, and a confirm that puts
// the technique into one of the member's five technique places. The entries
// themselves are the collection view's, which this window opens on a
// category. ListTab: the category a tab of the window shows.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UIText;
class UIImage;
} // namespace OrvexEngine::UI

class CollectionView;

class ListTab final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ListTab)
    int32_t category;
};

class UIListController final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(UIListController)
    template <class T> using List = System::Collections::Generic::List<Ref<T>>;

    int32_t memberIndex;
    int32_t techniquePlace;
    Ref<OrvexEngine::UI::UIText> titleText;
    // 0 to 4 the technique tabs, 5 to 9 the catalogue tabs; each carries a
    // button, a ListTab and a text among its children.
    Ref<List<OrvexEngine::GameObject>> tabButtons;
    // The collection view (its Rebuild takes the category).
    Ref<CollectionView> collectionView;
    Ref<OrvexEngine::UI::UIText> techniqueNameText;
    Ref<OrvexEngine::UI::UIText> techniqueCategoryText;
    Ref<OrvexEngine::UI::UIText> techniqueDescriptionText;
    Ref<OrvexEngine::UI::UIImage> techniqueIcon;
    int32_t selectedId;
    Ref<OrvexEngine::UI::UIText> masteryText;
    bool catalogueMode;
    Ref<OrvexEngine::GameObject> cataloguePanel;
    Ref<OrvexEngine::GameObject> techniquePanel;
    Ref<List<OrvexEngine::UI::UIText>> catalogueTexts;
    Ref<List<OrvexEngine::UI::UIImage>> catalogueImages;

    void Open();
    void SelectTab(int32_t tab);
    void ShowDetail(int32_t id);
    void ShowParts();
    void ConfirmTechnique();
    void Close();
    void HideMarker();

    // The portrait index of a catalogue entry.
    static int32_t CatalogueSprite(int32_t id);

private:
    void OpenCatalogue();
    void OpenTechniques();
    void ShowTab(int32_t tab, int32_t category, int32_t text);
    void ShowCatalogueDetail(int32_t id);
    void ShowTechniqueDetail(int32_t id);
    void ShowNothingToChoose();
};
