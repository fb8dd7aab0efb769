// The "prefs" section of the remote configuration and the typed configuration
// readers, on small documents whose results are written out by hand.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/jobs/BackgroundWorker.h"
#include "engine/web/analytics/RemoteSettingsStore.h"
#include "engine/web/json/JsonReadTransfer.h"

namespace
{
using namespace OrvexEngine::Connect;

// Feeds short JSON documents to the settings store and to the typed readers, then checks entries,
// notifications and converted values. Each store test goes through the fixture's Update, which
// parses the text, hands it to the store and runs the posted main-thread tasks, so the counter is
// current when the test looks at it. The counter is static because the notifier is a plain
// function, and SetUp puts it back to 0. The reader test works on a parsed document directly,
// without the store.
int s_Notified = 0;
void CountNotification()
{
    ++s_Notified;
}

class RemoteSettingsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Notified = 0;
        SetRemoteSettingsUpdatedNotifier(&CountNotification);
    }
    void TearDown() override { SetRemoteSettingsUpdatedNotifier(nullptr); }

    // Runs `text` through the store and the main-thread tasks it posts.
    void Update(const std::string& text)
    {
        CoreString error;
        JsonReadTransfer* reader = LoadJsonDocument(text.c_str(), text.size(), error, 0);
        // A fatal assertion leaves only this helper, not the test that called it, so the test goes
        // on with the store unchanged.
        ASSERT_NE(reader, nullptr) << error.c_str();
        m_Store.Update(*reader);
        // The document is gone before the tests look at the entries, so the store has to hold its
        // own copies of names and texts.
        DestroyJsonDocument(reader);
        if (BackgroundWorker* worker = GetBackgroundWorker())
            worker->RunMainThreadTasks();
    }

    RemoteSettingsStore m_Store;
};
} // namespace

TEST_F(RemoteSettingsStoreTest, PrefsGiveOneEntryPerMemberWithItsKind)
{
    Update(R"({"prefs":{"lives":1,"speed":1.5,"hard":true,"name":"ok","lives":9}})");
    EXPECT_EQ(s_Notified, 1);
    // Five members give four entries, because "lives" appears twice.
    EXPECT_EQ(m_Store.GetCount(), 4u);
    RemoteSettingEntry e;
    ASSERT_TRUE(m_Store.Get("lives", e));
    EXPECT_EQ(e.kind, kRemoteSettingInt);
    EXPECT_EQ(e.intValue, 1); // the first of a repeated key stays
    ASSERT_TRUE(m_Store.Get("speed", e));
    EXPECT_EQ(e.kind, kRemoteSettingFloat);
    EXPECT_EQ(e.floatValue, 1.5);
    ASSERT_TRUE(m_Store.Get("hard", e));
    EXPECT_EQ(e.kind, kRemoteSettingBool);
    EXPECT_TRUE(e.boolValue);
    ASSERT_TRUE(m_Store.Get("name", e));
    EXPECT_EQ(e.kind, kRemoteSettingString);
    EXPECT_STREQ(e.text.c_str(), "ok");
    EXPECT_FALSE(m_Store.Get("missing", e));
}

TEST_F(RemoteSettingsStoreTest, OnlyAnObjectReplacesTheEntries)
{
    Update(R"({"prefs":{"a":1}})");
    // No section at all, a section that is an array and one that is a string: each leaves entry
    // "a" in place and raises no further notification.
    const char* untouched[] = {R"({"other":{}})", R"({"prefs":[1,2]})", R"({"prefs":"x"})"};
    for (const char* text : untouched)
    {
        SCOPED_TRACE(text);
        Update(text);
        EXPECT_EQ(m_Store.GetCount(), 1u);
        EXPECT_EQ(s_Notified, 1);
    }
    // An empty object is still an object: it clears the entries and notifies again.
    Update(R"({"prefs":{}})");
    EXPECT_EQ(m_Store.GetCount(), 0u);
    EXPECT_EQ(s_Notified, 2);
}

TEST(ConfigReaders, BooleansAndUnsignedIntegersConvert)
{
    const std::string text =
        R"({"t":"TRUE","f":"yes","half":0.5,"zero":0,"b":true,"n":null,"u":7,"big":4294967295,"neg":-3.5,"s":"42x"})";
    CoreString error;
    JsonReadTransfer* reader = LoadJsonDocument(text.c_str(), text.size(), error, 0);
    ASSERT_NE(reader, nullptr);
    // Text is true for "TRUE" in capitals and false for "yes"; a number is true when it is not
    // zero, so 0.5 counts as true; null is false but still counts as found.
    struct BoolCase
    {
        const char* name;
        bool expected;
    } bools[] = {{"t", true}, {"f", false}, {"half", true}, {"zero", false}, {"b", true}, {"n", false}};
    for (const BoolCase& c : bools)
    {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a reader that leaves it alone fails.
        bool value = !c.expected;
        EXPECT_TRUE(ReadConfigBool(*reader, value, c.name, 0));
        EXPECT_TRUE(reader->DidReadLastField()) << "the reader's found flag";
        EXPECT_EQ(value, c.expected);
    }
    // Fractions are cut and negatives give 0, so 0.5 and -3.5 both end as 0. Text is read up to
    // the first character that is not a digit, "42x" giving 42, and a boolean gives 0 even when
    // true.
    struct UIntCase
    {
        const char* name;
        uint32_t expected;
    } uints[] = {{"u", 7}, {"big", 4294967295u}, {"neg", 0}, {"half", 0}, {"s", 42}, {"b", 0}};
    for (const UIntCase& c : uints)
    {
        SCOPED_TRACE(c.name);
        uint32_t value = 123;
        EXPECT_TRUE(ReadConfigUInt32(*reader, value, c.name, 0));
        EXPECT_EQ(value, c.expected);
    }
    // An absent member gives false and leaves the value as it was, so callers can preset a
    // default.
    bool kept = true;
    EXPECT_FALSE(ReadConfigBool(*reader, kept, "absent", 0));
    EXPECT_FALSE(reader->DidReadLastField());
    EXPECT_TRUE(kept);
    // Read right after the absent one to show that the found flag is set anew by each read.
    uint32_t present = 0;
    EXPECT_TRUE(ReadConfigUInt32(*reader, present, "u", 0));
    EXPECT_TRUE(reader->DidReadLastField());
    DestroyJsonDocument(reader);
}
