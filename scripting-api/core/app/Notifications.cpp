/*
 * Releases the native objects behind the two notification handles and registers both classes.
 * Destroy passes the handle to the engine, and Finalize calls Destroy through a shared helper that
 * makes sure the base finaliser follows.
 */
#include "core/app/Notifications.h"

#include "zaltro/exception.h"
#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/register.h"

namespace OrvexEngine::iOS
{
namespace
{
// The release runs first; the base finaliser runs whatever happened, and
// an exception of the release is raised again after it.
template <class T> void FinalizeAfter(T* self, void (T::*release)())
{
    try
    {
        (self->*release)();
    }
    catch (...)
    {
        // The qualified call avoids virtual dispatch, which would lead back into the override that
        // called this helper. The bare throw below then raises the original exception, with its
        // type kept.
        self->System::Object::Finalize();
        throw;
    }
    self->System::Object::Finalize();
}
} // namespace

void LocalNotification::Destroy()
{
    ZALTRO_ICALL("OrvexEngine.iOS.LocalNotification::Destroy()", void (*)(LocalNotification*))(this);
}

void LocalNotification::Finalize()
{
    // The helper takes the release as a member pointer, so both classes share one order of steps.
    FinalizeAfter(this, &LocalNotification::Destroy);
}

void RemoteNotification::Destroy()
{
    ZALTRO_ICALL("OrvexEngine.iOS.RemoteNotification::Destroy()", void (*)(RemoteNotification*))(this);
}

void RemoteNotification::Finalize()
{
    FinalizeAfter(this, &RemoteNotification::Destroy);
}
} // namespace OrvexEngine::iOS

ZALTRO_CLASS_NAMED(OrvexEngine::iOS::LocalNotification, "OrvexEngine.iOS", "LocalNotification",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &OrvexEngine::iOS::LocalNotification::m_Ptr).Private();
    // Marshalling is bound to m_Ptr, so that field has to remain the one holding the native
    // pointer.
    c.Marshal(zaltro::NativePointerMarshal<OrvexEngine::iOS::LocalNotification,
                                           &OrvexEngine::iOS::LocalNotification::m_Ptr>());
    // Public in C++ but registered as private.
    c.Method<&OrvexEngine::iOS::LocalNotification::Destroy>("Destroy").Private();
}

ZALTRO_CLASS_NAMED(OrvexEngine::iOS::RemoteNotification, "OrvexEngine.iOS", "RemoteNotification",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &OrvexEngine::iOS::RemoteNotification::m_Ptr).Private();
    c.Marshal(zaltro::NativePointerMarshal<OrvexEngine::iOS::RemoteNotification,
                                           &OrvexEngine::iOS::RemoteNotification::m_Ptr>());
    c.Method<&OrvexEngine::iOS::RemoteNotification::Destroy>("Destroy").Private();
}
