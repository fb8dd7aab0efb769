// The input field's data: construction, the property setters, the content
// presets, the character rules and the assignment of a new text.

#include "core/app/Debug.h"
#include "core/app/Time.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/input/UIInputField.h"

namespace OrvexEngine::UI
{
namespace
{
// Removed from every assigned text: a NUL would end the text early in the
// native layout.
constexpr char16_t kAlwaysRemoved[] = u"\0";
// Removed as well from the texts of one-line fields.
constexpr char16_t kOneLineRemoved1[] = u"\n";
constexpr char16_t kOneLineRemoved2[] = u"\r";
constexpr char16_t kDecimalPoint[] = u".";
constexpr char16_t kApostrophe[] = u"'";
// The at sign and the full stop are left out because FilterCharacter accepts them under conditions
// of their own.
constexpr char16_t kMailSpecials[] = u"!#$%&'*+-/=?^_`{|}~";
constexpr char16_t kKeyboardKind8Warning[] =
    u"Keyboard kind 8 is not a keyboard layout of its own on this platform; the default keyboard is shown.";

// Case mapping over the same letter tables as the class library's strings.
char16_t UpperOf(char16_t c)
{
    // In these ranges the capital lies 32 lower, such as 0xE9 to 0xC9. The excluded 0xF7 is the
    // division sign, and 0x3C2, the final sigma, has no capital at that distance.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 32);
    // This capital lies outside the Latin-1 block, so the fixed distance does not reach it.
    if (c == 0xFF)
        return 0x178;
    // This Cyrillic row lies 80 above its capitals: 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    return c;
}
char16_t LowerOf(char16_t c)
{
    // The mirror of UpperOf. Both must cover the same pairs, since the letter tests below are
    // built on whether a mapping changes the character.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 32);
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    return c;
}
bool IsLowerLetter(char16_t c)
{
    // The sharp s, 0xDF, is lower case but has no single capital in the mapping, so it has to be
    // named here.
    return UpperOf(c) != c || c == 0xDF;
}
bool IsUpperLetter(char16_t c)
{
    return LowerOf(c) != c;
}
bool IsLetter(char16_t c)
{
    return IsLowerLetter(c) || IsUpperLetter(c);
}
bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

Ref<System::String> Literal(const char16_t* text, size_t length)
{
    return System::String::FromUtf16(std::u16string_view(text, length));
}
template <size_t N> Ref<System::String> Literal(const char16_t (&text)[N])
{
    // N counts the terminating NUL, which must not become part of the string.
    return Literal(text, N - 1);
}

// A null string contains nothing, so RemoveAll hands a null back unchanged.
bool Contains(const Ref<System::String>& s, std::u16string_view what)
{
    return s.get() != nullptr && s->View().find(what) != std::u16string_view::npos;
}
// The sought text must not be empty: an empty one is found at every position and the loop would
// not end. A string without a match is returned as it is, with no new allocation.
Ref<System::String> RemoveAll(Ref<System::String> s, std::u16string_view what)
{
    if (!Contains(s, what))
        return s;
    std::u16string out(s->View());
    // The search resumes at the same position, because erasing moves the next character into it.
    // This way runs such as two newlines in a row go completely.
    for (size_t at = out.find(what); at != std::u16string::npos; at = out.find(what, at))
        out.erase(at, what.size());
    return System::String::FromUtf16(out);
}
} // namespace

void UIInputField::ctor()
{
    maskCharacter = u'*';
    onEditFinished = zaltro::New<InputFieldTextEvent>();
    onValueChanged = zaltro::New<InputFieldTextEvent>();
    caretTint = Color{50.f / 255.f, 50.f / 255.f, 50.f / 255.f, 1.f};
    selectionColor = Color{168.f / 255.f, 206.f / 255.f, 1.f, 192.f / 255.f};
    textValue = System::String::Empty();
    caretBlinksPerSecond = 0.85f;
    caretWidthPixels = 1;
    textBeforeEdit = System::String::Empty();
    // Runs after the defaults above, so the text and both events already exist when the base
    // constructor starts.
    UISelectable::ctor();
    ApplyWrapRule();
}

Ref<zaltro::Array<char16_t>> UIInputField::WordSeparators()
{
    // Built once, on first use, and then shared: each caller gets the same array, so writing to it
    // would change the separators for every field.
    static Ref<zaltro::Array<char16_t>> separators = []
    {
        Ref<zaltro::Array<char16_t>> a = zaltro::Array<char16_t>::New(6);
        const char16_t chars[6] = {u' ', u'.', u',', u'\t', u'\r', u'\n'};
        for (int32_t i = 0; i < 6; ++i)
            (*a)[i] = chars[i];
        return a;
    }();
    return separators;
}

// Any missing link in the chain, be it event system, active module or input source, can yield
// null, so callers must check the result.
Ref<EventSystems::InputSource> UIInputField::ActiveInputSource()
{
    Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_Current();
    if (system == nullptr)
        return nullptr;
    Ref<EventSystems::InputModuleBase> module = system->get_activeModule();
    if (module == nullptr)
        return nullptr;
    return module->ActiveInput();
}

Ref<System::String> UIInputField::CompositionString()
{
    // The input module's source has priority; the global input is asked only when there is none.
    if (Ref<EventSystems::InputSource> source = ActiveInputSource(); source != nullptr)
        return source->CompositionText();
    return Input::get_compositionString();
}

int32_t UIInputField::CompositionLength()
{
    Ref<System::String> c = CompositionString();
    return c.get() != nullptr ? c->get_Length() : 0;
}

// Brings an index into 0 to TextLength(), both included, as a caret may stand after the last
// character. In a text of 5, -2 becomes 0 and 9 becomes 5.
int32_t UIInputField::ClampIndex(int32_t v)
{
    if (v < 0)
        return 0;
    const int32_t length = TextLength();
    return v > length ? length : v;
}

// Sets the index even while an input method is composing, unlike SetSelectionAnchor and
// SetSelectionFocus, which leave it alone until the composition is finished.
void UIInputField::SetCaretInternal(int32_t v)
{
    anchorIndex = ClampIndex(v);
}
void UIInputField::SetSelectInternal(int32_t v)
{
    focusIndex = ClampIndex(v);
}

// Moves both ends to one place, which leaves no selection. During a composition neither call has
// an effect.
void UIInputField::SetCaretPosition(int32_t v)
{
    SetSelectionAnchor(v);
    SetSelectionFocus(v);
}
void UIInputField::SetSelectionAnchor(int32_t v)
{
    if (CompositionLength() != 0)
        return;
    anchorIndex = ClampIndex(v);
}
void UIInputField::SetSelectionFocus(int32_t v)
{
    if (CompositionLength() != 0)
        return;
    focusIndex = ClampIndex(v);
}

// ---- property setters

void UIInputField::SetCaretBlinkRate(float v)
{
    // The blinking is restarted only during an edit and only for a changed rate.
    if (PropertyChangeHelper::SetValue(caretBlinksPerSecond, v) && focused)
        StartBlinking();
}
void UIInputField::SetCaretWidth(int32_t v)
{
    if (PropertyChangeHelper::SetValue(caretWidthPixels, v))
        MarkCaretDirty();
}
void UIInputField::SetTextComponent(Ref<UIText> v)
{
    if (textElement != nullptr)
        RemoveTextCallbacks(textElement);
    if (!PropertyChangeHelper::SetReference(textElement, v))
        return;
    ApplyWrapRule();
    if (textElement != nullptr)
        AddTextCallbacks(textElement);
}
void UIInputField::SetPlaceholder(Ref<UIDrawable> v)
{
    PropertyChangeHelper::SetReference(placeholderGraphic, v);
}
Color UIInputField::GetCaretColor()
{
    // Without the custom tint the caret takes the colour of the text; with neither a tint nor a
    // text element it is white.
    if (useCaretTint || textElement == nullptr)
        return useCaretTint ? caretTint : Color{1, 1, 1, 1};
    return textElement->GetColor();
}
void UIInputField::SetCaretColor(Color v)
{
    if (PropertyChangeHelper::SetColor(caretTint, v))
        MarkCaretDirty();
}
void UIInputField::SetCustomCaretColor(bool v)
{
    if (useCaretTint == v)
        return;
    useCaretTint = v;
    MarkCaretDirty();
}
void UIInputField::SetSelectionColor(Color v)
{
    if (PropertyChangeHelper::SetColor(selectionColor, v))
        MarkCaretDirty();
}
void UIInputField::SetOnEndEdit(Ref<InputFieldTextEvent> v)
{
    PropertyChangeHelper::SetReference(onEditFinished, v);
}
void UIInputField::SetOnValueChanged(Ref<InputFieldTextEvent> v)
{
    PropertyChangeHelper::SetReference(onValueChanged, v);
}
void UIInputField::SetOnValidateInput(Ref<CharacterFilter> v)
{
    PropertyChangeHelper::SetReference(characterFilter, v);
}
// Gives the value in effect on this platform, which can be true although false was stored.
bool UIInputField::GetShouldHideMobileInput()
{
    return HideMobileInputRule(hideMobileInput);
}
void UIInputField::SetShouldHideMobileInput(bool v)
{
    PropertyChangeHelper::SetValue(hideMobileInput, v);
}
void UIInputField::SetCharacterLimit(int32_t v)
{
    // Negative limits are stored as 0, which means no limit. The present text is not cut here; the
    // limit is applied when a text is next assigned or typed on the on-screen keyboard.
    if (PropertyChangeHelper::SetValue(characterLimit, v < 0 ? 0 : v))
        RefreshLabel();
}
void UIInputField::SetContentType(ContentPreset v)
{
    if (PropertyChangeHelper::SetValue(contentPreset, v))
        ApplyContentPreset();
}
void UIInputField::SetLineType(LineMode v)
{
    if (!PropertyChangeHelper::SetValue(lineMode, v))
        return;
    // The two plain presets leave the line mode open and so survive this change. Any other preset
    // becomes free form, because the field may no longer match it.
    if (contentPreset != ContentPreset::plainText && contentPreset != ContentPreset::plainTextAutocorrected)
        MakePresetFreeForm();
    ApplyWrapRule();
}
// Changing a single setting by hand breaks the match with the preset, hence the switch to free
// form. SetCharacterValidation and SetKeyboardType follow the same rule.
void UIInputField::SetInputType(EntryKind v)
{
    if (PropertyChangeHelper::SetValue(entryKind, v))
        MakePresetFreeForm();
}
void UIInputField::SetCharacterValidation(CharacterRule v)
{
    if (PropertyChangeHelper::SetValue(characterRule, v))
        MakePresetFreeForm();
}
void UIInputField::SetKeyboardType(int32_t v)
{
    // The warning does not stop the assignment; the value is stored all the same.
    if (v == 8)
        Debug::LogWarning(Ref<System::Object>(Literal(kKeyboardKind8Warning).get()));
    if (PropertyChangeHelper::SetValue(keyboardKind, v))
        MakePresetFreeForm();
}
void UIInputField::SetAsteriskChar(char16_t v)
{
    if (PropertyChangeHelper::SetValue(maskCharacter, v))
        RefreshLabel();
}

// Goes through SetContentType and so through ApplyContentPreset. The free form value has to lie
// outside the preset table there, or the setting just changed would be overwritten.
void UIInputField::MakePresetFreeForm()
{
    SetContentType(ContentPreset::freeForm);
}

// Must run again whenever the line mode or the text element changes, since the overflow setting is
// kept by the element and not by the field.
void UIInputField::ApplyWrapRule()
{
    if (textElement != nullptr)
        textElement->SetHorizontalOverflow(IsMultiLine() ? 0 : 1);
}

void UIInputField::ApplyContentPreset()
{
    struct Preset
    {
        EntryKind entry;
        int32_t keyboard;
        bool setsLine;
        CharacterRule rule;
    };
    // Indexed by the numeric value of ContentPreset, so the order of the rows must follow the
    // order of the enumeration.
    static constexpr Preset kPresets[9] = {
        {EntryKind::plainEntry, 0, false, CharacterRule::anyCharacter},
        {EntryKind::correctedEntry, 0, false, CharacterRule::anyCharacter},
        {EntryKind::plainEntry, 4, true, CharacterRule::wholeNumber},
        {EntryKind::plainEntry, 2, true, CharacterRule::fractionalNumber},
        {EntryKind::plainEntry, 1, true, CharacterRule::lettersDigits},
        {EntryKind::plainEntry, 6, true, CharacterRule::personName},
        {EntryKind::plainEntry, 7, true, CharacterRule::mailAddress},
        {EntryKind::hiddenEntry, 0, true, CharacterRule::anyCharacter},
        {EntryKind::hiddenEntry, 4, true, CharacterRule::wholeNumber},
    };
    const int32_t index = static_cast<int32_t>(contentPreset);
    // A preset outside the table changes none of the four settings.
    if (index >= 0 && index < 9)
    {
        const Preset& p = kPresets[index];
        // The fields are written directly. Through their setters, each change would turn the
        // preset just chosen into free form.
        entryKind = p.entry;
        keyboardKind = p.keyboard;
        if (p.setsLine)
            lineMode = LineMode::oneLine;
        characterRule = p.rule;
    }
    ApplyWrapRule();
}

// ---- the text

void UIInputField::SetText(Ref<System::String> value)
{
    // Assigning an equal text does nothing, so no event fires. It also stops a listener that
    // assigns the same text again from looping.
    if (System::String::Equals(value, textValue))
        return;
    if (value.get() == nullptr)
        value = System::String::Empty();
    // The length is given explicitly because a view made from the bare array would end at the NUL
    // and be empty.
    value = RemoveAll(value, std::u16string_view(kAlwaysRemoved, 1));
    if (!IsMultiLine())
    {
        value = RemoveAll(value, kOneLineRemoved1);
        value = RemoveAll(value, kOneLineRemoved2);
    }
    if (characterFilter != nullptr || characterRule != CharacterRule::anyCharacter)
    {
        textValue = System::String::Empty();
        // FilterCharacter reads the caret, so an old one at 0 must not count as the start of the
        // text. With the caret at the end, wholeNumber accepts a minus only at index 0: "5-3"
        // gives "53".
        anchorIndex = focusIndex = value->get_Length();
        const int32_t length = value->get_Length();
        // Here the limit counts incoming characters, before filtering: limit 3 with wholeNumber
        // reads "1a2" from "1a234" and stores "12".
        const int32_t n = characterLimit > 0 && characterLimit < length ? characterLimit : length;
        std::u16string built;
        for (int32_t i = 0; i < n; ++i)
        {
            const char16_t c = characterFilter != nullptr
                                   ? characterFilter->Invoke(textValue, textValue->get_Length(), (*value)[i])
                                   : FilterCharacter(textValue, textValue->get_Length(), (*value)[i]);
            if (c != 0)
            {
                // Each accepted character is added to textValue at once, because the next one is
                // judged against it.
                built.push_back(c);
                textValue = System::String::FromUtf16(built);
            }
        }
    }
    else
    {
        textValue =
            characterLimit > 0 && value->get_Length() > characterLimit ? value->Substring(0, characterLimit) : value;
    }
    // Keeps an open keyboard in step; otherwise LateUpdate would see its old text as new typing
    // and bring it back.
    if (touchKeyboard != nullptr)
        touchKeyboard->set_text(textValue);
    const int32_t length = TextLength();
    // An anchor beyond the end moves both ends to the end. If only the focus is too far, the
    // anchor stays: anchor 1 and focus 6 in a text of 4 become 1 and 4.
    if (anchorIndex > length)
        anchorIndex = focusIndex = length;
    else if (focusIndex > length)
        focusIndex = length;
    NotifyValueChanged();
    RefreshLabel();
}

// A custom filter replaces the built-in rule entirely. A result of 0 means the character is
// rejected, and the result may differ from the character passed in.
char16_t UIInputField::JudgeCharacter(Ref<System::String> current, int32_t index, char16_t ch)
{
    if (characterFilter != nullptr)
        return characterFilter->Invoke(current, index, ch);
    if (characterRule != CharacterRule::anyCharacter)
        return FilterCharacter(current, index, ch);
    return ch;
}

char16_t UIInputField::FilterCharacter(Ref<System::String> current, int32_t index, char16_t ch)
{
    // A disabled component does not filter, so each character passes unchanged.
    if (characterRule == CharacterRule::anyCharacter || !get_enabled())
        return ch;
    const std::u16string_view text = current.get() != nullptr ? current->View() : std::u16string_view();
    const int32_t length = static_cast<int32_t>(text.size());
    switch (characterRule)
    {
    case CharacterRule::wholeNumber:
    case CharacterRule::fractionalNumber:
    {
        const bool dash = length > 0 && text[0] == u'-';
        const int32_t caret = CaretInternal(), select = SelectInternal();
        const bool beforeDash = index == 0 && dash;
        const bool dashSelected = dash && ((caret == 0 && select > 0) || (select == 0 && caret > 0));
        const bool atStart = caret == 0 || select == 0;
        // Nothing may go in front of a leading minus unless the selection covers it. In "-5" with
        // the caret at 0, a 3 is refused; with the minus selected it is accepted, as it replaces
        // the sign.
        if (beforeDash && !dashSelected)
            return 0;
        if (ch >= u'0' && ch <= u'9')
            return ch;
        if (ch == u'-' && (index == 0 || atStart))
            return ch;
        // Only one decimal point is accepted, and only by the fractional rule.
        if (ch == u'.' && characterRule == CharacterRule::fractionalNumber && !Contains(current, kDecimalPoint))
            return ch;
        return 0;
    }
    case CharacterRule::lettersDigits:
        return IsAsciiLetterOrDigit(ch) ? ch : 0;
    case CharacterRule::personName:
    {
        // The characters on both sides of the insertion point are looked up with range checks,
        // since index equals the length when text is appended.
        const bool hasBefore = index > 0 && index - 1 < length;
        const char16_t before = hasBefore ? text[index - 1] : 0;
        const bool hasAt = index >= 0 && index < length;
        const char16_t at = hasAt ? text[index] : 0;
        if (IsLetter(ch))
        {
            // Capitalises the first letter of each word and lowers capitals inside a word: "ann
            // LEE" becomes "Ann Lee". After an apostrophe a letter keeps its case, so "O'NEIL"
            // becomes "O'Neil".
            if (IsLowerLetter(ch) && (index == 0 || (hasBefore && before == u' ')))
                return UpperOf(ch);
            if (IsUpperLetter(ch) && index > 0 && hasBefore && before != u' ' && before != u'\'')
                return LowerOf(ch);
            return ch;
        }
        if (ch == u' ')
        {
            // A space may not stand next to another space or an apostrophe, on either side.
            if (index > 0 && hasBefore && (before == u' ' || before == u'\''))
                return 0;
            if (index >= length || (at != u' ' && at != u'\''))
                return ch;
            return 0;
        }
        if (ch == u'\'')
        {
            // One apostrophe is allowed in the whole text, and not beside a space.
            if (Contains(current, kApostrophe))
                return 0;
            if (hasBefore && (before == u' ' || before == u'\''))
                return 0;
            if (hasAt && (at == u' ' || at == u'\''))
                return 0;
            return ch;
        }
        return 0;
    }
    case CharacterRule::mailAddress:
    {
        if (IsAsciiLetterOrDigit(ch))
            return ch;
        if (ch == u'@' && !Contains(current, u"@"))
            return ch;
        if (std::u16string_view(kMailSpecials).find(ch) != std::u16string_view::npos)
            return ch;
        if (ch == u'.')
        {
            // The length checks below are needed because in an empty text this clamp would give
            // -1.
            auto clampAt = [&](int32_t i) { return i < 0 ? 0 : (i > length - 1 ? length - 1 : i); };
            const char16_t here = length > 0 ? text[clampAt(index)] : u' ';
            const char16_t next = length > 0 ? text[clampAt(index + 1)] : u'\n';
            if (here != u'.' && next != u'.')
                return ch;
        }
        return 0;
    }
    default:
        return ch;
    }
}

void UIInputField::NotifyValueChanged()
{
    // The event can be replaced through its setter, so it is tested before use. Listeners get the
    // text already filtered and cut.
    if (onValueChanged != nullptr)
        onValueChanged->Invoke(textValue);
}

// Called by DeactivateInputField after a cancelled text has been restored, so listeners never get
// the discarded one.
void UIInputField::NotifyEditFinished()
{
    if (onEditFinished != nullptr)
        onEditFinished->Invoke(textValue);
}
} // namespace OrvexEngine::UI
