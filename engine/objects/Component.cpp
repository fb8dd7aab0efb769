#include "engine/objects/Component.h"

#include <cstdio>

#include "engine/core/log/LogReport.h"
#include "engine/objects/GameObject.h"

ORVEX_DEFINE_OBJECT_CLASS(Orvex::Component, "Component", "Orvex", kClassID_Component, true, false)

namespace Orvex
{
bool Component::IsActive() const
{
    return m_GameObject && m_GameObject->IsActive();
}

const char* Component::GetName() const
{
    return m_GameObject ? m_GameObject->GetName() : "";
}

void Component::SetName(const char* name)
{
    if (m_GameObject)
        m_GameObject->SetName(name);
}

void Component::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    InstanceID owner = m_LoadedGameObject;
    if (owner == 0)
        return;
    // Loading the owner awakens it, and its awakening claims this component.
    if (m_GameObject == nullptr)
        PPtrToObject(owner);
    // An owner already being awakened (its wiring loaded this component on
    // demand, as when a shared-assets prefab is integrated one object at a
    // time) claims it once this awakening returns, by the loaded id: keep it.
    if (m_GameObject == nullptr)
        return;
    m_LoadedGameObject = 0;
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_GameObject && !m_GameObject->HasComponentInList(this))
        m_GameObject->AddComponentInternal(this);
}

void Component::CleanupBeforeDestroy()
{
    if (m_GameObject)
    {
        m_GameObject->RemoveComponentInternal(this);
        m_GameObject = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void Component::SetEnabled(bool)
{
    char text[512];
    std::snprintf(text, sizeof(text),
                  "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
                  GetTypeRecord()->className);
    LogReport(text, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

uint32_t Component::CalculateSupportedMessages() const
{
    return MessageDispatcher::GetSupportedMessageMask(GetRuntimeTypeIndex());
}

void Component::SendNativeMessage(const MessageDescriptor& message, MessageData& data)
{
    if (m_GameObject)
        m_GameObject->SendNativeMessage(message, data);
}
} // namespace Orvex
