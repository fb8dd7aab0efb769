/*
 * Takes events out of the GUI queue and manages the life of the single queue object. Creation does
 * nothing when the queue exists, so the registered initialiser and a first use through
 * GetGUIEventQueue can come in either order.
 */
#include "engine/player/input/InputEvent.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

bool GUIEventManager::TakeFront(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    // Moved out before the pop, because pop_front destroys the element.
    out = std::move(m_Events.front());
    m_Events.pop_front();
    return true;
}

void GUIEventManager::EraseAt(size_t index)
{
    if (index < m_Events.size())
        m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

// The pointer refers into the queue, so use it before the event is taken, erased or cleared.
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
    // Nulled so that a later GetGUIEventQueue builds a new queue.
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
