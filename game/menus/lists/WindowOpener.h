#pragma once
// WindowOpener: the page switcher of the shop window: a list of pages and
// a parallel list of tab buttons. Opened at the first guided step it also
// opens two guide pages, and tab 1 stays locked through the early steps.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UIButton;
}

class WindowOpener final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(WindowOpener)
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>> pages;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::UI::UIButton>>> tabs;

    void Open();
    void ShowPage(int32_t page);
    void Close();
    void OnHidden();

    // How much brighter the open tab is drawn than the others.
    static constexpr float kOpenTabBrightening = 1.6f;
};
