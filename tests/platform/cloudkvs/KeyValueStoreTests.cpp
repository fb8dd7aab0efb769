/*
 * Checks a key-value store whose contents live in one file shared by several simulated devices.
 * The fixture plays a device by installing a host configuration with its own home and the common
 * store path, then letting the default store be created anew. References to the default store
 * therefore belong to the current device and are fetched again after each switch. Requests are
 * asynchronous: their answers arrive only when the fixture advances the host tick and runs the
 * main run loop.
 */
#include "platform/cloudkvs/KeyValueStore.h"
#include "platform/core/HostConfig.h"
#include "platform/core/HostTick.h"
#include "platform/core/Log.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace plat::cloudkvs;

namespace
{
// Each test begins as device "a" with an empty temporary directory, so no store file exists yet.
class Kvs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        darwin::MarkMainThread();
        ResetHostTicks();
        device("a");
    }
    void TearDown() override
    {
        // The default store, ticks, run loop, main queue and configuration are process-wide, so
        // they are all put back for the next test.
        KeyValueStore::ResetDefault();
        ResetHostTicks();
        ns::RunLoop::Main().reset();
        darwin::ResetMainQueue();
        HostConfig::SetCurrent(HostConfig::Headless());
    }
    // Switches to another "device": its own home, the shared store file.
    void device(const std::string& name, int latency = 2)
    {
        // The old store is dropped before the configuration changes, so the next call to Default()
        // starts under the new one.
        KeyValueStore::ResetDefault();
        HostConfig cfg = HostConfig::Headless();
        cfg.home = dir.path + "/" + name;
        cfg.icloud = dir.path + "/cloud/store.plist";
        cfg.icloudLatency = latency;
        HostConfig::SetCurrent(cfg);
    }
    void tick(int64_t t)
    {
        // The tick must advance first, so that an answer due at t is delivered by this very pass
        // of the run loop.
        BeginHostTick(t);
        ns::RunLoop::Main().runOnce();
    }
    TempDir dir;
};
} // namespace

TEST_F(Kvs, ValuesPersistAndTwoDevicesShareTheFile)
{
    KeyValueStore& a = KeyValueStore::Default();
    EXPECT_TRUE(a.setString("0", "slot zero"));
    EXPECT_TRUE(a.setData("1", {1, 2, 0, 255}));
    EXPECT_EQ(a.stringForKey("0"), "slot zero");
    EXPECT_FALSE(a.dataForKey("0")) << "a string is not bytes";
    EXPECT_EQ(a.dataForKey("1"), (std::vector<uint8_t>{1, 2, 0, 255}));

    device("b");
    KeyValueStore& b = KeyValueStore::Default();
    EXPECT_EQ(b.stringForKey("0"), "slot zero");
    EXPECT_TRUE(b.setString("2", "from b"));
    // Removals have to reach the other device as well as additions, which the last check on device
    // "a" confirms.
    EXPECT_TRUE(b.removeObject("1"));

    device("a");
    KeyValueStore& again = KeyValueStore::Default();
    EXPECT_TRUE(again.synchronize());
    EXPECT_EQ(again.stringForKey("2"), "from b");
    EXPECT_FALSE(again.dataForKey("1"));
}

TEST_F(Kvs, LimitsAreKeptAndWritesPastThemRefused)
{
    KeyValueStore& s = KeyValueStore::Default();
    struct Case
    {
        std::string key;
        size_t valueBytes;
        bool stored;
    };
    // Order matters: 64 is the longest key accepted, and "more" is refused only because "big" has
    // already left fewer than 400 bytes of the total.
    const Case cases[] = {
        {"", 1, false},
        {std::string(64, 'k'), 1, true},
        {std::string(65, 'k'), 1, false},
        {"big", kMaxTotalBytes - 200, true},
        {"more", 400, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.setString(c.key, std::string(c.valueBytes, 'v')), c.stored) << c.key.size() << " " << c.valueBytes;
    EXPECT_FALSE(s.stringForKey("more"));
}

TEST_F(Kvs, AMalformedFileIsReportedAndTheStoreStartsEmpty)
{
    dir.write("cloud/store.plist", "");
    ASSERT_TRUE(std::system(("mkdir -p " + dir.path + "/cloud").c_str()) == 0);
    dir.write("cloud/store.plist", "<plist><dict><key>0</key>");
    std::vector<std::string> lines;
    LogSink old = SetLogSink([&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(KeyValueStore::Default().stringForKey("0"));
    EXPECT_FALSE(KeyValueStore::Default().synchronize());
    // Restored before the assertions, because the sink refers to the local vector and an early
    // return would leave it installed.
    SetLogSink(old);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("malformed"), std::string::npos) << lines[0];
    EXPECT_TRUE(KeyValueStore::Default().setString("0", "fresh")) << "a write replaces the broken file";
    device("b");
    EXPECT_EQ(KeyValueStore::Default().stringForKey("0"), "fresh");
}

TEST_F(Kvs, RequestsAnswerOnTheMainRunLoopAfterTheLatency)
{
    for (int latency : {0, 1, 3})
    {
        SCOPED_TRACE(latency);
        ResetHostTicks();
        device("a", latency);
        KeyValueStore::Default().setString("5", "five");
        std::vector<std::string> answers;
        KeyValueStore::Default().requestString("5",
                                               [&](bool error, const std::string& text)
                                               {
                                                   EXPECT_TRUE(darwin::IsMainThread());
                                                   answers.push_back((error ? "error:" : "") + text);
                                               });
        KeyValueStore::Default().requestData(
            "9", [&](bool error, const std::vector<uint8_t>& bytes)
            { answers.push_back(std::string(error ? "error:" : "") + std::to_string(bytes.size())); });
        // Written by another device before the answer is due: the answer sees it.
        device("b", latency);
        KeyValueStore::Default().setString("5", "five from b");
        // A latency of 0 still waits for one tick, so latencies 0, 1 and 3 are due at ticks 1, 1
        // and 3. With 3, ticks 1 and 2 must stay silent.
        int due = std::max(latency, 1);
        for (int t = 1; t < due; ++t)
        {
            tick(t);
            EXPECT_TRUE(answers.empty()) << "tick " << t;
        }
        tick(due);
        // Answers come in the order of the requests, even though the store that took them has been
        // replaced. Key "9" was never written, so it reports an error with zero bytes.
        EXPECT_EQ(answers, (std::vector<std::string>{"five from b", "error:0"}));
    }
}
