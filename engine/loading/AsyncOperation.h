#pragma once
// The reference-counted base of every operation that finishes later (scene
// and asset loads among them). Native code waiting for it registers a
// completion callback; a managed wrapper, when one represents the operation,
// hears of the completion through the scripting bridge's hook.
#include <atomic>
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"
#include "engine/objects/Object.h"

class AsyncOperation
{
public:
    typedef int (*CompletionCallback)(Object* object, void* userData);
    typedef void (*CleanupCallback)(void* userData);

    explicit AsyncOperation(MemoryLabel label) : m_Label(label) {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual ~AsyncOperation();
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    MemoryLabel GetMemoryLabel() const { return m_Label; }
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the operation and frees it under its label.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Stores the object's instance id (0 without one), both callbacks and the user data.
    void SetCompletionCallback(CompletionCallback callback, Object* object, void* userData, CleanupCallback cleanup);
    // Runs the native callback once (with the object when it still exists),
    // then the clean-up, then the managed event; each only the first time.
    void InvokeCompletionEvent();
    bool HasCompletionCallback() const { return m_Completion != nullptr; }
    // Drops a pending completion callback: only the clean-up runs.
    void DiscardCompletionCallback();

    void BindManagedWrapper(ManagedObjectHandle handle);
    ManagedObjectHandle GetManagedWrapper() const { return m_ManagedWrapper; }
    void ReleaseManagedWrapper();

private:
    MemoryLabel m_Label;
    std::atomic<int32_t> m_RefCount{1};
    CompletionCallback m_Completion = nullptr;
    CleanupCallback m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_CallbackObject = 0;
    ManagedObjectHandle m_ManagedWrapper = kNoManagedObjectHandle;
};

// What the scripting bridge does with an operation's managed wrapper: take
// and drop a strong handle, and call the wrapper's "InvokeCompletionEvent".
struct AsyncOperationScriptHooks
{
    void (*acquireWrapper)(ManagedObjectHandle handle) = nullptr;
    void (*releaseWrapper)(ManagedObjectHandle handle) = nullptr;
    void (*invokeCompletionEvent)(ManagedObjectHandle handle) = nullptr;
};
void SetAsyncOperationScriptHooks(const AsyncOperationScriptHooks& hooks);
