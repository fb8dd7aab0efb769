// Script notification handles release the native notification they own,
// once, and clear their field.
#include <gtest/gtest.h>

#include "Runtime/Nova/ScriptingRuntime.h"
#include "core/app/Notifications.h"
#include "engine/platform-ios/NotificationHandles.h"
#include "zaltro/api.h"

namespace
{
// The tests create real script objects, so the scripting runtime must be running before the first
// one.
class NotificationHandles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The runtime is started once per process. The flag keeps a repeated run of the suite from
        // initialising it again.
        static bool s_Started = false;
        if (!s_Started)
        {
            RegisterNotificationInternalCalls();
            const char* argv[] = {""};
            ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
            // Reached only on success, since a failed ASSERT_TRUE returns from the function first.
            s_Started = true;
        }
    }
};

TEST_F(NotificationHandles, DestroyReleasesOnceAndClearsTheField)
{
    plat::services::LocalNotification local;
    local.alertBody = "the harvest is ready";
    local.badgeNumber = 3;
    Ref<OrvexEngine::iOS::LocalNotification> a = zaltro::New<OrvexEngine::iOS::LocalNotification>();
    // The script object keeps the native pointer as an integer and owns it from here on; 0 means
    // it owns nothing.
    a->m_Ptr = reinterpret_cast<intptr_t>(NewLocalNotificationObject(local));
    ASSERT_NE(a->m_Ptr, 0);
    EXPECT_EQ(reinterpret_cast<plat::services::LocalNotification*>(a->m_Ptr)->alertBody, "the harvest is ready");
    a->Destroy();
    EXPECT_EQ(a->m_Ptr, 0);
    a->Destroy(); // an empty field: nothing to release
    EXPECT_EQ(a->m_Ptr, 0);

    RemoteNotificationRecord remote;
    remote.alertBody = "a letter arrived";
    remote.soundName = "chime";
    Ref<OrvexEngine::iOS::RemoteNotification> b = zaltro::New<OrvexEngine::iOS::RemoteNotification>();
    // The remote handle is a separate class over a different record, so its release is checked
    // too.
    b->m_Ptr = reinterpret_cast<intptr_t>(NewRemoteNotificationObject(remote));
    b->Destroy();
    EXPECT_EQ(b->m_Ptr, 0);
    // The finaliser releases what Destroy left: here nothing, so it only runs the base.
    b->Finalize();
    EXPECT_EQ(b->m_Ptr, 0);
}

TEST_F(NotificationHandles, FinaliserReleasesAHandleNeverDestroyed)
{
    Ref<OrvexEngine::iOS::LocalNotification> a = zaltro::New<OrvexEngine::iOS::LocalNotification>();
    // A default notification is enough, as only its release matters here.
    a->m_Ptr = reinterpret_cast<intptr_t>(NewLocalNotificationObject({}));
    // Called directly, so the result does not depend on when the collector would run.
    a->Finalize();
    EXPECT_EQ(a->m_Ptr, 0);
}
} // namespace
