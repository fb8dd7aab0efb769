// Native plug-in messages: posted from any thread, delivered on the main
// thread in posting order to the named game object, with the fixed console
// lines when the object or a receiver is missing.
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/log/Console.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/platform-ios/PluginMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// One message as the receiver saw it. The tests compare these in the order of arrival, together
// with the thread they arrived on.
struct Heard
{
    std::string object;
    std::string method;
    std::string text;
    bool onMainThread;
};
// Filled by Receive without a lock, which holds as long as messages are delivered on the test's
// own thread. SetUp empties both this list and the console text.
std::vector<Heard> s_Heard;
std::string s_Console;
// Methods the receiver has; any other name finds no receiver.
const char* const kKnownMethods[] = {"OnPlugin", "Repost"};

// Stands at the end of the delivery path in place of the scripts. Returning false for an unknown
// method is what leads to the "does not have receiver" console line; a known method is recorded
// and answered with true.
bool Receive(GameObject& target, const char* method, void* argument)
{
    bool known = false;
    for (const char* m : kKnownMethods)
        known = known || std::string(method) == m;
    if (!known)
        return false;
    // The argument arrives as a managed string object, so it is converted before it can be
    // compared or kept.
    const std::string text = ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(argument)).c_str();
    s_Heard.push_back({target.GetName(), method, text, CurrentThreadIsMainThread()});
    // Handling a message may post another one: it arrives in the same pass.
    if (std::string(method) == "Repost" && text == "first")
        PluginSendMessage(target.GetName(), "Repost", "second");
    return true;
}

// Appends instead of replacing, so a line printed in several pieces is still whole, and goes by
// the length, so the text needs no terminating zero.
void CaptureConsole(void*, const char* text, size_t length)
{
    s_Console.append(text, length);
}

// Starts the engine parts once per process and builds a small scene, Root with Child below it,
// anew for each test. The receiver and the console hook are installed last and removed first, so
// they see just what the test itself causes.
class PluginMessageQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs before each test, but the registration and the scripting runtime must be
        // started a single time.
        static bool s_Started = false;
        if (!s_Started)
        {
            s_Started = true;
            // Other tests in the same process may have registered the classes already; the base
            // class being known stands for the whole set.
            if (TypeRegistry::FindByClassID(kClassID_Object) == nullptr)
                RegisterAllNativeClasses();
            TypeRegistry::BuildRuntimeTypeIndices();
            MessageDispatcher::Initialize();
            if (!IsScriptingRuntimeInitialized())
            {
                const char* argv[] = {""};
                ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
            }
        }
        // Receive records whether it ran on the main thread, so the thread that runs the test has
        // to be declared as such.
        SetMainThreadID(CurrentThreadID());
        // The null pointer ends the list of component names.
        root = CreateGameObject("Root", "Transform", nullptr);
        child = CreateGameObject("Child", "Transform", nullptr);
        child->GetTransformPtr()->SetParent(root->GetTransformPtr());
        s_Heard.clear();
        s_Console.clear();
        SetPluginMessageReceiver(&Receive);
        SetConsolePrintHook(&CaptureConsole, nullptr);
    }
    void TearDown() override
    {
        SetConsolePrintHook(nullptr, nullptr);
        // The hook and the receiver go before the last delivery pass, so leftover messages are
        // taken off the queue without being recorded.
        SetPluginMessageReceiver(nullptr);
        DeliverPluginMessages(); // nothing left for the next test
        // The child pair is destroyed while the parent it is attached to still exists.
        Object::DestroyObject(child->GetTransformPtr());
        Object::DestroyObject(child);
        Object::DestroyObject(root->GetTransformPtr());
        Object::DestroyObject(root);
    }
    GameObject* root = nullptr;
    GameObject* child = nullptr;
};

TEST_F(PluginMessageQueueTest, PostsFromSeveralThreadsArriveInTheirOrderOnTheMainThread)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // Counts the threads that are still posting and keeps the delivery loop below going.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &running]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    const std::string text = std::to_string(t) + ":" + std::to_string(i);
                    // The text dies at the end of this turn, while delivery may come much later,
                    // so the queue has to hold a copy of its own.
                    PluginSendMessage("Root", "OnPlugin", text.c_str());
                }
                // Lowered after a thread's last post: once the count is 0, all 800 messages have
                // been posted.
                running.fetch_sub(1);
            });
    // Delivery passes run while the threads still post.
    while (running.load() > 0)
        DeliverPluginMessages();
    for (std::thread& t : threads)
        t.join();
    // Picks up messages posted after the loop's last pass had finished but before the count was
    // seen at 0.
    DeliverPluginMessages();

    ASSERT_EQ(s_Heard.size(), size_t(kThreads * kPerThread));
    // Holds the index expected next from each thread. Order is required within a thread, not
    // between threads: 0:0, 2:0, 0:1 passes, while 0:1 before 0:0 fails.
    int next[kThreads] = {};
    for (const Heard& h : s_Heard)
    {
        EXPECT_TRUE(h.onMainThread);
        EXPECT_EQ(h.object, "Root");
        const size_t colon = h.text.find(':');
        ASSERT_NE(colon, std::string::npos) << h.text;
        const int thread = std::stoi(h.text.substr(0, colon));
        const int index = std::stoi(h.text.substr(colon + 1));
        // The number is used as an index into next, so a wrong one has to end the test here.
        ASSERT_TRUE(thread >= 0 && thread < kThreads);
        EXPECT_EQ(index, next[thread]) << "thread " << thread << " out of order";
        next[thread] = index + 1;
    }
    EXPECT_EQ(s_Console, "");
}

TEST_F(PluginMessageQueueTest, DeliveryFindsItsTargetOrPrintsWhyNot)
{
    // One post and everything it may cause. A row expects either a delivery or a console line,
    // with the other one empty.
    struct Case
    {
        const char* object;
        const char* method;
        const char* message;
        const char* heard;   // "object.method(text)" or empty
        const char* console; // what was printed
    };
    // A path with a leading slash starts at an object without a parent: /Root/Child finds the
    // child, /Child does not, because Child hangs below Root.
    const Case cases[] = {
        {"Root", "OnPlugin", "hello", "Root.OnPlugin(hello)", ""},
        {"Root/Child", "OnPlugin", "", "Child.OnPlugin()", ""},
        {"/Root/Child", "OnPlugin", "x", "Child.OnPlugin(x)", ""},
        {"/Child", "OnPlugin", "x", "", "SendMessage: object /Child not found!\n"},
        {"Missing", "OnPlugin", "x", "", "SendMessage: object Missing not found!\n"},
        {"Root", "NoSuchMethod", "x", "",
         "SendMessage: object Root does not have receiver for function NoSuchMethod!\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.object);
        s_Heard.clear();
        s_Console.clear();
        PluginSendMessage(c.object, c.method, c.message);
        DeliverPluginMessages();
        // Joins all deliveries into one text, so a message delivered twice fails the comparison
        // just as a lost one does.
        std::string heard;
        for (const Heard& h : s_Heard)
            heard += h.object + "." + h.method + "(" + h.text + ")";
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(s_Console, c.console);
        // Dropped either way: a second pass delivers nothing.
        s_Heard.clear();
        DeliverPluginMessages();
        EXPECT_TRUE(s_Heard.empty());
    }
}

TEST_F(PluginMessageQueueTest, APostMadeWhileHandlingIsDeliveredInTheSamePassAfterTheOthers)
{
    // Handling "first" posts "second" while "after" is already waiting, so the new message lines
    // up behind it.
    PluginSendMessage("Root", "Repost", "first");
    PluginSendMessage("Root", "OnPlugin", "after");
    DeliverPluginMessages();
    std::vector<std::string> texts;
    for (const Heard& h : s_Heard)
        texts.push_back(h.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "after", "second"}));
}

TEST(PluginMessageValue, CopiesAreDeepAndNestingBeyondTenConvertsToNull)
{
    PluginMessageValue leaf;
    leaf.kind = PluginMessageValue::kString;
    leaf.SetString("abc", 3);
    PluginMessageValue nested = leaf;
    // Each turn wraps the value so far in an array of one element, which leaves eleven arrays
    // around the string. As outer is destroyed at the end of each turn, the assignment back to
    // nested must copy the whole tree.
    for (int depth = 0; depth < 11; ++depth)
    {
        PluginMessageValue outer;
        outer.kind = PluginMessageValue::kArray;
        outer.SetArray(&nested, 1);
        nested = outer;
    }
    // Changes the source after it was copied; a copy that shared its text would show "changed" at
    // the bottom of the nest.
    leaf.SetString("changed", 7);
    // Twelve levels: the array at depth 11 and the string at 12 are cut off.
    const PluginMessageValue* v = &nested;
    for (int depth = 0; depth < 11; ++depth)
    {
        ASSERT_EQ(v->kind, PluginMessageValue::kArray);
        ASSERT_EQ(v->arrayCount, 1);
        v = &v->array[0];
    }
    EXPECT_STREQ(v->string, "abc") << "the copy kept its own text";
    // Starts the conversion beyond the depth limit, so even this plain string, which has nothing
    // nested in it, becomes null.
    EXPECT_EQ(ConvertPluginMessageValue(*v, kMaxPluginMessageDepth + 1), nullptr);
    PluginMessageValue none;
    // A value whose kind was never set also converts to null.
    EXPECT_EQ(ConvertPluginMessageValue(none), nullptr);
}
} // namespace
