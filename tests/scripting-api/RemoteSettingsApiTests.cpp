// Remote configuration values reach scripts: the connect client's store is
// filled from a configuration document, the scripts' update event is raised
// on the main thread, and the scripts read the values by key and kind.
#include <gtest/gtest.h>

#include <string>

#include "core/app/RenderPipeline.h"
#include "engine/core/jobs/BackgroundWorker.h"
#include "engine/web/analytics/OrvexConnectClient.h"
#include "engine/web/analytics/RemoteSettingsBindings.h"
#include "engine/web/json/JsonReadTransfer.h"

using OrvexEngine::RemoteSettings;

namespace
{
Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}
int s_Updates = 0;
} // namespace

TEST(RemoteSettingsApi, ConfigurationValuesReachScripts)
{
    RegisterRemoteSettingsInternalCalls();
    CreateBackgroundWorker();
    OrvexEngine::Connect::CreateConnectClient();
    auto handler = zaltro::BindLambda<RemoteSettings::UpdatedEventHandler>([] { ++s_Updates; });
    RemoteSettings::add_Updated(handler);

    const std::string text = R"({"prefs":{"lives":3,"speed":2.5,"hard":true,"title":"Dawn"},"other":{}})";
    CoreString error;
    JsonReadTransfer* reader = LoadJsonDocument(text.c_str(), text.size(), error, 0);
    ASSERT_NE(reader, nullptr);
    OrvexEngine::Connect::GetConnectClient()->GetRemoteSettings().Update(*reader);
    DestroyJsonDocument(reader);
    EXPECT_EQ(s_Updates, 0); // only on the main thread's turn
    GetBackgroundWorker()->RunMainThreadTasks();
    EXPECT_EQ(s_Updates, 1);

    EXPECT_EQ(RemoteSettings::GetCount(), 4);
    EXPECT_EQ(RemoteSettings::GetInt(S("lives"), -1), 3);
    EXPECT_EQ(RemoteSettings::GetFloat(S("speed"), -1.0f), 2.5f);
    EXPECT_TRUE(RemoteSettings::GetBool(S("hard"), false));
    EXPECT_EQ(RemoteSettings::GetString(S("title"), S("none"))->ToUtf8(), "Dawn");
    EXPECT_TRUE(RemoteSettings::HasKey(S("lives")));
    // Absent keys and other kinds give the defaults.
    EXPECT_FALSE(RemoteSettings::HasKey(S("other")));
    EXPECT_EQ(RemoteSettings::GetInt(S("missing"), -1), -1);
    EXPECT_EQ(RemoteSettings::GetString(S("lives"), S("none"))->ToUtf8(), "none");
    EXPECT_FALSE(RemoteSettings::GetBool(S("title"), false));

    RemoteSettings::remove_Updated(handler);
    OrvexEngine::Connect::DestroyConnectClient();
    EXPECT_EQ(RemoteSettings::GetInt(S("lives"), -1), -1);
}
