// Device, bundle and install information: the install mode a provisioning
// profile gives, language codes, version numbers, memory rounding,
// reachability, and the backup flags forwarded to the shell.
#include "engine/platform-ios/DeviceInfo.h"
#include "platform/darwin/SysInfo.h"
#include "platform/foundation/PlistValue.h"
#include "platform/services/Reachability.h"
#include "tests/support/fakes/shell_fake_c_api/FakeShell.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using plat::ns::PlistValue;

// Wraps a property list body in the shape the profile parser meets in the field: raw bytes, the
// XML document, raw bytes again. The cases below pass only the contents of the top-level dict, so
// the parser has to find the plist's start and end itself.
std::string Profile(const std::string& body)
{
    // The property list sits inside a signed container: bytes before and
    // after it, some of them above 127.
    std::string bytes = std::string("\x30\x82\x1a\xff junk ", 10);
    bytes += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
    // The explicit length 11 is needed because the tail begins with a zero byte. Without it the
    // constructor would stop at once and append nothing, and no case would check that a zero byte
    // after the plist is tolerated.
    bytes += std::string("\x00\xa0\xfe trailer", 11);
    return bytes;
}

TEST(DeviceInfo, ProvisioningProfilesGiveTheInstallMode)
{
    // The parse result and the mode are kept apart because a profile can parse and still give the
    // store mode, as the last two rows do.
    struct Case
    {
        const char* name;
        std::string bytes;
        bool parses;
        int32_t mode;
    };
    const std::string devices = "<key>ProvisionedDevices</key><array><string>abc</string></array>";
    // The "all devices" row also carries a device list, so it pins precedence:
    // ProvisionsAllDevices wins over ProvisionedDevices. With a non-empty list, get-task-allow
    // then chooses development (true) or ad hoc (false). An empty list counts as no list and gives
    // the store mode.
    const Case cases[] = {
        {"no plist", "signed bytes only", false, kInstallModeStore},
        {"unterminated", "<plist version=\"1.0\"><dict>", false, kInstallModeStore},
        {"all devices", Profile("<key>ProvisionsAllDevices</key><true/>" + devices), true, kInstallModeEnterprise},
        {"development", Profile(devices + "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>"), true,
         kInstallModeDevelopment},
        {"ad hoc", Profile(devices + "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>"), true,
         kInstallModeAdHoc},
        {"no devices", Profile("<key>ProvisionedDevices</key><array/>"), true, kInstallModeStore},
        {"store-like", Profile("<key>Name</key><string>caf\xe9</string>"), true, kInstallModeStore},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlistValue profile;
        const bool parsed = ParseProvisioningProfile(c.bytes.data(), c.bytes.size(), &profile);
        EXPECT_EQ(parsed, c.parses);
        // A failed parse is passed on as null, which must give the store mode.
        EXPECT_EQ(InstallModeFromProfile(parsed ? &profile : nullptr), c.mode);
    }
    // A Latin-1 byte reads as its character.
    PlistValue profile;
    const std::string latin = Profile("<key>Name</key><string>caf\xe9</string>");
    ASSERT_TRUE(ParseProvisioningProfile(latin.data(), latin.size(), &profile));
    // The lone byte E9 is not valid UTF-8 although the XML header declares that encoding. It is
    // taken as U+00E9 and stored re-encoded as the two bytes C3 A9.
    EXPECT_EQ(profile.find("Name")->asString(), "caf\xc3\xa9");
}

TEST(DeviceInfo, PreferredLanguagesGiveTheSystemLanguage)
{
    // For Chinese the script or the region decides: Hans gives 40, while Hant, HK and TW give 41,
    // and the bare code has its own value 6. Other codes match on the language part, so a region
    // such as BR changes nothing. Unknown, too short and null codes share the fallback 42.
    const std::pair<const char*, int32_t> cases[] = {
        {"zh-Hans-CN", 40}, {"zh-Hant-HK", 41}, {"zh-HK", 41}, {"zh-TW", 41}, {"zh", 6},     {"pt-BR", 28},
        {"hr-HR", 31},      {"sr-Latn", 31},    {"iw", 17},    {"in-ID", 20}, {"nb-NO", 26}, {"en", 10},
        {"xx", 42},         {"e", 42},          {"", 42},      {nullptr, 42},
    };
    for (auto [code, value] : cases)
        EXPECT_EQ(SystemLanguageFromCode(code), value) << (code ? code : "null");
}

TEST(DeviceInfo, VersionsMemoryAndReachability)
{
    // Each version packs as major x 10000 + minor x 100 + patch, with absent parts counting as 0:
    // 10.3.1 gives 100000 + 300 + 1 = 100301. Packed this way 9.0.2 sorts below 10.3, which a text
    // comparison would get wrong.
    const std::pair<const char*, int32_t> versions[] = {
        {"11", 110000}, {"10.3.1", 100301}, {"10.3", 100300}, {"9.0.2", 90002}, {"", 0}, {"x", 0}, {nullptr, 0},
    };
    for (auto [text, number] : versions)
        EXPECT_EQ(ParseSystemVersionNumber(text), number) << (text ? text : "null");

    // The rows fit half of the largest power of two strictly below the input: 3000 gives 2048 / 2
    // = 1024. An exact power therefore falls to the lower step, 2048 giving 512 while 2049 gives
    // 1024.
    const std::pair<int32_t, int32_t> memory[] = {{3000, 1024}, {2048, 512}, {2049, 1024}, {1, 0}, {0, 0}};
    for (auto [megabytes, rounded] : memory)
        EXPECT_EQ(RoundMemoryMegabytes(megabytes), rounded) << megabytes;

    // The memory size: the sysctl's bytes when it answers, else the host's
    // page counts times the page size (64-bit product), else 0.
    struct Physical
    {
        // Decimal text, null when the sysctl gives no answer. It wins when both sources are
        // present: 3221225472 / 1048576 = 3072. One byte short of a megabyte truncates to 0.
        const char* memsize;
        bool statsRead;
        plat::darwin::VMStatistics stats;
        uint32_t pageSize;
        int32_t megabytes;
    } physical[] = {
        {"3221225472", true, {1, 2, 3, 4}, 16384, 3072},
        {"1048575", false, {}, 0, 0},
        // 300000 pages of 16 KiB: 4915200000 bytes, past 32 bits; 4687.5 MB truncated.
        {nullptr, true, {100000, 100000, 50000, 50000}, 16384, 4687},
        // 1000 pages of 4 KiB: 4096000 bytes, truncated to 3 MB.
        {nullptr, true, {250, 250, 250, 250}, 4096, 3},
        {nullptr, false, {}, 16384, 0},
    };
    for (const Physical& p : physical)
        EXPECT_EQ(PhysicalMemoryMegabytesFrom(p.memsize, p.statsRead ? &p.stats : nullptr, p.pageSize), p.megabytes)
            << (p.memsize ? p.memsize : "no sysctl") << " " << p.pageSize;

    using namespace plat::services;
    struct Reach
    {
        bool read;
        uint32_t flags;
        int32_t answer;
    };
    // Flags count only if the read succeeded. Reachable alone answers 2, and the WWAN bit turns
    // that into 1. A required connection answers 0 unless WWAN is also set.
    const Reach reach[] = {
        {false, kReachabilityReachable, 0},
        {true, 0, 0},
        {true, kReachabilityReachable, 2},
        {true, kReachabilityReachable | kReachabilityIsWWAN, 1},
        {true, kReachabilityReachable | kReachabilityConnectionRequired, 0},
        {true, kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityIsWWAN, 1},
    };
    for (const Reach& r : reach)
        EXPECT_EQ(ReachabilityFromFlags(r.read, r.flags), r.answer) << r.flags;
}

TEST(DeviceInfo, BackupFlagsReachTheShellOnlyForTheBackupBits)
{
    struct Case
    {
        uint32_t mask;
        uint32_t flags;
        const char* call; // null: the shell is not asked
    };
    // The two bits differ when cleared: mask 8 with flags 0 still calls the shell with 0, while
    // mask 1 with flags 0 makes no call. With both bits in the mask there is one call, not two.
    const Case cases[] = {
        {1, 1, "ShellSetExcludeFromBackup(1)"},
        {8, 8, "ShellSetExcludeFromBackup(1)"},
        {8, 0, "ShellSetExcludeFromBackup(0)"},
        {1, 0, nullptr},
        {2, 2, nullptr},
        {9, 1, "ShellSetExcludeFromBackup(1)"},
    };
    for (const Case& c : cases)
    {
        fake_shell::Reset();
        // The shell is set to fail so that the two paths differ: a forwarded call must return
        // false, and a true answer shows that the shell was not consulted.
        fake_shell::Get().excludeFromBackupResult = false;
        const bool answer = SetFileBackupFlags("/some/file", c.mask, c.flags);
        if (c.call)
        {
            EXPECT_EQ(fake_shell::Calls(), std::vector<std::string>{c.call}) << c.mask << "/" << c.flags;
            EXPECT_FALSE(answer) << "the shell's failure is the answer";
        }
        else
        {
            EXPECT_TRUE(fake_shell::Calls().empty()) << c.mask << "/" << c.flags;
            EXPECT_TRUE(answer);
        }
    }
    fake_shell::Reset();
}

TEST(DeviceInfo, ForwardsAndTextsFromTheShell)
{
    // Only the system name and version are set here; the other checks rest on what the fake holds
    // after the reset.
    fake_shell::Reset();
    fake_shell::Get().systemName = "iOS";
    fake_shell::Get().systemVersion = "10.3.3";
    EXPECT_EQ(std::string(GetOperatingSystemText().c_str()), "iOS 10.3.3");
    EXPECT_EQ(std::string(EngineDocumentsPath().c_str()), fake_shell::Get().documentsPath);
    EXPECT_EQ(std::string(EngineCachesPath().c_str()), fake_shell::Get().cachesPath);
    AdvertisingInfo ad;
    EXPECT_TRUE(GetAdvertisingInfo(ad));
    EXPECT_EQ(std::string(ad.identifier.c_str()), "");
    EXPECT_FALSE(ad.trackingEnabled);
    // Derived from the same version text as above: 10 x 10000 + 3 x 100 + 3.
    EXPECT_EQ(GetSystemVersionNumber(), 100303);
    EXPECT_EQ(EngineSystemLanguage(), 10);
    EXPECT_TRUE(IsIPhoneDevice());
}
} // namespace
