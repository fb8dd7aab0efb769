#pragma once
// The handle of a background engine operation (scene and asset loads). A
// coroutine may yield it to wait for the end of the operation; one managed
// callback hears of the completion, once.

#include <cstdint>

#include "System/Exception.h" // the delegate header raises it without including it
#include "core/coroutines/YieldInstruction.h"
#include "zaltro/delegate.h"

namespace OrvexEngine
{
class AsyncOperation : public YieldInstruction
{
    ZALTRO_DECLARE(AsyncOperation)
public:
    intptr_t m_Ptr;
    Ref<System::Action<Ref<AsyncOperation>>> m_completeCallback;

    void ctor() { YieldInstruction::ctor(); }
    // Engine-called when the operation has finished.
    void InvokeCompletionEvent();
    void Finalize() override;
    void InternalDestroy();
    bool get_isDone();
    float get_progress();
};

// The asset-bundle operations: the same handle, layout and marshalling.
class AssetBundleCreateRequest : public AsyncOperation
{
    ZALTRO_DECLARE(AssetBundleCreateRequest)
public:
    void ctor() { AsyncOperation::ctor(); }
};

class AssetBundleRequest : public AsyncOperation
{
    ZALTRO_DECLARE(AssetBundleRequest)
public:
    void ctor() { AsyncOperation::ctor(); }
};
} // namespace OrvexEngine
