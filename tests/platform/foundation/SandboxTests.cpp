/*
 * Checks how bundles, the user's folders, app groups, backup marks and stored preferences behave
 * inside two temporary directories, one serving as the app bundle and one as the home folder. The
 * fixture points the process-wide HostConfig at both; the main bundle and the standard defaults
 * are cached objects that have to be reset before they read changed files. The preference tests
 * share one path: lay out the file, reset, call Standard() to load, change values, call
 * synchronize() and read the file back. Faults are provoked with real file system objects, and a
 * log sink collects the messages.
 */
#include "platform/core/HostConfig.h"
#include "platform/core/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <unistd.h>

using namespace plat;
using namespace plat::ns;

// Each test gets a new fixture object and so its own pair of directories, while the configuration,
// cached objects and framework set are shared by the whole process and have to be put back by
// TearDown.
class Sandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = HostConfig::Current();
        HostConfig cfg;
        cfg.bundle = bundle.path;
        cfg.home = home.path;
        // These come back through UserDefaults as AppleLanguages, in the same order.
        cfg.device.languages = {"fr-FR", "en-US"};
        HostConfig::SetCurrent(cfg);
        writeInfo(R"(<plist><dict>
            <key>CFBundleIdentifier</key><string>com.example.orvex</string>
            <key>OrvexStandInAppGroups</key><array><string>group.orvex.shared</string></array>
            </dict></plist>)");
        bundle.write("embedded.mobileprovision", "x");
        // GameKit alone is present, so Metal can serve as the absent framework.
        frameworks::SetPresent({"GameKit"});
    }
    void TearDown() override
    {
        UserDefaults::ResetStandard();
        Bundle::ResetMain();
        frameworks::SetPresent({"GameKit", "GameController"});
        HostConfig::SetCurrent(saved);
    }
    // Both resets are needed after each rewrite: Main() would otherwise keep the old dictionary,
    // and the preferences file takes its name from the bundle identifier in it.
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
    // A way out of the bundle is tried through the name and then through the type; both answer
    // with the same empty string as a missing file.
    EXPECT_EQ(main->pathForResource("../etc/passwd", ""), "");
    EXPECT_EQ(main->pathForResource("Info", "../Info.plist"), "");
}

TEST_F(Sandbox, MalformedInfoPlistGivesAnEmptyDictionary)
{
    writeInfo("<plist><dict><key>CFBundleIdentifier</key>");
    EXPECT_EQ(Bundle::Main()->bundleIdentifier(), "");
    EXPECT_TRUE(Bundle::Main()->infoDictionary().asDictionary().empty());
    // This text is well formed but has an array at its root, and the info must still be a
    // dictionary so that lookups by key work.
    writeInfo("<plist><array/></plist>");
    EXPECT_EQ(Bundle::Main()->infoDictionary().kind(), PlistValue::Kind::Dictionary);
}

TEST_F(Sandbox, FrameworkBundlesExistOnlyWhenPresent)
{
    EXPECT_EQ(Bundle::WithPath(frameworks::BundlePath("Metal")), nullptr);
    auto gk = Bundle::WithPath(frameworks::BundlePath("GameKit"));
    ASSERT_NE(gk, nullptr);
    // Having the bundle object is not enough: a class is found only between load() and unload(),
    // and then only in the framework it belongs to.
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
    // The test never makes this folder itself; it has to exist once its path has been handed out.
    EXPECT_TRUE(FileManager::FileExists(home.path + "/Library/Caches", &dir));
    EXPECT_TRUE(dir);
    EXPECT_EQ(FileManager::ContainerForSecurityApplicationGroup("group.orvex.shared"),
              home.path + "/AppGroups/group.orvex.shared");
    // Info.plist lists just group.orvex.shared, so these are refused, including names that would
    // step out of the AppGroups folder or into a subfolder of it.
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
        // Type codes before the save and after the reload, 0 for values that are not numbers. A
        // float is 'f' in memory but comes back as 'd', since the file does not keep single
        // precision apart.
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

    // Drops the values in memory, so that what is read through again has come from the file. The
    // reference d is not used past this point.
    UserDefaults::ResetStandard();
    UserDefaults& again = UserDefaults::Standard();
    for (const Case& c : cases)
        EXPECT_EQ(again.objCType(c.key), c.typeAfter) << c.key;
    EXPECT_EQ(again.integerForKey("int"), 7);
    EXPECT_TRUE(again.boolForKey("bool"));
    // 0.25 has an exact binary form and survives the trip through double unchanged; 0.1 has none,
    // so the file must hold enough digits to give back the same double.
    EXPECT_EQ(again.floatForKey("float"), 0.25f);
    EXPECT_EQ(again.doubleForKey("double"), 0.1);
    EXPECT_EQ(again.stringForKey("string"), "hi");
    EXPECT_FALSE(again.objectForKey("gone"));
    auto langs = again.objectForKey("AppleLanguages");
    ASSERT_TRUE(langs);
    ASSERT_EQ(langs->asArray().size(), 2u);
    EXPECT_EQ(langs->asArray()[0].asString(), "fr-FR");
}

// A damaged preferences file is never written over: it is kept aside under
// its own name, what it still holds comes back, and the next save writes a
// sound file in its place.
TEST_F(Sandbox, DamagedPreferencesAreKeptAsideAndWhatTheyHoldIsRecovered)
{
    const std::string folder = home.path + "/Library/Preferences";
    const std::string path = folder + "/com.example.orvex.plist";
    // Made with the platform's own writer. The third case relies on b coming after a and before c
    // in this text.
    const std::string sound = WritePropertyList(PlistValue::MakeDictionary(
        {{"a", PlistValue::Integer(1)}, {"b", PlistValue::String("two")}, {"c", PlistValue::Bool(true)}}));
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::string> recovered;
        bool asideTaken; // "<path>.unreadable" exists already
    };
    // "<string>" is 8 characters, so adding 9 to its position keeps the text up to the "t" of
    // "two": a is complete, b is cut off and dropped, c is never reached, and 1 value is
    // recovered. The 10-byte cut and the padding spare all three values, and a root that is no
    // dictionary yields 0.
    const Case cases[] = {
        {"cut by 10 bytes", sound.substr(0, sound.size() - 10), {"a", "b", "c"}, false},
        {"padded with zeros", sound + std::string(16, '\0'), {"a", "b", "c"}, false},
        {"cut inside a value", sound.substr(0, sound.find("<string>two") + 9), {"a"}, false},
        {"array root", "<plist><array><integer>1</integer></array></plist>", {}, false},
        {"not a property list at all", "\x01\x02binary", {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Also clears the .unreadable file of the round before, which would otherwise change the
        // name this round's file is kept under.
        FileManager::RemoveItem(folder);
        ASSERT_TRUE(FileManager::CreateDirectories(folder));
        home.write("Library/Preferences/com.example.orvex.plist", c.text);
        std::string aside = path + ".unreadable";
        if (c.asideTaken)
        {
            home.write("Library/Preferences/com.example.orvex.plist.unreadable", "older");
            // The plain name is taken, so the damaged file gets a numbered one.
            aside += "-1";
        }
        std::vector<std::string> log;
        // The sink must be in place before Standard(), which reads the file and reports the
        // damage. It refers to the local log, so the previous sink goes back before an assertion
        // can leave the function.
        LogSink previous = SetLogSink([&](const std::string& line) { log.push_back(line); });
        UserDefaults::ResetStandard();
        UserDefaults& d = UserDefaults::Standard();
        SetLogSink(previous);

        for (const char* key : {"a", "b", "c"})
        {
            const bool wanted = std::find(c.recovered.begin(), c.recovered.end(), key) != c.recovered.end();
            EXPECT_EQ(bool(d.objectForKey(key)), wanted) << key;
        }
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("kept it as " + aside + ", " + std::to_string(c.recovered.size()) + " values recovered"),
                  std::string::npos)
            << log[0];
        std::string kept =
            home.read("Library/Preferences/com.example.orvex.plist.unreadable" + std::string(c.asideTaken ? "-1" : ""));
        EXPECT_EQ(kept, c.text);

        d.setInteger("new", 5);
        EXPECT_TRUE(d.synchronize());
        // Hides the fixture's member of the same name inside this block; TearDown still restores
        // the HostConfig.
        PlistValue saved;
        ASSERT_TRUE(ReadPropertyListFile(path, &saved));
        // The recovered values plus "new": 3 + 1 = 4 in the first case, 0 + 1 = 1 for the array
        // root. AppleLanguages can be read from the store but is not written to the file, or the
        // count would be one higher.
        EXPECT_EQ(saved.asDictionary().size(), c.recovered.size() + 1);
        EXPECT_EQ(
            home.read("Library/Preferences/com.example.orvex.plist.unreadable" + std::string(c.asideTaken ? "-1" : "")),
            c.text)
            << "the kept file stays as it was";
    }
}

// A save that cannot be made says why, and the next save tries again.
TEST_F(Sandbox, FailedPreferenceSavesAreLoggedAndRetried)
{
    const std::string folder = home.path + "/Library/Preferences";
    const std::string path = folder + "/com.example.orvex.plist";
    struct Case
    {
        const char* what;
        // damage runs after the store has loaded and before the save; mend removes the cause. An
        // ASSERT inside one of these lambdas leaves just the lambda, not the test.
        std::function<void()> damage, mend;
        const char* reason;
    };
    // Opening .tmp follows the link to /dev/full, a Linux device on which writes fail for lack of
    // space. That case has nothing to mend because the failed save removes the link itself. In the
    // last case a file cannot take the place of a folder, and inner keeps that folder from being
    // empty.
    const Case cases[] = {
        {"disk full", [&] { ASSERT_EQ(symlink("/dev/full", (path + ".tmp").c_str()), 0); }, [] {},
         "No space left on device"},
        {"preferences folder is a file",
         [&]
         {
             FileManager::RemoveItem(folder);
             home.write("Library/Preferences", "x");
         },
         [&] { FileManager::RemoveItem(folder); }, "cannot make the folder"},
        {"preferences file is a folder", [&] { ASSERT_TRUE(FileManager::CreateDirectories(path + "/inner")); },
         [&] { FileManager::RemoveItem(path); }, "cannot replace"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileManager::RemoveItem(folder);
        ASSERT_TRUE(FileManager::CreateDirectories(folder));
        UserDefaults::ResetStandard();
        UserDefaults& d = UserDefaults::Standard();
        d.setInteger("a", 1);
        c.damage();
        std::vector<std::string> log;
        LogSink previous = SetLogSink([&](const std::string& line) { log.push_back(line); });
        EXPECT_FALSE(d.synchronize());
        SetLogSink(previous);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("preferences could not be saved to " + path + ": "), std::string::npos) << log[0];
        EXPECT_NE(log[0].find(c.reason), std::string::npos) << log[0];
        EXPECT_FALSE(FileManager::FileExists(path + ".tmp")) << "no temporary file is left behind";

        c.mend();
        // The second case has just removed what stood at this path, so the folder is made again;
        // for the others it exists already and the call still returns true.
        ASSERT_TRUE(FileManager::CreateDirectories(folder));
        // No value is set after the failure, so this works only if the store remembers that its
        // change never reached the file.
        EXPECT_TRUE(d.synchronize());
        PlistValue saved;
        ASSERT_TRUE(ReadPropertyListFile(path, &saved));
        EXPECT_EQ(saved.asDictionary().at("a").asInteger(), 1);
    }
}

// A save with nothing new to write leaves the file as it is; anything that
// changes what the file would hold, or the file going missing, writes it.
// The file is written by hand in a layout the store does not use, so a file
// still in that layout was not written again.
TEST_F(Sandbox, PreferenceSavesWriteOnlyWhatChanged)
{
    const std::string relative = "Library/Preferences/com.example.orvex.plist";
    const std::string path = home.path + "/" + relative;
    const std::string handWritten = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                    "  <key>level</key>   <integer>3</integer>\n"
                                    "  <key>name</key>    <string>Ada</string>\n</dict>\n</plist>\n";
    struct Case
    {
        const char* what;
        std::function<void(UserDefaults&)> between;
        bool rewritten;
        int64_t level; // as read back after the save
        const char* name;
    };
    const Case cases[] = {
        {"nothing", [](UserDefaults&) {}, false, 3, "Ada"},
        {"the same value set again", [](UserDefaults& d) { d.setInteger("level", 3); }, false, 3, "Ada"},
        {"a value set and set back",
         [](UserDefaults& d)
         {
             // Two changes that cancel out: what counts is the final content compared with the
             // file, not whether a setter was called.
             d.setString("name", "Bo");
             d.setString("name", "Ada");
         },
         false, 3, "Ada"},
        {"a new value", [](UserDefaults& d) { d.setInteger("level", 4); }, true, 4, "Ada"},
        {"a value removed", [](UserDefaults& d) { d.removeObject("name"); }, true, 3, ""},
        {"a new key", [](UserDefaults& d) { d.setBool("sound", false); }, true, 3, "Ada"},
        {"the file deleted", [&](UserDefaults&) { ASSERT_TRUE(FileManager::RemoveItem(path)); }, true, 3, "Ada"},
    };
    ASSERT_TRUE(FileManager::CreateDirectories(home.path + "/Library/Preferences"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        home.write(relative, handWritten);
        UserDefaults::ResetStandard();
        UserDefaults& d = UserDefaults::Standard();
        ASSERT_EQ(d.integerForKey("level"), 3);
        c.between(d);
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(home.read(relative) != handWritten, c.rewritten);
        PlistValue saved;
        ASSERT_TRUE(ReadPropertyListFile(path, &saved));
        const PlistValue::Dictionary& values = saved.asDictionary();
        EXPECT_EQ(values.at("level").asInteger(), c.level);
        EXPECT_EQ(values.count("name") ? values.at("name").asString() : std::string(), c.name);
        // A second save right after writes nothing either way.
        const std::string after = home.read(relative);
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(home.read(relative), after);
    }

    // A failed save is reported again by the next save even when nothing
    // changed in between, and the save after the cause is gone writes.
    home.write(relative, handWritten);
    UserDefaults::ResetStandard();
    UserDefaults& d = UserDefaults::Standard();
    d.setInteger("level", 5);
    ASSERT_EQ(symlink("/dev/full", (path + ".tmp").c_str()), 0);
    std::vector<std::string> log;
    LogSink previous = SetLogSink([&](const std::string& line) { log.push_back(line); });
    EXPECT_FALSE(d.synchronize());
    // symlink fails if the name exists, so this success also shows that the first failed save
    // removed its link.
    ASSERT_EQ(symlink("/dev/full", (path + ".tmp").c_str()), 0);
    EXPECT_FALSE(d.synchronize());
    SetLogSink(previous);
    ASSERT_EQ(log.size(), 2u);
    for (const std::string& line : log)
        EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
    // The failure hit the temporary file, so the old preferences are still complete.
    EXPECT_EQ(home.read(relative), handWritten);
    EXPECT_TRUE(d.synchronize());
    PlistValue saved;
    ASSERT_TRUE(ReadPropertyListFile(path, &saved));
    EXPECT_EQ(saved.asDictionary().at("level").asInteger(), 5);
}

// Paths that name a folder are refused with a message naming them.
TEST_F(Sandbox, FoldersInPlaceOfFilesAreNamed)
{
    const std::string prefs = home.path + "/Library/Preferences/com.example.orvex.plist";
    ASSERT_TRUE(FileManager::CreateDirectories(prefs));
    std::vector<std::string> log;
    LogSink previous = SetLogSink([&](const std::string& line) { log.push_back(line); });
    UserDefaults::ResetStandard();
    // Called just to load. It has to come before Info.plist is removed, since the identifier in it
    // gives the preferences file its name; log[0] and log[1] follow this order.
    UserDefaults::Standard();
    FileManager::RemoveItem(bundle.path + "/Info.plist");
    Bundle::ResetMain();
    Bundle::Main();
    SetLogSink(previous);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "preferences " + prefs + " could not be read: " + prefs + " is a folder, not a property list");
    EXPECT_EQ(log[1], "Info.plist was not found at " + bundle.path + "/Info.plist");
    EXPECT_TRUE(FileManager::FileExists(prefs)) << "the folder is left alone";
}
