#include "engine/loading/AsyncOperation.h"

#include "engine/core/memory/MemoryManager.h"

namespace
{
AsyncOperationScriptHooks s_ScriptHooks;
}

void SetAsyncOperationScriptHooks(const AsyncOperationScriptHooks& hooks)
{
    s_ScriptHooks = hooks;
}

AsyncOperation::~AsyncOperation()
{
    ReleaseManagedWrapper();
}

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    MemoryLabel label = m_Label;
    this->~AsyncOperation();
    FreeWithLabel(this, label);
}

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, Object* object, void* userData,
                                           CleanupCallback cleanup)
{
    m_Completion = callback;
    m_CallbackObject = object ? object->GetInstanceID() : 0;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCompletionEvent()
{
    if (m_Completion)
    {
        CompletionCallback callback = m_Completion;
        m_Completion = nullptr;
        if (Object* object = PPtrToObject(m_CallbackObject))
            callback(object, m_UserData);
        if (m_Cleanup)
            m_Cleanup(m_UserData);
    }
    if (m_ManagedWrapper != kNoManagedObjectHandle)
    {
        if (s_ScriptHooks.invokeCompletionEvent)
            s_ScriptHooks.invokeCompletionEvent(m_ManagedWrapper);
        ReleaseManagedWrapper();
    }
}

void AsyncOperation::DiscardCompletionCallback()
{
    if (m_Completion == nullptr)
        return;
    m_Completion = nullptr;
    if (m_Cleanup)
        m_Cleanup(m_UserData);
}

void AsyncOperation::BindManagedWrapper(ManagedObjectHandle handle)
{
    ReleaseManagedWrapper();
    m_ManagedWrapper = handle;
    if (handle != kNoManagedObjectHandle && s_ScriptHooks.acquireWrapper)
        s_ScriptHooks.acquireWrapper(handle);
}

void AsyncOperation::ReleaseManagedWrapper()
{
    if (m_ManagedWrapper == kNoManagedObjectHandle)
        return;
    ManagedObjectHandle handle = m_ManagedWrapper;
    m_ManagedWrapper = kNoManagedObjectHandle;
    if (s_ScriptHooks.releaseWrapper)
        s_ScriptHooks.releaseWrapper(handle);
}
