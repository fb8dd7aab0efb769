/*
 * Manages the one heap block an input event owns, its command name, through copying, moving and
 * destruction; the other fields are plain values carried across. Each event holds its own block or
 * null, so copies duplicate the name and moves take it over. Both assignments end in the move
 * assignment, which frees the old name.
 */
#include "engine/core/input/InputEvent.h"

#include <cstring>

#include "engine/core/memory/MemoryManager.h"

namespace
{
char* DuplicateName(const char* name)
{
    // Null comes back for a null name and also when the allocation fails, so callers store it
    // either way.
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
    // The source gives up the block, so its destructor cannot free the name this event now owns.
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
    // Duplicated before the old name is freed, because name may point into commandName itself, as
    // in SetCommandName(GetCommandName()).
    char* copy = DuplicateName(name);
    FreeName(commandName);
    commandName = copy;
}
