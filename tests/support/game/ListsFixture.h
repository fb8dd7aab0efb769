#pragma once
// The lists, the shop and the member screens over the engine's object model
// on the field's virtual clock: a window layer with its menu buttons,
// markers and windows, the scene's sprite lists (every sprite distinct, so a
// test reads back which one an image shows), a message window, and master
// rows written for these screens: texts "T<id>L<language>", offers, upgrades,
// achievements, techniques and the work-slot kinds with their materials.

#include <string>
#include <vector>

#include "engine/objects/GameObject.h"
#include "game/core/SceneAssets.h"
#include "game/menus/windows/UIManager.h"
#include "tests/support/game/FieldFixture.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"

namespace liststest
{
using fieldtest::S;
using fieldtest::U;

class ListsFixture : public fieldtest::FieldFixture
{
protected:
    template <class T> using List = System::Collections::Generic::List<Ref<T>>;
    using UIText = OrvexEngine::UI::UIText;
    using UIImage = OrvexEngine::UI::UIImage;
    using UIButton = OrvexEngine::UI::UIButton;

    void SetUp() override;
    void TearDown() override;
    void AddMasterRows(std::vector<masterdb::Table>& tables) override;

    // An object whose transform is a UI rectangle.
    Ref<GameObject> MakeRect(const char* name, Ref<GameObject> parent = nullptr);
    Ref<UIText> NewText(const char* name, Ref<GameObject> parent = nullptr);
    Ref<UIImage> NewImage(const char* name, Ref<GameObject> parent = nullptr);
    Ref<UIButton> NewButton(const char* name, Ref<GameObject> parent = nullptr);
    Ref<List<UIText>> Texts(int count, Ref<GameObject> parent = nullptr);
    Ref<List<UIImage>> Images(int count, Ref<GameObject> parent = nullptr);
    // A text whose parent object carries a button (a price text and its button).
    Ref<UIText> PricedText(const char* name, Ref<GameObject> parent = nullptr);
    bool ParentInteractable(const Ref<UIText>& text);
    Ref<GameObject> ScrollbarObject(Ref<GameObject> parent = nullptr);
    float ScrollbarValue(const Ref<GameObject>& carrier);

    Ref<Sprites> ManySprites(int count);
    // The index of the sprite an image shows in a list, -1 for none of them.
    int ShownIn(const Ref<UIImage>& image, const Ref<SceneAssets::Sprites>& list);
    int KindShown(const Ref<UIImage>& image) { return ShownIn(image, assets->sprites); }
    static std::string T(int id) { return "T" + std::to_string(id) + "L0"; }
    static bool Same(OrvexEngine::Color a, OrvexEngine::Color b);
    void TagAs(const Ref<GameObject>& go, const char* tag);

    void SetFacility(int column, const std::vector<int>& values);
    std::string FacilityCell(int column, int k);
    std::string MessageTitle();
    std::string MessageBody();
    bool MessageShown();

    Ref<UIManager> ui;
    Ref<SceneAssets> assets;
    Ref<GameObject> root;

private:
    std::vector<Ref<GameObject>> rects_;
};
} // namespace liststest
