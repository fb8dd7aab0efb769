#pragma once
// ListPanelBuilder: the chooser of one menu icon's look. Its options stand
// in four groups that open one by one; the chosen option shows green with
// the chosen sprite, the others white, and an option never chosen for this
// icon carries a badge. ListRowSpawner: the stock list, one row per kind id
// 0 to 300 of which at least one is held.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"
#include "ui-library/text/UIText.h"
#include "zaltro/iterator.h"

class ListPanelBuilder final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ListPanelBuilder)
    using Objects = System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>;

    Ref<Objects> group0;
    Ref<Objects> group1;
    Ref<Objects> group2;
    Ref<Objects> group3;
    Ref<System::Collections::Generic::List<Ref<Objects>>> groups;
    int32_t column;
    Ref<OrvexEngine::Sprite> chosenSprite;
    Ref<OrvexEngine::Sprite> normalSprite;
    // The page's words under the options: what a look changes, that it
    // costs nothing and that the green one is in use (none: no caption).
    Ref<OrvexEngine::UI::UIText> captionText;

    void OnShown();
    void Refresh();
    void Choose(int32_t option);

private:
    // The refresh of a showing, run once the showing is over: its options
    // and their badges are being activated with it until then, and their
    // own activity cannot change in the middle of that.
    zaltro::Iterator DeferredRefresh();
};

class ListRowSpawner final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ListRowSpawner)
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>> rows;
    bool hasMore;
    Ref<OrvexEngine::GameObject> rowPrefab;

    void OnShown();
    void Build();
    void Close();
    void OnHidden();
    // The engine's enable message: the build waits for the next frame, as
    // rows cannot join the hierarchy while it is being activated.
    void OnEnabled();
    zaltro::Iterator DeferredBuild();

    static constexpr int32_t kLastListedKind = 300;
    // The line the panel shows beside an empty list.
    static constexpr const char* kEmptyNoteName = "Stock Empty";
};
