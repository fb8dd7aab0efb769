/*
 * Runs the drop-down control from caption to pop-up list and back. Show prepares the template,
 * copies it, adds rows for the options, sizes and places the copy, then lays a blocker beneath it.
 * Picking a row goes through ChooseRow to SetChosenIndex, which redraws the caption and raises the
 * change event, and then to Hide, which fades the list and leaves DelayedDestroy to remove it.
 * listObject ties the steps together: Show refuses to open while it is set, and DelayedDestroy
 * clears it at its end. The closing blocks register the types for reflection.
 */
#include "ui-library/controls/Dropdown.h"

#include <algorithm>
#include <string>

#include "core/app/Application.h"
#include "core/app/Debug.h"
#include "core/app/Time.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/ValueMarker.h"
#include "ui-library/drawables/GraphicRaycaster.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/drawing/RectObjects.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "ui/Canvas.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
Ref<System::String> Text(const char* s)
{
    return System::String::FromUtf8(s);
}

// The entry shown while there are no options.
Ref<DropdownEntry> EmptyEntry()
{
    // Built on first use and then shared by the dropdowns that have no options, so callers must
    // only read it. Its label and picture are null, and code that reads it has to accept both.
    static Ref<DropdownEntry> empty = zaltro::New<DropdownEntry>();
    return empty;
}

// Reuses a component of type T that is already on the object, so a template that comes with its
// own Canvas or CanvasGroup keeps that instance instead of getting a second one.
template <class T> Ref<T> FindOrAdd(const Ref<GameObject>& go)
{
    Ref<T> found = go->GetComponent<T>();
    return found != nullptr ? found : go->AddComponent<T>();
}

// The image is disabled while it has no sprite, and a later picture enables it again.
void ShowPicture(const Ref<UIImage>& image, const Ref<Sprite>& picture)
{
    image->SetSprite(picture);
    image->set_enabled(image->GetSprite() != nullptr);
}
} // namespace

void DropdownEntryList::ctor()
{
    optionEntries = zaltro::New<Entries>();
}

// Moves the event system's selection to the row under the pointer, so that navigation goes on from
// there. Without a current event system hovering does nothing.
void DropdownRow::HandleHoverEnter(Ref<EventSystems::PointerEventRecord>)
{
    Ref<EventSystems::EventSystem> es = EventSystems::EventSystem::get_Current();
    if (es != nullptr)
        es->SetSelection(get_gameObject(), es->SharedBaseRecord());
}

void DropdownRow::HandleCancel(Ref<EventSystems::EventDataBase>)
{
    // The row keeps no reference to its dropdown and searches upwards on each cancel. Show parents
    // the list beside the template, so the dropdown is found when the template lies below it.
    Ref<UIDropdown> dropdown = get_gameObject()->GetComponentInParent<UIDropdown>();
    if (dropdown != nullptr)
        dropdown->Hide();
}

// The option list, event and row list exist before the base constructor runs, so code reached from
// it finds them in place. RefreshCaption and Show use entryList without a null test.
void UIDropdown::ctor()
{
    entryList = zaltro::New<DropdownEntryList>();
    onSelectionChanged = zaltro::New<DropdownSelectionEvent>();
    rows = zaltro::New<RowList>();
    UISelectable::ctor();
}

void UIDropdown::SetTemplate(Ref<Transform> v)
{
    listTemplate = v;
    RefreshCaption();
}
void UIDropdown::SetCaptionText(Ref<UIText> v)
{
    choiceText = v;
    RefreshCaption();
}
void UIDropdown::SetCaptionImage(Ref<UIImage> v)
{
    choiceImage = v;
    RefreshCaption();
}
void UIDropdown::SetItemText(Ref<UIText> v)
{
    rowTextTemplate = v;
    RefreshCaption();
}
void UIDropdown::SetItemImage(Ref<UIImage> v)
{
    rowImageTemplate = v;
    RefreshCaption();
}
// The given list is adopted, not copied. It must not be null, because RefreshCaption reads its
// count at once.
void UIDropdown::SetOptions(Ref<DropdownEntryList::Entries> v)
{
    entryList->optionEntries = v;
    RefreshCaption();
}

// Stores the index, redraws the caption and raises the event in that order, so listeners find a
// caption that already matches. While playing, an unchanged index or an empty option list returns
// early without an event.
void UIDropdown::SetChosenIndex(int32_t value)
{
    const int32_t count = entryList->optionEntries->get_Count();
    if (Application::get_isPlaying() && (value == chosenIndex || count == 0))
        return;
    // With 3 options, 7 becomes 2 and -1 becomes 0. The inner max keeps the upper bound at 0 when
    // there are no options; a bound of -1 would lie below the lower one, which std::clamp does not
    // allow.
    chosenIndex = std::clamp(value, 0, std::max(count - 1, 0));
    RefreshCaption();
    AddValueMarker("Dropdown.value", Ref<OrvexEngine::Object>(this));
    onSelectionChanged->Invoke(chosenIndex);
}

void UIDropdown::AddEntries(Ref<DropdownEntryList::Entries> entries)
{
    entryList->optionEntries->AddRange(entries);
    RefreshCaption();
}
void UIDropdown::AddEntries(Ref<StringList> labels)
{
    // Each label becomes an entry without a picture, placed after the existing options. The
    // caption is redrawn once after the loop, not per entry.
    for (int32_t i = 0; i < labels->get_Count(); ++i)
    {
        Ref<DropdownEntry> e = zaltro::New<DropdownEntry>();
        e->label = labels->get_Item(i);
        entryList->optionEntries->Add(e);
    }
    RefreshCaption();
}
void UIDropdown::AddEntries(Ref<SpriteList> pictures)
{
    for (int32_t i = 0; i < pictures->get_Count(); ++i)
    {
        Ref<DropdownEntry> e = zaltro::New<DropdownEntry>();
        e->picture = pictures->get_Item(i);
        entryList->optionEntries->Add(e);
    }
    RefreshCaption();
}
void UIDropdown::ClearEntries()
{
    // chosenIndex is left as it is. RefreshCaption falls back to EmptyEntry now and clamps the old
    // index if fewer options are added later.
    entryList->optionEntries->Clear();
    RefreshCaption();
}

// Draws the chosen entry into whichever caption parts are set. The index is clamped for reading
// only: with chosenIndex 5 and 3 options, entry 2 is shown while the stored value stays 5.
void UIDropdown::RefreshCaption()
{
    Ref<DropdownEntryList::Entries> entries = entryList->optionEntries;
    const int32_t count = entries->get_Count();
    Ref<DropdownEntry> entry = count > 0 ? entries->get_Item(std::clamp(chosenIndex, 0, count - 1)) : EmptyEntry();
    if (choiceText != nullptr)
        choiceText->SetText(entry->label != nullptr ? entry->label : Text(""));
    if (choiceImage != nullptr)
        ShowPicture(choiceImage, entry->picture);
}

// Sets up the runner that FadeList needs and switches the template off, as it serves only as a
// source for copies. Show turns it on just for the time of building a list.
void UIDropdown::Awake()
{
    UISelectable::Awake();
    fadeRunner = zaltro::New<FadeDriver>();
    fadeRunner->Init(Ref<NovaBehaviour>(this));
    if (choiceImage != nullptr)
        choiceImage->set_enabled(choiceImage->GetSprite() != nullptr);
    if (listTemplate != nullptr)
        listTemplate->get_gameObject()->SetActive(false);
}

// Show calls this until it has succeeded once. The template is active while it is inspected, and
// both the failing and the succeeding path switch it off again.
bool UIDropdown::PrepareTemplate()
{
    templateValid = false;
    if (listTemplate == nullptr)
    {
        Debug::LogError(Text("The dropdown has no list template."), Ref<OrvexEngine::Object>(this));
        return false;
    }
    Ref<GameObject> templateObject = listTemplate->get_gameObject();
    templateObject->SetActive(true);
    Ref<UIToggle> toggle = templateObject->GetComponentInChildren<UIToggle>();
    templateValid = true;
    const char* problem = nullptr;
    Ref<Transform> toggleRect = toggle != nullptr ? toggle->get_transform() : nullptr;
    // The tests form one chain, so the first failure is the one reported, and the toggle test must
    // come first because the later ones dereference toggleRect. Row text and image are optional.
    // When set they must lie under the toggle, since a row is cloned from the toggle's object and
    // parts outside it would not come along.
    if (toggle == nullptr || toggleRect == listTemplate)
        problem = "The dropdown's list template needs a toggle below it, not on the template itself.";
    else if (!RectGeometry::IsRect(toggleRect->get_parent()))
        problem = "The dropdown's row toggle must sit under a rect transform.";
    else if (rowTextTemplate != nullptr && !rowTextTemplate->get_transform()->IsChildOf(toggleRect))
        problem = "The dropdown's row text must be the row toggle or below it.";
    else if (rowImageTemplate != nullptr && !rowImageTemplate->get_transform()->IsChildOf(toggleRect))
        problem = "The dropdown's row image must be the row toggle or below it.";
    if (problem != nullptr)
    {
        templateValid = false;
        Debug::LogError(Text(problem), Ref<OrvexEngine::Object>(templateObject.get()));
        templateObject->SetActive(false);
        return false;
    }
    // The template row carries references to its own parts. Show and AddRow rely on the references
    // in a copy leading to the copy's parts.
    Ref<DropdownRow> row = toggle->get_gameObject()->AddComponent<DropdownRow>();
    row->rowText = rowTextTemplate;
    row->rowImage = rowImageTemplate;
    row->rowToggle = toggle;
    row->rowRect = toggleRect;
    // The list draws above everything else, answers pointer rays for its own
    // rows, and fades through its group's alpha.
    Ref<Canvas> canvas = FindOrAdd<Canvas>(templateObject);
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(kListSortingOrder);
    FindOrAdd<GraphicRaycaster>(templateObject);
    FindOrAdd<CanvasGroup>(templateObject);
    templateObject->SetActive(false);
    templateValid = true;
    return true;
}

// The order of steps matters. The template is active while it is copied and measured, the rows
// must exist before the content height is known, the final size must be set before the corners are
// tested against the canvas, and the blocker comes last because it reads the list's canvas. A list
// that is still fading out also blocks a new one.
void UIDropdown::Show()
{
    if (!IsActive() || !AcceptsInput() || listObject != nullptr)
        return;
    if (!templateValid && !PrepareTemplate())
        return;

    using CanvasList = System::Collections::Generic::List<Ref<Canvas>>;
    // The pooled list goes back as soon as its first canvas has been taken out. With no canvas
    // above the control, Show leaves before a copy is made.
    Ref<CanvasList> canvases = ListPool<Ref<Canvas>>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, Ref<System::Object>(canvases.get()));
    Ref<Canvas> rootCanvas = canvases->get_Count() > 0 ? canvases->get_Item(0) : nullptr;
    ListPool<Ref<Canvas>>::Release(canvases);
    if (rootCanvas == nullptr)
        return;

    Ref<GameObject> templateObject = listTemplate->get_gameObject();
    templateObject->SetActive(true);
    listObject = CreateDropdownList(templateObject);
    listObject->set_name(Text("Dropdown List"));
    listObject->SetActive(true);
    Ref<Transform> listRect = listObject->get_transform();
    listRect->SetParent(listTemplate->get_parent(), false);

    // This is the template row inside the copy, not the original. The real rows are cloned from
    // it, and it stays in the list, inactive, as the child that ChooseRow skips.
    Ref<DropdownRow> itemTemplate = listObject->GetComponentInChildren<DropdownRow>(true);
    Ref<Transform> content = itemTemplate->rowRect->get_parent();
    itemTemplate->get_gameObject()->SetActive(true);
    const Rect contentRect = RectGeometry::GetRect(content);
    const Rect itemRect = RectGeometry::GetRect(itemTemplate->rowRect);
    const Vector3 itemPos = itemTemplate->rowRect->get_localPosition();
    // Padding between the content's edges and the row, kept for whatever number of rows follows.
    // With content from -14 to 14 and a row from -10 to 10 at y 0, offsetMinY is 4 and offsetMaxY
    // is -4.
    const float offsetMinY = itemRect.get_minY() - contentRect.get_minY() + itemPos.y;
    const float offsetMaxY = itemRect.get_maxY() - contentRect.get_maxY() + itemPos.y;
    const float rowHeight = itemRect.get_height();

    rows->Clear();
    Ref<UIToggle> previous;
    Ref<DropdownEntryList::Entries> entries = entryList->optionEntries;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<DropdownRow> row = AddRow(entries->get_Item(i), itemTemplate);
        // An override of CreateItem may return null, and that option then gets no row. The heights
        // below are therefore counted from rows, not from the options.
        if (row == nullptr)
            continue;
        Ref<UIToggle> toggle = row->rowToggle;
        // The starting state is set before the listener is added; otherwise marking the current
        // option could itself call ChooseRow and close the list while it is being built.
        toggle->SetIsOn(i == chosenIndex);
        Ref<UIDropdown> self(this);
        toggle->valueChanged->AddListener(
            zaltro::BindLambda<Events::ActionCallback<bool>>([self, toggle](bool) { self->ChooseRow(toggle); }));
        if (toggle->IsOn())
            toggle->TakeSelection();
        // Links each row with the one before it: down and right lead on, up and left lead back. No
        // link is made from the last row to the first.
        if (previous != nullptr)
        {
            Navigation prevNav = previous->GetNavigation();
            Navigation nav = toggle->GetNavigation();
            prevNav.m_Mode = NavigationMode::Explicit;
            nav.m_Mode = NavigationMode::Explicit;
            prevNav.m_SelectOnDown = toggle;
            prevNav.m_SelectOnRight = toggle;
            nav.m_SelectOnUp = previous;
            nav.m_SelectOnLeft = previous;
            previous->SetNavigation(prevNav);
            toggle->SetNavigation(nav);
        }
        previous = toggle;
    }

    const int32_t n = rows->get_Count();
    Vector2 contentSize = RectGeometry::SizeDelta(content);
    // In the example, 3 rows of height 20 give 60 + 4 - (-4) = 68.
    contentSize.y = rowHeight * float(n) + offsetMinY - offsetMaxY;
    RectGeometry::SetSizeDelta(content, contentSize);
    // The list is only ever shrunk: 150 high with content of 68, it loses 82. A list shorter than
    // its content keeps its height.
    const float extra = RectGeometry::GetRect(listRect).get_height() - RectGeometry::GetRect(content).get_height();
    if (extra > 0)
    {
        Vector2 listSize = RectGeometry::SizeDelta(listRect);
        listSize.y -= extra;
        RectGeometry::SetSizeDelta(listRect, listSize);
    }

    // Keeps the list inside the canvas: a side that would leave it opens the
    // list on the other side of the control instead.
    Ref<zaltro::Array<Vector3>> corners = zaltro::Array<Vector3>::New(4);
    RectGeometry::WorldCornersInto(listRect, corners);
    Ref<Transform> canvasRect = rootCanvas->get_transform();
    const Rect bounds = RectGeometry::GetRect(canvasRect);
    // The corners were measured before any mirroring and serve both axes. The break limits each
    // axis to one mirroring, since a second would undo the first.
    for (int axis = 0; axis < 2; ++axis)
    {
        for (int k = 0; k < 4; ++k)
        {
            const Vector3 local = canvasRect->InverseTransformPoint((*corners)[k]);
            const float v = axis == 0 ? local.x : local.y;
            const float lo = axis == 0 ? bounds.get_minX() : bounds.get_minY();
            const float hi = axis == 0 ? bounds.get_maxX() : bounds.get_maxY();
            if (v < lo || v > hi)
            {
                RectGeometry::MirrorLayoutOnAxis(listRect, axis, false, false);
                break;
            }
        }
    }

    // Rows are anchored to the bottom of the content, so n - 1 - j turns the order round and puts
    // the first option on top. In the example, with a pivot of 0.5, row 0 sits at 4 + 40 + 10 = 54
    // and row 2 at 4 + 0 + 10 = 14.
    for (int32_t j = 0; j < n; ++j)
    {
        Ref<Transform> r = rows->get_Item(j)->rowRect;
        Vector2 aMin = RectGeometry::AnchorMin(r), aMax = RectGeometry::AnchorMax(r);
        aMin.y = 0;
        aMax.y = 0;
        RectGeometry::SetAnchorMin(r, aMin);
        RectGeometry::SetAnchorMax(r, aMax);
        Vector2 pos = RectGeometry::AnchoredPosition(r);
        pos.y = offsetMinY + rowHeight * float(n - 1 - j) + rowHeight * RectGeometry::Pivot(r).y;
        RectGeometry::SetAnchoredPosition(r, pos);
        Vector2 size = RectGeometry::SizeDelta(r);
        size.y = rowHeight;
        RectGeometry::SetSizeDelta(r, size);
    }

    FadeList(kFadeSeconds, 0.0f, 1.0f);
    templateObject->SetActive(false);
    itemTemplate->get_gameObject()->SetActive(false);
    blockerObject = CreateBlocker(rootCanvas);
}

// Clones one row, fills it and appends it to rows, or returns null and adds nothing when
// CreateItem yields none. ChooseRow relies on the clones being siblings in option order. entry
// must not be null.
Ref<DropdownRow> UIDropdown::AddRow(Ref<DropdownEntry> entry, Ref<DropdownRow> rowTemplate)
{
    Ref<DropdownRow> row = CreateItem(rowTemplate);
    if (row == nullptr)
        return nullptr;
    row->get_transform()->SetParent(rowTemplate->get_transform()->get_parent(), false);
    row->get_gameObject()->SetActive(true);
    // The count is read before the row is added, so names start at zero, as in "Item 0: Apple".
    Ref<System::String> name = Text(("Item " + std::to_string(rows->get_Count())).c_str());
    if (entry->label != nullptr)
        name = System::String::Concat(System::String::Concat(name, Text(": ")), entry->label);
    row->get_gameObject()->set_name(name);
    if (row->rowToggle != nullptr)
        row->rowToggle->SetIsOn(false);
    if (row->rowText != nullptr)
        row->rowText->SetText(entry->label != nullptr ? entry->label : Text(""));
    if (row->rowImage != nullptr)
        ShowPicture(row->rowImage, entry->picture);
    rows->Add(row);
    return row;
}

// Runs when a row's toggle changes in either direction. If the chosen row was switched off by a
// click, it is switched on again; SetChosenIndex then sees no change while playing, and the list
// just closes.
void UIDropdown::ChooseRow(Ref<UIToggle> toggle)
{
    if (!toggle->IsOn())
        toggle->SetIsOn(true);
    Ref<Transform> t = toggle->get_transform();
    Ref<Transform> parent = t->get_parent();
    int32_t found = -1;
    // The option index comes from the place among the siblings: option 2 is child 3, and 3 - 1
    // gives 2. The template row itself would give -1 and is ignored below.
    for (int32_t i = 0; parent != nullptr && i < parent->get_childCount(); ++i)
    {
        if (parent->GetChild(i) == t)
        {
            found = i - 1; // the list's own copy of the template row comes first
            break;
        }
    }
    if (found < 0)
        return;
    SetChosenIndex(found);
    Hide();
}

// May be called with nothing open, as both objects are tested first. The fade starts from the
// present alpha, so closing during the fade-in does not jump to full opacity. The blocker goes at
// once, which frees the controls under it during the fade, and selection returns to the dropdown,
// away from rows that are about to vanish.
void UIDropdown::Hide()
{
    if (listObject != nullptr)
    {
        Ref<CanvasGroup> group = listObject->GetComponent<CanvasGroup>();
        FadeList(kFadeSeconds, group != nullptr ? group->get_alpha() : 1.0f, 0.0f);
        if (IsActive())
            StartCoroutine(DelayedDestroy(kFadeSeconds).AsEnumerator());
    }
    if (blockerObject != nullptr)
        DestroyBlocker(blockerObject);
    blockerObject = nullptr;
    TakeSelection();
}

// Waits frame by frame on unscaled time, the clock the tween uses too. With frames of 0.06 s, a
// delay of 0.15 s ends after the third, at 0.18. Rows go to DestroyItem before the list that
// contains them is destroyed, and clearing listObject lets Show open again.
zaltro::Iterator UIDropdown::DelayedDestroy(float delay)
{
    float waited = 0;
    while (waited < delay)
    {
        co_yield nullptr;
        waited += Time::get_unscaledDeltaTime();
    }
    for (int32_t i = 0; i < rows->get_Count(); ++i)
    {
        Ref<DropdownRow> row = rows->get_Item(i);
        if (row != nullptr)
            DestroyItem(row);
    }
    rows->Clear();
    if (listObject != nullptr)
        DestroyDropdownList(listObject);
    listObject = nullptr;
}

// Drives SetListAlpha from start to end, and does nothing when they are equal or there is no
// runner. ignoreTimeScale must agree with the clock in DelayedDestroy, or the list could be
// destroyed in mid-fade.
void UIDropdown::FadeList(float duration, float start, float end)
{
    if (end == start || fadeRunner == nullptr)
        return;
    FloatTween tween{};
    tween.startValue = start;
    tween.targetValue = end;
    tween.duration = duration;
    tween.ignoreTimeScale = true;
    tween.AddListener(zaltro::Bind<Events::ActionCallback<float>, &UIDropdown::SetListAlpha>(Ref<UIDropdown>(this)));
    fadeRunner->StartTween(tween);
}

void UIDropdown::SetListAlpha(float alpha)
{
    // A tween step may arrive after the list has been cleared, and a list from an overridden
    // CreateDropdownList may lack a CanvasGroup.
    if (listObject == nullptr)
        return;
    Ref<CanvasGroup> group = listObject->GetComponent<CanvasGroup>();
    if (group != nullptr)
        group->set_alpha(alpha);
}

// Needs listObject to be set and to carry a Canvas. One sorting order below the list, at 29999 for
// the usual 30000, the blocker covers the other controls but leaves the rows clickable; a click
// that misses them reaches its button and calls Hide.
Ref<GameObject> UIDropdown::CreateBlocker(Ref<Canvas> rootCanvas)
{
    Ref<GameObject> blocker = NewRectObject(Text("Blocker"));
    Ref<Transform> t = blocker->get_transform();
    t->SetParent(rootCanvas->get_transform(), false);
    // Anchors at opposite corners and no extra size make it fill the canvas rect, also when that
    // is resized.
    RectGeometry::SetAnchorMin(t, Vector2{0, 0});
    RectGeometry::SetAnchorMax(t, Vector2{1, 1});
    RectGeometry::SetSizeDelta(t, Vector2{0, 0});
    Ref<Canvas> canvas = blocker->AddComponent<Canvas>();
    canvas->set_overrideSorting(true);
    Ref<Canvas> listCanvas = listObject->GetComponent<Canvas>();
    canvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    canvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
    blocker->AddComponent<GraphicRaycaster>();
    blocker->AddComponent<CanvasRenderer>();
    // Nothing is seen of a fully transparent image, yet it gives the raycaster a target.
    blocker->AddComponent<UIImage>()->SetColor(Color{0, 0, 0, 0});
    Ref<UIButton> button = blocker->AddComponent<UIButton>();
    Ref<UIDropdown> self(this);
    button->onClick->AddListener(zaltro::BindLambda<Events::ActionCallback<>>([self]() { self->Hide(); }));
    return blocker;
}

void UIDropdown::DestroyBlocker(Ref<GameObject> blocker)
{
    OrvexEngine::Object::Destroy(Ref<OrvexEngine::Object>(blocker.get()));
}

// An override may build the list differently, but Show needs a DropdownRow with its rowRect inside
// it.
Ref<GameObject> UIDropdown::CreateDropdownList(Ref<GameObject> templateObject)
{
    return OrvexEngine::Instantiate<GameObject>(templateObject);
}

void UIDropdown::DestroyDropdownList(Ref<GameObject> list)
{
    OrvexEngine::Object::Destroy(Ref<OrvexEngine::Object>(list.get()));
}

Ref<DropdownRow> UIDropdown::CreateItem(Ref<DropdownRow> rowTemplate)
{
    return OrvexEngine::Instantiate<DropdownRow>(rowTemplate);
}

void UIDropdown::HandleClick(Ref<EventSystems::PointerEventRecord>)
{
    Show();
}
void UIDropdown::HandleSubmit(Ref<EventSystems::EventDataBase>)
{
    Show();
}
void UIDropdown::HandleCancel(Ref<EventSystems::EventDataBase>)
{
    Hide();
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(DropdownEntry, "OrvexEngine.UI", "DropdownEntry", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    using T = DropdownEntry;
    c.Field("label", &T::label).Private().Attr<SerializeField>();
    c.Field("picture", &T::picture).Private().Attr<SerializeField>();
    // Each cast picks one overload, because &T::ctor alone would be ambiguous.
    c.Ctor<static_cast<void (T::*)()>(&T::ctor)>();
    c.Ctor<static_cast<void (T::*)(Ref<System::String>)>(&T::ctor)>();
    c.Ctor<static_cast<void (T::*)(Ref<OrvexEngine::Sprite>)>(&T::ctor)>();
    c.Ctor<static_cast<void (T::*)(Ref<System::String>, Ref<OrvexEngine::Sprite>)>(&T::ctor)>();
}

ZALTRO_CLASS_NAMED(DropdownEntryList, "OrvexEngine.UI", "DropdownEntryList", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    using T = DropdownEntryList;
    c.Field("optionEntries", &T::optionEntries).Private().Attr<SerializeField>();
    c.Ctor<&T::ctor>();
}

ZALTRO_CLASS_NAMED(DropdownSelectionEvent, "OrvexEngine.UI", "DropdownSelectionEvent", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Events::OrvexEvent<int32_t>>();
    c.Ctor<&DropdownSelectionEvent::ctor>();
}

ZALTRO_CLASS_NAMED(DropdownRow, "OrvexEngine.UI", "DropdownRow", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    using T = DropdownRow;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Implements<OrvexEngine::EventSystems::HoverEnterListener>();
    c.Implements<OrvexEngine::EventSystems::CancelListener>();
    c.Field("rowText", &T::rowText).Private().Attr<SerializeField>();
    c.Field("rowImage", &T::rowImage).Private().Attr<SerializeField>();
    c.Field("rowRect", &T::rowRect).Private().Attr<SerializeField>();
    c.Field("rowToggle", &T::rowToggle).Private().Attr<SerializeField>();
}

ZALTRO_CLASS_NAMED(UIDropdown, "OrvexEngine.UI", "UIDropdown", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::RequireComponent>(OrvexEngine::RectTransform::StaticClass());
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Dropdown");
    using T = UIDropdown;
    c.Base<UISelectable>();
    c.Implements<OrvexEngine::EventSystems::ClickListener>();
    c.Implements<OrvexEngine::EventSystems::SubmitListener>();
    c.Implements<OrvexEngine::EventSystems::CancelListener>();
    c.Field("listTemplate", &T::listTemplate).Private().Attr<SerializeField>();
    c.Field("choiceText", &T::choiceText).Private().Attr<SerializeField>();
    c.Field("choiceImage", &T::choiceImage).Private().Attr<SerializeField>();
    c.Field("rowTextTemplate", &T::rowTextTemplate).Private().Attr<SerializeField>();
    c.Field("rowImageTemplate", &T::rowImageTemplate).Private().Attr<SerializeField>();
    c.Field("chosenIndex", &T::chosenIndex).Private().Attr<SerializeField>();
    c.Field("entryList", &T::entryList).Private().Attr<SerializeField>();
    c.Field("onSelectionChanged", &T::onSelectionChanged).Private().Attr<SerializeField>();
    // The fields from here on have no SerializeField: they are working state that Awake,
    // PrepareTemplate and Show fill in.
    c.Field("listObject", &T::listObject).Private();
    c.Field("blockerObject", &T::blockerObject).Private();
    c.Field("rows", &T::rows).Private();
    c.Field("fadeRunner", &T::fadeRunner).Private();
    c.Field("templateValid", &T::templateValid).Private();
    c.Ctor<&T::ctor>();
}
