#include "engine/player/input/InputEvent.h"

#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

namespace
{
char* DuplicateName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(ORVEX_MALLOC(kMemInput, length));
    if (copy)
        std::memcpy(copy, name, length);
    return copy;
}

void FreeName(char*& name)
{
    if (name)
        ORVEX_FREE(kMemInput, name);
    name = nullptr;
}
} // namespace

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), displayIndex(other.displayIndex), commandName(DuplicateName(other.commandName))
{
}

InputEvent::InputEvent(InputEvent&& other) noexcept
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), displayIndex(other.displayIndex), commandName(other.commandName)
{
    other.commandName = nullptr;
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this != &other)
    {
        InputEvent copy(other);
        *this = std::move(copy);
    }
    return *this;
}

InputEvent& InputEvent::operator=(InputEvent&& other) noexcept
{
    if (this != &other)
    {
        FreeName(commandName);
        type = other.type;
        mousePosition = other.mousePosition;
        delta = other.delta;
        button = other.button;
        modifiers = other.modifiers;
        pressure = other.pressure;
        clickCount = other.clickCount;
        character = other.character;
        keyCode = other.keyCode;
        displayIndex = other.displayIndex;
        commandName = other.commandName;
        other.commandName = nullptr;
    }
    return *this;
}

InputEvent::~InputEvent()
{
    FreeName(commandName);
}

void InputEvent::SetCommandName(const char* name)
{
    char* copy = DuplicateName(name);
    FreeName(commandName);
    commandName = copy;
}

bool GUIEventManager::TakeFront(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    out = std::move(m_Events.front());
    m_Events.pop_front();
    return true;
}

void GUIEventManager::EraseAt(size_t index)
{
    if (index < m_Events.size())
        m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

const InputEvent* GUIEventManager::FindNewestOfDisplay(int32_t display) const
{
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->displayIndex == display)
            return &*it;
    return nullptr;
}

namespace
{
GUIEventManager* s_GUIEvents = nullptr;

void CreateGUIEventManager(void*)
{
    if (s_GUIEvents == nullptr)
        s_GUIEvents = NewWithLabelImpl<GUIEventManager>(kMemInput, 16, __FILE__, __LINE__);
}

void DestroyGUIEventManager(void*)
{
    if (s_GUIEvents == nullptr)
        return;
    s_GUIEvents->Clear();
    DeleteWithLabel(s_GUIEvents, kMemInput);
    s_GUIEvents = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_GUIEventManagerRegistration(CreateGUIEventManager, DestroyGUIEventManager, 0);
} // namespace

GUIEventManager& GetGUIEventQueue()
{
    // Code that runs before the engine's initialisations (tools, tests) gets
    // the queue on first use.
    CreateGUIEventManager(nullptr);
    return *s_GUIEvents;
}
