/*
 * Connects the managed handle of a background operation to the engine object behind it. Queries
 * and the release pass the handle itself to the engine, and the finaliser triggers that release.
 * Completion travels the other way: the engine calls InvokeCompletionEvent, which hands the
 * operation to the stored callback. The registrations describe how the handle crosses to native
 * code, including for the two asset-bundle requests that share its layout.
 */
#include "core/coroutines/AsyncOperation.h"

#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
void AsyncOperation::InvokeCompletionEvent()
{
    // The local reference keeps the delegate reachable after the field has been cleared below.
    // Without a callback the event does nothing.
    Ref<System::Action<Ref<AsyncOperation>>> callback = m_completeCallback;
    if (callback.get() == nullptr)
        return;
    // Cleared first, so that a second event finds nothing even when the
    // callback throws.
    m_completeCallback = nullptr;
    callback->Invoke(Ref<AsyncOperation>(this));
}

void AsyncOperation::Finalize()
{
    // The base finaliser runs also when the release raises; the exception
    // goes on after it.
    struct Base
    {
        AsyncOperation* self;
        ~Base() { self->YieldInstruction::Finalize(); }
    } base{this};
    // Runs before the destructor of `base`, so the engine's side is released first and the base
    // finaliser follows on both the normal and the throwing path.
    InternalDestroy();
}

void AsyncOperation::InternalDestroy()
{
    ZALTRO_ICALL("OrvexEngine.AsyncOperation::InternalDestroy()", void (*)(AsyncOperation*))(this);
}

bool AsyncOperation::get_isDone()
{
    return ZALTRO_ICALL("OrvexEngine.AsyncOperation::get_isDone()", bool (*)(AsyncOperation*))(this);
}

float AsyncOperation::get_progress()
{
    return ZALTRO_ICALL("OrvexEngine.AsyncOperation::get_progress()", float (*)(AsyncOperation*))(this);
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::AsyncOperation, "OrvexEngine", "AsyncOperation", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::YieldInstruction>();
    c.Field("m_Ptr", &OrvexEngine::AsyncOperation::m_Ptr).Private();
    c.Field("m_completeCallback", &OrvexEngine::AsyncOperation::m_completeCallback).Private();
    // The completion callback crosses as a native function pointer.
    c.Marshal(zaltro::NativePointerAndCallbackMarshal<OrvexEngine::AsyncOperation, &OrvexEngine::AsyncOperation::m_Ptr,
                                                      System::Action<Ref<OrvexEngine::AsyncOperation>>,
                                                      &OrvexEngine::AsyncOperation::m_completeCallback>());
    c.Ctor<&OrvexEngine::AsyncOperation::ctor>();
    // Registered by name although it is private, which lets a lookup by that name find it.
    c.Method<&OrvexEngine::AsyncOperation::InvokeCompletionEvent>("InvokeCompletionEvent").Private();
    c.Method<&OrvexEngine::AsyncOperation::get_isDone>("get_isDone");
    c.Method<&OrvexEngine::AsyncOperation::get_progress>("get_progress");
}

ZALTRO_CLASS_NAMED(OrvexEngine::AssetBundleCreateRequest, "OrvexEngine", "AssetBundleCreateRequest",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::AsyncOperation>();
    // The member pointers are those of AsyncOperation because this class adds no fields of its
    // own. The marshalling record is stated again here and has to stay the same as the base's.
    c.Marshal(zaltro::NativePointerAndCallbackMarshal<OrvexEngine::AsyncOperation, &OrvexEngine::AsyncOperation::m_Ptr,
                                                      System::Action<Ref<OrvexEngine::AsyncOperation>>,
                                                      &OrvexEngine::AsyncOperation::m_completeCallback>());
    c.Ctor<&OrvexEngine::AssetBundleCreateRequest::ctor>();
}

ZALTRO_CLASS_NAMED(OrvexEngine::AssetBundleRequest, "OrvexEngine", "AssetBundleRequest", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::AsyncOperation>();
    c.Marshal(zaltro::NativePointerAndCallbackMarshal<OrvexEngine::AsyncOperation, &OrvexEngine::AsyncOperation::m_Ptr,
                                                      System::Action<Ref<OrvexEngine::AsyncOperation>>,
                                                      &OrvexEngine::AsyncOperation::m_completeCallback>());
    c.Ctor<&OrvexEngine::AssetBundleRequest::ctor>();
}
