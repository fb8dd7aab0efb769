// Input fields: the content presets, the character rules, the character
// limit and line modes, typing and editing through the key table, caret and
// selection movement by character, word and line, the clipboard, and the
// value-changed and end-of-edit events; then the on-screen keyboard path of
// a phone, read back every frame.

#include <functional>

#include "tests/ui-library/canvas/InputFieldTestSupport.h"

namespace
{
using namespace OrvexEngine::UI;
using inputfieldtest::TheKeyboard;
using inputfieldtest::TheServices;

Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}

constexpr int32_t kShiftBit = 1, kControlBit = 2;
constexpr int32_t kLeft = 276, kRight = 275, kUp = 273, kDown = 274, kHome = 278, kEnd = 279;

class InputField : public inputfieldtest::FieldFixture
{
protected:
    // A focused field on a platform without an on-screen keyboard: the
    // late update starts the edit with everything selected.
    Ref<UIInputField> Editing(ContentPreset preset, const char* text = "", float height = 20)
    {
        Ref<UIInputField> f = Field(100, height);
        f->SetContentType(preset);
        f->SetText(S(text));
        f->ActivateInputField();
        f->LateUpdate();
        EXPECT_TRUE(f->IsFocused());
        f->MoveTextEnd(false);
        changes.clear();
        ends.clear();
        return f;
    }
};

TEST_F(InputField, PresetsFixEntryKeyboardLineModeAndRule)
{
    struct Case
    {
        ContentPreset preset;
        EntryKind entry;
        int32_t keyboard;
        LineMode line;
        CharacterRule rule;
    } cases[] = {
        {ContentPreset::plainText, EntryKind::plainEntry, 0, LineMode::multiLineReturnBreaks,
         CharacterRule::anyCharacter},
        {ContentPreset::plainTextAutocorrected, EntryKind::correctedEntry, 0, LineMode::multiLineReturnBreaks,
         CharacterRule::anyCharacter},
        {ContentPreset::wholeNumber, EntryKind::plainEntry, 4, LineMode::oneLine, CharacterRule::wholeNumber},
        {ContentPreset::fractionalNumber, EntryKind::plainEntry, 2, LineMode::oneLine, CharacterRule::fractionalNumber},
        {ContentPreset::lettersDigits, EntryKind::plainEntry, 1, LineMode::oneLine, CharacterRule::lettersDigits},
        {ContentPreset::personName, EntryKind::plainEntry, 6, LineMode::oneLine, CharacterRule::personName},
        {ContentPreset::mailAddress, EntryKind::plainEntry, 7, LineMode::oneLine, CharacterRule::mailAddress},
        {ContentPreset::hiddenText, EntryKind::hiddenEntry, 0, LineMode::oneLine, CharacterRule::anyCharacter},
        {ContentPreset::hiddenDigits, EntryKind::hiddenEntry, 4, LineMode::oneLine, CharacterRule::wholeNumber},
    };
    for (const Case& c : cases)
    {
        // From a multi-line free-form field, so that "unchanged" shows.
        Ref<UIInputField> f = Field();
        f->SetContentType(ContentPreset::freeForm);
        f->SetLineType(LineMode::multiLineReturnBreaks);
        f->SetContentType(c.preset);
        EXPECT_EQ(f->GetInputType(), c.entry) << int(c.preset);
        EXPECT_EQ(f->GetKeyboardType(), c.keyboard) << int(c.preset);
        EXPECT_EQ(f->GetLineType(), c.line) << int(c.preset);
        EXPECT_EQ(f->GetCharacterValidation(), c.rule) << int(c.preset);
        // One-line fields run past the right edge, multi-line ones wrap.
        EXPECT_EQ(f->GetTextComponent()->GetHorizontalOverflow(), c.line == LineMode::oneLine ? 1 : 0);
    }

    // Changing the line mode of a number field makes it free-form; of a
    // plain text field it does not.
    Ref<UIInputField> f = Field();
    f->SetContentType(ContentPreset::wholeNumber);
    f->SetLineType(LineMode::multiLineReturnEnds);
    EXPECT_EQ(f->GetContentType(), ContentPreset::freeForm);
    f->SetContentType(ContentPreset::plainText);
    f->SetLineType(LineMode::oneLine);
    EXPECT_EQ(f->GetContentType(), ContentPreset::plainText);
    f->SetCharacterValidation(CharacterRule::lettersDigits);
    EXPECT_EQ(f->GetContentType(), ContentPreset::freeForm);
}

TEST_F(InputField, KeyboardKindEightWarnsEvenWhenAlreadySet)
{
    graphicsapitest::LogCapture log;
    Ref<UIInputField> f = Field();
    f->SetKeyboardType(8);
    f->SetKeyboardType(8);
    int warnings = 0;
    for (const std::string& m : log.messages)
        warnings += m.find("Keyboard kind 8") != std::string::npos;
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(f->GetContentType(), ContentPreset::freeForm);
}

TEST_F(InputField, CharacterRulesJudgeEachCharacterAtItsIndex)
{
    struct Case
    {
        CharacterRule rule;
        const char* text;
        int32_t index;
        char16_t ch;
        char16_t want;
    } cases[] = {
        {CharacterRule::wholeNumber, "12", 2, u'7', u'7'},
        {CharacterRule::wholeNumber, "12", 2, u'.', 0},
        {CharacterRule::wholeNumber, "", 0, u'-', u'-'},
        {CharacterRule::wholeNumber, "-5", 0, u'1', 0}, // before the dash
        {CharacterRule::wholeNumber, "12", 1, u'-', 0}, // dash only at the start
        {CharacterRule::fractionalNumber, "1", 1, u'.', u'.'},
        {CharacterRule::fractionalNumber, "1.5", 3, u'.', 0},
        {CharacterRule::lettersDigits, "", 0, u'Q', u'Q'},
        {CharacterRule::lettersDigits, "", 0, u'_', 0},
        {CharacterRule::lettersDigits, "", 0, char16_t(0xE9), 0}, // ASCII ranges only
        {CharacterRule::personName, "", 0, u'j', u'J'},
        {CharacterRule::personName, "John ", 5, u's', u'S'},
        {CharacterRule::personName, "Jo", 2, u'H', u'h'},
        {CharacterRule::personName, "O'", 2, u'N', u'N'}, // after an apostrophe
        {CharacterRule::personName, "John ", 5, u' ', 0},
        {CharacterRule::personName, "John", 4, u' ', u' '},
        {CharacterRule::personName, "O'N", 3, u'\'', 0}, // only one apostrophe
        {CharacterRule::personName, "Jo", 2, u'3', 0},
        {CharacterRule::mailAddress, "ann", 3, u'@', u'@'},
        {CharacterRule::mailAddress, "a@b", 3, u'@', 0},
        {CharacterRule::mailAddress, "a@b", 3, u'.', u'.'},
        {CharacterRule::mailAddress, "a.", 1, u'.', 0}, // next to a dot
        {CharacterRule::mailAddress, "a", 1, u'+', u'+'},
        {CharacterRule::mailAddress, "a", 1, u' ', 0},
    };
    Ref<UIInputField> f = Field();
    for (const Case& c : cases)
    {
        f->SetCharacterValidation(c.rule);
        // The indices sit at the end of the text, as while typing there.
        f->anchorIndex = f->focusIndex = c.index;
        EXPECT_EQ(int(f->FilterCharacter(S(c.text), c.index, c.ch)), int(c.want))
            << int(c.rule) << " '" << c.text << "' " << char(c.ch);
    }

    // The dash of "-5" selected from the start: typing at 0 replaces it.
    f->SetCharacterValidation(CharacterRule::wholeNumber);
    f->anchorIndex = 0;
    f->focusIndex = 1;
    EXPECT_EQ(int(f->FilterCharacter(S("-5"), 0, u'3')), int(u'3'));
    EXPECT_EQ(int(f->FilterCharacter(S("12"), 1, u'-')), int(u'-')); // the selection touches the start
}

TEST_F(InputField, SettingTheTextFiltersCutsAndReportsOnce)
{
    Ref<UIInputField> f = Field();
    f->SetText(S("hello"));
    f->SetText(S("hello"));
    EXPECT_EQ(changes, std::vector<std::string>{"hello"});

    // Only the first three characters are examined: 'a' is dropped, and the
    // characters after the third are never looked at.
    changes.clear();
    f->SetContentType(ContentPreset::wholeNumber);
    f->SetCharacterLimit(3);
    f->SetText(S("12a345"));
    EXPECT_EQ(TextOf(f), "12");
    EXPECT_EQ(changes, std::vector<std::string>{"12"});

    // Without a rule the limit cuts; a negative limit is stored as 0.
    f->SetContentType(ContentPreset::plainText);
    f->SetText(S("abcdef"));
    EXPECT_EQ(TextOf(f), "abc");
    f->SetCharacterLimit(-4);
    EXPECT_EQ(f->GetCharacterLimit(), 0);

    // One-line fields drop line breaks; every field drops NUL.
    f->SetLineType(LineMode::oneLine);
    f->SetText(S("a\nb\rc"));
    EXPECT_EQ(TextOf(f), "abc");
    f->SetLineType(LineMode::multiLineReturnBreaks);
    f->SetText(S("a\nb"));
    EXPECT_EQ(TextOf(f), "a\nb");

    // A caller's filter replaces the rule.
    f->SetOnValidateInput(zaltro::BindLambda<CharacterFilter>([](Ref<System::String>, int32_t, char16_t c) -> char16_t
                                                              { return c == u'x' ? 0 : char16_t(c + 1); }));
    f->SetText(S("axb"));
    EXPECT_EQ(TextOf(f), "bc");
}

TEST_F(InputField, TypingThroughKeysFollowsEachContentType)
{
    struct Case
    {
        ContentPreset preset;
        const char16_t* typed;
        const char* text;
        const char* label;
    } cases[] = {
        {ContentPreset::plainText, u"Hi there", "Hi there", "Hi there"},
        {ContentPreset::wholeNumber, u"-12a.3-", "-123", "-123"},
        {ContentPreset::fractionalNumber, u"3.1.4x", "3.14", "3.14"},
        {ContentPreset::lettersDigits, u"a_b-1 2", "ab12", "ab12"},
        {ContentPreset::personName, u"mary  ann", "Mary Ann", "Mary Ann"},
        {ContentPreset::personName, u"jOHN", "John", "John"},
        {ContentPreset::mailAddress, u"ann@b@c..d", "ann@bc.d", "ann@bc.d"},
        {ContentPreset::hiddenText, u"pass word", "pass word", "*********"},
        {ContentPreset::hiddenDigits, u"12ab34", "1234", "****"},
    };
    for (const Case& c : cases)
    {
        Ref<UIInputField> f = Editing(c.preset);
        Type(f, c.typed);
        EXPECT_EQ(TextOf(f), c.text) << int(c.preset);
        EXPECT_EQ(LabelOf(f), c.label) << int(c.preset);
        f->DeactivateInputField();
    }
}

TEST_F(InputField, TheLimitAndTheLineModesWhileTyping)
{
    Ref<UIInputField> f = Editing(ContentPreset::plainText);
    f->SetCharacterLimit(4);
    Type(f, u"abcdef");
    EXPECT_EQ(TextOf(f), "abcd");
    EXPECT_EQ(changes.size(), 4u);

    // Return ends a one-line edit; in a multi-line field that breaks lines it
    // types a line feed; tabs are dropped from one-line fields.
    f->SetCharacterLimit(0);
    f->SetLineType(LineMode::oneLine);
    f->HandleKey(Key(0, u'\t'));
    EXPECT_EQ(TextOf(f), "abcd");
    EXPECT_EQ(f->HandleKey(Key(13, u'\n')), KeyResult::finishEditing);
    f->SetLineType(LineMode::multiLineReturnEnds);
    EXPECT_EQ(f->HandleKey(Key(271)), KeyResult::finishEditing);
    f->SetLineType(LineMode::multiLineReturnBreaks);
    EXPECT_EQ(f->HandleKey(Key(13, u'\r')), KeyResult::keepEditing);
    EXPECT_EQ(TextOf(f), "abcd\n");

    // A text at the typing limit takes nothing more.
    f->SetText(System::String::FromUtf16(std::u16string(UIInputField::kTypingLimit, u'a')));
    f->MoveTextEnd(false);
    Type(f, u"b");
    EXPECT_EQ(f->GetText()->get_Length(), UIInputField::kTypingLimit);
}

TEST_F(InputField, BackspaceAndDeleteAtTheEndsChangeAndReportNothing)
{
    Ref<UIInputField> f = Editing(ContentPreset::plainText, "abc");
    f->MoveTextStart(false);
    f->HandleKey(Key(8));
    f->MoveTextEnd(false);
    f->HandleKey(Key(127));
    EXPECT_EQ(TextOf(f), "abc");
    EXPECT_TRUE(changes.empty());
    f->HandleKey(Key(8));
    EXPECT_EQ(TextOf(f), "ab");
    f->MoveTextStart(false);
    f->HandleKey(Key(127));
    EXPECT_EQ(TextOf(f), "b");
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "b"}));
}

TEST_F(InputField, CaretAndSelectionMoveByCharacterWordAndEnd)
{
    // "one two three": words start at 0, 4 and 8.
    Ref<UIInputField> f = Editing(ContentPreset::plainText, "one two three");
    struct Case
    {
        int32_t key, modifiers;
        int32_t anchor, focus; // after the key
    } cases[] = {
        {kHome, 0, 0, 0},
        {kRight, kControlBit, 4, 4},
        {kRight, kControlBit, 8, 8},
        {kRight, kControlBit, 13, 13}, // no separator after: the end
        {kLeft, kControlBit, 8, 8},
        {kLeft, kControlBit | kShiftBit, 8, 4}, // shift moves only the focus
        {kLeft, 0, 4, 4},                       // a selection collapses to its start and stops
        {kRight, kShiftBit, 4, 5},
        {kRight, 0, 5, 5}, // collapses to its end
        {kEnd, kShiftBit, 5, 13},
        {kHome, 0, 0, 0},
        {kLeft, 0, 0, 0},
        {kDown, 0, 13, 13}, // one line: down is the end, up the start
        {kUp, kShiftBit, 13, 0},
    };
    for (const Case& c : cases)
    {
        f->HandleKey(Key(c.key, 0, c.modifiers));
        EXPECT_EQ(f->anchorIndex, c.anchor) << c.key << "+" << c.modifiers;
        EXPECT_EQ(f->focusIndex, c.focus) << c.key << "+" << c.modifiers;
    }
    EXPECT_EQ(f->SelectedText()->ToUtf8(), "one two three");
    // Typing over a selection replaces it.
    Type(f, u"x");
    EXPECT_EQ(TextOf(f), "x");
}

// A one-line field lays its text out without wrapping; the window of shown
// characters is measured against the field's own width (100 here, ten grid
// glyphs of 10), so a longer text scrolls to keep the caret in view.
TEST_F(InputField, AOneLineFieldScrollsItsTextToTheCaret)
{
    Ref<UIInputField> f = Editing(ContentPreset::freeForm, "abcdefghijklmnop");
    ASSERT_EQ(f->GetTextComponent()->GetHorizontalOverflow(), 1);
    EXPECT_EQ(f->visibleStart, 6);
    EXPECT_EQ(f->visibleEnd, 16);
    EXPECT_EQ(LabelOf(f), "ghijklmnop") << "the caret's end of the text";
    f->HandleKey(Key(kHome));
    EXPECT_EQ(f->visibleStart, 0);
    EXPECT_EQ(f->visibleEnd, 10);
    EXPECT_EQ(LabelOf(f), "abcdefghij") << "back to the start";
    f->HandleKey(Key(kEnd));
    EXPECT_EQ(LabelOf(f), "ghijklmnop");
}

// The caret is drawn by an object of its own placed beside the text, so its
// transform must be a rect transform from the moment it is made.
TEST_F(InputField, TheCaretObjectIsARectObjectBesideTheText)
{
    Ref<UIInputField> f = Editing(ContentPreset::freeForm, "abc");
    f->PerformStage(RebuildStage::LateBeforeRender);
    ASSERT_NE(f->caretRect, nullptr);
    EXPECT_NE(zaltro::Cast<OrvexEngine::RectTransform>(f->caretRect), nullptr);
    EXPECT_EQ(f->caretRect->get_parent(), f->GetTextComponent()->get_transform()->get_parent());
    EXPECT_NE(f->caretRenderer, nullptr);
}

TEST_F(InputField, UpAndDownMoveBetweenLinesOfAMultiLineField)
{
    // Three lines of three characters: line starts 0, 4 and 8, characters
    // 10 pixels apart, so a column is kept from line to line.
    Ref<UIInputField> f = Editing(ContentPreset::plainText, "", 60);
    f->SetLineType(LineMode::multiLineReturnBreaks);
    f->SetText(S("abc\ndef\nghi"));
    f->SetCaretPosition(5); // 'e'
    f->RefreshLabel();
    struct Case
    {
        int32_t key;
        int32_t want;
    } cases[] = {
        {kUp, 1},    // 'b', above 'e'
        {kUp, 0},    // the first line: to the start
        {kDown, 4},  // 'd'
        {kDown, 8},  // 'g'
        {kDown, 11}, // the last line: to the end
    };
    for (const Case& c : cases)
    {
        f->HandleKey(Key(c.key));
        EXPECT_EQ(f->focusIndex, c.want) << c.key;
        EXPECT_EQ(f->anchorIndex, c.want) << c.key;
        f->RefreshLabel();
    }
}

TEST_F(InputField, TheClipboardCopiesCutsAndPastesButNeverRevealsHiddenText)
{
    Ref<UIInputField> f = Editing(ContentPreset::plainText, "secret");
    f->HandleKey(Key('a', 'a', kControlBit));
    f->HandleKey(Key('c', 'c', kControlBit));
    EXPECT_EQ(TheServices().clipboard, u"secret");
    f->HandleKey(Key(kEnd));
    TheServices().clipboard = u"\x01x\ty";
    f->HandleKey(Key('v', 'v', kControlBit));
    EXPECT_EQ(TextOf(f), "secretx\ty"); // control characters other than tab are skipped

    f->SetContentType(ContentPreset::hiddenText);
    f->HandleKey(Key('a', 'a', kControlBit));
    f->HandleKey(Key('c', 'c', kControlBit));
    EXPECT_EQ(TheServices().clipboard, u"");
    TheServices().clipboard = u"keep";
    f->HandleKey(Key('x', 'x', kControlBit));
    EXPECT_EQ(TheServices().clipboard, u"");
    EXPECT_EQ(TextOf(f), ""); // the cut still deletes
    // Without the shortcut the letter is typed.
    f->HandleKey(Key('a', 'a'));
    EXPECT_EQ(TextOf(f), "a");
}

TEST_F(InputField, EndingAnEditReportsOnceAndEscapeRestoresTheText)
{
    Ref<UIInputField> f = Editing(ContentPreset::plainText, "start");
    Type(f, u"ed");
    EXPECT_EQ(f->HandleKey(Key(27)), KeyResult::finishEditing);
    EXPECT_TRUE(f->WasCancelled());
    f->DeactivateInputField();
    f->DeactivateInputField(); // not focused any more: nothing
    EXPECT_EQ(TextOf(f), "start");
    EXPECT_EQ(changes, (std::vector<std::string>{"starte", "started", "start"}));
    EXPECT_EQ(ends, std::vector<std::string>{"start"});

    // Return through the selected object's key events ends the edit with
    // the typed text.
    changes.clear();
    ends.clear();
    f->ActivateInputField();
    f->LateUpdate();
    ASSERT_TRUE(f->IsFocused());
    EXPECT_EQ(input->imeMode, 1);
    EXPECT_EQ(f->SelectedText()->ToUtf8(), "start"); // everything selected
    Type(f, u"go");
    EXPECT_EQ(f->HandleKey(Key(13)), KeyResult::finishEditing);
    f->HandleDeselect(nullptr);
    EXPECT_EQ(ends, std::vector<std::string>{"go"});
    EXPECT_EQ(input->imeMode, 0);

    // A submit asks for an edit; the next late update starts it.
    f->HandleSubmit(system->SharedBaseRecord());
    EXPECT_TRUE(f->pendingActivation);
    f->LateUpdate();
    EXPECT_TRUE(f->IsFocused());
}

TEST_F(InputField, PressingShowsThePressedStateOnceUntilTheEditEnds)
{
    Ref<UIInputField> f = Editing(ContentPreset::plainText, "x");
    f->ApplyStateVisuals(SelectionVisualState::Pressed, true);
    EXPECT_TRUE(f->pressedOnce);
    f->ApplyStateVisuals(SelectionVisualState::Pressed, true);
    f->ApplyStateVisuals(SelectionVisualState::Normal, true);
    f->DeactivateInputField();
    EXPECT_FALSE(f->pressedOnce);
}

// ---- a phone: text arrives through the on-screen keyboard

class PhoneInputField : public InputField
{
protected:
    Ref<UIInputField> Opened(ContentPreset preset, const char* text = "")
    {
        TheServices().platform = UIInputField::kKeyboardPlatform;
        Ref<UIInputField> f = Field();
        f->SetContentType(preset);
        f->SetText(S(text));
        f->ActivateInputField();
        f->LateUpdate();
        changes.clear();
        return f;
    }
    void KeyboardTypes(const Ref<UIInputField>& f, const char16_t* text)
    {
        TheKeyboard().text = text;
        f->LateUpdate();
    }
};

TEST_F(PhoneInputField, TheKeyboardOpensForTheContentTypeAndIsReadBackEveryFrame)
{
    Ref<UIInputField> f = Opened(ContentPreset::hiddenDigits, "");
    ASSERT_TRUE(TheKeyboard().open);
    EXPECT_EQ(TheKeyboard().type, 4);
    EXPECT_TRUE(TheKeyboard().secure);
    EXPECT_FALSE(TheKeyboard().autocorrection);
    EXPECT_TRUE(f->IsFocused());

    // Refused characters are dropped and the keyboard is given the accepted text.
    KeyboardTypes(f, u"1a2");
    EXPECT_EQ(TextOf(f), "12");
    EXPECT_EQ(TheKeyboard().text, u"12");
    EXPECT_EQ(LabelOf(f), "**");
    EXPECT_EQ(changes, std::vector<std::string>{"12"});

    // The keyboard's done: the edit ends with its text.
    TheKeyboard().done = true;
    f->LateUpdate();
    EXPECT_FALSE(f->IsFocused());
    EXPECT_EQ(ends, std::vector<std::string>{"12"});
    EXPECT_FALSE(TheKeyboard().active);
}

TEST_F(PhoneInputField, TheLimitCutsTheKeyboardsTextAndTheKeyboardIsToldSo)
{
    Ref<UIInputField> f = Opened(ContentPreset::plainText);
    f->SetCharacterLimit(3);
    KeyboardTypes(f, u"abcdef");
    EXPECT_EQ(TextOf(f), "abc");
    EXPECT_EQ(TheKeyboard().text, u"abc");
    EXPECT_EQ(f->anchorIndex, 3);
}

TEST_F(PhoneInputField, CancellingRestoresTheTextBeforeTheEdit)
{
    Ref<UIInputField> f = Opened(ContentPreset::plainText, "old");
    KeyboardTypes(f, u"new");
    TheKeyboard().done = true;
    TheKeyboard().canceled = true;
    f->LateUpdate();
    EXPECT_EQ(TextOf(f), "old");
    EXPECT_EQ(changes, (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(ends, std::vector<std::string>{"old"});
}

TEST_F(PhoneInputField, ReturnEndsOrBreaksByLineMode)
{
    Ref<UIInputField> ends1 = Opened(ContentPreset::plainText);
    ends1->SetLineType(LineMode::multiLineReturnEnds);
    KeyboardTypes(ends1, u"ab\ncd");
    EXPECT_FALSE(ends1->IsFocused());
    EXPECT_EQ(TextOf(ends1), "ab");
    EXPECT_EQ(ends, std::vector<std::string>{"ab"});

    Ref<UIInputField> breaks = Opened(ContentPreset::plainText);
    breaks->SetLineType(LineMode::multiLineReturnBreaks);
    KeyboardTypes(breaks, u"ab\rcd");
    EXPECT_TRUE(breaks->IsFocused());
    EXPECT_EQ(TextOf(breaks), "ab\ncd");
}

TEST_F(PhoneInputField, ALockedFieldKeepsItsTextAgainstTheKeyboard)
{
    Ref<UIInputField> f = Opened(ContentPreset::plainText, "fixed");
    f->SetReadOnly(true);
    KeyboardTypes(f, u"fixedX");
    EXPECT_EQ(TheKeyboard().text, u"fixed");
    TheKeyboard().text = u"other";
    TheKeyboard().done = true;
    f->LateUpdate();
    EXPECT_EQ(TextOf(f), "fixed");
    EXPECT_TRUE(changes.empty());
}

TEST_F(PhoneInputField, KeysDoNotTypeWhereTheKeyboardDoes)
{
    Ref<UIInputField> f = Opened(ContentPreset::plainText, "");
    Type(f, u"abc");
    EXPECT_EQ(TextOf(f), "");
}
} // namespace

// The old screen-to-local helper: on an overlay canvas a screen point is the
// text element's local point; without a text element it comes back as given.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST_F(InputField, TheOldScreenToLocalHelperMeasuresFromTheTextElement)
{
    Ref<UIInputField> f = Field();
    Ref<OrvexEngine::Transform> text = f->GetTextComponent()->get_transform();
    const OrvexEngine::Vector3 at = text->get_position();
    const OrvexEngine::Vector2 local = f->ScreenToLocal(OrvexEngine::Vector2{at.x + 10, at.y - 5});
    EXPECT_NEAR(local.x, 10.0f, 1e-3f);
    EXPECT_NEAR(local.y, -5.0f, 1e-3f);
    f->SetTextComponent(nullptr);
    const OrvexEngine::Vector2 same = f->ScreenToLocal(OrvexEngine::Vector2{12, 34});
    EXPECT_EQ(same.x, 12.0f);
    EXPECT_EQ(same.y, 34.0f);
}
#pragma GCC diagnostic pop
