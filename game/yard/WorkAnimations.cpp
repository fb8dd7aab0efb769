/*
 * Plays the work animations of the workshop slots as coroutines made of timed steps. The four work
 * panels sit on the same object as a SlotGridController and read its worker and job kind at run
 * time, so the slot must be set up before an animation starts. Each of their passes ends by
 * starting the next one, which makes the animation loop until Stop ends the coroutines and puts
 * the worker back in its resting effect. ItemGetEffect plays once instead: starting walks the
 * worker in, stopping walks it out and then sets up the next battle. SpriteCycleEffect is driven
 * by effect name and animates its own object's sprite.
 */
#include "game/yard/WorkAnimations.h"

#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleSeam.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/scene/effects/Routines.h"
#include "game/scene/effects/Setters.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/SlotGridController.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;
using System::String;

namespace
{
Ref<String> Effect(int32_t n)
{
    return String::FromUtf8(EffectNames::kEffect[n]);
}
Ref<System::Object> Wait(float seconds)
{
    return zaltro::New<WaitForSeconds>(seconds);
}
// The id is used directly as an index into the shared sprite list, with no range test. The
// routines pass job kinds and ingredient ids straight in, so those numbers have to match the order
// of that list.
Ref<OrvexEngine::Sprite> SpriteOf(int32_t id)
{
    return (*GameState::assets->sprites)[id];
}
Ref<OrvexEngine::SpriteRenderer> RendererOf(const Ref<OrvexEngine::GameObject>& go)
{
    return go->GetComponent<OrvexEngine::SpriteRenderer>();
}
} // namespace

namespace WorkAnimation
{
// Looks the worker up afresh through the slot on the same object, so it follows a change of worker
// between passes. A running pass keeps the animator it fetched at its start. It needs a slot with
// a worker; of the callers here, only ResetWorker catches the exception otherwise.
Ref<EffectAnimator> Worker(OrvexEngine::Component* self)
{
    return self->GetComponent<SlotGridController>()->workerObject->GetComponent<EffectAnimator>();
}
int32_t JobKind(OrvexEngine::Component* self)
{
    return self->GetComponent<SlotGridController>()->jobKind;
}
// Puts a copy of prefab k at world position p. No reference to the copy is kept, so stopping the
// routine that made it does not take it away.
void Burst(int32_t k, Vector3 p)
{
    Ref<OrvexEngine::GameObject> go =
        zaltro::Cast<OrvexEngine::GameObject>(OrvexEngine::Object::Instantiate((*GameState::assets->prefabs)[k]));
    go->get_transform()->set_position(p);
}
void Play(const Ref<OrvexEngine::AudioSource>& source)
{
    GameSystem::PlaySound(source);
}
// Shared end of the panels' Stop methods. The try covers the worker lookup as well as both
// changes, so a failure at any step skips the rest and Stop still returns normally.
void ResetWorker(OrvexEngine::Component* self, bool whitenProp)
{
    try
    {
        Ref<EffectAnimator> worker = Worker(self);
        // ColorFadePanel's routine paints this prop red; a pass stopped after that point would
        // otherwise leave the colour on the worker.
        if (whitenProp)
            RendererOf(worker->propRightA)->set_color(OrvexEngine::Color{1, 1, 1, 1});
        worker->Play(Effect(15), 1.0f);
    }
    catch (const zaltro::ManagedException&)
    {
        // A slot whose worker has gone stops all the same.
    }
}
} // namespace WorkAnimation

using namespace WorkAnimation;

// ---- ColorFadePanel

void ColorFadePanel::StartWork()
{
    // Nothing here ends a pass that is already running. A second StartWork without a Stop between
    // would have two loops driving the same worker.
    StartCoroutine(Routine().AsEnumerator());
}

// Ending the coroutines does not end FrameUpdate, which goes on writing pulseAlpha every frame.
// Clearing both flags freezes the pulse, and the alpha of 1 leaves the pulse object fully visible
// while the slot rests.
void ColorFadePanel::Stop()
{
    fadingOut = fadingIn = false;
    pulseAlpha = 1.0f;
    StopAllCoroutines();
    iconObject->SetActive(false);
    ResetWorker(this, true);
}

// Moves the alpha by 0.3 a second, so one fade takes about 3.3 seconds and a full pulse about 6.7,
// whatever the frame rate. An overshoot is clamped where the direction flips: 0.004 less 0.3 *
// 0.02 gives -0.002, which becomes 0 and starts the fade in.
void ColorFadePanel::FrameUpdate()
{
    const float dt = OrvexEngine::Time::get_deltaTime();
    if (fadingOut)
    {
        pulseAlpha -= 0.3f * dt;
        if (pulseAlpha <= 0.0f)
        {
            pulseAlpha = 0.0f;
            fadingOut = false;
            fadingIn = true;
        }
    }
    else if (fadingIn)
    {
        pulseAlpha += 0.3f * dt;
        if (pulseAlpha >= 1.0f)
        {
            fadingOut = true;
            fadingIn = false;
            pulseAlpha = 1.0f;
        }
    }
    RendererOf(pulseObject)->set_color(OrvexEngine::Color{1, 1, 1, pulseAlpha});
}

// One pass lasts 12 seconds: 1 to start, three bursts of 2 each, then 2, 1, 1 and 1 for the
// finish. The job kind is read once at the start, so a new job shows from the next pass on.
zaltro::Iterator ColorFadePanel::Routine()
{
    pulseAlpha = 1.0f;
    // A pass can begin while fadingIn is still set, since 12 seconds is no whole number of pulses.
    // FrameUpdate tests fadingOut first, so with both set the alpha falls, and the switch at 0
    // leaves only fadingIn.
    fadingOut = true;
    Ref<EffectAnimator> worker = Worker(this);
    const int32_t job = JobKind(this);
    RendererOf(iconObject)->set_sprite(SpriteOf(job));
    iconObject->SetActive(false);
    worker->Play(Effect(2), 1.0f);
    co_yield Wait(1.0f);
    worker->Play(Effect(0), 1.0f);
    iconObject->SetActive(true);
    // Gives the left prop a fixed sorting order for the three bursts; after the loop it goes back
    // to the order of the worker's own renderer.
    RendererOf(worker->propLeftA)->set_sortingOrder(5);
    for (int32_t burst = 0; burst < 3; ++burst)
    {
        worker->PlayAction(true, true, true, workSprite, 1.0f);
        co_yield Wait(1.0f);
        WorkAnimation::Play(workSound);
        // The offset is added to the panel's own position because Burst takes a world position.
        Burst(3, offsetA + get_transform()->get_position());
        co_yield Wait(1.0f);
    }
    RendererOf(worker->propLeftA)
        ->set_sortingOrder(worker->get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>()->get_sortingOrder());
    iconObject->SetActive(false);
    worker->Play(Effect(2), 1.0f);
    co_yield Wait(2.0f);
    worker->Play(Effect(1), 1.0f);
    co_yield Wait(1.0f);
    worker->propRightA->GetComponent<MaterialColorSetter>()->set_enabled(false);
    // In these routines a false second argument to PlayAction goes with the right prop and a true
    // one with the left, as the bursts and colours set around the calls show.
    worker->PlayAction(true, false, true, SpriteOf(job), 1.0f);
    RendererOf(worker->propRightA)->set_color(OrvexEngine::Color{1, 0, 0, 1});
    co_yield Wait(1.0f);
    Burst(4, offsetB + get_transform()->get_position());
    WorkAnimation::Play(finishSound);
    co_yield Wait(1.0f);
    StartAgain(this, [this] { return Routine(); });
}

// ---- PopInPanel

void PopInPanel::StartWork()
{
    StartCoroutine(Routine().AsEnumerator());
}

// StopAllCoroutines drops the pass wherever it is waiting, so what the routine switches on has to
// be undone here; the panel object is hidden for that reason.
void PopInPanel::Stop()
{
    panelObject->SetActive(false);
    StopAllCoroutines();
    ResetWorker(this, false);
}

// Plays one round of 10 seconds for each ingredient of the job, so a kind with two ingredients
// takes 20 seconds a pass. The job kind indexes both the master rows and the sprites.
zaltro::Iterator PopInPanel::Routine()
{
    panelObject->SetActive(true);
    Ref<EffectAnimator> worker = Worker(this);
    const int32_t job = JobKind(this);
    Ref<MasterTables::TextList> row = (*GameState::masterData->GetRows1130())[job];
    bool anyIngredient = false;
    for (int32_t n = 0; n < 3; ++n)
    {
        // Ingredient ids stand in every second cell: n = 0, 1, 2 gives cells 17, 19 and 21. A row
        // may end before them or leave one blank, so the length is tested before the cell is read,
        // and Parse is not given an empty text.
        const int32_t k = 2 * n + 17;
        if (row->Count() <= k || String::IsNullOrEmpty((*row)[k]))
            continue;
        anyIngredient = true;
        const int32_t ingredient = System::Int32::Parse((*row)[k]);
        worker->Play(Effect(3), 1.0f);
        co_yield Wait(1.0f);
        worker->Play(Effect(0), 1.0f);
        co_yield Wait(2.0f);
        // Enabling the component sets off the effect; none of the routines here disables it again.
        popObjectA->GetComponent<ScaleGrow>()->set_enabled(true);
        WorkAnimation::Play(soundIngredient);
        worker->PlayAction(true, true, false, SpriteOf(ingredient), 1.0f);
        co_yield Wait(0.5f);
        Burst(1, worker->propLeftA->get_transform()->get_position());
        co_yield Wait(1.0f);
        worker->Play(Effect(3), 1.0f);
        WorkAnimation::Play(soundWork);
        co_yield Wait(2.0f);
        worker->Play(Effect(1), 1.0f);
        co_yield Wait(1.0f);
        worker->propRightA->GetComponent<MaterialColorSetter>()->set_enabled(false);
        worker->PlayAction(true, false, false, SpriteOf(job), 1.0f);
        co_yield Wait(0.5f);
        Burst(1, worker->propRightA->get_transform()->get_position());
        co_yield Wait(1.0f);
        WorkAnimation::Play(soundPassEnd);
        popObjectB->GetComponent<ScaleGrow>()->set_enabled(true);
        co_yield Wait(1.0f);
    }
    // A kind without ingredients waits a frame before its next run: started
    // at once, the runs would never let the frame end.
    if (!anyIngredient)
        co_yield Wait(0.0f);
    StartAgain(this, [this] { return Routine(); });
}

// ---- SlideInPanel

OrvexEngine::Color SlideInPanel::RandomColor()
{
    // The table's channels run up to 255 while the renderer's colours run up to 1, hence the
    // division: 51 becomes 0.2.
    return OrvexEngine::Color::Divide((*GameState::KindColours())[OrvexEngine::Random::RangeInteger(0, 6)], 255.0f);
}

void SlideInPanel::StartWork()
{
    StartCoroutine(Routine().AsEnumerator());
}

void SlideInPanel::Stop()
{
    StopAllCoroutines();
    objectA->SetActive(false);
    objectB->SetActive(false);
    itemObject->SetActive(false);
    // The mover is halted before the carrier is put back, so that a move or orbit still under way
    // does not carry it off from home again.
    carrier->GetComponent<OrbitMover>()->Halt();
    carrier->get_transform()->set_position(home->get_position());
    ResetWorker(this, true);
}

// One pass lasts 25 seconds: the carrier reveals the two side objects, the item appears and trades
// sides with the carrier twice, then the carrier circles it ever faster while its colour changes,
// and everything is hidden again. The three objects are also hidden at the start, so a pass does
// not depend on how the last one ended.
zaltro::Iterator SlideInPanel::Routine()
{
    const Vector3 r{16, 0, 0};
    itemObject->SetActive(false);
    objectA->SetActive(false);
    objectB->SetActive(false);
    Ref<OrbitMover> mover = carrier->GetComponent<OrbitMover>();
    Ref<EffectAnimator> worker = Worker(this);
    // Both lambdas capture mover by reference. It lives in the coroutine's frame, as they do, so
    // the reference holds across every co_yield.
    auto carrierTo = [&](Vector3 p, float s)
    {
        mover->speed = s;
        mover->MoveTo(p);
    };
    auto orbit = [&](float w)
    {
        mover->angularSpeed = w;
        mover->StartOrbit();
    };
    worker->Play(Effect(2), 1.0f);
    co_yield Wait(1.0f);
    carrierTo(anchor->get_position(), 0.2f);
    worker->Play(Effect(2), 2.0f);
    WorkAnimation::Play(soundStart);
    co_yield Wait(4.0f);
    worker->Play(Effect(2), 0.8f);
    carrierTo(anchor->get_position() - r, 1.0f);
    co_yield Wait(1.0f);
    WorkAnimation::Play(soundReveal);
    objectA->SetActive(true);
    carrierTo(anchor->get_position() + r, 1.0f);
    co_yield Wait(1.0f);
    WorkAnimation::Play(soundReveal);
    objectB->SetActive(true);
    co_yield Wait(2.0f);
    itemObject->SetActive(true);
    WorkAnimation::Play(soundItem);
    // Unlike in the other panels, the job kind is here the index of a grid row, and cell 0 of that
    // row gives the sprite to show. It is read 9 seconds into the pass, so the slot's job at that
    // moment counts.
    const int32_t v = RowValues::Int((*SaveTables::GridRows())[JobKind(this)], 0);
    RendererOf(itemObject)->set_sprite(SpriteOf(v));
    Ref<MaterialColorSetter> setter = itemObject->GetComponent<MaterialColorSetter>();
    // With the setter off the item shows in its plain colours; it is switched on again when the
    // carrier starts to circle.
    setter->set_enabled(false);
    Ref<OrbitMover> item = itemObject->GetComponent<OrbitMover>();
    // Stop hides the item but does not halt its mover, so a pass cut short can leave a move
    // pending. Halting comes before placing so that the old move does not pull the item away.
    item->Halt();
    itemObject->get_transform()->set_position(anchor->get_position() - r);
    Burst(1, itemObject->get_transform()->get_position());
    co_yield Wait(2.0f);
    // The carrier was last sent to the right of the anchor and the item placed on the left, so
    // they cross here, 32 units each, and cross back two seconds later.
    carrierTo(anchor->get_position() - r, 1.0f);
    item->speed = 1.0f;
    item->MoveTo(anchor->get_position() + r);
    co_yield Wait(2.0f);
    carrierTo(anchor->get_position() + r, 1.0f);
    item->speed = 1.0f;
    item->MoveTo(anchor->get_position() - r);
    co_yield Wait(2.0f);
    orbit(-65.0f);
    item->speed = 1.0f;
    item->MoveTo(anchor->get_position());
    co_yield Wait(1.0f);
    WorkAnimation::Play(soundSpin);
    setter->set_enabled(true);
    setter->color = RandomColor();
    co_yield Wait(1.0f);
    for (int32_t i = 0; i < 2; ++i)
    {
        setter->color = RandomColor();
        co_yield Wait(1.0f);
    }
    // Each turn lasts 2 seconds, one wait of 0.5 before the inner loop and three within it. The
    // orbit speed doubles from turn to turn: -65 before the loop, then -130 and -260.
    for (float effectSpeed : {0.5f, 0.25f})
    {
        setter->color = RandomColor();
        worker->Play(Effect(2), effectSpeed);
        // Comparing floats for equality works here because 0.5 and 0.25 are exact in binary and
        // the value comes unchanged from the list above.
        orbit(effectSpeed == 0.5f ? -130.0f : -260.0f);
        WorkAnimation::Play(soundSpin);
        co_yield Wait(0.5f);
        for (int32_t i = 0; i < 3; ++i)
        {
            setter->color = RandomColor();
            co_yield Wait(0.5f);
        }
    }
    setter->color = RandomColor();
    Burst(1, itemObject->get_transform()->get_position());
    itemObject->SetActive(false);
    carrierTo(home->get_position(), 1.0f);
    worker->Play(Effect(2), 1.0f);
    objectA->SetActive(false);
    objectB->SetActive(false);
    co_yield Wait(2.0f);
    StartAgain(this, [this] { return Routine(); });
}

// The strings are the names under which the runtime knows the members, kept apart from the C++
// names: renaming a member in C++ does not change them.
ZALTRO_CLASS(ColorFadePanel, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = ColorFadePanel;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("offsetA", &T::offsetA);
    c.Field("offsetB", &T::offsetB);
    c.Field("pulseObject", &T::pulseObject);
    c.Field("workSprite", &T::workSprite);
    c.Field("iconObject", &T::iconObject);
    c.Field("fadingOut", &T::fadingOut);
    c.Field("fadingIn", &T::fadingIn);
    c.Field("pulseAlpha", &T::pulseAlpha);
    c.Field("workSound", &T::workSound);
    c.Field("finishSound", &T::finishSound);
    c.Method<&T::StartWork>("StartWork");
    c.Method<&T::Stop>("Stop");
    // The per-frame method is registered as Update, not under its C++ name.
    c.Method<&T::FrameUpdate>("Update");
    c.Method<&T::Routine>("Routine");
}

ZALTRO_CLASS(PopInPanel, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = PopInPanel;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("popObjectA", &T::popObjectA);
    c.Field("popObjectB", &T::popObjectB);
    c.Field("panelObject", &T::panelObject);
    c.Field("soundIngredient", &T::soundIngredient);
    c.Field("soundPassEnd", &T::soundPassEnd);
    c.Field("soundWork", &T::soundWork);
    c.Method<&T::StartWork>("StartWork");
    c.Method<&T::Stop>("Stop");
    c.Method<&T::Routine>("Routine");
}

ZALTRO_CLASS(SlideInPanel, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SlideInPanel;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("objectA", &T::objectA);
    c.Field("objectB", &T::objectB);
    c.Field("carrier", &T::carrier);
    c.Field("anchor", &T::anchor);
    c.Field("home", &T::home);
    c.Field("itemObject", &T::itemObject);
    c.Field("soundStart", &T::soundStart);
    c.Field("soundItem", &T::soundItem);
    c.Field("soundSpin", &T::soundSpin);
    c.Field("soundReveal", &T::soundReveal);
    c.Method<&T::StartWork>("StartWork");
    c.Method<&T::Stop>("Stop");
    c.Method<&T::Routine>("Routine");
    c.StaticMethod<&T::RandomColor>("RandomColor");
}

// ---- PanelEffectSequence

void PanelEffectSequence::Begin()
{
    StartCoroutine(Routine().AsEnumerator());
}

void PanelEffectSequence::Stop()
{
    StopAllCoroutines();
    ResetWorker(this, false);
}

// Plays a round of 10 seconds for each material, read from the same cells 17, 19 and 21 of the
// job's master row as PopInPanel uses. Blank or absent cells are passed over.
zaltro::Iterator PanelEffectSequence::Routine()
{
    Ref<EffectAnimator> worker = Worker(this);
    const int32_t job = JobKind(this);
    Ref<MasterTables::TextList> row = (*GameState::masterData->GetRows1130())[job];
    bool anyMaterial = false;
    for (int32_t k = 0; k < 3; ++k)
    {
        const int32_t cell = 17 + 2 * k;
        if (row->Count() <= cell || String::IsNullOrEmpty((*row)[cell]))
            continue;
        anyMaterial = true;
        const int32_t material = System::Int32::Parse((*row)[cell]);
        worker->Play(Effect(2), 1.0f);
        co_yield Wait(1.0f);
        startEffectObject->GetComponent<ScaleGrow>()->set_enabled(true);
        WorkAnimation::Play(startSound);
        co_yield Wait(1.0f);
        worker->PlayAction(true, true, false, SpriteOf(material), 1.0f);
        co_yield Wait(0.5f);
        Burst(1, worker->propLeftA->get_transform()->get_position());
        co_yield Wait(1.0f);
        worker->Play(Effect(0), 1.0f);
        co_yield Wait(1.0f);
        // The work piece is hidden for the three seconds of bursts, while the worker's action
        // shows burstSprite, and comes back after the last one.
        workPiece->SetActive(false);
        for (int32_t burst = 0; burst < 3; ++burst)
        {
            WorkAnimation::Play(burstSound);
            worker->PlayAction(true, true, true, burstSprite, 0.5f);
            Burst(6, burstPoint->get_transform()->get_position());
            co_yield Wait(1.0f);
        }
        workPiece->SetActive(true);
        worker->Play(Effect(1), 1.0f);
        finishEffectObject->GetComponent<ScaleGrow>()->set_enabled(true);
        co_yield Wait(1.0f);
        worker->propRightA->GetComponent<MaterialColorSetter>()->set_enabled(false);
        worker->PlayAction(true, false, false, handOverSprite, 1.0f);
        WorkAnimation::Play(handOverSound);
        Burst(5, worker->propRightA->get_transform()->get_position());
        co_yield Wait(1.5f);
    }
    // Without a material a run shows nothing; it waits a frame so that the
    // next run does not start within this one.
    if (!anyMaterial)
        co_yield Wait(0.0f);
    // The next pass is a new coroutine started from inside this one, which then ends. It reads the
    // worker and job afresh.
    Begin();
}

// ---- SpriteCycleEffect

void SpriteCycleEffect::Play(Ref<String> name)
{
    // Ends the running cycle first, so two cycles never write the same renderer in turn. A null
    // name, or one not matched below, therefore just stops the animation and leaves the last
    // sprite showing.
    StopAllCoroutines();
    if (name == nullptr)
        return;
    if (String::Equals(name, Effect(0)))
        StartCoroutine(WalkCycle(spritesA).AsEnumerator());
    else if (String::Equals(name, Effect(1)))
        StartCoroutine(WalkCycle(spritesB).AsEnumerator());
    else if (String::Equals(name, Effect(2)))
        StartCoroutine(WalkCycle(spritesC).AsEnumerator());
    else if (String::Equals(name, Effect(15)))
        StartCoroutine(IdleRoutine().AsEnumerator());
}

zaltro::Iterator SpriteCycleEffect::WalkCycle(Ref<Sprites> frames)
{
    Ref<OrvexEngine::SpriteRenderer> renderer = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
    // Frame 1 comes twice so that the loop swings back and forth: 0, 1, 2, 1, 0, 1 and so on. The
    // list needs at least three sprites.
    for (int32_t frame : {0, 1, 2, 1})
    {
        renderer->set_sprite((*frames)[frame]);
        co_yield Wait(frameTime);
    }
    // The list is captured by value because the next pass is built after this routine's own
    // parameters may be gone.
    StartAgain(this, [this, frames] { return WalkCycle(frames); });
}

zaltro::Iterator SpriteCycleEffect::IdleRoutine()
{
    Ref<OrvexEngine::SpriteRenderer> renderer = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
    // The random wait of at least 3 seconds keeps several idle figures from moving in step. Until
    // it ends, the sprite of the previous cycle stays.
    co_yield Wait(float(OrvexEngine::Random::RangeInteger(3, 15)));
    Ref<Sprites> pose = OrvexEngine::Random::RangeInteger(0, 2) == 0 ? spritesA : spritesC;
    renderer->set_sprite((*pose)[1]);
    co_yield Wait(2.0f);
    renderer->set_sprite((*pose)[0]);
    // The qualifier is needed: inside this class a plain Play means the member that takes an
    // effect name.
    WorkAnimation::Play(idleSound);
    co_yield Wait(2.0f);
    renderer->set_sprite((*pose)[1]);
    StartAgain(this, [this] { return IdleRoutine(); });
}

// ---- ItemGetEffect

void ItemGetEffect::StartWork()
{
    // Ends a walk-off still in its two-second wait, so its battle set-up does not run while the
    // worker is coming back in.
    StopAllCoroutines();
    StartCoroutine(WalkIn().AsEnumerator());
}

// Stopping is itself an animation here: it replaces whatever runs with the walk-off, which ends by
// setting up the next battle.
void ItemGetEffect::Stop()
{
    StopAllCoroutines();
    StartCoroutine(WalkOut().AsEnumerator());
}

zaltro::Iterator ItemGetEffect::WalkIn()
{
    Ref<SlotGridController> slot = GetComponent<SlotGridController>();
    Ref<OrvexEngine::GameObject> worker = slot->workerObject;
    worker->GetComponent<MaterialColorSetter>()->set_enabled(false);
    // The worker is detached so that it no longer moves with its former parent, then placed at its
    // starting point away from the work spot.
    worker->get_transform()->set_parent(nullptr);
    Ref<EffectAnimator> animator = worker->GetComponent<EffectAnimator>();
    animator->SetSorting(String::FromUtf8(kSortLayerCast), 1);
    RendererOf(worker)->set_color(OrvexEngine::Color{1, 1, 1, 1});
    worker->get_transform()->set_position(spotOffset + slot->workSpot->get_transform()->get_position());
    Ref<SpriteCycleEffect> cycle = companionObject->GetComponent<SpriteCycleEffect>();
    Ref<OrbitMover> companion = companionObject->GetComponent<OrbitMover>();
    Ref<OrbitMover> walker = worker->GetComponent<OrbitMover>();
    const Vector3 destination = get_transform()->get_position() + companionOffset;
    // A companion already at its destination means there is no walk to show, so the two seconds
    // are skipped and the closing steps run at once. After a walk-off it stands
    // companionReturnOffset further away, so a non-zero offset brings the walk back.
    if (Vector3::NotEqual(companionObject->get_transform()->get_position(), destination))
    {
        cycle->Play(Effect(0));
        walker->speed = 1.0f;
        walker->MoveTo(slot->workSpot->get_transform()->get_position());
        companion->speed = 1.0f;
        companion->MoveTo(destination);
        animator->Play(Effect(0), 1.0f);
        co_yield Wait(1.0f);
        WorkAnimation::Play(startSound);
        co_yield Wait(1.0f);
    }
    walker->Halt();
    Ref<FieldDragController> drag = worker->GetComponent<FieldDragController>();
    // Dragging is allowed again only once the walk is over; WalkOut takes it away before the
    // worker sets off.
    drag->canDrag = true;
    animator->Play(Effect(15), 1.0f);
    companion->Halt();
    cycle->Play(Effect(15));
    drag->PlaceOnSlot(drag->slotObject);
}

zaltro::Iterator ItemGetEffect::WalkOut()
{
    WorkAnimation::Play(stopSound);
    Ref<SlotGridController> slot = GetComponent<SlotGridController>();
    slot->progress = 0.0f;
    // Marks the slot busy from the first step, before the walk, and with its progress at zero, so
    // the slot already counts as occupied while the worker is on its way.
    slot->busy = true;
    Ref<OrvexEngine::GameObject> worker = slot->workerObject;
    Ref<SpriteCycleEffect> cycle = companionObject->GetComponent<SpriteCycleEffect>();
    Ref<OrbitMover> companion = companionObject->GetComponent<OrbitMover>();
    cycle->Play(Effect(1));
    worker->GetComponent<EffectAnimator>()->Play(Effect(1), 1.0f);
    worker->GetComponent<FieldDragController>()->canDrag = false;
    Ref<OrbitMover> walker = worker->GetComponent<OrbitMover>();
    walker->speed = 1.0f;
    walker->MoveTo(slot->workSpot->get_transform()->get_position() + spotOffset);
    companion->speed = 1.0f;
    companion->MoveTo(get_transform()->get_position() + companionOffset + companionReturnOffset);
    // The walk-off is all started by now. Stopping this object's coroutines during this wait drops
    // just the battle set-up and the halting of the walker.
    co_yield Wait(2.0f);
    // The battle controller on this object sets up the dispatch anew.
    GetComponent<BattleController>()->Setup();
    walker->Halt();
}

ZALTRO_CLASS(PanelEffectSequence, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = PanelEffectSequence;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("workPiece", &T::workPiece);
    c.Field("burstSprite", &T::burstSprite);
    c.Field("burstPoint", &T::burstPoint);
    c.Field("startEffectObject", &T::startEffectObject);
    c.Field("finishEffectObject", &T::finishEffectObject);
    c.Field("handOverSprite", &T::handOverSprite);
    c.Field("burstSound", &T::burstSound);
    c.Field("startSound", &T::startSound);
    c.Field("handOverSound", &T::handOverSound);
    c.Method<&T::Begin>("Begin");
    c.Method<&T::Stop>("Stop");
    c.Method<&T::Routine>("Routine");
}

ZALTRO_CLASS(SpriteCycleEffect, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SpriteCycleEffect;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("spritesA", &T::spritesA);
    c.Field("spritesB", &T::spritesB);
    c.Field("spritesC", &T::spritesC);
    c.Field("frameTime", &T::frameTime);
    c.Field("idleSound", &T::idleSound);
    c.Method<&T::Play>("Play");
    c.Method<&T::WalkCycle>("WalkCycle");
    c.Method<&T::IdleRoutine>("IdleRoutine");
}

ZALTRO_CLASS(ItemGetEffect, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = ItemGetEffect;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("companionOffset", &T::companionOffset);
    c.Field("companionReturnOffset", &T::companionReturnOffset);
    c.Field("spotOffset", &T::spotOffset);
    c.Field("companionObject", &T::companionObject);
    c.Field("stopSound", &T::stopSound);
    c.Field("startSound", &T::startSound);
    c.Method<&T::StartWork>("StartWork");
    c.Method<&T::Stop>("Stop");
    c.Method<&T::WalkIn>("WalkIn");
    c.Method<&T::WalkOut>("WalkOut");
}
