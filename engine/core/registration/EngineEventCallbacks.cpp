#include "engine/core/registration/EngineEventCallbacks.h"

EngineEventCallbacks& GetEngineEventCallbacks()
{
    // Function-local: constructed (every list empty) on first use, which is
    // before any module can register, whatever the static initialisation
    // order of the translation units.
    static EngineEventCallbacks s_Record;
    return s_Record;
}

CallbackArray* EngineEventCallbacks::GetList(int index)
{
    if (index < 0 || index >= kEngineEventListCount)
        return nullptr;
    return &m_Lists[index];
}

CallbackArray* EngineEventCallbacks::GetRendererTypeList(int rendererType)
{
    if (rendererType < 0 || rendererType >= kEngineEventRendererTypeCount)
        return nullptr;
    return &m_Lists[kEngineEventFirstRendererTypeList + rendererType];
}

void EngineEventCallbacks::Clear()
{
    for (CallbackArray& list : m_Lists)
        list.Clear();
}
