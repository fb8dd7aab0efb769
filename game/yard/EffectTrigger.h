#pragma once
// EffectTrigger: the tap area of a visitor on the field, which forwards the
// tap to the visitor it belongs to.

#include "core/objects/Component.h"

class Customer;

// Forwards to a paying visitor.
class EffectTrigger final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(EffectTrigger)
    Ref<Customer> visitor;
    void Setup();
};
