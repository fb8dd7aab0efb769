#pragma once
// VariantSelector: the small selector of the menu screen with which a
// refining job's variant (one of six) is chosen. It shows the variant's name
// in its colour and fills the menu screen's material lines for it; the arrow
// buttons step with wrap-around.

#include "core/objects/Component.h"

namespace OrvexEngine::UI
{
class UIText;
}

class VariantSelector final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(VariantSelector)
    int32_t variant;
    Ref<OrvexEngine::UI::UIText> nameLabel;
    int32_t kind;
    int32_t variantKind;
    int32_t requestedVariant;

    void SetVariant(int32_t v);
    void Step(int32_t delta) { SetVariant(variant + delta); }
    void Refresh();
    // The variant kind of base kind `kind`: v + 6 × its item 11 + 995.
    static int32_t VariantKindOf(int32_t kind, int32_t v);
};
