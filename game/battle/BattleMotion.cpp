// The battle controller's per-frame motions (walk in, walk back, the scroll
// of the row and of the background), the two HP gauges, the pop-up spawner
// and the status icon over a battler.

#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/battle/view/Fades.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/yard/YardSeam.h"

using OrvexEngine::Color;
using OrvexEngine::Object;
using OrvexEngine::Quaternion;
using OrvexEngine::SpriteRenderer;
using OrvexEngine::Transform;
using OrvexEngine::Vector3;

namespace
{
// Clamping t lets progress counters run past 1 without overshoot: a progress of 1.3 still gives b,
// so a finished motion rests on its end point until its flag is cleared elsewhere.
Vector3 Lerp(Vector3 a, Vector3 b, float t)
{
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Red up to a quarter, yellow up to a half, else green.
Color Band(float r)
{
    // Both limits are inclusive: 50 of 200 hp gives exactly 0.25 and is red, 100 of 200 gives 0.5
    // and is yellow.
    if (r <= 0.25f)
        return Color{1.0f, 0.0f, 0.0f, 1.0f};
    if (r <= 0.5f)
        return Color{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    return Color{0.0f, 1.0f, 0.0f, 1.0f};
}

// Negative hp comes back as 0, so UpdateGauges can test for an empty gauge with an exact
// comparison.
float Ratio(const Ref<BattlerData>& b)
{
    const float r = float(b->hp) / float((*b->stats)[0]);
    return r > 0.0f ? r : 0.0f;
}
} // namespace

// Places are rebuilt from the stage root's position on each call, so everything moved here follows
// the stage if that moves.
void BattleController::FrameUpdate()
{
    if (menu == nullptr)
        return;
    const float dt = OrvexEngine::Time::get_deltaTime();
    const Vector3 stage = StageRoot()->get_transform()->get_position();
    if (isWalking)
    {
        // Both walks advance the same walkProgress. It has to be back at 0 before the other walk
        // starts, or the figure jumps straight to that walk's end.
        walkProgress += walkSpeed * dt;
        playerObject->get_transform()->set_position(stage +
                                                    Lerp(walkFrom + lineupOrigin, walkTo + lineupOrigin, walkProgress));
    }
    // The way out ends 40 units further back in x than the point where the walk in began.
    if (isReturning)
    {
        walkProgress += walkSpeed * dt;
        playerObject->get_transform()->set_position(
            stage + Lerp(walkTo + lineupOrigin, walkFrom + lineupOrigin - Vector3{40.0f, 0.0f, 0.0f}, walkProgress));
    }
    if (!isScrolling)
        return;
    // One progress value moves row and background together. The background shifts 128 units per
    // scroll and starts where the last one ended: position 1 goes from 0 to -128, position 2 from
    // -128 to -256.
    scrollProgress += walkSpeed * dt;
    // With position 3, entries 0 and 1 are destroyed, entry 2 slides from offset 2 to offset 1,
    // and entry 3 from offset 3 to offset 2, the place of the foe being met.
    for (int32_t e = 0; e < 10 && positionObjects != nullptr && e < positionObjects->Count(); ++e)
    {
        Ref<GameObject> object = (*positionObjects)[e];
        if (e <= position - 2)
            Object::Destroy(object);
        // The index is tested again so that skipping an entry does not depend on a just destroyed
        // object already counting as dead.
        if (!Object::IsAlive(object) || e <= position - 2)
            continue;
        const int32_t from = e - position + 3;
        const int32_t to = e - position + 2;
        // Since to is from - 1, checking from against Count bounds both; entries whose offset lies
        // beyond the list wait where they are.
        if (from < 0 || from >= positionOffsets->Count() || to < 0)
            continue;
        object->get_transform()->set_position(stage + Lerp((*positionOffsets)[from] + lineupOrigin,
                                                           (*positionOffsets)[to] + lineupOrigin, scrollProgress));
    }
    (*menu->backgroundAnchors)[slotIndex]->get_transform()->set_position(
        stage + Lerp(backgroundOffset + Vector3{128.0f * float(1 - position), 0.0f, 0.0f},
                     backgroundOffset + Vector3{-128.0f * float(position), 0.0f, 0.0f}, scrollProgress));
}

void BattleController::UpdateGauges()
{
    const Vector3 stage = StageRoot()->get_transform()->get_position();
    Ref<GameObject> bar = (*menu->playerGauges)[slotIndex];
    // The bar's parent is its frame, so switching the frame off hides both.
    Ref<GameObject> frame = bar->get_transform()->get_parent()->get_gameObject();
    const float r = Ratio(player);
    // Hp equal to the maximum divides to exactly 1, so the comparison is exact and a full gauge
    // stays hidden.
    if (r == 1.0f)
        frame->SetActive(false);
    else
    {
        frame->SetActive(true);
        frame->get_transform()->set_position(stage + walkTo + lineupOrigin + Vector3{0.0f, -5.0f, 0.0f});
        bar->get_transform()->set_localScale(Vector3{r, 1.0f, 1.0f});
        slot->progressBar->get_transform()->set_localScale(Vector3{r, 1.0f, 1.0f});
        bar->GetComponent<SpriteRenderer>()->set_color(Band(r));
        slot->progressBar->GetComponent<SpriteRenderer>()->set_color(Band(r));
    }
    if (enemy == nullptr)
        return;
    Ref<GameObject> enemyBar = (*menu->enemyGauges)[slotIndex];
    Ref<GameObject> enemyFrame = enemyBar->get_transform()->get_parent()->get_gameObject();
    const float e = Ratio(enemy);
    // An empty gauge is left to the collapse routine, which hides the frame after a pause; the
    // early return keeps the lines below from showing it again.
    if (e == 0.0f)
    {
        Run(GaugeCollapseRoutine());
        return;
    }
    enemyFrame->SetActive(true);
    // Offset 2 is where a scroll leaves the next foe, so the gauge sits 5 units below that spot.
    enemyFrame->get_transform()->set_position(stage + (*positionOffsets)[2] + lineupOrigin +
                                              Vector3{0.0f, -5.0f, 0.0f});
    enemyBar->get_transform()->set_localScale(Vector3{e, 1.0f, 1.0f});
    enemyBar->GetComponent<SpriteRenderer>()->set_color(Band(e));
}

// Empties the bar at once but keeps the frame up for half a second, so the drop to zero can be
// seen. EndRun hides the frame itself, which covers a collapse cut short by its StopAllCoroutines.
zaltro::Iterator BattleController::GaugeCollapseRoutine()
{
    Ref<GameObject> bar = (*menu->enemyGauges)[slotIndex];
    bar->get_transform()->set_localScale(Vector3{0.0f, 1.0f, 1.0f});
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(0.5f);
    bar->get_transform()->get_parent()->get_gameObject()->SetActive(false);
}

void BattleController::SpawnPopup(Ref<GameObject> prefab, float x, float y, float z)
{
    if (!GameState::battleMode)
        return;
    Ref<GameObject> popup =
        zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(prefab, Vector3{x, y, z}, Quaternion::get_identity()));
    popup->get_transform()->SetParent((*menu->popupParents)[slotIndex]->get_transform(), true);
    // EndRun destroys what is in this list, so a pop-up left out of it would not be removed by
    // that step.
    spawnedObjects->Add(popup);
}

// The icon is not added to spawnedObjects; it hangs under the target's transform instead.
void BattleController::SpawnStatusIcon(Ref<BattlerData> battler, Ref<GameObject> target)
{
    Ref<Transform> t = target->get_transform();
    Ref<GameObject> icon = zaltro::Cast<GameObject>(
        OrvexEngine::InstantiateAt(GameState::assets->traitIconPrefab, t->get_position() + Vector3{0.0f, 40.0f, 0.0f},
                                   Quaternion::get_identity()));
    icon->get_transform()->SetParent(t, true);
    // Set after parenting, so the final height is 40 units in the target's own space, whatever the
    // parenting did to the position.
    icon->get_transform()->set_localPosition(Vector3{0.0f, 40.0f, 0.0f});
    icon->GetComponent<StatusIconCycler>()->Begin(battler);
}
