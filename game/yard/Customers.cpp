/*
 * Runs the paying visitors from arrival to removal, with the queue kept in each customer's place
 * and the spawner's two counters. Spawn numbers a creature and calls Begin; the approach leads to
 * the greeting only at place 0, the greeting ends in Resolve, and Resolve pays and starts the
 * leaving routine. That routine calls AdvanceQueue, which lowers the places behind and calls Begin
 * on them again, so one departure drives the next greeting. DespawnAll cuts this chain, and
 * RespawnRemembered rebuilds it from the unpaid values.
 */
#include "game/yard/Customers.h"
#include "game/yard/EffectTrigger.h"

#include "System/Exception.h"
#include "System/Number.h"
#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/app/Debug.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/scene/effects/Setters.h"
#include "game/story/StorySeam.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::GameObject;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;
using System::String;

namespace
{
Ref<WaitForSeconds> Wait(float seconds)
{
    return zaltro::New<WaitForSeconds>(seconds);
}
Ref<String> Effect(int32_t n)
{
    return String::FromUtf8(EffectNames::kEffect[n]);
}
} // namespace

Vector3 CustomerSpawner::StagePoint()
{
    Ref<StoryEventPlayer> stage = zaltro::IsInst<StoryEventPlayer>(GameState::storyPlayer);
    return (*stage->castPositions)[0];
}

// ---- the customer

void Customer::Begin()
{
    // AdvanceQueue may call this during an unfinished approach. That older routine reads place
    // after its wait, so left running it would find the lowered place and start a second greeting.
    StopAllCoroutines();
    StartCoroutine(ApproachRoutine().AsEnumerator());
}

zaltro::Iterator Customer::ApproachRoutine()
{
    const Vector3 p = CustomerSpawner::StagePoint();
    // Each place stands 40 lower than the one before: 138 above the stage point at place 0, 98 at
    // place 1, 58 at place 2.
    const Vector3 target = p + Vector3{-20, 138.0f - 40.0f * float(place), 0};
    GetComponent<EffectAnimator>()->Play(Effect(3), 1.0f);
    Ref<OrbitMover> mover = GetComponent<OrbitMover>();
    mover->speed = place == 0 ? 0.5f : place == 1 ? 0.3f : 1.0f;
    mover->MoveTo(target);
    co_yield Wait(2.0f);
    // Customers further back end their routine here and wait for AdvanceQueue to call Begin again.
    if (place == 0)
        StartCoroutine(GreetingRoutine().AsEnumerator());
}

zaltro::Iterator Customer::GreetingRoutine()
{
    const Vector3 p = CustomerSpawner::StagePoint();
    Ref<EffectAnimator> animator = GetComponent<EffectAnimator>();
    Ref<OrbitMover> mover = GetComponent<OrbitMover>();
    animator->Play(Effect(1), 1.0f);
    mover->speed = 2.0f;
    mover->MoveTo(p + Vector3{0, 138, 0});
    co_yield Wait(0.5f);
    animator->Play(Effect(20), 1.0f);
    // Until this is set Resolve returns at once, so a tap during the approach does nothing.
    balloon = GetComponent<SpeechBubble>();
    balloon->Show(GameState::gameSystem->GetText(OrvexEngine::Random::RangeInteger(232, 265)), true, 1.0f);
    co_yield Wait(2.0f);
    // Without a tap the visitor pays by itself here. After a tap this wait still runs out, and the
    // call then stops at the leaving check.
    Resolve();
}

void Customer::Resolve()
{
    if (balloon == nullptr || leaving)
        return;
    if (!balloon->done)
        balloon->CompleteNow();
    balloon->Close();
    // Leaving first: whatever the payment meets, the customer never pays again.
    leaving = true;
    if (special)
        GameState::gameSystem->ApplyEventOutcome(specialEntry);
    else
    {
        Ref<GameObject> coin =
            zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(GameState::assets->coinPrefab));
        coin->get_transform()->set_position(get_transform()->get_position() + Vector3{0, 40, 0});
        GameSystem::PlaySound(coin->GetComponent<OrvexEngine::AudioSource>());
        GameSystem::SetMoney(GameSystem::GetMoney() + value);
        // The sum reads as the money box reads it, in the language's groups.
        GameState::gameSystem->AddLogLine(String::Concat(GameState::gameSystem->GetText(TextIds::kPlus),
                                                         GroupedDigits::Of(value, GameState::languageIndex),
                                                         String::FromUtf8(kTextCurrencySuffix)));
    }
    StartCoroutine(LeavingRoutine().AsEnumerator());
}

// Takes 2.5 seconds in all. The queue advances after 1.5, while this customer still exists; its
// own place is 0, so AdvanceQueue passes over it.
zaltro::Iterator Customer::LeavingRoutine()
{
    const Vector3 p = CustomerSpawner::StagePoint();
    Ref<EffectAnimator> animator = GetComponent<EffectAnimator>();
    Ref<OrbitMover> mover = GetComponent<OrbitMover>();
    animator->Play(Effect(1), 1.0f);
    mover->speed = 2.0f;
    mover->MoveTo(p + Vector3{20, 138, 0});
    co_yield Wait(0.5f);
    animator->Play(Effect(2), 1.0f);
    mover->speed = 0.5f;
    mover->MoveTo(p + Vector3{20, 0, 0});
    co_yield Wait(1.0f);
    spawner->AdvanceQueue();
    co_yield Wait(1.0f);
    OrvexEngine::Object::Destroy(get_gameObject());
}

// ---- the spawner

void CustomerSpawner::Setup()
{
    customers = zaltro::New<System::Collections::Generic::List<Ref<Customer>>>();
    rememberedValues = zaltro::New<System::Collections::Generic::List<int32_t>>();
    active = true;
}

void CustomerSpawner::Spawn(int32_t value)
{
    const int32_t kind = OrvexEngine::Random::RangeInteger(100, 164);
    Ref<SceneAssets> assets = GameState::assets;
    Ref<GameObject> creature;
    // A dead prefab and any managed exception from the lookup or Instantiate end in one handler.
    // It books the value at once and returns before spawnedCount changes, so the queue numbers get
    // no gap.
    try
    {
        Ref<GameObject> prefab = (*assets->characterPrefabs)[kind];
        if (!OrvexEngine::Object::IsAlive(prefab))
            zaltro::Throw<System::Exception>(u"no prefab");
        creature = zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(prefab));
    }
    catch (const zaltro::ManagedException&)
    {
        // The sale stands; only its visitor is missing.
        OrvexEngine::Debug::LogError(String::Concat(String::FromUtf8("visitor prefab "), System::Int32::ToString(kind),
                                                    String::FromUtf8(" missing: a payment of "),
                                                    System::Int32::ToString(value)));
        GameSystem::SetMoney(GameSystem::GetMoney() + value);
        return;
    }
    creature->get_transform()->set_position(StagePoint() + Vector3{-30, 0, 0});
    // With 3 spawned and 1 departed the newcomer gets place 2 and sorting value 7. A customer on
    // its way out still counts until it calls AdvanceQueue.
    const int32_t queued = spawnedCount - departedCount;
    creature->GetComponent<EffectAnimator>()->SetSorting(String::FromUtf8(StoryEventPlayer::kSortLayerCast),
                                                         queued + 5);
    creature->GetComponent<OrbitMover>()->speed = 0.5f;
    creature->AddComponent<Customer>();
    Ref<Customer> customer = creature->GetComponent<Customer>();
    customer->kind = kind;
    customer->value = value;
    customer->place = queued;
    customer->spawner = this;
    // A tap on the creature's tap area makes it pay at once once it greets.
    if (Ref<EffectTrigger> trigger = creature->GetComponent<EffectTrigger>(); trigger != nullptr)
        trigger->visitor = customer;
    customers->Add(customer);
    spawnedCount += 1;
    // Last, because the approach reads place as soon as it starts and later steps need value and
    // spawner.
    customer->Begin();
}

// With places 0, 1 and 2, the leaver at 0 is skipped and the others become 0 and 1 and approach
// anew. Destroyed customers stay in the list until it is replaced, hence the alive check.
void CustomerSpawner::AdvanceQueue()
{
    departedCount += 1;
    int32_t moved = 0;
    for (int32_t i = 0; i < customers->Count(); ++i)
    {
        Ref<Customer> c = (*customers)[i];
        if (!OrvexEngine::Object::IsAlive(c) || c->place <= 0)
            continue;
        c->place -= 1;
        c->Begin();
        ++moved;
    }
    // Nobody stood behind the leaver, so the numbering starts over and the next Spawn gets place
    // 0.
    if (moved == 0)
    {
        customers = zaltro::New<System::Collections::Generic::List<Ref<Customer>>>();
        spawnedCount = 0;
        departedCount = 0;
    }
}

void CustomerSpawner::DespawnAll()
{
    rememberedValues = zaltro::New<System::Collections::Generic::List<int32_t>>();
    for (int32_t i = 0; i < customers->Count(); ++i)
    {
        Ref<Customer> c = (*customers)[i];
        if (!OrvexEngine::Object::IsAlive(c))
            continue;
        if (c->balloon != nullptr)
            c->balloon->Close();
        // A leaving customer has already paid; remembering its value would pay it again on
        // respawn.
        if (!c->leaving)
            rememberedValues->Add(c->value);
        OrvexEngine::Object::Destroy(c->get_gameObject());
    }
    // The destroyed customers never reach their AdvanceQueue call, so without this reset the next
    // spawn would queue behind visitors that are gone.
    customers = zaltro::New<System::Collections::Generic::List<Ref<Customer>>>();
    spawnedCount = 0;
    departedCount = 0;
}

void CustomerSpawner::RespawnRemembered()
{
    // Swapping in an empty list first makes a second call spawn nothing. Only the values were
    // kept, in list order, so each visitor gets a newly drawn kind.
    Ref<System::Collections::Generic::List<int32_t>> values = rememberedValues;
    rememberedValues = zaltro::New<System::Collections::Generic::List<int32_t>>();
    for (int32_t i = 0; values != nullptr && i < values->Count(); ++i)
        Spawn((*values)[i]);
}

ZALTRO_CLASS(Customer, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = Customer;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("kind", &T::kind);
    c.Field("value", &T::value);
    c.Field("special", &T::special);
    c.Field("specialEntry", &T::specialEntry);
    c.Field("place", &T::place);
    c.Field("balloon", &T::balloon);
    c.Field("spawner", &T::spawner);
    c.Field("leaving", &T::leaving);
    c.Method<&T::Begin>("Begin");
    c.Method<&T::Resolve>("Resolve");
    c.Method<&T::ApproachRoutine>("ApproachRoutine");
    c.Method<&T::GreetingRoutine>("GreetingRoutine");
    c.Method<&T::LeavingRoutine>("LeavingRoutine");
}

ZALTRO_CLASS(CustomerSpawner, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = CustomerSpawner;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("customers", &T::customers);
    c.Field("rememberedValues", &T::rememberedValues);
    c.Field("spawnedCount", &T::spawnedCount);
    c.Field("departedCount", &T::departedCount);
    c.Field("active", &T::active);
    c.Method<&T::Setup>("Start");
    c.Method<&T::Spawn>("Spawn");
    c.Method<&T::DespawnAll>("DespawnAll");
    c.Method<&T::RespawnRemembered>("RespawnRemembered");
    c.Method<&T::AdvanceQueue>("AdvanceQueue");
}
