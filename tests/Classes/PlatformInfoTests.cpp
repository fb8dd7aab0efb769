// The shell's paths and device facts: the generation and DPI tables, the
// fallback-font order, and the answers over the stand-in's device profile,
// kept once computed.
#include "Classes/ShellApi.h"
#include "Classes/ShellPlatformInfo.h"
#include "platform/core/HostConfig.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
TEST(ShellPlatformInfo, ModelsGiveTheirGenerationAndScreenDensity)
{
    struct Case
    {
        const char* model;
        uint32_t generation;
        float dpi;
    };
    // Models missing from the tables get a code for their family: 10001 for iPhone, 10002 for iPad
    // and 10003 for iPod. "iPad5,0" shows that a number next to known ones is not rounded to them.
    // Such models still get a density, 326 or 264 by family. A name of no known family gives 0 for
    // both.
    const Case cases[] = {
        {"iPhone2,1", 3, 163},
        {"iPhone3,2", 8, 326},
        {"iPhone5,2", 13, 326},
        {"iPhone5,3", 17, 326},
        {"iPhone7,1", 22, 401},
        {"iPhone7,2", 21, 326},
        {"iPhone8,4", 29, 326},
        {"iPhone9,1", 31, 326},
        {"iPhone9,2", 32, 401},
        {"iPhone9,4", 32, 401},
        {"iPhone10,1", 10001, 326},
        {"iPod4,1", 9, 326},
        {"iPod4,2", 10003, 326},
        {"iPod7,1", 33, 326},
        {"iPad2,4", 10, 132},
        {"iPad2,5", 15, 163},
        {"iPad3,3", 12, 264},
        {"iPad3,4", 16, 264},
        {"iPad4,3", 19, 264},
        {"iPad4,4", 20, 326},
        {"iPad4,7", 23, 326},
        {"iPad5,0", 10002, 264},
        {"iPad5,2", 28, 326},
        {"iPad5,3", 24, 264},
        {"iPad6,5", 10002, 264},
        {"iPad6,7", 27, 264},
        {"iPad6,12", 34, 264},
        {"iPad7,4", 36, 264},
        {"iPad7,5", 10002, 264},
        {"x86_64", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        const uint32_t generation = DeviceGenerationForModel(c.model);
        EXPECT_EQ(generation, c.generation);
        // The density is looked up from the generation just computed, so the two tables are
        // checked as the shell chains them.
        EXPECT_EQ(ScreenDPIForGeneration(generation), c.dpi);
    }
    // Wide colour only from 10.0 on, and only for these generations.
    for (uint32_t g : {30u, 31u, 32u, 35u, 36u})
    {
        EXPECT_TRUE(IsDeviceGenerationFlaggedFor(g, true)) << g;
        EXPECT_FALSE(IsDeviceGenerationFlaggedFor(g, false)) << g;
    }
    // Generation 29 is outside the set, so the flag alone is not enough.
    EXPECT_FALSE(IsDeviceGenerationFlaggedFor(29, true));
}

TEST(ShellPlatformInfo, FallbackFontsFollowThePreferredLanguage)
{
    // Simplified and traditional Chinese share one order, with Heiti TC first in both. Languages
    // without an order of their own, such as English, get the same one as Japanese, and so does a
    // null language.
    const std::pair<const char*, const char*> cases[] = {
        {"zh-Hans-CN", "Heiti TC"},
        {"zh-Hant", "Heiti TC"},
        {"ko-KR", "Apple SD Gothic Neo"},
        {"en-US", "Hiragino Kaku Gothic ProN"},
        {"ja-JP", "Hiragino Kaku Gothic ProN"},
        {nullptr, "Hiragino Kaku Gothic ProN"},
    };
    for (auto [language, first] : cases)
        EXPECT_STREQ(FallbackFontOrderForLanguage(language)[0], first) << (language ? language : "none");
    // A bare "ko" has to match just as "ko-KR" does. The fourth place is checked too, so the order
    // is covered beyond its first font.
    const char* const* korean = FallbackFontOrderForLanguage("ko");
    EXPECT_STREQ(korean[3], "Heiti SC");
}

TEST(ShellPlatformInfo, AnswersComeFromTheDeviceProfileAndAreKept)
{
    const std::string home = ::testing::TempDir() + "shell-platform-info-home";
    // Starts from an empty home, so files from an earlier run cannot influence the answers. The
    // quotes keep a temporary path with spaces in one piece.
    ASSERT_EQ(std::system(("rm -rf '" + home + "' && mkdir -p '" + home + "'").c_str()), 0);
    plat::HostConfig config = plat::HostConfig::Headless();
    config.home = home;
    // Named() fills in the whole device profile, so the languages are replaced after it; the other
    // way round they would be overwritten.
    ASSERT_TRUE(plat::DeviceProfile::Named("iPad6,7", &config.device));
    config.device.languages = {"pt-BR", "en-US"};
    plat::HostConfig::SetCurrent(config);
    // The main bundle and the standard defaults are shared objects. They are reset once the new
    // configuration is current, so that they are built from it and not from an earlier test's.
    plat::ns::Bundle::ResetMain();
    plat::ns::UserDefaults::ResetStandard();

    EXPECT_STREQ(ShellGetDeviceModel(), config.device.model.c_str());
    EXPECT_STREQ(ShellGetDeviceName(), config.device.deviceName.c_str());
    EXPECT_STREQ(ShellGetSystemName(), config.device.systemName.c_str());
    EXPECT_STREQ(ShellGetSystemVersion(), config.device.systemVersion.c_str());
    EXPECT_STREQ(ShellGetVendorIdentifier(), config.device.vendorId.c_str());
    EXPECT_EQ(ShellGetProcessorCount(), config.device.cpuCount);
    // The profile is an iPad6,7, which the table above maps to generation 27 and a density of 264.
    EXPECT_EQ(ShellGetDeviceGeneration(), 27u);
    EXPECT_EQ(ShellGetScreenDPI(), 264.0f);
    EXPECT_TRUE(ShellIsDeviceGenerationInSet());
    // Despite the plural in the name, the answer is the first language of the list alone.
    EXPECT_STREQ(ShellGetPreferredLanguages(), "pt-BR");
    // Portuguese has no order of its own, so this is the default one.
    EXPECT_STREQ(ShellGetFallbackFontOrder()[0], "Hiragino Kaku Gothic ProN");
    // The whole device list: the four in the language's order, the twelve
    // other families, then the end of the list.
    const char* const kFallbacks[16] = {"Hiragino Kaku Gothic ProN",
                                        "Heiti TC",
                                        "Heiti SC",
                                        "Apple SD Gothic Neo",
                                        ".Sukhumvit Set UI",
                                        "AppleGothic",
                                        "Noto Sans Yi",
                                        "Helvetica",
                                        "Helvetica Neue",
                                        "Arial Hebrew",
                                        "Kohinoor Devanagari",
                                        "Kohinoor Bangla",
                                        "Kohinoor Telugu",
                                        "Lao Sangam MN",
                                        "Geeza Pro",
                                        ".LastResort"};
    const char* const* fallbacks = ShellGetFallbackFontNames();
    for (int i = 0; i < 16; ++i)
        EXPECT_STREQ(fallbacks[i], kFallbacks[i]) << i;
    // The list carries no count, so a reader depends on this null after the sixteenth name to know
    // where to stop.
    EXPECT_EQ(fallbacks[16], nullptr);
    EXPECT_EQ(std::string(ShellGetDocumentsPath()), home + "/Documents");
    EXPECT_EQ(std::string(ShellGetLibraryPath()), home + "/Library");
    EXPECT_EQ(std::string(ShellGetCachesPath()), home + "/Library/Caches");
    // No advertising framework by default.
    EXPECT_EQ(ShellGetAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(ShellIsAdvertisingTrackingEnabled());

    // Kept: the same pointer, even after the profile changes.
    const char* model = ShellGetDeviceModel();
    const char* documents = ShellGetDocumentsPath();
    config.device.model = "iPhone5,1";
    plat::HostConfig::SetCurrent(config);
    // EXPECT_EQ on two char pointers compares addresses, unlike EXPECT_STREQ above. Equal text in
    // a new buffer would fail, because callers may hold on to the pointer they were given.
    EXPECT_EQ(ShellGetDeviceModel(), model);
    EXPECT_EQ(ShellGetDocumentsPath(), documents);
    // Still 27, although the current profile now names an iPhone: the generation is kept along
    // with the strings.
    EXPECT_EQ(ShellGetDeviceGeneration(), 27u);
}

TEST(ShellPlatformInfo, BackupExclusionIsSetAndRemoved)
{
    const std::string path = ::testing::TempDir() + "shell-backup-flag";
    // The file must exist before it can carry the flag. Opening it this way empties a file left by
    // an earlier run but does not clear its flag, hence the explicit removal below.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    plat::ns::FileManager::SetExcludedFromBackup(path, false);
    EXPECT_FALSE(ShellSetExcludeFromBackup(path.c_str(), false)) << "nothing to remove";
    EXPECT_TRUE(ShellSetExcludeFromBackup(path.c_str(), true));
    EXPECT_TRUE(plat::ns::FileManager::IsExcludedFromBackup(path));
    EXPECT_TRUE(ShellSetExcludeFromBackup(path.c_str(), false));
    EXPECT_FALSE(plat::ns::FileManager::IsExcludedFromBackup(path));
    // A null path is answered with false instead of being used.
    EXPECT_FALSE(ShellSetExcludeFromBackup(nullptr, true));
}
} // namespace

namespace
{
// Stands for a handler installed before the logger's. It leaves a line the death test can look
// for, then aborts, since a terminate handler must not return.
[[noreturn]] void PreviousHandler()
{
    std::fputs("the previous handler ran\n", stderr);
    std::abort();
}

[[noreturn]] void ThrowUncaught()
{
    // The order matters: the logger passes control to the handler it finds when installed, so this
    // one has to be set first.
    std::set_terminate(&PreviousHandler);
    ShellInstallExceptionLogger();
    // Nothing catches what leaves a thread's function.
    std::thread([] { throw std::runtime_error("the save slot is gone"); }).join();
    // Reached only if the exception did not end the process. The child would still die here, but
    // without the expected output, so the test fails.
    std::abort();
}
} // namespace

// An exception nothing catches is logged with its name, reason and the call
// stack it left, then the handler installed before takes over.
TEST(ShellPlatformInfoDeathTest, AnUncaughtExceptionIsLoggedThenThePreviousHandlerRuns)
{
    // In this style the child process starts the test program afresh instead of continuing from a
    // fork, which suits a statement that starts a thread. The handlers are replaced in that child,
    // so the other tests keep theirs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern fixes the order of the output: the exception's type and reason, then a stack
    // line naming the test program, then the earlier handler's line. The group (.|\n)* lets the
    // rest of the stack span any number of lines.
    EXPECT_DEATH(ThrowUncaught(), "Uncaught exception: std::runtime_error: the save slot is gone\n"
                                  ".*shell_tests(.|\n)*the previous handler ran");
}
