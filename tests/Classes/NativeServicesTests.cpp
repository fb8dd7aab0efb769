// The native-services plugin's internal calls: the key-value store's writes
// (bytes arrive as Base64 text), its answers on the main run loop to the
// scripts' answer entries, the callback kept through a collection, and the
// share sheet's outbox files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Plugins/NativeServices.h"
#include "platform/cloudkvs/KeyValueStore.h"
#include "platform/core/HostConfig.h"
#include "platform/core/HostTick.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TempDir.h"
#include "zaltro/array.h"
#include "zaltro/gc.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace
{
// Stands in for the game's answer class: records what the plugin answers.
class AnswerRecorder final : public System::Object
{
    ZALTRO_DECLARE(AnswerRecorder)

    static inline std::vector<std::string> answers;

    // A null reference is recorded as "<null>", so an answer without text stays distinct from one
    // carrying an empty string.
    static void OnStringAnswer(bool error, Ref<System::String> text)
    {
        answers.push_back(std::string(error ? "error " : "text ") + (text.get() ? text->ToUtf8() : "<null>"));
    }
    static void OnDataAnswer(Ref<System::Object> callback, bool error, Ref<System::String> base64)
    {
        // The object is told apart by its class pointer: "callback" needs a live AnswerRecorder,
        // any other object gives "other", and a null reference gives "none". A callback lost or
        // swapped on the way therefore changes the recorded line.
        const std::string who = callback.get() && callback->klass == AnswerRecorder::StaticClass()
                                    ? "callback"
                                    : (callback.get() ? "other" : "none");
        answers.push_back(who + (error ? " error " : " bytes ") + (base64.get() ? base64->ToUtf8() : "<null>"));
    }
};
} // namespace

ZALTRO_CLASS_NAMED(AnswerRecorder, "", "CloudStore", "Game.dll", zaltro::TypeAttr::Public)
{
    c.StaticMethod<&AnswerRecorder::OnStringAnswer>("OnStringAnswer");
    c.StaticMethod<&AnswerRecorder::OnDataAnswer>("OnDataAnswer");
}

namespace
{
using namespace plat;
using plat::cloudkvs::KeyValueStore;
using String = System::String;

// The cast checks nothing: Fn has to match the signature the plugin registered under that name.
// The tests assert the pointers before the first call, so an unresolved name fails there instead
// of crashing.
template <class Fn> Fn Call(const char* name)
{
    return reinterpret_cast<Fn>(zaltro::ResolveInternalCall(name));
}

class NativeServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(nativeservices::IsRegistered());
        AnswerRecorder::StaticClass();
        // The list is static and outlives the fixture, so answers from an earlier test would
        // otherwise show up in this one.
        AnswerRecorder::answers.clear();
        darwin::MarkMainThread();
        ResetHostTicks();
        // The default store is dropped before the new configuration goes in, so the next Default()
        // call works with this test's own cloud file.
        KeyValueStore::ResetDefault();
        saved = HostConfig::Current();
        HostConfig cfg = HostConfig::Headless();
        cfg.home = dir.path + "/home";
        cfg.icloud = dir.path + "/cloud.plist";
        // Two ticks of latency: the request test sees nothing after one tick and everything after
        // three.
        cfg.icloudLatency = 2;
        HostConfig::SetCurrent(cfg);
    }
    void TearDown() override
    {
        // Stores, ticks, run loop and main queue are shared by the whole process. They are emptied
        // before the saved configuration returns, so work still waiting here cannot run in a later
        // test.
        KeyValueStore::ResetDefault();
        ResetHostTicks();
        ns::RunLoop::Main().reset();
        darwin::ResetMainQueue();
        HostConfig::SetCurrent(saved);
    }
    // The clock carries on between calls: ticks(1) followed by ticks(2) begins ticks 1, 2 and 3.
    // Each tick also runs the main loop once, since that is where the answers are delivered.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            BeginHostTick(++now);
            ns::RunLoop::Main().runOnce();
        }
    }
    TempDir dir;
    HostConfig saved;
    int64_t now = 0;
};

using StoreFn = void (*)(String*, String*);
using RequestStringFn = void (*)(String*);
using RequestDataFn = void (*)(String*, System::Object*);
using ShareFn = int32_t (*)(String*, zaltro::Array<uint8_t>*);

TEST_F(NativeServices, WritesReachTheStoreAsTextAndDecodedBytes)
{
    auto storeString = Call<StoreFn>("Orvex.NativeServices.CloudStore::StoreString");
    auto storeData = Call<StoreFn>("Orvex.NativeServices.CloudStore::StoreData");
    ASSERT_TRUE(storeString && storeData);
    storeString(String::FromUtf8("1t").get(), String::FromUtf8("12/28/2026 20:45:00").get());
    // "AAH/" is the three bytes 0, 1, 255.
    storeData(String::FromUtf8("1").get(), String::FromUtf8("AAH/").get());
    // Text that is not Base64 stores nothing and keeps the earlier bytes.
    storeData(String::FromUtf8("1").get(), String::FromUtf8("not*base64").get());
    // A null key has to be tolerated; the check is that the call returns and leaves key "1" as it
    // was.
    storeData(nullptr, String::FromUtf8("AAH/").get());

    // Dropping the instance makes the reads below go through a new one, so they prove that the
    // values outlived the object that took the writes.
    KeyValueStore::ResetDefault();
    EXPECT_EQ(KeyValueStore::Default().stringForKey("1t"), "12/28/2026 20:45:00");
    EXPECT_EQ(KeyValueStore::Default().dataForKey("1"), (std::vector<uint8_t>{0, 1, 255}));
}

TEST_F(NativeServices, RequestsAreAnsweredOnTheRunLoopToTheScriptsEntries)
{
    // The values are put in directly, so this test does not depend on the plugin's own store
    // calls.
    ASSERT_TRUE(KeyValueStore::Default().setString("0t", "yesterday"));
    ASSERT_TRUE(KeyValueStore::Default().setData("0", {0, 1, 255}));
    auto requestString = Call<RequestStringFn>("Orvex.NativeServices.CloudStore::RequestString");
    auto requestData = Call<RequestDataFn>("Orvex.NativeServices.CloudStore::RequestData");
    ASSERT_TRUE(requestString && requestData);

    requestString(String::FromUtf8("0t").get());
    // Nothing was written under "2t", so the answer is an error with null text.
    requestString(String::FromUtf8("2t").get());
    // The callback is reachable only through the plugin while the answer is due.
    requestData(String::FromUtf8("0").get(), zaltro::New<AnswerRecorder>().get());
    requestData(String::FromUtf8("2").get(), zaltro::New<AnswerRecorder>().get());
    // "0t" holds text, not bytes, so a request for data fails although the key exists. The null
    // callback is passed on and recorded as "none".
    requestData(String::FromUtf8("0t").get(), nullptr);
    // Runs while all five requests are pending and the temporary references are gone. The two
    // "callback" answers below show that the plugin kept its objects alive.
    zaltro::Collect();
    ticks(1);
    EXPECT_TRUE(AnswerRecorder::answers.empty()) << "answers wait for the store's latency";
    ticks(2);
    // Answers are compared in the order of the requests, so reordered delivery fails as well.
    const std::vector<std::string> expected = {
        "text yesterday", "error <null>", "callback bytes AAH/", "callback error <null>", "none error <null>",
    };
    EXPECT_EQ(AnswerRecorder::answers, expected);
}

TEST_F(NativeServices, SharesGoToTheOutboxWithAPictureWhenItIsAPng)
{
    auto share = Call<ShareFn>("Orvex.NativeServices.ShareSheet::Share");
    ASSERT_TRUE(share);
    // Signature and a header chunk of a 3 x 2 picture.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0,    0,   0,   3,   0,    0,    0,    2,    8, 2, 0, 0,  0,   0,   0,   0};
    Ref<zaltro::Array<uint8_t>> picture = zaltro::Array<uint8_t>::New(int64_t(png.size()));
    std::copy(png.begin(), png.end(), picture->begin());
    // Four bytes are too short for the eight-byte PNG signature, whatever they contain.
    Ref<zaltro::Array<uint8_t>> notPicture = zaltro::Array<uint8_t>::New(4);

    // The result is the running number of the share and also names its files: 1 gives share-1.txt
    // and share-1.png. A refused or absent picture still uses up a number and still writes the
    // text.
    EXPECT_EQ(share(String::FromUtf8("Play with me: ").get(), picture.get()), 1);
    EXPECT_EQ(share(String::FromUtf8("no picture").get(), notPicture.get()), 2);
    EXPECT_EQ(share(String::FromUtf8("none at all").get(), nullptr), 3);
    EXPECT_EQ(dir.read("home/Outbox/share-1.txt"), "Play with me: ");
    EXPECT_EQ(dir.read("home/Outbox/share-1.png"), std::string(png.begin(), png.end()));
    EXPECT_EQ(dir.read("home/Outbox/share-2.txt"), "no picture");
    EXPECT_EQ(dir.read("home/Outbox/share-2.png"), "");
    EXPECT_EQ(dir.read("home/Outbox/share-3.txt"), "none at all");
}
} // namespace
