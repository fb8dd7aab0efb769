// What the battle shows of itself: the lane's message line, the sparks of a
// landed blow, the rising miss marker with its taunt, and the announcement
// of an action or trait with its icon. They change no battle numbers.

#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/battle/view/Fades.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/effects/Movers.h"
#include "ui-library/text/UIText.h"

using OrvexEngine::Quaternion;
using OrvexEngine::Random;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;

// Writes one line to the message label of this controller's own lane, then holds for 0.8 seconds,
// so a routine that yields on it continues only after the line has had time to be read. The label
// is not cleared afterwards.
zaltro::Iterator BattleController::MessageRoutine(Ref<String> text)
{
    // A language that opens an exclaimed sentence with its own mark (Spanish
    // "¡") gets it on every line that ends in "!" and has not opened itself:
    // the lines are built from a name and a text that cannot carry it.
    Ref<String> open = GameState::TextPartOrEmpty(TextIds::kTopLevel, TextIds::kExclamationOpen);
    // TrimEnd serves the test alone, so trailing blanks stay in the shown line. A null text skips
    // the test, and a mark anywhere in the text prevents a second one.
    if (!String::IsNullOrEmpty(open) && text.get() && text->TrimEnd()->EndsWith(ZSTR(u"!")) && !text->Contains(open))
        text = String::Concat(open, text);
    (*menu->messageLabels)[slotIndex]->SetText(text);
    co_yield zaltro::New<WaitForSeconds>(0.8f);
}

// Spawns sparks one at a time, 0.2 seconds apart: a critical blow gives four over 0.8 seconds, a
// plain one two over 0.4.
zaltro::Iterator BattleController::HitSparksRoutine(Ref<GameObject> target, bool critical)
{
    const int32_t n = critical ? 4 : 2;
    for (int32_t i = 0; i < n; ++i)
    {
        const float dx = float(Random::RangeInteger(-5, 5));
        const float dy = float(Random::RangeInteger(-5, 5));
        // The position is read again for each spark, so the sparks follow a target that moves; the
        // target must therefore live until the last one.
        const Vector3 at = target->get_transform()->get_position() + Vector3{dx, 15.0f + dy, 0.0f};
        Ref<GameObject> spark = zaltro::Cast<GameObject>(
            OrvexEngine::InstantiateAt(GameState::assets->sparkPrefab, at, Quaternion::get_identity()));
        spawnedObjects->Add(spark);
        // The spark is placed in world space first, and the true argument keeps that place when
        // the parent changes.
        spark->get_transform()->SetParent(StageRoot()->get_transform(), true);
        co_yield zaltro::New<WaitForSeconds>(0.2f);
    }
}

zaltro::Iterator BattleController::MissRoutine(Ref<GameObject> target, Ref<String> attackerName)
{
    co_yield zaltro::New<WaitForSeconds>(0.5f);
    const Vector3 from = target->get_transform()->get_position() + Vector3{0.0f, 15.0f, 0.0f};
    Ref<GameObject> marker = zaltro::Cast<GameObject>(
        OrvexEngine::InstantiateAt(GameState::assets->missPrefab, from, Quaternion::get_identity()));
    spawnedObjects->Add(marker);
    marker->get_transform()->SetParent(StageRoot()->get_transform(), true);
    // The mover is optional: without it the marker simply stays where it was spawned.
    if (Ref<WorldMoveLerp> rise = marker->GetComponent<WorldMoveLerp>(); rise != nullptr)
        rise->Begin(from, from + Vector3{0.0f, 10.0f, 0.0f}, 1.0f);
    const int32_t taunt = Random::RangeInteger(TextIds::kTauntsFirst, TextIds::kTauntsEnd);
    // Yielding on the message holds back the shake below until the taunt's display time is over.
    co_yield Run(MessageRoutine(String::Concat(attackerName, Text(taunt))));
    if (Ref<BounceEffect> bounce = target->GetComponent<BounceEffect>(); bounce != nullptr)
        bounce->Shake(1, 0.5f);
}

// Shows the trait's icon above the target and then yields on a message built from the battler's
// name, the linking text and the quoted trait name in the current language.
zaltro::Iterator BattleController::TraitAnnounceRoutine(int32_t traitId, Ref<BattlerData> battler,
                                                        Ref<GameObject> target)
{
    Ref<TextList> names = (*GameState::masterData->GetRows528())[traitId];
    Ref<String> traitName =
        String::Concat(String::FromUtf8(kQuoteOpen), (*names)[GameState::languageIndex], String::FromUtf8(kQuoteClose));
    Ref<GameObject> icon = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
        GameState::assets->traitIconPrefab, target->get_transform()->get_position() + Vector3{0.0f, 15.0f, 0.0f},
        Quaternion::get_identity()));
    spawnedObjects->Add(icon);
    int32_t iconId = traitId;
    // Traits 104 to 106 have one icon per element, in groups of three. Element 0 uses icons 101 to
    // 103, element 1 uses 150 to 152 and element 2 uses 153 to 155; trait 105 with element 2 gives
    // 105 + 6 + 43 = 154.
    if (traitId >= 104 && traitId <= 106)
    {
        const int32_t kind = battler->mainElement;
        iconId = kind == 0 ? traitId - 3 : traitId + 3 * kind + 43;
    }
    if (Ref<OrvexEngine::SpriteRenderer> r = icon->GetComponent<OrvexEngine::SpriteRenderer>(); r != nullptr)
        r->set_sprite((*GameState::assets->iconSprites)[iconId]);
    if (Ref<HitFlashEffect> flash = icon->GetComponent<HitFlashEffect>(); flash != nullptr)
        flash->Play();
    co_yield Run(MessageRoutine(String::Concat(battler->displayName, Text(TextIds::kShows), traitName)));
}
