/*
 * Keeps a field's text, cursor and selection index in step and puts the selected part on the
 * system clipboard. The constructor must run first, because get_text and set_text go through
 * content. Later changes of text or index pass through ClampTextIndex, which holds both indices
 * between 0 and the text's length; Copy relies on that range when it cuts out the substring.
 */
#include "imgui/TextEditor.h"

#include <algorithm>

#include "zaltro/metadata.h"

namespace OrvexEngine
{
void TextEditor::ctor()
{
    content = zaltro::New<GUIContent>();
    m_CursorIndex = 0;
    m_SelectIndex = 0;
    m_RevealCursor = false;
    isPasswordField = false;
    m_HasHorizontalCursorPos = false;
    m_iAltCursorPos = -1;
}

void TextEditor::set_text(Ref<System::String> value)
{
    // A null text becomes the empty string. The text is stored before clamping because
    // ClampTextIndex reads it: with "abc" a cursor at 8 drops to 3.
    content->m_Text = value.get() ? value : System::String::Empty();
    ClampTextIndex(m_CursorIndex);
    ClampTextIndex(m_SelectIndex);
}

void TextEditor::set_cursorIndex(int32_t value)
{
    const int32_t old = m_CursorIndex;
    m_CursorIndex = value;
    ClampTextIndex(m_CursorIndex);
    // Compares the clamped value, so asking for 10 with the cursor already at the end of a
    // 3-character text requests no reveal.
    if (m_CursorIndex != old)
        m_RevealCursor = true;
}

void TextEditor::set_selectIndex(int32_t value)
{
    m_SelectIndex = value;
    ClampTextIndex(m_SelectIndex);
}

void TextEditor::ClampTextIndex(int32_t& index)
{
    Ref<System::String> text = get_text();
    const int32_t length = text.get() ? text->get_Length() : 0;
    index = std::clamp(index, 0, length);
}

void TextEditor::ClearCursorPos()
{
    m_HasHorizontalCursorPos = false;
    m_iAltCursorPos = -1;
}

void TextEditor::SelectAll()
{
    set_cursorIndex(0);
    Ref<System::String> text = get_text();
    set_selectIndex(text.get() ? text->get_Length() : 0);
    ClearCursorPos();
}

void TextEditor::Copy()
{
    if (m_SelectIndex == m_CursorIndex || isPasswordField)
        return;
    // The cursor may lie on either side of the selection index: 5 and 2 give start 2 and length 3.
    const int32_t start = std::min(m_CursorIndex, m_SelectIndex);
    const int32_t length = std::abs(m_CursorIndex - m_SelectIndex);
    GUIUtility::set_systemCopyBuffer(get_text()->Substring(start, length));
}
} // namespace OrvexEngine

using OrvexEngine::TextEditor;

ZALTRO_CLASS_NAMED(OrvexEngine::TextEditor, "OrvexEngine", "TextEditor", "OrvexEngine.IMGUIModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Field("content", &TextEditor::content);
    c.Field("m_CursorIndex", &TextEditor::m_CursorIndex).Private();
    c.Field("m_SelectIndex", &TextEditor::m_SelectIndex).Private();
    c.Field("m_RevealCursor", &TextEditor::m_RevealCursor).Private();
    c.Field("isPasswordField", &TextEditor::isPasswordField);
    c.Field("m_HasHorizontalCursorPos", &TextEditor::m_HasHorizontalCursorPos).Private();
    c.Field("m_iAltCursorPos", &TextEditor::m_iAltCursorPos).Private();
    c.Ctor<&TextEditor::ctor>();
}
