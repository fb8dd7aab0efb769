#pragma once
// Customers: each sale sends a creature that queues beside the story stage's
// first place, steps up to the counter, greets in a balloon, pays with a coin
// and a chime, and walks away. CustomerSpawner numbers the queue, moves it up
// when the front one leaves, and takes everyone away during a story.

#include "System/Collections/Generic/List.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "zaltro/iterator.h"

class SpeechBubble;
class CustomerSpawner;

class Customer final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Customer)
    int32_t kind;
    int32_t value;
    bool special;
    int32_t specialEntry;
    int32_t place;
    Ref<SpeechBubble> balloon;
    Ref<CustomerSpawner> spawner;
    bool leaving;

    void Begin();
    // Ends the talk, pays (or grants) and leaves; a customer already leaving
    // ignores it, so a tap during the greeting never pays twice.
    void Resolve();
    zaltro::Iterator ApproachRoutine();
    zaltro::Iterator GreetingRoutine();
    zaltro::Iterator LeavingRoutine();

    static constexpr const char* kTextCurrencySuffix = " G";
};

class CustomerSpawner final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(CustomerSpawner)
    Ref<System::Collections::Generic::List<Ref<Customer>>> customers;
    Ref<System::Collections::Generic::List<int32_t>> rememberedValues;
    int32_t spawnedCount;
    int32_t departedCount;
    bool active;

    void Setup();
    void Spawn(int32_t value);
    void DespawnAll();
    void RespawnRemembered();
    void AdvanceQueue();

    // P: the story stage's first place, which the queue stands beside.
    static OrvexEngine::Vector3 StagePoint();
};
