/*
 * Hands a highlight's switch, colour and amount to a sprite's shader, and enlarges a background on
 * wide screens. MaterialColorSetter writes its values when it starts, is enabled or is disabled,
 * so a later change of color or amount shows only after the next Apply. BackgroundScaler measures
 * the screen once, at its start.
 */
#include "game/presentation/effects/Setters.h"

#include "core/app/Application.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "graphics/Material.h"
#include "zaltro/register.h"

using System::String;

void MaterialColorSetter::ctor()
{
    NovaBehaviour::ctor();
    color = OrvexEngine::Color{1, 1, 1, 1};
    amount = 1;
}

void MaterialColorSetter::Setup()
{
    targetRenderer = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
    Apply(true);
}

void MaterialColorSetter::SwitchOn()
{
    // Set-up finds the renderer; an enable before it (the engine enables
    // before it starts) finds it here.
    if (targetRenderer == nullptr)
        targetRenderer = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
    Apply(true);
}

void MaterialColorSetter::SwitchOff()
{
    // A disable may come before a renderer was found, and Apply uses it unchecked.
    if (targetRenderer != nullptr)
        Apply(false);
}

void MaterialColorSetter::Apply(bool on)
{
    Ref<OrvexEngine::MaterialPropertyBlock> block = zaltro::New<OrvexEngine::MaterialPropertyBlock>();
    // The renderer's present block is read first because setting a block replaces the old one
    // whole; other properties set on it would be lost.
    targetRenderer->GetPropertyBlock(block);
    block->SetFloat(String::FromUtf8(kShaderPropSwitch), on ? 1.0f : 0.0f);
    block->SetColor(String::FromUtf8(kShaderPropColor), color);
    block->SetFloat(String::FromUtf8(kShaderPropAmount), float(amount));
    targetRenderer->SetPropertyBlock(block);
}

void BackgroundScaler::Setup()
{
    const float aspect = float(OrvexEngine::Screen::get_width()) / float(OrvexEngine::Screen::get_height());
    const float wide = 1.7777778f;
    // A 2400 by 1080 screen has an aspect of 2.222, which gives 1.25; 4:3 stays at 1. Without the
    // float casts above, 2400 / 1080 would be 2.
    const float x = aspect > wide ? aspect / wide : 1.0f;
    // Height grows by the same factor as width, so the picture isn't distorted.
    get_transform()->set_localScale(OrvexEngine::Vector3{x, x, 1});
}

ZALTRO_CLASS(MaterialColorSetter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = MaterialColorSetter;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("color", &T::color);
    c.Field("targetRenderer", &T::targetRenderer);
    c.Field("amount", &T::amount);
    c.Ctor<&T::ctor>();
    // The engine calls these by the registered names, so the strings must stay even if the C++
    // methods are renamed.
    c.Method<&T::Setup>("Start");
    c.Method<&T::SwitchOn>("OnEnable");
    c.Method<&T::SwitchOff>("OnDisable");
    c.Method<&T::Apply>("Apply");
}

ZALTRO_CLASS(BackgroundScaler, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&BackgroundScaler::Setup>("Start");
}
