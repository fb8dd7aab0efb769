#include "platform/core/HostConfig.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace plat::ns;

class Sandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = HostConfig::Current();
        HostConfig cfg;
        cfg.bundle = bundle.path;
        cfg.home = home.path;
        cfg.device.languages = {"fr-FR", "en-US"};
        HostConfig::SetCurrent(cfg);
        writeInfo(R"(<plist><dict>
            <key>CFBundleIdentifier</key><string>com.example.orvex</string>
            <key>OrvexStandInAppGroups</key><array><string>group.orvex.shared</string></array>
            </dict></plist>)");
        bundle.write("embedded.mobileprovision", "x");
        frameworks::SetPresent({"GameKit"});
    }
    void TearDown() override
    {
        UserDefaults::ResetStandard();
        Bundle::ResetMain();
        frameworks::SetPresent({"GameKit", "GameController"});
        HostConfig::SetCurrent(saved);
    }
    void writeInfo(const std::string& xml)
    {
        bundle.write("Info.plist", xml);
        Bundle::ResetMain();
        UserDefaults::ResetStandard();
    }
    TempDir bundle, home;
    HostConfig saved;
};

TEST_F(Sandbox, MainBundleReadsInfoAndFindsResourcesInsideOnly)
{
    auto main = Bundle::Main();
    EXPECT_EQ(main->bundleIdentifier(), "com.example.orvex");
    EXPECT_EQ(main->pathForResource("embedded", "mobileprovision"), bundle.path + "/embedded.mobileprovision");
    EXPECT_EQ(main->pathForResource("missing", "png"), "");
    EXPECT_EQ(main->pathForResource("../etc/passwd", ""), "");
    EXPECT_EQ(main->pathForResource("Info", "../Info.plist"), "");
}

TEST_F(Sandbox, MalformedInfoPlistGivesAnEmptyDictionary)
{
    writeInfo("<plist><dict><key>CFBundleIdentifier</key>");
    EXPECT_EQ(Bundle::Main()->bundleIdentifier(), "");
    EXPECT_TRUE(Bundle::Main()->infoDictionary().asDictionary().empty());
    writeInfo("<plist><array/></plist>");
    EXPECT_EQ(Bundle::Main()->infoDictionary().kind(), PlistValue::Kind::Dictionary);
}

TEST_F(Sandbox, FrameworkBundlesExistOnlyWhenPresent)
{
    EXPECT_EQ(Bundle::WithPath(frameworks::BundlePath("Metal")), nullptr);
    auto gk = Bundle::WithPath(frameworks::BundlePath("GameKit"));
    ASSERT_NE(gk, nullptr);
    EXPECT_FALSE(gk->hasClassNamed("GKLocalPlayer"));
    ASSERT_TRUE(gk->load());
    EXPECT_TRUE(gk->hasClassNamed("GKLocalPlayer"));
    EXPECT_FALSE(gk->hasClassNamed("GCController"));
    gk->unload();
    EXPECT_FALSE(gk->hasClassNamed("GKLocalPlayer"));
    EXPECT_NE(Bundle::WithPath(bundle.path), nullptr);
    EXPECT_EQ(Bundle::WithPath(bundle.path + "/nope"), nullptr);
}

TEST_F(Sandbox, UserDomainFoldersAndAppGroups)
{
    EXPECT_EQ(FileManager::UserDomainPath(SearchPath::Documents), home.path + "/Documents");
    EXPECT_EQ(FileManager::UserDomainPath(SearchPath::Caches), home.path + "/Library/Caches");
    bool dir = false;
    EXPECT_TRUE(FileManager::FileExists(home.path + "/Library/Caches", &dir));
    EXPECT_TRUE(dir);
    EXPECT_EQ(FileManager::ContainerForSecurityApplicationGroup("group.orvex.shared"),
              home.path + "/AppGroups/group.orvex.shared");
    for (const char* refused : {"group.other", "", "..", "../group.orvex.shared", "a/b"})
        EXPECT_EQ(FileManager::ContainerForSecurityApplicationGroup(refused), "") << refused;
}

TEST_F(Sandbox, BackupExclusionRoundTrips)
{
    home.write("save.dat", "x");
    std::string p = home.path + "/save.dat";
    EXPECT_FALSE(FileManager::IsExcludedFromBackup(p));
    EXPECT_TRUE(FileManager::SetExcludedFromBackup(p, true));
    EXPECT_TRUE(FileManager::IsExcludedFromBackup(p));
    EXPECT_TRUE(FileManager::SetExcludedFromBackup(p, false));
    EXPECT_FALSE(FileManager::IsExcludedFromBackup(p));
    EXPECT_FALSE(FileManager::SetExcludedFromBackup(home.path + "/missing", true));
}

TEST_F(Sandbox, UserDefaultsKeepTypesAndPersistThroughTheFile)
{
    struct Case
    {
        const char* key;
        std::function<void(UserDefaults&)> set;
        char typeBefore, typeAfter;
    };
    const Case cases[] = {
        {"int", [](UserDefaults& d) { d.setInteger("int", 7); }, 'q', 'q'},
        {"bool", [](UserDefaults& d) { d.setBool("bool", true); }, 'c', 'c'},
        {"float", [](UserDefaults& d) { d.setFloat("float", 0.25f); }, 'f', 'd'},
        {"double", [](UserDefaults& d) { d.setDouble("double", 0.1); }, 'd', 'd'},
        {"string", [](UserDefaults& d) { d.setString("string", "hi"); }, 0, 0},
        {"data",
         [](UserDefaults& d) {
             d.setData("data", {1, 2});
         },
         0, 0},
    };
    UserDefaults& d = UserDefaults::Standard();
    for (const Case& c : cases)
    {
        c.set(d);
        EXPECT_EQ(d.objCType(c.key), c.typeBefore) << c.key;
    }
    d.setInteger("gone", 1);
    d.removeObject("gone");
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(d.filePath(), home.path + "/Library/Preferences/com.example.orvex.plist");
    EXPECT_FALSE(FileManager::FileExists(d.filePath() + ".tmp"));

    UserDefaults::ResetStandard();
    UserDefaults& again = UserDefaults::Standard();
    for (const Case& c : cases)
        EXPECT_EQ(again.objCType(c.key), c.typeAfter) << c.key;
    EXPECT_EQ(again.integerForKey("int"), 7);
    EXPECT_TRUE(again.boolForKey("bool"));
    EXPECT_EQ(again.floatForKey("float"), 0.25f);
    EXPECT_EQ(again.doubleForKey("double"), 0.1);
    EXPECT_EQ(again.stringForKey("string"), "hi");
    EXPECT_FALSE(again.objectForKey("gone"));
    auto langs = again.objectForKey("AppleLanguages");
    ASSERT_TRUE(langs);
    ASSERT_EQ(langs->asArray().size(), 2u);
    EXPECT_EQ(langs->asArray()[0].asString(), "fr-FR");
}

TEST_F(Sandbox, UnreadablePreferencesStartEmpty)
{
    FileManager::CreateDirectories(home.path + "/Library/Preferences");
    home.write("Library/Preferences/com.example.orvex.plist", "<plist><dict><key>a</key>");
    UserDefaults::ResetStandard();
    EXPECT_FALSE(UserDefaults::Standard().objectForKey("a"));
    UserDefaults::Standard().setInteger("a", 1);
    EXPECT_TRUE(UserDefaults::Standard().synchronize());
}
