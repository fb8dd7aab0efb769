#pragma once
// The interactive controls' base: the visual state (normal, highlighted,
// pressed, disabled) kept in step with pointer and selection events, shown by
// tint, sprite or animator triggers; whether input is accepted (its own
// switch and the canvas groups above); and keyboard or gamepad navigation to
// the neighbouring control.

#include "core/objects/Object.h"
#include "graphics/Sprite.h"
#include "ui-library/drawables/UIDrawable.h"
#include "ui-library/events/EventListeners.h"
#include "ui-library/events/UIComponentBase.h"

namespace OrvexEngine
{
class Animator;
}

namespace OrvexEngine::UI
{
class UISelectable;
class UIImage;

enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};
ZALTRO_DECLARE_ENUM(NavigationMode)

// How move events leave a selectable control.
struct Navigation
{
    ZALTRO_DECLARE(Navigation)
    NavigationMode m_Mode;
    Ref<UISelectable> m_SelectOnUp;
    Ref<UISelectable> m_SelectOnDown;
    Ref<UISelectable> m_SelectOnLeft;
    Ref<UISelectable> m_SelectOnRight;

    NavigationMode GetMode() const { return m_Mode; }
    void SetMode(NavigationMode v) { m_Mode = v; }
    Ref<UISelectable> GetSelectOnUp() const { return m_SelectOnUp; }
    void SetSelectOnUp(Ref<UISelectable> v) { m_SelectOnUp = v; }
    Ref<UISelectable> GetSelectOnDown() const { return m_SelectOnDown; }
    void SetSelectOnDown(Ref<UISelectable> v) { m_SelectOnDown = v; }
    Ref<UISelectable> GetSelectOnLeft() const { return m_SelectOnLeft; }
    void SetSelectOnLeft(Ref<UISelectable> v) { m_SelectOnLeft = v; }
    Ref<UISelectable> GetSelectOnRight() const { return m_SelectOnRight; }
    void SetSelectOnRight(Ref<UISelectable> v) { m_SelectOnRight = v; }

    static Navigation Default();
    // Modes equal and each target the same object (a destroyed one equals none).
    bool Equals(const Navigation& other) const;
    bool operator==(const Navigation& other) const { return Equals(other); }
    bool operator!=(const Navigation& other) const { return !Equals(other); }
};
static_assert(sizeof(Navigation) == 40, "the navigation record is 40 bytes");

// The sprites shown for the highlighted, pressed and disabled states.
struct SpriteState
{
    ZALTRO_DECLARE(SpriteState)
    Ref<Sprite> m_HighlightedSprite;
    Ref<Sprite> m_PressedSprite;
    Ref<Sprite> m_DisabledSprite;

    bool Equals(const SpriteState& other) const;
    bool operator==(const SpriteState& other) const { return Equals(other); }
    bool operator!=(const SpriteState& other) const { return !Equals(other); }
};

// The animator trigger names fired for each state.
class SelectableAnimationTriggers : public System::Object
{
    ZALTRO_DECLARE(SelectableAnimationTriggers)
public:
    Ref<System::String> normalTrigger;
    Ref<System::String> highlightedTrigger;
    Ref<System::String> pressedTrigger;
    Ref<System::String> disabledTrigger;
    void ctor();
};

enum class SelectionVisualState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};
ZALTRO_DECLARE_ENUM(SelectionVisualState)

enum class SelectableTransition : int32_t
{
    None = 0,
    Tint = 1,
    SpriteReplace = 2,
    AnimatorTriggers = 3,
};
ZALTRO_DECLARE_ENUM(SelectableTransition)

class UISelectable : public EventSystems::UIComponentBase,
                     public EventSystems::MoveListener,
                     public EventSystems::PressListener,
                     public EventSystems::ReleaseListener,
                     public EventSystems::HoverEnterListener,
                     public EventSystems::HoverExitListener,
                     public EventSystems::SelectListener,
                     public EventSystems::DeselectListener
{
    ZALTRO_DECLARE(UISelectable)
public:
    using SelectableList = System::Collections::Generic::List<Ref<UISelectable>>;
    using GroupList = System::Collections::Generic::List<Ref<CanvasGroup>>;

    Navigation navigation;
    SelectableTransition transition;
    SelectableColors colors;
    SpriteState spriteState;
    Ref<SelectableAnimationTriggers> animationTriggers;
    bool interactable;
    Ref<UIDrawable> stateDrawable;
    bool groupsAllowInteraction;
    SelectionVisualState currentState;
    bool pointerInside;
    bool pointerDown;
    bool hasSelection;
    Ref<GroupList> canvasGroupScratch;

    void ctor();
    static Ref<SelectableList> GetAllSelectables();

    Navigation GetNavigation() { return navigation; }
    void SetNavigation(Navigation v);
    SelectableTransition GetTransition() { return transition; }
    void SetTransition(SelectableTransition v);
    SelectableColors GetColors() { return colors; }
    void SetColors(SelectableColors v);
    SpriteState GetSpriteState() { return spriteState; }
    void SetSpriteState(SpriteState v);
    Ref<SelectableAnimationTriggers> GetAnimationTriggers() { return animationTriggers; }
    void SetAnimationTriggers(Ref<SelectableAnimationTriggers> v);
    Ref<UIDrawable> GetStateDrawable() { return stateDrawable; }
    void SetStateDrawable(Ref<UIDrawable> v);
    bool GetInteractable() { return interactable; }
    void SetInteractable(bool v);

    virtual bool AcceptsInput() { return groupsAllowInteraction && interactable; }
    virtual void ClearVisualsNow();
    // The target drawable when it is an image.
    Ref<UIImage> GetImage();
    // Stores the image as the state drawable; the look is not refreshed.
    void SetImage(Ref<UIImage> image);
    // Looked up on every call: an animator added later is found.
    Ref<Animator> GetAnimator();
    virtual void ApplyStateVisuals(SelectionVisualState state, bool instant);
    virtual Ref<UISelectable> NeighbourLeft();
    virtual Ref<UISelectable> NeighbourRight();
    virtual Ref<UISelectable> NeighbourUp();
    virtual Ref<UISelectable> NeighbourDown();

    void HandleMove(Ref<EventSystems::AxisEventRecord> record) override;
    void HandlePress(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleRelease(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleHoverEnter(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleHoverExit(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleSelect(Ref<EventSystems::EventDataBase> record) override;
    void HandleDeselect(Ref<EventSystems::EventDataBase> record) override;
    virtual void TakeSelection();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override { RefreshGroupPermission(); }
    void OnDidApplyAnimationProperties() override { PropertyChanged(); }

    void PropertyChanged() { ApplyCurrentState(false); }
    bool IsHeldDown();
    bool ShouldHighlight(Ref<EventSystems::EventDataBase> record);
    void RecomputeState(Ref<EventSystems::EventDataBase> record);
    void RecomputeAndApply(Ref<EventSystems::EventDataBase> record);
    void ApplyCurrentState(bool instant);
    void FadeToColour(Color colour, bool instant);
    void FireAnimatorTrigger(Ref<System::String> trigger);
    // Shows the sprite in the target image (none: the image's own sprite).
    void ShowSprite(Ref<Sprite> sprite);
    void RefreshGroupPermission();
    void MoveSelection(Ref<EventSystems::AxisEventRecord> record, Ref<UISelectable> found);
    Ref<UISelectable> FindNeighbour(Vector3 direction);
    static Vector3 EdgePointToward(Ref<Transform> rect, Vector2 dir);

    // ---- controls whose value runs along one axis (sliders, scrollbars)
    // What an arrow does to such a control: +1 or -1 steps its value (an
    // arrow along `axis` with no neighbour that way; against the arrow when
    // `reversed`), 0 leaves it to navigation (any other arrow, or a control
    // that is inactive or takes no input).
    int ValueStepOfArrow(EventSystems::AxisDirection arrow, int axis, bool reversed);
    // In automatic navigation the arrows along the axis belong to the value:
    // the control has no neighbour that way.
    bool ArrowsOwnedByValue(int arrowAxis, int axis)
    {
        return navigation.m_Mode == NavigationMode::Automatic && axis == arrowAxis;
    }
    // A new direction swaps the control's own layout when it changes the
    // axis, and mirrors it when it changes the sense.
    void FlipLayoutForDirection(int oldAxis, bool oldReversed, int axis, bool reversed);
};
} // namespace OrvexEngine::UI
