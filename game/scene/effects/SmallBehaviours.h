#pragma once
// Small scene decorations: two language switches, a sorting-order setter, a
// twinkling sprite, the camera and canvas fitter for the screen's aspect, a
// rotator, a grid wanderer that walks a character about a grid, an
// eight-sprite picker and the holder that publishes the platform services.

#include "System/Collections/Generic/List.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIImage;
class UIText;
} // namespace OrvexEngine::UI
class EffectAnimator;

class SavedFlagToggle final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SavedFlagToggle)
    Ref<OrvexEngine::GameObject> objectA;
    Ref<OrvexEngine::GameObject> objectB;
    void Setup();
};

class SortingOrderSetter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SortingOrderSetter)
    Ref<OrvexEngine::Renderer> targetRenderer;
    void Apply(int32_t layerId, int32_t order);
};

class SavedFlagComponentSwitch final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SavedFlagComponentSwitch)
    Ref<OrvexEngine::UI::UIText> label;
    Ref<System::String> textA;
    Ref<System::String> textB;
    void Setup();
};

class TwinkleEffect final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(TwinkleEffect)
    OrvexEngine::Vector3 baseScale;
    float t;
    OrvexEngine::Vector3 fromScale;
    OrvexEngine::Vector3 toScale;
    bool scaling;
    bool fading;
    float baseAlpha;
    float targetAlpha;
    Ref<OrvexEngine::SpriteRenderer> sprite;
    bool shrunk;

    void Setup();
    void NextScale();
    void FrameUpdate();
    void Refade();
};

class CameraAspectFitter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(CameraAspectFitter)
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>> fittedRects;
    void Fit();
};

class Rotator final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Rotator)
    OrvexEngine::Vector3 eulerRate;
    int32_t space;
    void ctor();
    void FrameUpdate();
    void RotateBy(float amount);
};

class GridWanderer final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GridWanderer)
    OrvexEngine::Vector3 origin;
    float stepY;
    int32_t countY;
    int32_t cellY;
    float stepX;
    int32_t countX;
    int32_t cellX;
    bool moving;
    OrvexEngine::Vector3 from;
    OrvexEngine::Vector3 to;
    float t;
    Ref<EffectAnimator> animator;

    void Setup();
    void NextStep();
    void FrameUpdate();
    zaltro::Iterator PauseRoutine();
    OrvexEngine::Vector3 CellPosition() const;
};

class SpritePicker final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SpritePicker)
    int32_t index;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> choices;
    Ref<OrvexEngine::UI::UIImage> image;
    void PickDifferent();
    void Step(int32_t delta);
};

class ComponentHolder final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ComponentHolder)
    void Setup();
};

// Scene labels: a text filled once from the text table, and an object that
// hides itself when the scene starts.
class UITextButton final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(UITextButton)
    int32_t textId;
    void Setup();
    static constexpr const char* kTextMissing = "...";
};

class ObjectHider final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ObjectHider)
    void Setup();
};
