// The online services' settings: stored layout, defaults and reset.
#include <gtest/gtest.h>

#include <string>

#include "engine/web/analytics/OrvexConnectSettings.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Checks what a new settings object holds, what Reset clears and what it leaves, and that an
// object written to bytes reads back with its values. The first test changes fields, resets and
// compares, then tries odd test modes. The second fills an object, reads its bytes into a fresh
// one and walks the described type tree to fix the stored order of the members.
TEST(OrvexConnectSettings, DefaultsAndReset)
{
    auto s = MakeObject<OrvexConnectSettings>();
    EXPECT_FALSE(s->m_Enabled);
    EXPECT_TRUE(s->ads.m_InitializeOnStartup);
    EXPECT_TRUE(s->analytics.m_InitializeOnStartup);
    // Each section is a member of the settings and the ads section is also reached as entry 3 of
    // the list; its owner pointer leads back to this very object.
    EXPECT_EQ(s->services[3], &s->ads);
    EXPECT_EQ(s->ads.m_Owner, s.get());
    s->m_TestMode = true;
    s->m_TestEventUrl = "http://127.0.0.1:1/e";
    s->m_TestInitMode = 2;
    s->ads.m_Enabled = true;
    s->ads.m_GameId = "game";
    s->analytics.m_TestEventUrl = "http://127.0.0.1:1/a";
    s->Reset();
    EXPECT_FALSE(s->m_TestMode);
    EXPECT_EQ(s->m_TestInitMode, 0);
    // Reset returns the mode fields to their defaults but keeps the test addresses, both here and
    // in the analytics section below.
    EXPECT_STREQ(s->m_TestEventUrl.c_str(), "http://127.0.0.1:1/e");
    EXPECT_FALSE(s->ads.m_Enabled);
    EXPECT_TRUE(s->ads.m_GameId.empty());
    EXPECT_STREQ(s->analytics.m_TestEventUrl.c_str(), "http://127.0.0.1:1/a");
    // A mode outside the range is not moved to the nearest valid one: 3 gives 0, not 2.
    for (int mode : {3, -1})
    {
        s->m_TestInitMode = mode;
        EXPECT_EQ(s->GetEffectiveTestInitMode(), 0) << mode;
    }
}

TEST(OrvexConnectSettings, StoredLayoutRoundTrip)
{
    auto s = MakeObject<OrvexConnectSettings>();
    // Starts out false, so a reader that skipped it would be noticed.
    s->m_Enabled = true;
    s->m_TestMode = true;
    s->m_TestEventUrl = "http://127.0.0.1:1/events";
    s->m_TestConfigUrl = "http://127.0.0.1:1/config";
    s->m_TestInitMode = 1;
    s->crashReporting.m_NativeEventUrl = "native";
    s->analytics.m_TestConfigUrl = "analytics-config";
    s->ads.m_Enabled = true;
    s->ads.m_GameId = "g-1";
    s->performanceReporting.m_Enabled = true;
    std::vector<uint8_t> bytes = WriteObject(*s);
    auto back = MakeObject<OrvexConnectSettings>();
    // The reader must use up exactly what the writer produced, with no bytes left over.
    EXPECT_EQ(ReadObject(*back, bytes), bytes.size());
    EXPECT_TRUE(back->m_Enabled && back->m_TestMode);
    EXPECT_STREQ(back->m_TestConfigUrl.c_str(), "http://127.0.0.1:1/config");
    EXPECT_EQ(back->m_TestInitMode, 1);
    EXPECT_STREQ(back->crashReporting.m_NativeEventUrl.c_str(), "native");
    EXPECT_STREQ(back->analytics.m_TestConfigUrl.c_str(), "analytics-config");
    EXPECT_TRUE(back->ads.m_Enabled);
    EXPECT_STREQ(back->ads.m_GameId.c_str(), "g-1");
    EXPECT_TRUE(back->performanceReporting.m_Enabled);

    // The members after the object part, in stored order.
    TypeTree tree = BuildTree(*s);
    std::string described = DescribeTree(tree);
    // A selection, not the full list: members that lie between two entries may go unnamed, since
    // the search below passes over them.
    const char* order[] = {"m_Enabled bool",
                           "m_TestMode bool",
                           "m_TestEventUrl string",
                           "m_TestConfigUrl string",
                           "m_TestInitMode int",
                           "CrashReportingSettings CrashReportingSettings",
                           "m_NativeEventUrl string",
                           "OrvexPurchasingSettings OrvexPurchasingSettings",
                           "OrvexAnalyticsSettings OrvexAnalyticsSettings",
                           "m_InitializeOnStartup bool",
                           "OrvexAdsSettings OrvexAdsSettings",
                           "m_GameId string",
                           "PerformanceReportingSettings PerformanceReportingSettings"};
    size_t at = 0;
    for (const char* item : order)
    {
        // Each search starts where the previous entry was found, so an entry that occurs only
        // before that point fails. This also lets a name that several sections share be matched in
        // the right section, as with m_InitializeOnStartup after the analytics heading.
        size_t found = described.find(item, at);
        ASSERT_NE(found, std::string::npos) << item << "\n" << described;
        at = found;
    }
}
} // namespace
