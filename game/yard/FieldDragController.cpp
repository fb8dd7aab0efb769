#include "game/yard/FieldDragController.h"
#include "audio/Audio.h"

#include <limits>

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/FieldTexts.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/story/StorySeam.h"
#include "game/yard/SlotGridController.h"
#include "graphics/Camera.h"
#include "graphics/Sprite.h"
#include "ui-library/controls/Button.h"
#include "zaltro/register.h"

using OrvexEngine::Input;
using OrvexEngine::Vector3;
using System::String;

namespace
{
Ref<SlotGridController> SlotOf(const Ref<OrvexEngine::GameObject>& slot)
{
    return slot->GetComponent<SlotGridController>();
}
} // namespace

Vector3 FieldDragController::StandPoint(const Ref<GameObject>& slot)
{
    return SlotOf(slot)->workSpot->get_transform()->get_position() + Vector3{0, 0.5f, -3};
}

void FieldDragController::WriteWorkerCell(const Ref<GameObject>& slot, int32_t member)
{
    Ref<SlotGridController> s = SlotOf(slot);
    (*SaveTables::FacilityRows())[s->column]->set_Item(s->category + 6, System::Int32::ToString(member));
}

void FieldDragController::SetSortingOrder(int32_t order)
{
    get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>()->set_sortingOrder(order);
}

void FieldDragController::SetMarkers(bool on)
{
    Ref<zaltro::Array<Ref<GameObject>>> targets =
        GameObject::FindGameObjectsWithTag(String::FromUtf8(FieldTexts::kTagDropTarget));
    for (int32_t i = 0; i < targets->get_Length(); ++i)
        if (Ref<OrvexEngine::NovaBehaviour> marker = (*targets)[i]->GetComponent<OrvexEngine::NovaBehaviour>();
            marker != nullptr)
            marker->set_enabled(on);
}

Vector3 FieldDragController::PressPoint()
{
    // The pointer is the touches' mean at the frame's end; a touch that
    // began in this frame carries its moves since the press in its delta.
    const Vector3 p = Input::get_mousePosition();
    if (Input::get_touchCount() != 1)
        return p;
    const OrvexEngine::Touch touch = Input::GetTouch(0);
    if (touch.get_phase() != 0)
        return p;
    return Vector3{touch.m_Position.x - touch.m_PositionDelta.x, touch.m_Position.y - touch.m_PositionDelta.y, p.z};
}

bool FieldDragController::LandsOnMe(Vector3 point)
{
    Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
    if (camera == nullptr)
        return false;
    const OrvexEngine::RaycastHit2D hit = OrvexEngine::Physics2D::GetRayIntersection(
        camera->ScreenPointToRay(point), std::numeric_limits<float>::infinity());
    return hit.get_collider() != nullptr && hit.get_collider()->get_transform().get() == get_transform().get();
}

bool FieldDragController::MayStart()
{
    Ref<UIManager> ui = GameState::uiManager;
    return OrvexEngine::Time::get_timeScale() != 0.0f &&
           ui->fieldButton->GetComponent<OrvexEngine::UI::UIButton>()->GetInteractable() &&
           SaveTables::StoryProgress() >= 50 && !StoryEventPlayer::EventPlaying() && !GameState::battleMode &&
           ui->NoWindowOpen();
}

namespace
{
// True from the pick-up of a carry to the frame after its drop; only one
// worker is carried at a time.
bool s_CarryUnderWay = false;
} // namespace

bool FieldDragController::CarryUnderWay()
{
    return s_CarryUnderWay;
}

void FieldDragController::ForgetCarry()
{
    s_CarryUnderWay = false;
}

void FieldDragController::OnDisable()
{
    if (dragging || carryEnding)
        s_CarryUnderWay = false;
    carryEnding = false;
}

void FieldDragController::FrameUpdate()
{
    if (carryEnding)
    {
        carryEnding = false;
        s_CarryUnderWay = false;
    }
    if (dragging)
    {
        const Vector3 p = Input::get_mousePosition();
        pointerX = p.x;
        pointerY = p.y;
    }
    // The primary pointer: touch 0 on the phone, the left button in a window.
    if (Input::GetMouseButton(0) && !GameState::gameSystem->dragging)
    {
        if (OrvexEngine::PlayerPrefs::GetInt(String::FromUtf8(PrefKeys::kToggleB)) != 1)
            return;
        const Vector3 p = Input::get_mousePosition();
        if (!pressPending && Input::GetMouseButtonDown(0) && MayStart())
        {
            // Where the finger came down, not where it is at the frame's end:
            // a press that moves at once (within its first frame) is still a
            // press on the worker it landed on.
            const Vector3 press = PressPoint();
            if (LandsOnMe(press))
            {
                pressPending = true;
                pressX = press.x;
                pressY = press.y;
            }
        }
        if (pressPending)
        {
            // Held on this worker: a carry once the pointer has moved off
            // the place of the press, however long or short the hold was.
            const float dx = p.x - pressX, dy = p.y - pressY;
            if (dx * dx + dy * dy >= kCarryThresholdPixels * kCarryThresholdPixels)
            {
                pressPending = false;
                dragState = 1;
                GameState::gameSystem->dragging = true;
                pointerX = p.x;
                pointerY = p.y;
            }
        }
    }
    else if (pressPending && !Input::GetMouseButton(0))
        pressPending = false; // let go where it was pressed: a tap
    if (dragState == 1 && Input::GetMouseButtonUp(0))
        dragState = 2;
    if (dragState >= 1)
    {
        DragUpdate();
        if (dragState == 2)
        {
            Drop();
            dragState = 0;
            GameState::gameSystem->dragging = false;
        }
    }
}

void FieldDragController::OnPointerDrag()
{
    if (GameState::menuCollapsed)
        DragUpdate();
}

void FieldDragController::OnPointerUp()
{
    if (GameState::menuCollapsed)
        Drop();
}

void FieldDragController::DragUpdate()
{
    // A character without a home workshop (the lead, who works at none) is
    // never carried: a carry starts by cancelling its workshop's job.
    if (!GameState::initialised || !canDrag || !OrvexEngine::Object::IsAlive(homeSlot))
        return;
    if (!dragging)
    {
        dragging = true;
        s_CarryUnderWay = true;
        lastEntered = homeSlot;
        Ref<GameObject> pickUp =
            zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(GameState::assets->pickupEffectPrefab));
        pickUp->get_transform()->set_position(get_transform()->get_position() + Vector3{0, 35, 0});
        GameSystem::PlaySound(pickUp->GetComponent<OrvexEngine::AudioSource>());
        pickUp->get_transform()->SetParent(get_transform(), true);
        SetSortingOrder(5);
        SlotOf(homeSlot)->CancelJob();
        SetMarkers(true);
        get_gameObject()->GetComponent<EffectAnimator>()->Play(String::FromUtf8(EffectNames::kEffect[4]), 1.0f);
    }
    Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
    if (camera != nullptr)
        get_transform()->set_position(camera->ScreenToWorldPoint(Vector3{pointerX, pointerY - 50, 10}));
}

void FieldDragController::EnterTarget(Ref<GameObject> target, Ref<GameObject> slot)
{
    if (!String::Equals(target->get_tag(), String::FromUtf8(FieldTexts::kTagDropTarget)))
        return;
    dropTarget = lastEntered = slot;
}

void FieldDragController::LeaveTarget(Ref<GameObject> target, Ref<GameObject> slot)
{
    // Leaving the slot entered last sends the drop home. (Compared with the
    // target's own object, as the slot is what was stored, the drop would
    // keep a slot the character no longer touches.)
    if (!String::Equals(target->get_tag(), String::FromUtf8(FieldTexts::kTagDropTarget)))
        return;
    if (slot.get() == lastEntered.get())
        dropTarget = homeSlot;
}

void FieldDragController::OnContactBegin(Ref<OrvexEngine::Collision2D> contact)
{
    Ref<OrvexEngine::Transform> parent = contact->get_transform()->get_parent();
    EnterTarget(contact->get_gameObject(), parent != nullptr ? parent->get_gameObject() : nullptr);
}

void FieldDragController::OnContactEnd(Ref<OrvexEngine::Collision2D> contact)
{
    Ref<OrvexEngine::Transform> parent = contact->get_transform()->get_parent();
    LeaveTarget(contact->get_gameObject(), parent != nullptr ? parent->get_gameObject() : nullptr);
}

void FieldDragController::Drop()
{
    if (!dragging)
        return;
    dragging = false;
    carryEnding = true;
    SetMarkers(false);
    if (dropTarget.get() == homeSlot.get())
    {
        PlaceOnSlot(dropTarget);
        return;
    }
    Ref<SlotGridController> target = SlotOf(dropTarget);
    if (OrvexEngine::Object::IsAlive(target->workerObject))
    {
        if (target->category == 4 && target->busy)
            PlaceOnSlot(homeSlot);
        else
            SwapWith(dropTarget, homeSlot, target->workerObject);
        return;
    }
    SlotOf(homeSlot)->workerObject = nullptr;
    PlaceOnSlot(dropTarget);
}

void FieldDragController::PlaceOnSlot(Ref<GameObject> slot)
{
    SetSortingOrder(1);
    Ref<GameObject> previous = OrvexEngine::Object::IsAlive(homeSlot) ? homeSlot : slot;
    dropTarget = homeSlot = slot;
    get_transform()->set_position(StandPoint(slot));
    Ref<SlotGridController> s = SlotOf(slot);
    s->workerObject = get_gameObject();
    s->workerIndex = memberIndex;
    slotObject = slot;
    WriteWorkerCell(previous, 0);
    WriteWorkerCell(slot, memberIndex);
    s->busy = false;
    SlotGridController::CollectTaggedEntries();
    s->PlaySlotEffect();
}

void FieldDragController::SwapWith(Ref<GameObject> target, Ref<GameObject> home, Ref<GameObject> other)
{
    SetSortingOrder(1);
    dropTarget = homeSlot = slotObject = target;
    Ref<FieldDragController> otherDrag = other->GetComponent<FieldDragController>();
    otherDrag->dropTarget = otherDrag->homeSlot = otherDrag->slotObject = home;
    get_transform()->set_position(StandPoint(target));
    other->get_transform()->set_position(StandPoint(home));
    Ref<SlotGridController> t = SlotOf(target), h = SlotOf(home);
    t->workerObject = get_gameObject();
    t->workerIndex = memberIndex;
    h->workerObject = other;
    h->workerIndex = otherDrag->memberIndex;
    WriteWorkerCell(target, memberIndex);
    WriteWorkerCell(home, otherDrag->memberIndex);
    t->busy = false;
    h->busy = false;
    SlotGridController::CollectTaggedEntries();
    t->PlaySlotEffect();
    h->PlaySlotEffect();
}

namespace
{
// A field character's idle remark: a line of its row of remarks (the lead's
// kind, a worker's member row), in its balloon. A character the field spawner
// has just rebuilt is destroyed at the end of this frame, its balloon first:
// its last pass says nothing.
const EffectAnimator::RemarkEntry kIdleRemark{
    [](OrvexEngine::GameObject& character, bool isLead, int32_t pick)
    {
        const int32_t row =
            isLead ? SaveTables::LeadKind() : character.GetComponent<FieldDragController>()->memberIndex;
        Ref<MasterTables::TextList> lines = (*GameState::masterData->GetRows164())[row];
        Ref<SpeechBubble> bubble = character.GetComponent<SpeechBubble>();
        if (!OrvexEngine::Object::IsAlive(bubble))
            return false;
        bubble->Show((*lines)[10 + 4 * pick + GameState::languageIndex], true, 0.5f);
        return true;
    }};
} // namespace

ZALTRO_CLASS(FieldDragController, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = FieldDragController;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("canDrag", &T::canDrag);
    c.Field("memberIndex", &T::memberIndex);
    c.Field("pointerX", &T::pointerX);
    c.Field("pointerY", &T::pointerY);
    c.Field("dragging", &T::dragging);
    c.Field("dropTarget", &T::dropTarget);
    c.Field("homeSlot", &T::homeSlot);
    c.Field("slotObject", &T::slotObject);
    c.Field("dragState", &T::dragState);
    c.Field("lastEntered", &T::lastEntered);
    c.Field("pressPending", &T::pressPending);
    c.Field("pressX", &T::pressX);
    c.Field("pressY", &T::pressY);
    c.Field("carryEnding", &T::carryEnding);
    c.Method<&T::FrameUpdate>("Update");
    c.Method<&T::OnDisable>("OnDisable");
    c.Method<&T::OnPointerDrag>("OnMouseDrag");
    c.Method<&T::OnPointerUp>("OnMouseUp");
    c.Method<&T::OnContactBegin>("OnCollisionEnter2D");
    c.Method<&T::OnContactEnd>("OnCollisionExit2D");
    c.Method<&T::PlaceOnSlot>("PlaceOnSlot");
    c.Method<&T::SwapWith>("SwapWith");
}
