/*
 * Declares the input field's enumerations, its filter and event types, and the component that
 * joins them. The parts of the component meet in a few shared fields: the text in textValue, and
 * two raw positions in it, anchorIndex and focusIndex. Code outside the control works with
 * positions that have the length of the running composition added, while the two fields hold them
 * without it, so the two kinds must not be mixed. Editing goes through HandleKey, which also
 * serves ProcessEvent, and display goes through RefreshLabel, which also serves ForceLabelUpdate.
 */
#pragma once
// The editable text control: a selectable that owns a text value, shows it
// through a UI text, filters every typed, pasted or keyboard-delivered
// character through a character rule or a caller's filter, caps the length,
// edits with a caret and a selection, and reports changes and the end of an
// edit. The class is spread over four files by concern:
//   InputFieldModel.cpp    settings, content presets, character rules, SetText
//   InputFieldEditing.cpp  editing operations, caret movement, the key table
//   InputFieldDisplay.cpp  label, visible window, caret and highlight, drags
//   InputFieldFocus.cpp    focus, the on-screen keyboard, key events, events

#include "core/app/Keyboard.h"
#include "core/coroutines/Coroutine.h"
#include "imgui/GUI.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/events/InputModuleBase.h"
#include "ui-library/layout/LayoutInterfaces.h"
#include "ui-library/text/UIText.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
// The numbers are written out because the class record lists them again as literals. Keep existing
// numbers fixed and give a new preset an unused one, in both places.
enum class ContentPreset : int32_t
{
    plainText = 0,
    plainTextAutocorrected = 1,
    wholeNumber = 2,
    fractionalNumber = 3,
    lettersDigits = 4,
    personName = 5,
    mailAddress = 6,
    hiddenText = 7,
    hiddenDigits = 8,
    freeForm = 9,
};
ZALTRO_DECLARE_ENUM(ContentPreset)

enum class EntryKind : int32_t
{
    plainEntry = 0,
    correctedEntry = 1,
    hiddenEntry = 2,
};
ZALTRO_DECLARE_ENUM(EntryKind)

enum class CharacterRule : int32_t
{
    anyCharacter = 0,
    wholeNumber = 1,
    fractionalNumber = 2,
    lettersDigits = 3,
    personName = 4,
    mailAddress = 5,
};
ZALTRO_DECLARE_ENUM(CharacterRule)

enum class LineMode : int32_t
{
    // The only mode for which IsMultiLine answers false; a mode added to this list counts as
    // multi-line unless that test is changed too.
    oneLine = 0,
    multiLineReturnEnds = 1,
    multiLineReturnBreaks = 2,
};
ZALTRO_DECLARE_ENUM(LineMode)

enum class KeyResult : int32_t
{
    // HandleKey returns this to say whether the edit goes on after the key, and ProcessEvent
    // passes it to its caller untouched.
    keepEditing = 0,
    finishEditing = 1,
};
ZALTRO_DECLARE_ENUM(KeyResult)

// (current text, insertion index, proposed character) -> the character to
// insert, 0 for none.
class CharacterFilter final : public zaltro::DelegateOf<char16_t(Ref<System::String>, int32_t, char16_t)>
{
    ZALTRO_DECLARE(CharacterFilter)
};

// One event type serves both onValueChanged and onEditFinished; listeners receive a string as the
// only argument.
class InputFieldTextEvent : public Events::OrvexEvent<Ref<System::String>>
{
    ZALTRO_DECLARE(InputFieldTextEvent)
public:
    // Only forwards to the template's constructor, but it gives the class record a ctor of this
    // very class to register.
    void ctor() { Events::OrvexEvent<Ref<System::String>>::ctor(); }
};

// Caret and selection are one pair of positions. When anchorIndex and focusIndex are equal there
// is just a caret; when they differ, the text between them is selected, and neither has to be the
// smaller one. With anchor 6 and focus 2 the selection covers the characters at 2 to 5.
class UIInputField : public UISelectable,
                     public EventSystems::ClickListener,
                     public EventSystems::DragStartListener,
                     public EventSystems::DragListener,
                     public EventSystems::DragEndListener,
                     public EventSystems::SelectedTickListener,
                     public EventSystems::SubmitListener,
                     public RebuildableElement,
                     public ILayoutSizeSource
{
    ZALTRO_DECLARE(UIInputField)
public:
    Ref<TouchScreenKeyboard> touchKeyboard;
    Ref<UIText> textElement;
    Ref<UIDrawable> placeholderGraphic;
    ContentPreset contentPreset;
    EntryKind entryKind;
    char16_t maskCharacter;
    int32_t keyboardKind;
    LineMode lineMode;
    bool hideMobileInput;
    CharacterRule characterRule;
    int32_t characterLimit;
    Ref<InputFieldTextEvent> onEditFinished;
    Ref<InputFieldTextEvent> onValueChanged;
    // When set, it is used in place of characterRule and not in addition to it.
    Ref<CharacterFilter> characterFilter;
    Color caretTint;
    bool useCaretTint;
    Color selectionColor;
    // May be null. TextLength counts null as 0, but GetText hands the null on, so its callers have
    // to expect it.
    Ref<System::String> textValue;
    float caretBlinksPerSecond;
    int32_t caretWidthPixels;
    bool locked;
    // Both indexes are held without the composition length; the Internal accessors add it on
    // reading.
    int32_t anchorIndex;
    int32_t focusIndex;
    Ref<Transform> caretRect;
    Ref<zaltro::Array<UIVertex>> caretVertices;
    Ref<TextGenerator> fieldGenerator;
    Ref<CanvasRenderer> caretRenderer;
    bool labelUpdating;
    Ref<Mesh> caretMesh;
    bool focused;
    bool pendingActivation;
    bool dragSelecting;
    bool dragOutside;
    bool caretShown;
    Ref<Coroutine> blinkRoutine;
    float blinkStart;
    int32_t visibleStart;
    int32_t visibleEnd;
    Ref<Coroutine> dragRoutine;
    Ref<System::String> textBeforeEdit;
    bool editCancelled;
    bool pressedOnce;
    Ref<Event> keyEvent;

    // Texts at or past this length take no more typed characters.
    static constexpr int32_t kTypingLimit = 16382;
    static constexpr int32_t kKeyboardPlatform = 8;

    void ctor();

    // ---- data model (InputFieldModel.cpp)
    static Ref<zaltro::Array<char16_t>> WordSeparators();
    Ref<System::String> CompositionString();
    int32_t CompositionLength();
    Ref<EventSystems::InputSource> ActiveInputSource();
    // During a composition the visible position lies past the raw one: with anchorIndex 3 and a
    // composition of 2 characters the result is 5. Assigning such a result straight to anchorIndex
    // would count the composition twice on the next read, so writes go through SetCaretInternal.
    int32_t CaretInternal() { return anchorIndex + CompositionLength(); }
    int32_t SelectInternal() { return focusIndex + CompositionLength(); }
    void SetCaretInternal(int32_t v);
    void SetSelectInternal(int32_t v);
    int32_t ClampIndex(int32_t v);
    // The composition length is added on both sides and cancels out, so this amounts to comparing
    // anchorIndex with focusIndex, whatever is being composed.
    bool HasSelection() { return CaretInternal() != SelectInternal(); }
    bool IsMultiLine() { return lineMode != LineMode::oneLine; }
    // The null test makes an unset text behave like an empty one for length checks.
    int32_t TextLength() { return textValue.get() ? textValue->get_Length() : 0; }

    // The caret position is the focus end of the selection, not the anchor: with anchorIndex 2,
    // focusIndex 6 and no composition this returns 6. CaretInternal, despite its name, reads the
    // anchor.
    int32_t GetCaretPosition() { return SelectInternal(); }
    void SetCaretPosition(int32_t v);
    // The same sum as CaretInternal, and GetSelectionFocus below is the same sum as
    // SelectInternal. A change to how composition is counted has to reach all four.
    int32_t GetSelectionAnchor() { return anchorIndex + CompositionLength(); }
    void SetSelectionAnchor(int32_t v);
    int32_t GetSelectionFocus() { return focusIndex + CompositionLength(); }
    void SetSelectionFocus(int32_t v);

    Ref<System::String> GetText() { return textValue; }
    void SetText(Ref<System::String> value);
    float GetCaretBlinkRate() { return caretBlinksPerSecond; }
    void SetCaretBlinkRate(float v);
    int32_t GetCaretWidth() { return caretWidthPixels; }
    void SetCaretWidth(int32_t v);
    Ref<UIText> GetTextComponent() { return textElement; }
    void SetTextComponent(Ref<UIText> v);
    Ref<UIDrawable> GetPlaceholder() { return placeholderGraphic; }
    void SetPlaceholder(Ref<UIDrawable> v);
    Color GetCaretColor();
    void SetCaretColor(Color v);
    bool GetCustomCaretColor() { return useCaretTint; }
    void SetCustomCaretColor(bool v);
    Color GetSelectionColor() { return selectionColor; }
    void SetSelectionColor(Color v);
    // Hands out the event object itself, so listeners added to the result are added to this
    // field's event.
    Ref<InputFieldTextEvent> GetOnEndEdit() { return onEditFinished; }
    void SetOnEndEdit(Ref<InputFieldTextEvent> v);
    Ref<InputFieldTextEvent> GetOnValueChanged() { return onValueChanged; }
    void SetOnValueChanged(Ref<InputFieldTextEvent> v);
    // The value-changed event's former name, kept for old callers.
    [[deprecated("onValueChange has been renamed to onValueChanged")]] Ref<InputFieldTextEvent> GetOnValueChange()
    {
        // Forwards instead of keeping an event of its own, so a listener added through the old
        // name and one added through the new name sit on the same event.
        return GetOnValueChanged();
    }
    [[deprecated("onValueChange has been renamed to onValueChanged")]] void SetOnValueChange(Ref<InputFieldTextEvent> v)
    {
        SetOnValueChanged(v);
    }
    // The public name differs from the field: what callers know as the validate-input callback is
    // stored in characterFilter.
    Ref<CharacterFilter> GetOnValidateInput() { return characterFilter; }
    void SetOnValidateInput(Ref<CharacterFilter> v);
    bool GetShouldHideMobileInput();
    void SetShouldHideMobileInput(bool v);
    int32_t GetCharacterLimit() { return characterLimit; }
    void SetCharacterLimit(int32_t v);
    ContentPreset GetContentType() { return contentPreset; }
    void SetContentType(ContentPreset v);
    LineMode GetLineType() { return lineMode; }
    void SetLineType(LineMode v);
    EntryKind GetInputType() { return entryKind; }
    void SetInputType(EntryKind v);
    CharacterRule GetCharacterValidation() { return characterRule; }
    void SetCharacterValidation(CharacterRule v);
    int32_t GetKeyboardType() { return keyboardKind; }
    void SetKeyboardType(int32_t v);
    bool GetReadOnly() { return locked; }
    // Stores the flag and does nothing else: no label refresh, no event, and an edit already
    // running is not ended by this call.
    void SetReadOnly(bool v) { locked = v; }
    char16_t GetAsteriskChar() { return maskCharacter; }
    void SetAsteriskChar(char16_t v);

    void ApplyContentPreset();
    void ApplyWrapRule();
    // Takes the text and index as arguments, so a character can be judged against a text that is
    // not yet in textValue. A result of 0 means that nothing is to be inserted.
    char16_t FilterCharacter(Ref<System::String> current, int32_t index, char16_t ch);
    // The filter, or without one the rule; anyCharacter passes everything.
    char16_t JudgeCharacter(Ref<System::String> current, int32_t index, char16_t ch);
    void NotifyValueChanged();
    void NotifyEditFinished();

    // ---- editing (InputFieldEditing.cpp)
    void DeleteSelection();
    void EraseBackward();
    void EraseForward();
    void InsertCharacter(char16_t c);
    void TypeCharacter(char16_t c);
    void TypeString(Ref<System::String> value);
    void SelectEverything();
    Ref<System::String> SelectedText();
    void MoveLeft(bool shift, bool ctrl);
    void MoveRight(bool shift, bool ctrl);
    void MoveUp(bool shift, bool toStart);
    void MoveDown(bool shift, bool toEnd);
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    int32_t PreviousWordStart();
    int32_t NextWordStart();
    // The three line helpers are static and get the generator passed in. They depend on its layout
    // and on no field of this component, so the index must refer to the text that generator has
    // laid out.
    static int32_t LineOfCharacter(int32_t index, Ref<TextGenerator> generator);
    static int32_t LineStart(Ref<TextGenerator> generator, int32_t line);
    static int32_t LineEnd(Ref<TextGenerator> generator, int32_t line);
    int32_t CharacterAbove(int32_t p, bool toStart);
    int32_t CharacterBelow(int32_t p, bool toEnd);
    bool CanShowCharacter(char16_t c);
    KeyResult HandleKey(Ref<Event> e);

    // ---- display (InputFieldDisplay.cpp)
    void RefreshLabel();
    // Runs the refresh at once within the call instead of queueing it.
    void ForceLabelUpdate() { RefreshLabel(); }
    void MarkCaretDirty();
    void RefreshCaretMaterial();
    void FitVisibleWindow(int32_t c);
    int32_t LineAtPoint(Vector2 p, Ref<TextGenerator> generator);
    int32_t CharacterIndexAt(Vector2 p);
    // A screen point in the text element's local space, for old callers.
    [[deprecated(
        "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() "
        "instead.")]] Vector2
    ScreenToLocal(Vector2 screen);
    void ShowCaret();
    void StartBlinking();
    // Differs only in case from the field blinkRoutine: this method yields the iterator, while the
    // field refers to a coroutine. DragRoutine and dragRoutine are named in the same way.
    zaltro::Iterator BlinkRoutine();
    void UpdateCaretGeometry();
    void MatchCaretPlacement();
    void AddCaretQuad(Ref<VertexHelper> vh, Vector2 offset);
    void AddSelectionHighlight(Ref<VertexHelper> vh, Vector2 offset);
    bool DragAllowed(Ref<EventSystems::PointerEventRecord> record);
    Vector2 PointerToTextLocal(Ref<EventSystems::PointerEventRecord> record, Vector2 screenPoint);
    zaltro::Iterator DragRoutine(Ref<EventSystems::PointerEventRecord> record);
    void HandleDragStart(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleDrag(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleDragEnd(Ref<EventSystems::PointerEventRecord> record) override;

    void PerformStage(RebuildStage stage) override;
    Ref<Transform> GetTransform() override { return get_transform(); }
    // The rebuild interface requires both notifications, but this control does its rebuild work in
    // PerformStage and has nothing left to do after either pass.
    void LayoutPassDone() override {}
    void GraphicPassDone() override {}
    bool IsDestroyedElement() override { return IsDestroyed(); }

    // Nothing is gathered ahead of time for either axis, so widthPreferred and heightPreferred
    // cannot count on values prepared by these calls.
    void ComputeWidthInputs() override {}
    void ComputeHeightInputs() override {}
    // A minimum of 0 means that the control claims no space of its own when room is short; only
    // the preferred sizes speak for its content.
    float widthMin() override { return 0; }
    float widthPreferred() override;
    float widthFlexible() override { return -1; }
    float heightMin() override { return 0; }
    float heightPreferred() override;
    float heightFlexible() override { return -1; }
    int32_t sizePriority() override { return 1; }

    // ---- focus and keyboard (InputFieldFocus.cpp)
    static bool KeyboardSupported();
    static bool HideMobileInputRule(bool setting);
    void ActivateInputField();
    void DeactivateInputField();
    void BeginEdit();
    void LateUpdate();
    void FollowKeyboardSelection();
    // Gives callers the same key handling the control uses, with no focus test in between.
    KeyResult ProcessEvent(Ref<Event> e) { return HandleKey(e); }
    bool WasCancelled() { return editCancelled; }
    // Looks at focused alone. While pendingActivation is set and focused is not, the answer is
    // still false.
    bool IsFocused() { return focused; }

    void HandleSelect(Ref<EventSystems::EventDataBase> record) override;
    void HandleDeselect(Ref<EventSystems::EventDataBase> record) override;
    void HandlePress(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleClick(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleSubmit(Ref<EventSystems::EventDataBase> record) override;
    void HandleSelectedTick(Ref<EventSystems::EventDataBase> record) override;
    void ApplyStateVisuals(SelectionVisualState state, bool instant) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Both callback helpers take the element instead of reading textElement, so the previous
    // element can still be named when one text element is exchanged for another.
    void AddTextCallbacks(const Ref<UIText>& element);
    void RemoveTextCallbacks(const Ref<UIText>& element);
    void MakePresetFreeForm();
    // Only swaps the string. It applies no filter or length limit, leaves both indexes where they
    // are, and neither refreshes the label nor raises an event. A caller that shortens the text
    // must bring the indexes back into range itself.
    void ReplaceText(Ref<System::String> value) { textValue = value; }
};
} // namespace OrvexEngine::UI
