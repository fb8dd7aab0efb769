// The device description: its values read through the installed getters,
// the fallbacks when a getter is missing, and the bit sets composed from
// the platform's facts.
#include <gtest/gtest.h>

#include <string>

#include "engine/web/analytics/AnalyticsEvents.h"
#include "engine/web/analytics/DeviceDescriptionSources.h"

using namespace OrvexEngine::CloudWebService;
using namespace OrvexEngine::Connect;

namespace
{
// Writes the event as JSON and returns it as a std::string, a copy that outlives the local
// CoreString.
std::string Text(CloudServiceEvent& e)
{
    CoreString out;
    ToJsonText(e, out, 0, nullptr);
    return out.c_str();
}

// A plain substring search. Passing the key with its quotes and colon keeps "cpu" from matching
// "cpu_count", but a number at the end also matches a longer number that starts with the same
// digits.
bool Has(const std::string& text, const std::string& field)
{
    return text.find(field) != std::string::npos;
}

class DeviceDescriptionTest : public ::testing::Test
{
protected:
    // The installed getters are shared by the whole process. Putting back an empty set keeps one
    // test's values out of the next, which the fallback test depends on.
    void TearDown() override { SetDeviceDescriptionSources(DeviceDescriptionSources()); }
};

TEST_F(DeviceDescriptionTest, SensorBits)
{
    // The four facts add 1, 8, 16 and 64 in their order here, and a model that starts with
    // "iPhone" adds 32. All together: 134 + 1 + 8 + 16 + 64 + 32 = 255. The cut-off "iPhon" gets
    // no 32, so the whole prefix has to match.
    struct Case
    {
        SensorFacts facts;
        const char* model;
        uint32_t bits;
    };
    // 2 + 4 + 128 = 134 is always there.
    const Case cases[] = {
        {{false, false, false, false}, "iPad7,5", 134},    {{true, false, false, false}, "iPad7,5", 135},
        {{false, true, false, false}, "iPad7,5", 142},     {{false, false, true, false}, "iPad7,5", 150},
        {{false, false, false, false}, "iPhone10,3", 166}, {{false, false, false, true}, "iPod9,1", 198},
        {{true, true, true, true}, "iPhone12,1", 255},     {{false, false, false, false}, "", 134},
        {{false, false, false, false}, "iPhon", 134},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeSensorBits(c.facts, CoreString(c.model)), c.bits) << c.model;
}

TEST_F(DeviceDescriptionTest, DeviceAndGraphicsFlags)
{
    // Both switches off gives the constant part. The first argument adds 0x01000000 and the second
    // 0x02000000, independently of each other.
    EXPECT_EQ(ComposeDeviceFlags(false, false), 0xC0000840u);
    EXPECT_EQ(ComposeDeviceFlags(true, false), 0xC1000840u);
    EXPECT_EQ(ComposeDeviceFlags(false, true), 0xC2000840u);
    EXPECT_EQ(ComposeDeviceFlags(true, true), 0xC3000840u);

    struct Case
    {
        GfxFeatureFacts facts;
        uint32_t flags;
    };
    // The first boolean alone sets 0x40000. 0x400000 needs the other three together: the rows that
    // clear one of them lose it. The remaining device bits pass through, so 0x5 with everything on
    // gives 0x440005.
    const Case cases[] = {
        {{0x5u, false, true, true, true}, 0x400005u},
        {{0x5u, true, true, true, true}, 0x440005u},
        {{0x0u, true, false, true, true}, 0x40000u},
        {{0x0u, false, true, false, true}, 0x0u},
        {{0x0u, false, true, true, false}, 0x0u},
        // A device bit that would land on a named bit is not taken for it.
        {{0x40000u | 0x400000u | 0x3u, false, false, false, false}, 0x3u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeGfxFeatureFlags(c.facts), c.flags) << std::hex << c.facts.deviceFeatureBits;
}

TEST_F(DeviceDescriptionTest, GettersFillBothGroups)
{
    // Getters not assigned here stay unset, so their fields show the fallbacks.
    DeviceDescriptionSources s;
    s.systemName = [] { return CoreString("TestOS"); };
    s.systemVersion = [] { return CoreString("4.2.1"); };
    s.appVersion = [] { return CoreString("2.5"); };
    s.isDebugBuild = [] { return true; };
    s.deviceModel = [] { return CoreString("iPhone10,3"); };
    s.deviceName = [] { return CoreString("Bench phone"); };
    s.processorArchitecture = [] { return CoreString("arm64"); };
    s.processorCount = [] { return 6; };
    s.physicalMemoryMB = [] { return 2048; };
    s.graphicsMemoryMB = [] { return 512; };
    s.screenWidth = [] { return 1334; };
    s.screenHeight = [] { return 750; };
    s.screenDpi = [] { return 326; };
    s.languageCode = [] { return CoreString("pt"); };
    s.hasGyroscope = [] { return true; };
    // This getter feeds the 0x02000000 bit, which turns the constant 0xC0000840 into the
    // 0xC2000840 expected below.
    s.flagSwitchHigh = [] { return true; };
    s.bundleIdentifier = [] { return CoreString("com.example.quest"); };
    s.installMode = [] { return 3; };
    s.buildVersion = [] { return CoreString("2.5.0"); };
    s.buildTags = [] { return dynamic_array<CoreString>{CoreString("beta"), CoreString("eu")}; };
    s.gfxName = [] { return CoreString("Soft GPU"); };
    // The version ends in the same text that gfxDriver returns. That part is cut when the event is
    // written, which leaves "OpenGL ES 3.2".
    s.gfxVersion = [] { return CoreString("OpenGL ES 3.2 Mesa 22.3"); };
    s.gfxDriver = [] { return CoreString("Mesa 22.3"); };
    s.gfxShaderLevel = [] { return 35; };
    s.gfxApi = [] { return 11; };
    s.maxTextureSize = [] { return 8192; };
    s.renderTargetCount = [] { return 8; };
    // Has to come before the event is built, because the constructor already calls some of the
    // getters.
    SetDeviceDescriptionSources(s);

    DeviceInfoEvent info;
    // The constructor reads the identity group only.
    EXPECT_STREQ(info.description.osVersion.c_str(), "TestOS 4.2.1");
    EXPECT_STREQ(info.description.appVersion.c_str(), "2.5");
    EXPECT_TRUE(info.description.debugBuild);
    // Still empty although a getter for it is installed; the model and the CPU count are filled
    // only by CompleteDeviceInfo.
    EXPECT_TRUE(info.description.model.empty());
    EXPECT_EQ(info.description.cpuCount, 0u);

    // Fills the remaining fields in the event's own description, so it must run before the event
    // is turned into text.
    CompleteDeviceInfo(info.description);
    std::string text = Text(info);
    // Listed in the order in which the event writes its fields; the loop below checks that order
    // too.
    const char* fields[] = {
        "\"os_ver\":\"TestOS 4.2.1\"",
        "\"app_ver\":\"2.5\"",
        "\"debug_build\":true",
        "\"build_tags\":[\"beta\",\"eu\"]",
        "\"make\":\"iPhonePlayer\"",
        "\"model\":\"iPhone10,3\"",
        "\"device_name\":\"Bench phone\"",
        "\"cpu\":\"arm64\"",
        "\"cpu_count\":6",
        "\"cpu_freq\":0",
        "\"ram\":2048",
        "\"vram\":512",
        "\"screen\":\"1334 x 750\"",
        "\"dpi\":326",
        "\"lang\":\"pt\"",
        "\"sensors\":167",      // 134 + gyroscope 1 + vibration 32
        "\"flags\":3254782016", // 0xC2000840
        "\"app_name\":\"com.example.quest\"",
        "\"app_install_mode\":\"adhoc\"",
        "\"app_install_store\":\"\"",
        "\"app_build_ver\":\"2.5.0\"",
        "\"gfx_name\":\"Soft GPU\"",
        "\"gfx_ver\":\"OpenGL ES 3.2\"",
        "\"gfx_driver\":\"Mesa 22.3\"",
        "\"gfx_shader\":35",
        "\"gfx_api\":11",
        "\"max_texture_size\":8192",
        "\"render_target_count\":8",
    };
    // Each search starts at the previous match, so a field that is present but too early counts as
    // missing. The assert stops at the first gap, since later searches would start from a wrong
    // place.
    size_t at = 0;
    for (const char* field : fields)
    {
        size_t found = text.find(field, at);
        ASSERT_NE(found, std::string::npos) << field << " in order in " << text;
        at = found;
    }
    EXPECT_FALSE(Has(text, "vr_devices"));
    EXPECT_FALSE(Has(text, "vr_device_name"));
}

// No getter is installed, yet completing and writing the event still works, and each field falls
// back to a value of its own.
TEST_F(DeviceDescriptionTest, MissingSourcesGiveTheFallbacks)
{
    DeviceInfoEvent info;
    CompleteDeviceInfo(info.description);
    std::string text = Text(info);
    // The lone space in "os_ver" is what joins an empty system name and an empty version.
    // 3221227584 is 0xC0000840, the device flags with both switches off, and 134 is the constant
    // part of the sensor bits.
    const char* fields[] = {"\"os_ver\":\" \"",    "\"app_ver\":\"\"",      "\"debug_build\":false",
                            "\"cpu\":\"UNKNOWN\"", "\"screen\":\"0 x 0\"",  "\"dpi\":0",
                            "\"sensors\":134",     "\"flags\":3221227584",  "\"app_install_mode\":\"\"",
                            "\"gfx_api\":0",       "\"app_build_ver\":\"\""};
    for (const char* field : fields)
        EXPECT_TRUE(Has(text, field)) << field << " in " << text;
    // An empty tag list drops its key, unlike the empty strings above, which are still written.
    EXPECT_FALSE(Has(text, "build_tags"));
}

TEST_F(DeviceDescriptionTest, InstallModesAndDriverTextInVersion)
{
    struct Mode
    {
        int32_t mode;
        const char* label;
        const char* store;
    };
    // Modes 1 to 5 have a label and only mode 1 names a store. Values outside that range, negative
    // ones included, give two empty strings.
    const Mode modes[] = {{1, "store", "Apple Store"},
                          {2, "dev_release", ""},
                          {3, "adhoc", ""},
                          {4, "enterprise", ""},
                          {5, "editor", ""},
                          {0, "", ""},
                          {6, "", ""},
                          {-1, "", ""}};
    for (const Mode& m : modes)
    {
        DeviceInfoEvent info;
        // Set directly, without CompleteDeviceInfo: the label and the store are worked out from
        // the mode when the event is written.
        info.description.installMode = m.mode;
        std::string text = Text(info);
        EXPECT_TRUE(Has(text, std::string("\"app_install_mode\":\"") + m.label + "\"")) << m.mode;
        EXPECT_TRUE(Has(text, std::string("\"app_install_store\":\"") + m.store + "\"")) << m.mode;
    }

    struct Version
    {
        const char* version;
        const char* driver;
        const char* reported;
    };
    // The driver text is cut together with the space before it, so "ES 3.0 drv-1 beta" becomes "ES
    // 3.0 beta" with a single space. An empty driver, or one that isn't found, leaves the version
    // as it is.
    const Version versions[] = {
        {"ES 3.0 drv-1", "drv-1", "ES 3.0"},
        {"ES 3.0 drv-1 beta", "drv-1", "ES 3.0 beta"},
        {"drv-1 ES 3.0", "drv-1", "drv-1 ES 3.0"},   // at position 0: kept whole
        {" drv-1 ES 3.0", "drv-1", " drv-1 ES 3.0"}, // at position 1: kept whole
        {"ab drv-1", "drv-1", "ab"},                 // at position 3
        {"ES 3.0", "drv-9", "ES 3.0"},               // not found
        {"ES 3.0", "", "ES 3.0"},
    };
    for (const Version& v : versions)
    {
        DeviceInfoEvent info;
        info.description.gfxVersion = v.version;
        info.description.gfxDriver = v.driver;
        EXPECT_TRUE(Has(Text(info), std::string("\"gfx_ver\":\"") + v.reported + "\"")) << v.version;
    }
}
} // namespace
