// The input field's editing: deleting, erasing, inserting, typing and pasting
// through the character rules, the clipboard, caret movement by character,
// word, line and to either end, and the key table.

#include "core/app/Application.h"
#include "ui-library/input/UIInputField.h"

namespace OrvexEngine::UI
{
namespace
{
using CharList = System::Collections::Generic::List<UICharInfo>;
using LineList = System::Collections::Generic::List<UILineInfo>;

// start must lie within the string, since erase throws beyond the end; a count that is too large
// is cut to what remains. The result is a new string and s is unchanged.
Ref<System::String> Remove(const Ref<System::String>& s, int32_t start, int32_t count)
{
    std::u16string out(s->View());
    out.erase(size_t(start), size_t(count));
    return System::String::FromUtf16(out);
}

// at must be from 0 to the length; InsertCharacter ensures this by clamping.
Ref<System::String> Insert(const Ref<System::String>& s, int32_t at, char16_t c)
{
    std::u16string out(s->View());
    out.insert(out.begin() + at, c);
    return System::String::FromUtf16(out);
}

Ref<LineList> LinesOf(const Ref<TextGenerator>& g)
{
    Ref<LineList> lines = zaltro::New<LineList>();
    g->GetLines(lines);
    return lines;
}
Ref<CharList> CharactersOf(const Ref<TextGenerator>& g)
{
    Ref<CharList> chars = zaltro::New<CharList>();
    g->GetCharacters(chars);
    return chars;
}

// Bits tested against the event's modifier mask, so several can be set together.
constexpr int32_t kShift = 1, kControl = 2, kAlt = 4, kCommand = 8;
} // namespace

// ---- editing operations

void UIInputField::DeleteSelection()
{
    // Removes the text between the two ends and moves the higher end down to the lower, leaving a
    // plain caret. In "abcdefg" with ends 2 and 5 the result is "abfg" with both at 2. It neither
    // notifies nor refreshes; callers do that where needed.
    if (locked || !HasSelection())
        return;
    const int32_t caret = CaretInternal(), select = SelectInternal();
    if (caret < select)
    {
        textValue = Remove(textValue, caret, select - caret);
        SetSelectInternal(caret);
    }
    else
    {
        textValue = Remove(textValue, select, caret - select);
        SetCaretInternal(select);
    }
}

void UIInputField::EraseBackward()
{
    if (locked)
        return;
    if (HasSelection())
        DeleteSelection();
    else
    {
        const int32_t p = CaretInternal();
        // At the start of the text nothing changes, so neither a notification nor a refresh
        // follows.
        if (p <= 0)
            return;
        textValue = Remove(textValue, p - 1, 1);
        SetSelectInternal(p - 1);
        SetCaretInternal(p - 1);
    }
    NotifyValueChanged();
    RefreshLabel();
}

// The caret index stays put, because the character removed is the one after it. At the end of the
// text the call does nothing.
void UIInputField::EraseForward()
{
    if (locked)
        return;
    if (HasSelection())
        DeleteSelection();
    else
    {
        const int32_t p = CaretInternal();
        if (p >= TextLength())
            return;
        textValue = Remove(textValue, p, 1);
    }
    NotifyValueChanged();
    RefreshLabel();
}

// Notifies about the change but does not call RefreshLabel itself, unlike the erase methods.
void UIInputField::InsertCharacter(char16_t c)
{
    if (locked)
        return;
    // The selection goes first so that its space counts toward the limit: with a limit of 5,
    // "abcde" and "cd" selected, the new character fits.
    DeleteSelection();
    if (characterLimit > 0 && TextLength() >= characterLimit)
        return;
    textValue = Insert(textValue, ClampIndex(anchorIndex), c);
    // Computed once before either setter runs, so both ends land on the same index.
    const int32_t next = CaretInternal() + 1;
    SetSelectInternal(next);
    SetCaretInternal(next);
    NotifyValueChanged();
}

void UIInputField::TypeCharacter(char16_t c)
{
    if (locked || TextLength() >= kTypingLimit || KeyboardSupported())
        return;
    const int32_t focus = GetSelectionFocus(), anchor = GetSelectionAnchor();
    // The lower end of the selection is where the character will land once the selection is
    // deleted.
    const int32_t index = focus < anchor ? focus : anchor;
    // The rule may return a different character to insert, or 0 to reject the input.
    const char16_t judged = JudgeCharacter(textValue, index, c);
    if (judged == 0)
        return;
    InsertCharacter(judged);
}

// Pasted text passes the same rules as typed text, character by character, so each accepted one
// raises its own change notification. Control characters other than tab and line breaks are
// skipped.
void UIInputField::TypeString(Ref<System::String> value)
{
    if (locked || KeyboardSupported() || value.get() == nullptr)
        return;
    for (int32_t i = 0; i < value->get_Length(); ++i)
    {
        const char16_t c = (*value)[i];
        if (c == u'\t' || c == u'\n' || c == u'\r' || c >= u' ')
            TypeCharacter(c);
    }
}

// The select end is put at 0, and since the label keeps that end in view, the field shows the
// beginning of the text.
void UIInputField::SelectEverything()
{
    SetCaretInternal(TextLength());
    SetSelectInternal(0);
}

// Works for either selection direction; the character at the higher end is not included.
Ref<System::String> UIInputField::SelectedText()
{
    if (!HasSelection())
        return System::String::Empty();
    const int32_t caret = CaretInternal(), select = SelectInternal();
    const int32_t lo = caret < select ? caret : select, hi = caret < select ? select : caret;
    return textValue->Substring(lo, hi - lo);
}

// ---- caret movement

int32_t UIInputField::PreviousWordStart()
{
    // Starting two to the left skips a separator directly before the position. With a space as
    // separator, "one two" from 7 gives 4, and from 4 gives 0.
    const int32_t from = SelectInternal() - 2;
    if (from < 0)
        return 0;
    Ref<zaltro::Array<char16_t>> separators = WordSeparators();
    const std::u16string_view text = textValue->View();
    // The start is cut to the last character in case the select end lies past the stored text.
    for (int32_t i = from < int32_t(text.size()) ? from : int32_t(text.size()) - 1; i >= 0; --i)
        for (int32_t k = 0; k < separators->get_Length(); ++k)
            if (text[size_t(i)] == (*separators)[k])
                return i + 1;
    return 0;
}

// Returns the position just after the next separator, or the text length when there is none: "one
// two" from 0 gives 4, then 7.
int32_t UIInputField::NextWordStart()
{
    const int32_t from = SelectInternal() + 1;
    const int32_t length = TextLength();
    if (from >= length)
        return length;
    Ref<zaltro::Array<char16_t>> separators = WordSeparators();
    const std::u16string_view text = textValue->View();
    for (int32_t i = from; i < length; ++i)
        for (int32_t k = 0; k < separators->get_Length(); ++k)
            if (text[size_t(i)] == (*separators)[k])
                return i + 1;
    return length;
}

void UIInputField::MoveLeft(bool shift, bool ctrl)
{
    // Without shift, a selection collapses to its lower end and the caret goes no further, so this
    // key press only ends the selection.
    if (HasSelection() && !shift)
    {
        const int32_t lo = CaretInternal() < SelectInternal() ? CaretInternal() : SelectInternal();
        SetCaretInternal(lo);
        SetSelectInternal(lo);
        return;
    }
    const int32_t position = ctrl ? PreviousWordStart() : SelectInternal() - 1;
    if (shift)
        SetSelectInternal(position);
    else
    {
        SetCaretInternal(position);
        SetSelectInternal(position);
    }
}

void UIInputField::MoveRight(bool shift, bool ctrl)
{
    // Mirror of MoveLeft: the selection collapses to its higher end without an extra step.
    if (HasSelection() && !shift)
    {
        const int32_t hi = CaretInternal() > SelectInternal() ? CaretInternal() : SelectInternal();
        SetCaretInternal(hi);
        SetSelectInternal(hi);
        return;
    }
    const int32_t position = ctrl ? NextWordStart() : SelectInternal() + 1;
    if (shift)
        SetSelectInternal(position);
    else
    {
        SetCaretInternal(position);
        SetSelectInternal(position);
    }
}

void UIInputField::MoveUp(bool shift, bool toStart)
{
    // Unlike MoveLeft, this collapses the selection and then still moves up from its lower end.
    if (HasSelection() && !shift)
    {
        const int32_t lo = CaretInternal() < SelectInternal() ? CaretInternal() : SelectInternal();
        SetCaretInternal(lo);
        SetSelectInternal(lo);
    }
    // A single-line field has no line above, so the caret goes to the start of the text.
    const int32_t position = IsMultiLine() ? CharacterAbove(SelectInternal(), toStart) : 0;
    if (shift)
        SetSelectInternal(position);
    else
    {
        SetCaretInternal(position);
        SetSelectInternal(position);
    }
}

void UIInputField::MoveDown(bool shift, bool toEnd)
{
    if (HasSelection() && !shift)
    {
        const int32_t hi = CaretInternal() > SelectInternal() ? CaretInternal() : SelectInternal();
        SetCaretInternal(hi);
        SetSelectInternal(hi);
    }
    // Uses the higher end after a collapse; in a single-line field the target is the end of the
    // text.
    const int32_t position = IsMultiLine() ? CharacterBelow(SelectInternal(), toEnd) : TextLength();
    if (shift)
        SetSelectInternal(position);
    else
    {
        SetCaretInternal(position);
        SetSelectInternal(position);
    }
}

// With shift only the select end moves, which extends the selection. This method and MoveTextEnd
// refresh the label themselves; the other moves leave that to the caller.
void UIInputField::MoveTextStart(bool shift)
{
    if (shift)
        SetSelectInternal(0);
    else
    {
        SetCaretInternal(0);
        SetSelectInternal(CaretInternal());
    }
    RefreshLabel();
}

void UIInputField::MoveTextEnd(bool shift)
{
    const int32_t length = TextLength();
    if (shift)
        SetSelectInternal(length);
    else
    {
        SetCaretInternal(length);
        SetSelectInternal(CaretInternal());
    }
    RefreshLabel();
}

// ---- line queries over a generator's layout

int32_t UIInputField::LineOfCharacter(int32_t index, Ref<TextGenerator> generator)
{
    Ref<LineList> lines = LinesOf(generator);
    const int32_t count = lines->get_Count();
    for (int32_t k = 0; k + 1 < count; ++k)
        if (lines->get_Item(k + 1).startCharIdx > index)
            return k;
    return count > 0 ? count - 1 : 0;
}

int32_t UIInputField::LineStart(Ref<TextGenerator> generator, int32_t line)
{
    Ref<LineList> lines = LinesOf(generator);
    const int32_t count = lines->get_Count();
    if (count == 0)
        return 0;
    // Line numbers outside the layout are clamped to the first or last line.
    const int32_t k = line < 0 ? 0 : (line > count - 1 ? count - 1 : line);
    return lines->get_Item(k).startCharIdx;
}

int32_t UIInputField::LineEnd(Ref<TextGenerator> generator, int32_t line)
{
    Ref<LineList> lines = LinesOf(generator);
    const int32_t k = line < 0 ? 0 : line;
    if (k + 1 < lines->get_Count())
        return lines->get_Item(k + 1).startCharIdx - 1;
    return generator->get_characterCountVisible();
}

int32_t UIInputField::CharacterAbove(int32_t p, bool toStart)
{
    // Uses the full-text layout, so p and the result are indexes into the whole text, not the
    // visible piece.
    Ref<TextGenerator> g = fieldGenerator;
    if (g == nullptr)
        return 0;
    Ref<CharList> chars = CharactersOf(g);
    if (p >= chars->get_Count())
        return 0;
    const int32_t line = LineOfCharacter(p, g);
    // Already on the first line: go to the text start if asked, otherwise stay.
    if (line <= 0)
        return toStart ? 0 : p;
    const float x = chars->get_Item(p).cursorPos.x;
    const int32_t currentStart = LineStart(g, line);
    // Finds the first character in the line above at or to the right of the current x, which keeps
    // the caret roughly in its column. If that line is shorter, its last character is taken.
    for (int32_t i = LineStart(g, line - 1); i < currentStart - 1; ++i)
        if (chars->get_Item(i).cursorPos.x >= x)
            return i;
    return currentStart - 1;
}

// Counterpart of CharacterAbove. A position at or past the last visible character, or a missing
// layout, gives the end of the text.
int32_t UIInputField::CharacterBelow(int32_t p, bool toEnd)
{
    Ref<TextGenerator> g = fieldGenerator;
    if (g == nullptr || p >= g->get_characterCountVisible())
        return TextLength();
    Ref<CharList> chars = CharactersOf(g);
    const int32_t line = LineOfCharacter(p, g);
    if (line + 1 >= g->get_lineCount())
        return toEnd ? TextLength() : p;
    const float x = chars->get_Item(p).cursorPos.x;
    const int32_t end = LineEnd(g, line + 1);
    for (int32_t i = LineStart(g, line + 1); i < end && i < chars->get_Count(); ++i)
        if (chars->get_Item(i).cursorPos.x >= x)
            return i;
    return end;
}

// Tab and line feed are accepted without asking the font, since they may have no glyph; other
// characters need one, and without a font they are refused.
bool UIInputField::CanShowCharacter(char16_t c)
{
    if (c == 127)
        return false;
    if (c == u'\t' || c == u'\n')
        return true;
    Ref<Font> font = textElement != nullptr ? textElement->GetFont() : nullptr;
    return font != nullptr && font->HasCharacter(c);
}

// ---- the key table

KeyResult UIInputField::HandleKey(Ref<Event> e)
{
    const int32_t modifiers = e->get_modifiers();
    // System family 1 uses the command key for shortcuts; the others use control.
    const int32_t shortcutBit = SystemInfo::get_operatingSystemFamily() == 1 ? kCommand : kControl;
    const bool shortcut = (modifiers & shortcutBit) != 0;
    const bool shift = (modifiers & kShift) != 0;
    const bool alt = (modifiers & kAlt) != 0;
    // The letter shortcuts require that neither shift nor alt is held; such combinations go on to
    // the character handling below.
    const bool shortcutOnly = shortcut && !shift && !alt;
    switch (e->get_keyCode())
    {
    case 8:
        EraseBackward();
        return KeyResult::keepEditing;
    case 127:
        EraseForward();
        return KeyResult::keepEditing;
    case 13:
    case 271:
        // Return ends editing except in the mode where it breaks lines; there the key falls
        // through and its character is inserted.
        if (lineMode != LineMode::multiLineReturnBreaks)
            return KeyResult::finishEditing;
        break;
    case 27:
        // The flag tells the code that ends the edit that it was cancelled, not submitted.
        editCancelled = true;
        return KeyResult::finishEditing;
    case 273:
        MoveUp(shift, true);
        return KeyResult::keepEditing;
    case 274:
        MoveDown(shift, true);
        return KeyResult::keepEditing;
    case 275:
        // The shortcut key turns a step of one character into a step of one word.
        MoveRight(shift, shortcut);
        return KeyResult::keepEditing;
    case 276:
        MoveLeft(shift, shortcut);
        return KeyResult::keepEditing;
    case 278:
        MoveTextStart(shift);
        return KeyResult::keepEditing;
    case 279:
        MoveTextEnd(shift);
        return KeyResult::keepEditing;
    case 97:
        // Without the shortcut the key leaves the switch and is typed as an ordinary letter.
        if (shortcutOnly)
        {
            SelectEverything();
            return KeyResult::keepEditing;
        }
        break;
    case 99:
        if (shortcutOnly)
        {
            // For a hidden entry System::String::Empty() is placed in the copy buffer, so the real
            // characters do not reach it.
            GUIUtility::set_systemCopyBuffer(entryKind == EntryKind::hiddenEntry ? System::String::Empty()
                                                                                 : SelectedText());
            return KeyResult::keepEditing;
        }
        break;
    case 118:
        if (shortcutOnly)
        {
            TypeString(GUIUtility::get_systemCopyBuffer());
            return KeyResult::keepEditing;
        }
        break;
    case 120:
        if (shortcutOnly)
        {
            // The copy must come before the deletion, which discards the selection it reads.
            GUIUtility::set_systemCopyBuffer(entryKind == EntryKind::hiddenEntry ? System::String::Empty()
                                                                                 : SelectedText());
            // DeleteSelection does neither of the next two steps, so they are done here.
            DeleteSelection();
            NotifyValueChanged();
            RefreshLabel();
            return KeyResult::keepEditing;
        }
        break;
    default:
        break;
    }

    char16_t c = e->get_character();
    if (!IsMultiLine())
    {
        // Tabs and line breaks are dropped in a single-line field, but editing goes on.
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return KeyResult::keepEditing;
        if (c == 3)
            c = u'\n';
    }
    else if (c == u'\r' || c == 3)
        c = u'\n';
    if (CanShowCharacter(c))
        TypeCharacter(c);
    // An event without a character can still mean the composition has changed; the refresh shows
    // it in the label.
    if (c == 0 && CompositionLength() > 0)
        RefreshLabel();
    return KeyResult::keepEditing;
}
} // namespace OrvexEngine::UI
