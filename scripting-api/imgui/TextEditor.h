#pragma once
// The editing state of one immediate-mode text field: its text, a cursor
// and a selection index. Only what puts a text on the system clipboard is
// here: give it a text, select everything, copy.

#include <cstdint>

#include "imgui/GUI.h"

namespace OrvexEngine
{
class TextEditor : public System::Object
{
    ZALTRO_DECLARE(TextEditor)
public:
    Ref<GUIContent> content;
    int32_t m_CursorIndex;
    int32_t m_SelectIndex;
    bool m_RevealCursor;
    bool isPasswordField;
    bool m_HasHorizontalCursorPos;
    int32_t m_iAltCursorPos;

    void ctor();

    Ref<System::String> get_text() { return content->m_Text; }
    void set_text(Ref<System::String> value);
    int32_t get_cursorIndex() { return m_CursorIndex; }
    void set_cursorIndex(int32_t value);
    int32_t get_selectIndex() { return m_SelectIndex; }
    void set_selectIndex(int32_t value);
    bool get_revealCursor() { return m_RevealCursor; }

    void ClampTextIndex(int32_t& index);
    void ClearCursorPos();
    void SelectAll();
    void Copy();
};
} // namespace OrvexEngine
