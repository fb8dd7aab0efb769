/*
 * Keeps the interaction state of a UI control, shows it as a tint, a sprite or an animator
 * trigger, and finds the neighbour that a directional move should select. Event handlers store
 * pointer and selection flags, then RecomputeAndApply derives a state from them and passes it
 * through ApplyCurrentState to ApplyStateVisuals. Enabled controls share one list, joined in
 * OnEnable and left in OnDisable, which FindNeighbour scans for the best target. The registration
 * blocks at the end describe the types and their saved fields to the zaltro runtime.
 */
#include "ui-library/controls/Selectable.h"

#include "ui-library/drawables/UIImage.h"

#include <cmath>
#include <limits>

#include "animation/Animator.h"
#include "core/app/RenderPipeline.h"
#include "core/math/MathTypes.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
using EventSystems::AxisDirection;
using EventSystems::EventSystem;
using EventSystems::PointerButton;
using EventSystems::PointerEventRecord;

namespace
{
// A destroyed engine object equals none.
template <class T> bool SameObject(const Ref<T>& a, const Ref<T>& b)
{
    // Both sides are tested against nullptr before the raw pointers are compared, so a destroyed
    // object and an empty reference count as equal although their pointers differ.
    const bool aNone = a == nullptr, bNone = b == nullptr;
    if (aNone || bNone)
        return aNone && bNone;
    return a.get() == b.get();
}
} // namespace

// ---- records

Navigation Navigation::Default()
{
    Navigation n{};
    n.m_Mode = NavigationMode::Automatic;
    return n;
}

// Compares the mode and all four explicit targets, even when the mode does not use those targets.
bool Navigation::Equals(const Navigation& other) const
{
    return m_Mode == other.m_Mode && SameObject(m_SelectOnUp, other.m_SelectOnUp) &&
           SameObject(m_SelectOnDown, other.m_SelectOnDown) && SameObject(m_SelectOnLeft, other.m_SelectOnLeft) &&
           SameObject(m_SelectOnRight, other.m_SelectOnRight);
}

bool SpriteState::Equals(const SpriteState& other) const
{
    return SameObject(m_HighlightedSprite, other.m_HighlightedSprite) &&
           SameObject(m_PressedSprite, other.m_PressedSprite) && SameObject(m_DisabledSprite, other.m_DisabledSprite);
}

// These are only defaults: the fields are serialized, so each control can carry its own names.
// They have to match trigger parameters in the animator controller.
void SelectableAnimationTriggers::ctor()
{
    // The trigger names the game's animator controllers use.
    normalTrigger = System::String::FromUtf8("ToNormal");
    highlightedTrigger = System::String::FromUtf8("ToHighlight");
    pressedTrigger = System::String::FromUtf8("ToPressed");
    disabledTrigger = System::String::FromUtf8("ToDisabled");
}

// ---- selectable

Ref<UISelectable::SelectableList> UISelectable::GetAllSelectables()
{
    // The list is created on the first call, so it does not depend on the initialisation order of
    // other statics. Its order is the order of enabling, which settles ties in FindNeighbour.
    static Ref<SelectableList> all = zaltro::New<SelectableList>();
    return all;
}

// Groups are assumed to allow interaction until RefreshGroupPermission finds otherwise, so a
// control without any CanvasGroup above it needs no extra step.
void UISelectable::ctor()
{
    navigation = Navigation::Default();
    transition = SelectableTransition::Tint;
    colors = SelectableColors::Default();
    animationTriggers = zaltro::New<SelectableAnimationTriggers>();
    interactable = true;
    groupsAllowInteraction = true;
    currentState = SelectionVisualState::Normal;
    canvasGroupScratch = zaltro::New<GroupList>();
    UIComponentBase::ctor();
}

// Like the setters below, it calls PropertyChanged only when the helper reports a change, so
// assigning the same value again costs no visual refresh.
void UISelectable::SetNavigation(Navigation v)
{
    if (PropertyChangeHelper::SetValue(navigation, v))
        PropertyChanged();
}
void UISelectable::SetTransition(SelectableTransition v)
{
    if (PropertyChangeHelper::SetValue(transition, v))
        PropertyChanged();
}
void UISelectable::SetColors(SelectableColors v)
{
    if (PropertyChangeHelper::SetValue(colors, v))
        PropertyChanged();
}
void UISelectable::SetSpriteState(SpriteState v)
{
    if (PropertyChangeHelper::SetValue(spriteState, v))
        PropertyChanged();
}
void UISelectable::SetAnimationTriggers(Ref<SelectableAnimationTriggers> v)
{
    if (PropertyChangeHelper::SetReference(animationTriggers, v))
        PropertyChanged();
}
void UISelectable::SetStateDrawable(Ref<UIDrawable> v)
{
    if (PropertyChangeHelper::SetReference(stateDrawable, v))
        PropertyChanged();
}

void UISelectable::SetInteractable(bool v)
{
    if (interactable == v)
        return;
    interactable = v;
    Ref<EventSystem> es = EventSystem::get_Current();
    // A control that stops being interactable gives up the selection, but only if it holds it; a
    // selection elsewhere is left alone.
    if (!v && es != nullptr && es->get_currentSelection() == get_gameObject())
        es->SetSelectionSimple(nullptr);
    // RecomputeAndApply returns early while input is refused, so currentState may be out of date
    // by now. It is rebuilt from the flags before PropertyChanged. With no event record, the
    // pointer being inside is enough for a highlight.
    if (v)
        RecomputeState(nullptr);
    PropertyChanged();
}

void UISelectable::Awake()
{
    UIComponentBase::Awake();
    // Falls back to a drawable on the same object only when none was assigned, so a drawable set
    // by hand is kept.
    if (stateDrawable == nullptr)
        stateDrawable = GetComponent<UIDrawable>();
}

void UISelectable::OnEnable()
{
    UIComponentBase::OnEnable();
    GetAllSelectables()->Add(Ref<UISelectable>(this));
    // HandleSelect stores hasSelection even while the control is inactive, so the flag may already
    // be set here. The state is applied instantly, so the control does not fade in from an old
    // colour.
    currentState = hasSelection ? SelectionVisualState::Highlighted : SelectionVisualState::Normal;
    ApplyCurrentState(true);
}

void UISelectable::OnDisable()
{
    // Leaving the list first keeps FindNeighbour from offering a disabled control. The flags are
    // then cleared, so an old press or hover does not return at the next enable.
    GetAllSelectables()->Remove(Ref<UISelectable>(this));
    ClearVisualsNow();
    UIComponentBase::OnDisable();
}

// Both flags are needed: sliding off the control with the button held ends the pressed look, and
// sliding back on restores it without a new press.
bool UISelectable::IsHeldDown()
{
    return IsActive() && pointerInside && pointerDown;
}

// Decides between Highlighted and Normal for a control that is not held down. Selection alone is
// enough; otherwise the pointer flags and the object the pointer pressed decide.
bool UISelectable::ShouldHighlight(Ref<EventSystems::EventDataBase> record)
{
    if (!IsActive() || IsHeldDown())
        return false;
    bool highlight = hasSelection;
    if (Ref<PointerEventRecord> pointer = zaltro::IsInst<PointerEventRecord>(Ref<System::Object>(record.get())))
    {
        Ref<GameObject> pressed = pointer->get_pressedObject();
        const bool pressedHere = pressed != nullptr && pressed == get_gameObject();
        // Three pointer cases highlight: a press that began here and was dragged outside, a
        // pointer inside after release whose record still names this object, and a plain hover
        // with nothing pressed. Hovering here while another object is pressed does not highlight.
        highlight = highlight || (pointerDown && !pointerInside && pressedHere) ||
                    (!pointerDown && pointerInside && pressedHere) ||
                    (!pointerDown && pointerInside && pressed == nullptr);
    }
    else
        highlight = highlight || pointerInside;
    return highlight;
}

// Pressed wins over Highlighted, which wins over Normal. Disabled is never stored here;
// ApplyCurrentState substitutes it, so the underlying state survives a period of refused input.
void UISelectable::RecomputeState(Ref<EventSystems::EventDataBase> record)
{
    currentState = IsHeldDown()              ? SelectionVisualState::Pressed
                   : ShouldHighlight(record) ? SelectionVisualState::Highlighted
                                             : SelectionVisualState::Normal;
}

// Shared last step of the event handlers. They set their flag before calling it, so the flags stay
// current even when this returns early for an inactive control or one that refuses input.
void UISelectable::RecomputeAndApply(Ref<EventSystems::EventDataBase> record)
{
    if (!IsActive() || !AcceptsInput())
        return;
    RecomputeState(record);
    ApplyCurrentState(false);
}

void UISelectable::ApplyCurrentState(bool instant)
{
    // Works on a local copy, so showing Disabled does not overwrite currentState.
    SelectionVisualState state = currentState;
    if (IsActive() && !AcceptsInput())
        state = SelectionVisualState::Disabled;
    ApplyStateVisuals(state, instant);
}

void UISelectable::ApplyStateVisuals(SelectionVisualState state, bool instant)
{
    Color tint{0, 0, 0, 1};
    Ref<System::String> trigger = System::String::FromUtf8("");
    // Normal assigns no sprite, so in SpriteReplace mode it passes an empty reference, which takes
    // the place of the previous state's substitute.
    Ref<Sprite> sprite;
    switch (state)
    {
    case SelectionVisualState::Normal:
        tint = colors.normalTint;
        trigger = animationTriggers->normalTrigger;
        break;
    case SelectionVisualState::Highlighted:
        tint = colors.highlightTint;
        sprite = spriteState.m_HighlightedSprite;
        trigger = animationTriggers->highlightedTrigger;
        break;
    case SelectionVisualState::Pressed:
        tint = colors.pressedTint;
        sprite = spriteState.m_PressedSprite;
        trigger = animationTriggers->pressedTrigger;
        break;
    case SelectionVisualState::Disabled:
        tint = colors.disabledTint;
        sprite = spriteState.m_DisabledSprite;
        trigger = animationTriggers->disabledTrigger;
        break;
    }
    // An object that is inactive in the hierarchy gets no fade, sprite or trigger; OnEnable
    // applies the state again later.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (transition)
    {
    case SelectableTransition::Tint:
    {
        // The multiplier scales alpha as well as the colour channels. A tint of (0.5, 0.5, 0.5, 1)
        // with a multiplier of 2 becomes (1, 1, 1, 2).
        const float m = colors.tintMultiplier;
        FadeToColour(Color{tint.r * m, tint.g * m, tint.b * m, tint.a * m}, instant);
        break;
    }
    case SelectableTransition::SpriteReplace:
        ShowSprite(sprite);
        break;
    case SelectableTransition::AnimatorTriggers:
        FireAnimatorTrigger(trigger);
        break;
    default:
        break;
    }
}

void UISelectable::FadeToColour(Color colour, bool instant)
{
    if (stateDrawable == nullptr)
        return;
    // An instant change passes a duration of zero instead of the configured fade time.
    stateDrawable->FadeColor(colour, instant ? 0.0f : colors.fadeSeconds, true, true);
}

void UISelectable::FireAnimatorTrigger(Ref<System::String> trigger)
{
    if (transition != SelectableTransition::AnimatorTriggers)
        return;
    Ref<Animator> animator = GetAnimator();
    if (animator == nullptr || !animator->get_isActiveAndEnabled() || !animator->get_hasBoundPlayables() ||
        trigger == nullptr || trigger->get_Length() == 0)
        return;
    // A trigger stays set until a transition consumes it. Clearing all four first keeps one left
    // from a quick earlier change, such as a hover just before a press, from firing after the new
    // one.
    animator->ResetTrigger(animationTriggers->normalTrigger);
    animator->ResetTrigger(animationTriggers->pressedTrigger);
    animator->ResetTrigger(animationTriggers->highlightedTrigger);
    animator->ResetTrigger(animationTriggers->disabledTrigger);
    animator->SetTrigger(trigger);
}

Ref<UIImage> UISelectable::GetImage()
{
    // Gives an empty reference when the drawable is of another type, such as text; ShowSprite then
    // does nothing.
    return zaltro::IsInst<UIImage>(stateDrawable);
}

void UISelectable::SetImage(Ref<UIImage> image)
{
    // Writes the field directly, so unlike SetStateDrawable it does not call PropertyChanged.
    stateDrawable = Ref<UIDrawable>(image.get());
}

Ref<Animator> UISelectable::GetAnimator()
{
    // Looked up at each call rather than cached, so an Animator added or removed at run time is
    // noticed.
    return GetComponent<Animator>();
}

void UISelectable::ShowSprite(Ref<Sprite> sprite)
{
    Ref<UIImage> image = GetImage();
    if (image == nullptr)
        return;
    image->SetSubstituteSprite(sprite);
}

// Resets flags and visuals at once, without going through ApplyStateVisuals. The tint returns to
// plain white rather than to normalTint, leaving the drawable untinted while this control is
// disabled.
void UISelectable::ClearVisualsNow()
{
    pointerInside = pointerDown = hasSelection = false;
    switch (transition)
    {
    case SelectableTransition::Tint:
        FadeToColour(Color{1, 1, 1, 1}, true);
        break;
    case SelectableTransition::SpriteReplace:
        ShowSprite(nullptr);
        break;
    case SelectableTransition::AnimatorTriggers:
        FireAnimatorTrigger(animationTriggers->normalTrigger);
        break;
    default:
        break;
    }
}

// Walks from this object up to the root, combining the interactable flags of the CanvasGroups it
// meets. If a near group is interactable and ignores its parents, a blocking group further up is
// not reached and input stays allowed.
void UISelectable::RefreshGroupPermission()
{
    bool allowed = true;
    for (Ref<Transform> t = get_transform(); t != nullptr; t = t->get_parent())
    {
        // One list is reused for each level of the walk, so deep hierarchies do not allocate a new
        // list per step.
        canvasGroupScratch->Clear();
        t->get_gameObject()->GetComponents<CanvasGroup>(Ref<System::Object>(canvasGroupScratch.get()));
        bool stop = false;
        for (int32_t i = 0; i < canvasGroupScratch->get_Count(); ++i)
        {
            Ref<CanvasGroup> g = canvasGroupScratch->get_Item(i);
            allowed = allowed && g->get_interactable();
            // A blocking group settles the answer, and an ignoring group cuts off its parents. The
            // other groups on the same object are still read before the walk ends, so their order
            // does not matter.
            stop = stop || !g->get_interactable() || g->get_ignoreParentGroups();
        }
        if (stop)
            break;
    }
    // PropertyChanged runs only when the combined answer flips, so group changes that make no
    // difference here cause no refresh.
    if (allowed != groupsAllowInteraction)
    {
        groupsAllowInteraction = allowed;
        PropertyChanged();
    }
}

void UISelectable::TakeSelection()
{
    Ref<EventSystem> es = EventSystem::get_Current();
    // A selection change already in progress is not interrupted by a nested one, for instance when
    // this is called from a select handler.
    if (es == nullptr || es->alreadySelecting())
        return;
    es->SetSelectionSimple(get_gameObject());
}

void UISelectable::HandlePress(Ref<PointerEventRecord> record)
{
    if (record->pointerButton != PointerButton::Left)
        return;
    Ref<EventSystem> es = EventSystem::get_Current();
    // With navigation set to None, a click still shows the pressed state but does not take the
    // selection.
    if (AcceptsInput() && navigation.m_Mode != NavigationMode::None && es != nullptr)
        es->SetSelection(get_gameObject(), Ref<EventSystems::EventDataBase>(record.get()));
    // Stored even when the control refuses input, so the matching release and later state changes
    // start from the true button state.
    pointerDown = true;
    RecomputeAndApply(Ref<EventSystems::EventDataBase>(record.get()));
}

void UISelectable::HandleRelease(Ref<PointerEventRecord> record)
{
    if (record->pointerButton != PointerButton::Left)
        return;
    // Cleared before recomputing, so a release inside the control goes from Pressed to
    // Highlighted, and one outside falls back to Normal unless the control is selected.
    pointerDown = false;
    RecomputeAndApply(Ref<EventSystems::EventDataBase>(record.get()));
}

void UISelectable::HandleHoverEnter(Ref<PointerEventRecord> record)
{
    pointerInside = true;
    RecomputeAndApply(Ref<EventSystems::EventDataBase>(record.get()));
}

void UISelectable::HandleHoverExit(Ref<PointerEventRecord> record)
{
    // If the button went down here and is still held, the result is Highlighted rather than
    // Normal, which shows that the press still belongs to this control.
    pointerInside = false;
    RecomputeAndApply(Ref<EventSystems::EventDataBase>(record.get()));
}

void UISelectable::HandleSelect(Ref<EventSystems::EventDataBase> record)
{
    hasSelection = true;
    RecomputeAndApply(record);
}

void UISelectable::HandleDeselect(Ref<EventSystems::EventDataBase> record)
{
    hasSelection = false;
    RecomputeAndApply(record);
}

// The neighbour lookups are virtual, so a derived control can keep an arrow for its own use by
// returning no neighbour for it.
void UISelectable::HandleMove(Ref<EventSystems::AxisEventRecord> record)
{
    switch (record->axisDirection)
    {
    case AxisDirection::Left:
        MoveSelection(record, NeighbourLeft());
        break;
    case AxisDirection::Up:
        MoveSelection(record, NeighbourUp());
        break;
    case AxisDirection::Right:
        MoveSelection(record, NeighbourRight());
        break;
    case AxisDirection::Down:
        MoveSelection(record, NeighbourDown());
        break;
    default:
        break;
    }
}

// Turns an arrow into a value change of -1, 0 or 1 for controls with a value along one axis, 0
// being horizontal and 1 vertical. An arrow that has a neighbour gives 0, leaving it free for
// navigation. On a reversed horizontal control, Left gives 1 and Right gives -1.
int UISelectable::ValueStepOfArrow(EventSystems::AxisDirection arrow, int axis, bool reversed)
{
    if (!IsActive() || !AcceptsInput())
        return 0;
    const int along = reversed ? -1 : 1;
    switch (arrow)
    {
    case AxisDirection::Left:
        return axis == 0 && NeighbourLeft() == nullptr ? -along : 0;
    case AxisDirection::Right:
        return axis == 0 && NeighbourRight() == nullptr ? along : 0;
    case AxisDirection::Up:
        return axis == 1 && NeighbourUp() == nullptr ? along : 0;
    case AxisDirection::Down:
        return axis == 1 && NeighbourDown() == nullptr ? -along : 0;
    default:
        return 0;
    }
}

void UISelectable::FlipLayoutForDirection(int oldAxis, bool oldReversed, int axis, bool reversed)
{
    Ref<Transform> own = get_transform();
    // The swap comes first because the mirror works on the new axis. A scrollbar going from
    // GrowRight (axis 0, not reversed) to GrowDown (axis 1, reversed) is swapped and then mirrored
    // on axis 1.
    if (axis != oldAxis)
        RectGeometry::SwapLayoutAxes(own, true, true);
    if (reversed != oldReversed)
        RectGeometry::MirrorLayoutOnAxis(own, axis, true, true);
}

void UISelectable::MoveSelection(Ref<EventSystems::AxisEventRecord> record, Ref<UISelectable> found)
{
    // With no target, or an inactive one, the record is left untouched. The check matters for
    // explicit targets, which do not come from the list of enabled controls.
    if (found != nullptr && found->IsActive())
        record->set_SelectedObject(found->get_gameObject());
}

Ref<UISelectable> UISelectable::NeighbourLeft()
{
    if (navigation.m_Mode == NavigationMode::Explicit)
        return navigation.m_SelectOnLeft;
    // The mode doubles as a bit mask: 1 is horizontal and 2 is vertical, so Automatic (3) passes
    // both tests. The direction is turned with the control, so left means its own left side.
    if ((int32_t(navigation.m_Mode) & 1) != 0)
        return FindNeighbour(Quaternion::Rotate(get_transform()->get_rotation(), Vector3{-1, 0, 0}));
    return nullptr;
}
Ref<UISelectable> UISelectable::NeighbourRight()
{
    if (navigation.m_Mode == NavigationMode::Explicit)
        return navigation.m_SelectOnRight;
    if ((int32_t(navigation.m_Mode) & 1) != 0)
        return FindNeighbour(Quaternion::Rotate(get_transform()->get_rotation(), Vector3{1, 0, 0}));
    return nullptr;
}
Ref<UISelectable> UISelectable::NeighbourUp()
{
    if (navigation.m_Mode == NavigationMode::Explicit)
        return navigation.m_SelectOnUp;
    if ((int32_t(navigation.m_Mode) & 2) != 0)
        return FindNeighbour(Quaternion::Rotate(get_transform()->get_rotation(), Vector3{0, 1, 0}));
    return nullptr;
}
Ref<UISelectable> UISelectable::NeighbourDown()
{
    if (navigation.m_Mode == NavigationMode::Explicit)
        return navigation.m_SelectOnDown;
    if ((int32_t(navigation.m_Mode) & 2) != 0)
        return FindNeighbour(Quaternion::Rotate(get_transform()->get_rotation(), Vector3{0, -1, 0}));
    return nullptr;
}

// Returns the point in the rectangle's local space where a direction from its centre meets the
// border. A missing transform or one without a rectangle gives the local origin.
Vector3 UISelectable::EdgePointToward(Ref<Transform> rect, Vector2 dir)
{
    if (rect == nullptr || !RectGeometry::IsRect(rect))
        return Vector3{0, 0, 0};
    const Rect r = RectGeometry::GetRect(rect);
    if (!(dir == Vector2{0, 0}))
    {
        // Dividing by the larger component stretches the direction to the edge of a square. For a
        // 200 by 40 rectangle centred on the origin, (0.6, 0.8) becomes (0.75, 1) and gives the
        // point (75, 20). A zero direction skips this, avoiding a division by zero, and gives the
        // centre.
        const float m = std::max(std::fabs(dir.x), std::fabs(dir.y));
        dir = Vector2{dir.x / m, dir.y / m};
    }
    const float cx = r.m_XMin + r.m_Width * 0.5f, cy = r.m_YMin + r.m_Height * 0.5f;
    return Vector3{cx + r.m_Width * dir.x * 0.5f, cy + r.m_Height * dir.y * 0.5f, 0};
}

// Picks the enabled control that lies best in a world-space direction, measured from the border of
// this one to the centre of each candidate. Returns an empty reference when nothing lies that way.
Ref<UISelectable> UISelectable::FindNeighbour(Vector3 direction)
{
    const Vector3 dir = direction.get_normalized();
    Ref<Transform> own = get_transform();
    // The direction is turned back into local space because the rectangle is defined there;
    // TransformPoint then takes the border point to world space.
    const Vector3 localDir = Quaternion::Rotate(Quaternion::Inverse(own->get_rotation()), dir);
    const Vector3 origin = own->TransformPoint(EdgePointToward(own, Vector2{localDir.x, localDir.y}));
    Ref<UISelectable> best;
    float bestScore = -std::numeric_limits<float>::infinity();
    Ref<SelectableList> all = GetAllSelectables();
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        Ref<UISelectable> s = all->get_Item(i);
        if (s.get() == this || s == nullptr)
            continue;
        // A control that refuses input or has navigation set to None is passed over as a target,
        // so moves reach whatever lies beyond it.
        if (!s->AcceptsInput() || s->navigation.m_Mode == NavigationMode::None)
            continue;
        Ref<Transform> t = s->get_transform();
        Vector3 centre{0, 0, 0};
        if (RectGeometry::IsRect(t))
        {
            const Rect r = RectGeometry::GetRect(t);
            centre = Vector3{r.m_XMin + r.m_Width * 0.5f, r.m_YMin + r.m_Height * 0.5f, 0};
        }
        const Vector3 w = t->TransformPoint(centre);
        const Vector3 v{w.x - origin.x, w.y - origin.y, w.z - origin.z};
        const float dot = Vector3::Dot(dir, v);
        // Drops candidates behind or exactly sideways. One whose centre coincides with the origin
        // also has a dot product of zero, so the division below cannot be by zero.
        if (dot <= 0)
            continue;
        // Dividing by the squared distance rewards both closeness and alignment. Moving right, a
        // centre at (100, 0) scores 100 / 10000 = 0.01, one at (50, 0) scores 0.02, and one at
        // (50, 50) scores 50 / 5000 = 0.01.
        const float score = dot / (v.x * v.x + v.y * v.y + v.z * v.z);
        // The strict comparison keeps the earlier list entry when two scores are equal.
        if (score > bestScore)
        {
            bestScore = score;
            best = s;
        }
    }
    return best;
}
} // namespace OrvexEngine::UI

namespace OrvexEngine::UI
{
// Horizontal and Vertical are separate bits and Automatic is their sum; the neighbour lookups rely
// on this. Explicit (4) has neither bit and is handled before the mask tests.
ZALTRO_ENUM(NavigationMode, "OrvexEngine.UI", "NavigationMode", "OrvexEngine.UI.dll")
{
    c.Value("None", 0);
    c.Value("Horizontal", 1);
    c.Value("Vertical", 2);
    c.Value("Automatic", 3);
    c.Value("Explicit", 4);
}
ZALTRO_ENUM(SelectionVisualState, "OrvexEngine.UI", "SelectionVisualState", "OrvexEngine.UI.dll")
{
    c.Value("Normal", 0);
    c.Value("Highlighted", 1);
    c.Value("Pressed", 2);
    c.Value("Disabled", 3);
}
ZALTRO_ENUM(SelectableTransition, "OrvexEngine.UI", "SelectableTransition", "OrvexEngine.UI.dll")
{
    c.Value("None", 0);
    c.Value("Tint", 1);
    c.Value("SpriteReplace", 2);
    c.Value("AnimatorTriggers", 3);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;
using OrvexEngine::Serialization::FormerlySerializedAsAttribute;

// The former names let data saved under an older field name still load. A field renamed here needs
// its previous name added in the same way, or saved values for it are lost.
ZALTRO_VALUE(Navigation, "OrvexEngine.UI", "Navigation", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    using T = Navigation;
    c.Field("m_Mode", &T::m_Mode).Private().Attr<SerializeField>().Attr<FormerlySerializedAsAttribute>("mode");
    c.Field("m_SelectOnUp", &T::m_SelectOnUp)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("selectOnUp");
    c.Field("m_SelectOnDown", &T::m_SelectOnDown)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("selectOnDown");
    c.Field("m_SelectOnLeft", &T::m_SelectOnLeft)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("selectOnLeft");
    c.Field("m_SelectOnRight", &T::m_SelectOnRight)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("selectOnRight");
}

ZALTRO_VALUE(SpriteState, "OrvexEngine.UI", "SpriteState", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    using T = SpriteState;
    // Two former names are accepted, so data stored under either one ends up in this field.
    c.Field("m_HighlightedSprite", &T::m_HighlightedSprite)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("highlightedSprite")
        .Attr<FormerlySerializedAsAttribute>("m_SelectedSprite");
    c.Field("m_PressedSprite", &T::m_PressedSprite)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("pressedSprite");
    c.Field("m_DisabledSprite", &T::m_DisabledSprite)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("disabledSprite");
}

ZALTRO_CLASS_NAMED(SelectableAnimationTriggers, "OrvexEngine.UI", "SelectableAnimationTriggers", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    using T = SelectableAnimationTriggers;
    c.Field("normalTrigger", &T::normalTrigger).Private().Attr<SerializeField>();
    c.Field("highlightedTrigger", &T::highlightedTrigger)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("m_SelectedTrigger");
    c.Field("pressedTrigger", &T::pressedTrigger).Private().Attr<SerializeField>();
    c.Field("disabledTrigger", &T::disabledTrigger).Private().Attr<SerializeField>();
    c.Ctor<&T::ctor>();
}

// The listener interfaces declared here correspond to the move, press, release, hover, select and
// deselect handlers above.
ZALTRO_CLASS_NAMED(UISelectable, "OrvexEngine.UI", "UISelectable", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Selectable", 70);
    using T = UISelectable;
    using namespace OrvexEngine::EventSystems;
    c.Base<UIComponentBase>();
    c.Implements<MoveListener>();
    c.Implements<PressListener>();
    c.Implements<ReleaseListener>();
    c.Implements<HoverEnterListener>();
    c.Implements<HoverExitListener>();
    c.Implements<SelectListener>();
    c.Implements<DeselectListener>();
    c.Field("navigation", &T::navigation).Private().Attr<SerializeField>();
    c.Field("transition", &T::transition).Private().Attr<SerializeField>();
    c.Field("colors", &T::colors).Private().Attr<SerializeField>();
    c.Field("spriteState", &T::spriteState).Private().Attr<SerializeField>();
    c.Field("animationTriggers", &T::animationTriggers).Private().Attr<SerializeField>();
    c.Field("interactable", &T::interactable)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>("Can the Selectable be interacted with?");
    c.Field("stateDrawable", &T::stateDrawable)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("highlightGraphic")
        .Attr<FormerlySerializedAsAttribute>("m_HighlightGraphic");
    // This and the fields below carry no SerializeField: they are run-time state, rebuilt by
    // events, groups and OnEnable rather than saved with the control.
    c.Field("groupsAllowInteraction", &T::groupsAllowInteraction).Private();
    c.Field("currentState", &T::currentState).Private();
    c.Field("pointerInside", &T::pointerInside).Private();
    c.Field("pointerDown", &T::pointerDown).Private();
    c.Field("hasSelection", &T::hasSelection).Private();
    c.Field("canvasGroupScratch", &T::canvasGroupScratch).Private();
    c.Ctor<&T::ctor>();
}
