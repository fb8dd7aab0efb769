#pragma once
// System.AsyncCallback: what a delegate's BeginInvoke calls when the call
// has ended, on the thread that ran it.

#include "System/Exception.h" // the delegate header raises it without including it
#include "System/IAsyncResult.h"
#include "zaltro/delegate.h"

namespace System
{
class AsyncCallback final : public zaltro::DelegateOf<void(Ref<IAsyncResult>)>
{
    ZALTRO_DECLARE(AsyncCallback)
};
} // namespace System
