// When the input field starts and ends an edit, how it drives the on-screen
// keyboard while editing (polled every frame in the late update), how it
// consumes queued key events where there is no on-screen keyboard, and what
// it does when enabled and disabled.

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/input/UIInputField.h"

namespace OrvexEngine::UI
{
namespace
{
// The command name of a select-all command event.
constexpr char16_t kSelectAllCommand[] = u"SelectAll";
// On this platform value HandleSelect does not ask for an edit; a click or a submit still can.
constexpr int32_t kNoSelectionActivationPlatform = 31;
constexpr int32_t kKeyDown = 4, kValidateCommand = 13, kExecuteCommand = 14;
} // namespace

bool UIInputField::KeyboardSupported()
{
    return TouchScreenKeyboard::get_isSupported();
}

// The caller's setting counts on the four listed platforms alone; elsewhere the answer is true
// whatever was stored. BeginEdit and GetShouldHideMobileInput both go through here, so they agree.
bool UIInputField::HideMobileInputRule(bool setting)
{
    switch (Application::get_platform())
    {
    case 8:
    case 11:
    case 23:
    case 31:
        return setting;
    default:
        return true;
    }
}

// ---- starting an edit

void UIInputField::ActivateInputField()
{
    if (textElement == nullptr || textElement->GetFont() == nullptr || !IsActive() || !AcceptsInput())
        return;
    // A focused field gets no second BeginEdit from LateUpdate, so a keyboard that was closed
    // meanwhile has to be reopened here and given the current text.
    if (focused && touchKeyboard != nullptr && !touchKeyboard->get_active())
    {
        touchKeyboard->set_active(true);
        touchKeyboard->set_text(textValue);
    }
    // Only a request: the next LateUpdate clears the flag and calls BeginEdit if the field is not
    // yet focused.
    pendingActivation = true;
}

void UIInputField::HandleSelect(Ref<EventSystems::EventDataBase> record)
{
    UISelectable::HandleSelect(record);
    if (Application::get_platform() != kNoSelectionActivationPlatform)
        ActivateInputField();
}

void UIInputField::HandleClick(Ref<EventSystems::PointerEventRecord> record)
{
    if (record->pointerButton != EventSystems::PointerButton::Left)
        return;
    ActivateInputField();
}

// Starts an edit through the same flag as ActivateInputField, but does nothing for a field already
// in edit, so a submit never reopens the keyboard.
void UIInputField::HandleSubmit(Ref<EventSystems::EventDataBase>)
{
    if (!IsActive() || !AcceptsInput() || focused)
        return;
    pendingActivation = true;
}

void UIInputField::BeginEdit()
{
    // Without an event system no edit starts. LateUpdate has already cleared pendingActivation by
    // then, so the request is dropped, not retried.
    Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_Current();
    if (system == nullptr)
        return;
    if (system->get_currentSelection() != get_gameObject())
        system->SetSelection(get_gameObject(), system->SharedBaseRecord());
    Ref<EventSystems::InputSource> source = ActiveInputSource();
    if (KeyboardSupported())
    {
        if (source != nullptr && source->TouchSupported())
            TouchScreenKeyboard::set_hideInput(HideMobileInputRule(hideMobileInput));
        const auto kind = static_cast<TouchScreenKeyboardType>(keyboardKind);
        // Hidden entry turns autocorrection off and passes the extra last argument for secure
        // input; the other kinds autocorrect for correctedEntry alone.
        if (entryKind == EntryKind::hiddenEntry)
            touchKeyboard = TouchScreenKeyboard::Open(textValue, kind, false, IsMultiLine(), true);
        else
            touchKeyboard =
                TouchScreenKeyboard::Open(textValue, kind, entryKind == EntryKind::correctedEntry, IsMultiLine());
        MoveTextEnd(false);
    }
    else
    {
        // Paired with the 0 that DeactivateInputField sets when the edit ends.
        if (source != nullptr)
            source->set_ImeMode(1);
        SelectEverything();
    }
    focused = true;
    // Kept so that DeactivateInputField can put the old text back when the edit is cancelled. It
    // must be taken before the first polled change.
    textBeforeEdit = textValue;
    editCancelled = false;
    ShowCaret();
    RefreshLabel();
}

// ---- the keyboard, every frame

void UIInputField::LateUpdate()
{
    if (pendingActivation)
    {
        pendingActivation = false;
        if (!focused)
        {
            BeginEdit();
            // The new keyboard is first polled on the next frame.
            return;
        }
    }
    // Without an on-screen keyboard the typing arrives through HandleSelectedTick instead.
    if (!KeyboardSupported() || !focused)
        return;
    MatchCaretPlacement();
    if (touchKeyboard == nullptr || touchKeyboard->get_done())
    {
        // The keyboard's last text is taken over before the edit ends, unless the field is locked.
        // After a cancel it is still assigned, then replaced by textBeforeEdit in
        // DeactivateInputField.
        if (touchKeyboard != nullptr)
        {
            if (!locked)
                SetText(touchKeyboard->get_text());
            if (touchKeyboard->get_wasCanceled())
                editCancelled = true;
        }
        HandleDeselect(nullptr);
        return;
    }
    Ref<System::String> typed = touchKeyboard->get_text();
    if (!System::String::Equals(typed, textValue))
    {
        // A locked field pushes its own text back, so the keyboard cannot drift away from it.
        if (locked)
            touchKeyboard->set_text(textValue);
        else
        {
            // Rebuilt from empty because each character is judged against those accepted before
            // it. With the wholeNumber rule and no filter, "12a3" gives "123".
            textValue = System::String::Empty();
            std::u16string built;
            const int32_t length = typed.get() != nullptr ? typed->get_Length() : 0;
            for (int32_t i = 0; i < length; ++i)
            {
                char16_t c = (*typed)[i];
                if (c == u'\r' || c == 3)
                    c = u'\n';
                const char16_t judged = JudgeCharacter(textValue, textValue->get_Length(), c);
                // In this line mode a newline ends the edit instead of being stored: "ab" followed
                // by return finishes with "ab".
                if (judged == u'\n' && lineMode == LineMode::multiLineReturnEnds)
                {
                    touchKeyboard->set_text(textValue);
                    HandleDeselect(nullptr);
                    return;
                }
                if (judged != 0)
                {
                    built.push_back(judged);
                    textValue = System::String::FromUtf16(built);
                }
            }
            // The limit counts accepted characters here, as it is applied after judging: limit 3
            // with wholeNumber turns "1a234" into "1234" and then "123".
            if (characterLimit > 0 && textValue->get_Length() > characterLimit)
                textValue = textValue->Substring(0, characterLimit);
            // Has to follow the cut, since FollowKeyboardSelection clamps to the length of the new
            // text.
            if (touchKeyboard->get_canGetSelection())
                FollowKeyboardSelection();
            else
                anchorIndex = focusIndex = TextLength();
            // Written back only if judging or cutting changed something; otherwise the keyboard
            // already shows this text.
            if (!System::String::Equals(textValue, typed))
                touchKeyboard->set_text(textValue);
            NotifyValueChanged();
            RefreshLabel();
        }
    }
    else if (touchKeyboard->get_canGetSelection())
        FollowKeyboardSelection();
    // Checked for null again because a listener called by NotifyValueChanged may have ended the
    // edit, which drops the keyboard.
    if (touchKeyboard != nullptr && touchKeyboard->get_done())
    {
        if (touchKeyboard->get_wasCanceled())
            editCancelled = true;
        HandleDeselect(nullptr);
    }
}

// Copies the keyboard's selection into the field: start 2 with length 3 becomes anchor 2 and focus
// 5. Each end is clamped to the text, and the label is refreshed only if one of them differed.
void UIInputField::FollowKeyboardSelection()
{
    const IntSpan selection = touchKeyboard->get_selection();
    const int32_t start = selection.start, end = selection.start + selection.length;
    bool changed = false;
    if (CaretInternal() != start)
    {
        anchorIndex = ClampIndex(start);
        changed = true;
    }
    if (SelectInternal() != end)
    {
        focusIndex = ClampIndex(end);
        changed = true;
    }
    if (changed)
    {
        blinkStart = Time::get_unscaledTime();
        RefreshLabel();
    }
}

// ---- key events where there is no on-screen keyboard

void UIInputField::HandleSelectedTick(Ref<EventSystems::EventDataBase> record)
{
    if (!focused)
        return;
    // Made on first use rather than with the field: the event record is a
    // native object, and fields are also built where no GUI module runs (the
    // data tools write their stored settings).
    if (keyEvent == nullptr)
        keyEvent = zaltro::New<Event>();
    bool consumed = false;
    // Drains the queue into the one reused event object. When a key finishes the edit the loop
    // stops at once, and later events stay queued.
    while (Event::PopEvent(keyEvent))
    {
        if (keyEvent->get_rawType() == kKeyDown)
        {
            consumed = true;
            if (HandleKey(keyEvent) == KeyResult::finishEditing)
            {
                DeactivateInputField();
                break;
            }
        }
        const int32_t type = keyEvent->get_type();
        if ((type == kValidateCommand || type == kExecuteCommand) &&
            System::String::Equals(keyEvent->get_commandName(), System::String::FromUtf16(kSelectAllCommand)))
        {
            SelectEverything();
            consumed = true;
        }
    }
    // One refresh after the loop covers all the keys of this tick.
    if (consumed)
        RefreshLabel();
    if (record != nullptr)
        record->Consume();
}

void UIInputField::HandlePress(Ref<EventSystems::PointerEventRecord> record)
{
    if (!DragAllowed(record))
        return;
    if (Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_Current(); system != nullptr)
        system->SetSelection(get_gameObject(), Ref<EventSystems::EventDataBase>(record.get()));
    // Only a field already in edit moves its caret to the pressed spot. For a fresh edit BeginEdit
    // places the caret or selection itself, on a later LateUpdate.
    const bool wasFocused = focused;
    UISelectable::HandlePress(record);
    // With no active keyboard the press goes the way of a selection, which may request the edit,
    // and leaves the record unconsumed.
    if (KeyboardSupported() && (touchKeyboard == nullptr || !touchKeyboard->get_active()))
    {
        UIInputField::HandleSelect(Ref<EventSystems::EventDataBase>(record.get()));
        return;
    }
    if (wasFocused)
    {
        // The hit index counts from the first visible character: visibleStart 10 and a hit at 3
        // give 13. Setting both ends to it clears any selection.
        const int32_t index = visibleStart + CharacterIndexAt(PointerToTextLocal(record, record->pointerPosition));
        SetCaretInternal(index);
        SetSelectInternal(index);
    }
    RefreshLabel();
    record->Consume();
}

// ---- ending an edit

void UIInputField::DeactivateInputField()
{
    if (!focused)
        return;
    pressedOnce = false;
    // Cleared before any listener runs, so a listener that calls DeactivateInputField again
    // returns at the guard above.
    focused = false;
    if (placeholderGraphic != nullptr)
        placeholderGraphic->set_enabled(TextLength() == 0);
    if (textElement != nullptr && AcceptsInput())
    {
        // Restored before NotifyEditFinished, so listeners get the final text: "abc" edited to
        // "abcd" and then cancelled is reported as "abc".
        if (editCancelled)
            SetText(textBeforeEdit);
        if (touchKeyboard != nullptr)
        {
            touchKeyboard->set_active(false);
            touchKeyboard = nullptr;
        }
        anchorIndex = focusIndex = 0;
        NotifyEditFinished();
        if (Ref<EventSystems::InputSource> source = ActiveInputSource(); source != nullptr)
            source->set_ImeMode(0);
    }
    MarkCaretDirty();
}

void UIInputField::HandleDeselect(Ref<EventSystems::EventDataBase> record)
{
    DeactivateInputField();
    UISelectable::HandleDeselect(record);
}

// The first press is shown as pressed; after it every state is drawn as highlighted until
// DeactivateInputField clears pressedOnce.
void UIInputField::ApplyStateVisuals(SelectionVisualState state, bool instant)
{
    if (pressedOnce)
        state = SelectionVisualState::Highlighted;
    else if (state == SelectionVisualState::Pressed)
        pressedOnce = true;
    UISelectable::ApplyStateVisuals(state, instant);
}

// ---- enabling and disabling

void UIInputField::AddTextCallbacks(const Ref<UIText>& element)
{
    // These three registrations and the three removals in RemoveTextCallbacks must stay matched,
    // or the text element would go on calling a disabled field.
    Ref<UIInputField> self(this);
    element->AddVerticesDirtyCallback(zaltro::Bind<System::Action<>, &UIInputField::MarkCaretDirty>(self));
    element->AddVerticesDirtyCallback(zaltro::Bind<System::Action<>, &UIInputField::RefreshLabel>(self));
    element->AddMaterialDirtyCallback(zaltro::Bind<System::Action<>, &UIInputField::RefreshCaretMaterial>(self));
}

// The delegates are bound anew here, so removal relies on matching by target and method, not by
// identity.
void UIInputField::RemoveTextCallbacks(const Ref<UIText>& element)
{
    Ref<UIInputField> self(this);
    element->RemoveVerticesDirtyCallback(zaltro::Bind<System::Action<>, &UIInputField::MarkCaretDirty>(self));
    element->RemoveVerticesDirtyCallback(zaltro::Bind<System::Action<>, &UIInputField::RefreshLabel>(self));
    element->RemoveMaterialDirtyCallback(zaltro::Bind<System::Action<>, &UIInputField::RefreshCaretMaterial>(self));
}

void UIInputField::OnEnable()
{
    UISelectable::OnEnable();
    // A null text becomes empty, so the code that follows works on a real string.
    if (textValue.get() == nullptr)
        textValue = System::String::Empty();
    visibleStart = 0;
    visibleEnd = TextLength();
    if (caretRenderer != nullptr)
        RefreshCaretMaterial();
    if (textElement != nullptr)
    {
        AddTextCallbacks(textElement);
        RefreshLabel();
    }
}

void UIInputField::OnDisable()
{
    blinkRoutine = nullptr;
    // Ends the edit while the text element is still connected, so a cancelled text is restored and
    // the end event fires before the teardown.
    DeactivateInputField();
    if (textElement != nullptr)
        RemoveTextCallbacks(textElement);
    // Comes after DeactivateInputField, so a rebuild asked for while the edit ended is dropped as
    // well.
    UIRebuildQueue::Unregister(Ref<RebuildableElement>(this));
    if (caretRenderer != nullptr)
        caretRenderer->Clear();
    if (caretMesh != nullptr)
    {
        Object::DestroyImmediate(Ref<Object>(caretMesh.get()));
        // Cleared so that nothing reaches the destroyed mesh through this reference.
        caretMesh = nullptr;
    }
    UISelectable::OnDisable();
}
} // namespace OrvexEngine::UI
