#pragma once
// System.IAsyncResult: the handle of a call started with a delegate's
// BeginInvoke, passed back to its EndInvoke.

#include "zaltro/object.h"

namespace System
{
class IAsyncResult
{
    ZALTRO_DECLARE(IAsyncResult)
    virtual bool get_IsCompleted() = 0;
    virtual Ref<Object> get_AsyncState() = 0;
    virtual bool get_CompletedSynchronously() = 0;
};
} // namespace System
