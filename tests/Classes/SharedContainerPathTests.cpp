// The native container lookup the save slots call: a listed group gives its
// folder as an independent C-heap copy; any other gives null and the log line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/core/HostConfig.h"
#include "platform/foundation/Bundle.h"

// Declared with C linkage. The caller owns the returned buffer and releases it with free.
extern "C" char* SharedContainerPathForGroup(const char* groupIdentifier);

namespace
{
// mkdtemp replaces the X characters in place, so the pattern must be a writable array. A failure
// gives an empty string.
std::string MakeDir()
{
    char pattern[] = "/tmp/orvex-container-XXXXXX";
    return ::mkdtemp(pattern) ? pattern : "";
}

TEST(SharedContainerPath, ListedGroupsOnly)
{
    plat::HostConfig saved = plat::HostConfig::Current();
    std::string bundle = MakeDir(), home = MakeDir();
    plat::HostConfig cfg;
    cfg.bundle = bundle;
    cfg.home = home;
    plat::HostConfig::SetCurrent(cfg);
    // The temporary stream closes at the end of this statement, so the plist is complete on disk
    // before the lookup.
    std::ofstream(bundle + "/Info.plist") << "<plist><dict><key>OrvexStandInAppGroups</key>"
                                             "<array><string>group.orvex.sample</string></array></dict></plist>";
    // Drops any main bundle left from earlier, now that the new configuration and plist are in
    // place.
    plat::ns::Bundle::ResetMain();

    char* first = SharedContainerPathForGroup("group.orvex.sample");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first), home + "/AppGroups/group.orvex.sample");
    std::free(first);
    // The first copy has already been freed, so this call has to deliver a valid buffer of its
    // own.
    char* second = SharedContainerPathForGroup("group.orvex.sample");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second), home + "/AppGroups/group.orvex.sample");
    std::free(second);

    // Capturing starts after the successful lookups, so the log line found belongs to the refused
    // group.
    testing::internal::CaptureStderr();
    EXPECT_EQ(SharedContainerPathForGroup("group.not.entitled"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Fail to call NSFileManager sharing"), std::string::npos);

    plat::ns::Bundle::ResetMain();
    plat::HostConfig::SetCurrent(saved);
    std::filesystem::remove_all(bundle);
    std::filesystem::remove_all(home);
}
} // namespace
