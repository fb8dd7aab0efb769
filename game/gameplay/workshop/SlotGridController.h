#pragma once
// The work slot as the formulas see it: its category, its column and the
// bonus record its traits and neighbours give it. The slot's job running,
// menus and effects build on this behaviour.

#include "core/objects/Component.h"

// The multipliers and caps a work slot's traits and neighbours give its jobs.
class SlotBonus final : public System::Object
{
    ZALTRO_DECLARE(SlotBonus)
    float kind1Factor;
    float kind2Factor;
    float refineFactor;
    int32_t capA;
    int32_t capB;
    float extraFactor;
    float stockFactor;

    void ctor();
};

class SlotGridController final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SlotGridController)
    // The slot's category (its row of the grid) and column.
    int32_t category;
    int32_t column;
    Ref<SlotBonus> bonus;
};
