// The device description as the player's glue reads it from the platform:
// the shell's device answers, the bundle's versions and identifier, and the
// fallbacks where no screen or graphics device exists.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "engine/files/VirtualFileSystem.h"
#include "engine/objects/GameManager.h"
#include "engine/platform-ios/DeviceInfo.h"
#include "engine/platform-ios/WebModuleGlue.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/web/analytics/AnalyticsEvents.h"
#include "engine/web/analytics/CloudWebServicesManager.h"
#include "engine/web/analytics/DeviceDescriptionSources.h"
#include "engine/web/analytics/OrvexConnectClient.h"
#include "platform/core/HostConfig.h"
#include "platform/foundation/Bundle.h"
#include "tests/support/TempDir.h"
#include "tests/support/fakes/shell_fake_c_api/FakeShell.h"

namespace
{
using namespace OrvexEngine::Connect;

class WebDeviceDescription : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = plat::HostConfig::Current();
        plat::HostConfig config = plat::HostConfig::Headless();
        config.bundle = m_Bundle.path;
        plat::HostConfig::SetCurrent(config);
        InstallDeviceDescriptionSources();
    }
    void TearDown() override
    {
        SetDeviceDescriptionSources(DeviceDescriptionSources());
        fake_shell::Get().gyroAvailable = false;
        fake_shell::Get().deviceGeneration = 31;
        plat::HostConfig::SetCurrent(m_Saved);
        plat::ns::Bundle::ResetMain();
    }
    void WriteInfo(const std::string& entries)
    {
        m_Bundle.write("Info.plist", "<plist><dict>" + entries + "</dict></plist>");
        plat::ns::Bundle::ResetMain();
    }
    TempDir m_Bundle;
    plat::HostConfig m_Saved;
};

TEST_F(WebDeviceDescription, IdentityFromTheShellAndTheBundle)
{
    WriteInfo("<key>CFBundleIdentifier</key><string>com.example.quest</string>"
              "<key>CFBundleVersion</key><string>42</string>");
    DeviceInfoEvent buildOnly;
    EXPECT_STREQ(buildOnly.description.osVersion.c_str(), "iOS 10.3.3");
    EXPECT_STREQ(buildOnly.description.appVersion.c_str(), "42");
    EXPECT_FALSE(buildOnly.description.debugBuild); // no build settings loaded

    WriteInfo("<key>CFBundleIdentifier</key><string>com.example.quest</string>"
              "<key>CFBundleShortVersionString</key><string>1.4</string>"
              "<key>CFBundleVersion</key><string>42</string>");
    DeviceInfoEvent both;
    EXPECT_STREQ(both.description.appVersion.c_str(), "1.4");
}

TEST_F(WebDeviceDescription, CompletionFromThePlatform)
{
    WriteInfo("<key>CFBundleIdentifier</key><string>com.example.quest</string>");
    fake_shell::Get().gyroAvailable = true;
    fake_shell::Get().deviceGeneration = 30; // one of the shell's flagged generations
    DeviceInfoEvent info;
    CompleteDeviceInfo(info.description);
    const DeviceDescription& d = info.description;
    EXPECT_STREQ(d.model.c_str(), "iPhone9,1");
    EXPECT_STREQ(d.deviceName.c_str(), "Orvex Device");
    EXPECT_STREQ(d.cpu.c_str(), "arm64");
    EXPECT_EQ(d.cpuCount, 2u);
    EXPECT_GT(d.ram, 0u);
    EXPECT_STREQ(d.language.c_str(), "en");
    // 134 always, gyroscope 1, vibration 32 (an iPhone), generation test 64;
    // no main view, so no multiple touch.
    EXPECT_EQ(d.sensors, 134u + 1u + 32u + 64u);
    EXPECT_STREQ(d.appName.c_str(), "com.example.quest");
    EXPECT_EQ(d.installMode, 1); // no provisioning profile: the store
    // Neither a screen manager nor a graphics device in this process.
    EXPECT_EQ(d.screenWidth, 0u);
    EXPECT_EQ(d.dpi, 0u);
    EXPECT_EQ(d.gfxApi, 0u);
    EXPECT_TRUE(d.buildTags.empty());
    EXPECT_TRUE(d.appBuildVersion.empty());
}
} // namespace

namespace
{
using namespace OrvexEngine::CloudWebService;

// The online services keep their folders under the application's Documents
// folder (made when missing), else under its Caches folder.
TEST(WebServiceFolders, ServicesUseTheDocumentsFolderElseTheCaches)
{
    // The files the services write go through the engine's file system.
    const bool hadFileSystem = GetVirtualFileSystemIfExists() != nullptr;
    if (!hadFileSystem)
        CreateVirtualFileSystem();
    const std::string savedDocuments = fake_shell::Get().documentsPath;
    const std::string savedCaches = fake_shell::Get().cachesPath;
    for (const bool hasDocuments : {true, false})
    {
        SCOPED_TRACE(hasDocuments ? "with Documents" : "without Documents");
        TempDir home;
        const std::string documents = home.path + "/Documents";
        const std::string caches = home.path + "/Library/Caches";
        const struct
        {
            bool hasDocuments;
            std::string base;
        } c = {hasDocuments, hasDocuments ? documents : caches};
        fake_shell::Get().documentsPath = c.hasDocuments ? documents : std::string();
        fake_shell::Get().cachesPath = caches;
        InstallServiceFolders();
        EXPECT_EQ(std::string(GetPersistentDataPath().c_str()), c.hasDocuments ? documents : std::string());
        EXPECT_EQ(std::string(GetTemporaryCachePath().c_str()), caches);
        CloudServiceHandler handler(kCloudServiceAnalytics, "Analytics");
        ASSERT_TRUE(handler.Start("proj", 0));
        EXPECT_EQ(std::string(handler.GetServiceFolder().c_str()), c.base + "/Orvex/proj/Analytics");
        EXPECT_TRUE(handler.Stop());
        struct stat info;
        EXPECT_EQ(stat(documents.c_str(), &info) == 0 && S_ISDIR(info.st_mode), c.hasDocuments)
            << "the Documents folder is made when it is the base";
    }
    fake_shell::Get().documentsPath = savedDocuments;
    fake_shell::Get().cachesPath = savedCaches;
    SetCloudServiceFolders(CloudServiceFolders());
    if (!hadFileSystem)
        DestroyVirtualFileSystem();
}
} // namespace

namespace
{
// The connect client's header carries the build GUID as 32 hexadecimal
// digits, each word most significant digit first; without build settings it
// is empty.
TEST(WebConnectEnvironment, TheBuildGuidComesFromTheBuildSettings)
{
    using namespace OrvexEngine::Connect;
    const ConnectEnvironment saved = GetConnectEnvironment();
    InstallConnectEnvironment();
    ASSERT_NE(GetConnectEnvironment().buildGuid, nullptr);
    ASSERT_NE(GetConnectEnvironment().persistentDataPath, nullptr);
    Object* before = GetGameManagerByIndex(kManagerBuildSettings);
    SetGameManager(kManagerBuildSettings, nullptr);
    EXPECT_STREQ(GetConnectEnvironment().buildGuid().c_str(), "");

    BuildSettings* build = CreateObjectFromCode<BuildSettings>();
    build->buildGUID.data[0] = 0x01234567u;
    build->buildGUID.data[1] = 0x89abcdefu;
    build->buildGUID.data[2] = 0u;
    build->buildGUID.data[3] = 0xdeadbeefu;
    SetGameManager(kManagerBuildSettings, build);
    EXPECT_STREQ(GetConnectEnvironment().buildGuid().c_str(), "0123456789abcdef00000000deadbeef");
    SetGameManager(kManagerBuildSettings, before);
    Object::DestroyObject(build);
    SetConnectEnvironment(saved);
}
} // namespace
