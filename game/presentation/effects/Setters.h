#pragma once
// Setters and fitters: the sprite highlight through a material property
// block (read by the sprite-highlight shader) and the background's scale to
// screens wider than 16:9.

#include "core/math/Color.h"
#include "core/objects/Component.h"
#include "graphics/Sprite.h"

class MaterialColorSetter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MaterialColorSetter)
    OrvexEngine::Color color;
    Ref<OrvexEngine::SpriteRenderer> targetRenderer;
    int32_t amount;

    void ctor();
    void Setup();
    void SwitchOn();
    void SwitchOff();
    void Apply(bool on);

    // The shader's three properties (data/shaders/SpriteHighlight.shader).
    static constexpr const char* kShaderPropSwitch = "_HighlightOn";
    static constexpr const char* kShaderPropColor = "_HighlightColor";
    static constexpr const char* kShaderPropAmount = "_HighlightAmount";
};

class BackgroundScaler final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BackgroundScaler)
    void Setup();
};
