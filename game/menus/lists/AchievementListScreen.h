#pragma once
// AchievementListScreen: one line per achievement of the master table, built
// when the panel is shown and removed when it is closed or hidden.
// AchievementListItem fills a line: icon, name, description and its state:
// unlocked, the progress towards its counter or money threshold, or locked.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIText;
class UIImage;
} // namespace OrvexEngine::UI

class AchievementListScreen final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(AchievementListScreen)
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>> rows;
    Ref<OrvexEngine::GameObject> scrollbarObject;
    Ref<OrvexEngine::GameObject> rowPrefab;
    Ref<OrvexEngine::GameObject> panelObject;

    void OnShown();
    void Build();
    void Close();
    void OnHidden();
    zaltro::Iterator ScrollbarRoutine();
    // The engine's enable message: the build waits for the next frame, as
    // rows cannot join the hierarchy while it is being activated.
    void OnEnabled();
    zaltro::Iterator DeferredBuild();
};

class AchievementListItem final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(AchievementListItem)
    Ref<OrvexEngine::UI::UIImage> icon;
    Ref<OrvexEngine::UI::UIText> nameText;
    Ref<OrvexEngine::UI::UIText> descriptionText;
    Ref<OrvexEngine::UI::UIText> stateText;

    void Fill(int32_t id);

    // The threshold of a counter achievement, -1 for the others.
    static int32_t Threshold(int32_t id);
    // The counter an achievement's progress reads (money for ids 0 to 3).
    static int32_t Counter(int32_t id);
};
