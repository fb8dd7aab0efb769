// Queued events through the producer's data blocks and archive to the
// dispatcher's requests, against a loopback server.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/time/EngineClock.h"
#include "engine/files/LocalFileSystem.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/web/analytics/DataDispatcher.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebTestSupport.h"

extern char** environ;

using namespace OrvexEngine::CloudWebService;
using namespace OrvexEngine::Connect;

namespace
{
QueuedEvent* Event(int n, uint32_t flags = 0)
{
    std::string text = "{\"type\":\"custom\",\"n\":" + std::to_string(n) + "}";
    return QueuedEvent::Create(text.data(), text.size(), flags, 0, nullptr);
}

// Counts the events ("n" values) the server received, over all requests.
std::vector<int> ReceivedNumbers(LoopbackHttpServer& server)
{
    std::vector<int> out;
    for (const LoopbackRequest& q : server.Requests())
        for (size_t at = q.body.find("\"n\":"); at != std::string::npos; at = q.body.find("\"n\":", at + 1))
            out.push_back(std::atoi(q.body.c_str() + at + 4));
    return out;
}

struct Service
{
    explicit Service(const std::string& root) : dispatcher(client)
    {
        producer.Start(root.c_str(), &scheduler);
        producer.SetListener(&dispatcher);
        dispatcher.Init(root.c_str(), buffer, sizeof(buffer), &scheduler);
    }
    ~Service()
    {
        dispatcher.Stop();
        scheduler.WaitIdle();
        scheduler.Shutdown();
        producer.Stop();
    }
    // Runs frames (dispatcher and producer updates, main-thread tasks) until done.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return PumpMainThreadUntil(
            [&]
            {
                dispatcher.Update();
                producer.Update();
                return done();
            });
    }
    CloudJobScheduler scheduler;
    WebRequestRestClient client;
    DataProducer producer;
    DataDispatcher dispatcher;
    char buffer[2048];
};

class DataDispatcherLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartWebRequestSystem();
        m_Server.On("/events",
                    [this](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                    {
                        int status = 200;
                        {
                            std::lock_guard<std::mutex> lock(m_Mutex);
                            if (!m_Statuses.empty())
                            {
                                status = m_Statuses.front();
                                m_Statuses.erase(m_Statuses.begin());
                            }
                        }
                        s.Send(LoopbackHttpServer::Response(status, "{}"));
                    });
        m_Config.eventsURL = m_Server.URL("/events").c_str();
        m_Config.newEventsURL = m_Server.URL("/events").c_str();
    }
    void FailNext(std::vector<int> statuses)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Statuses = std::move(statuses);
    }
    LoopbackHttpServer m_Server;
    DispatchConfig m_Config;
    std::mutex m_Mutex;
    std::vector<int> m_Statuses;
};

TEST_F(DataDispatcherLoopback, GroupsEventsIntoBlocksAndBatches)
{
    // Declared before the services so the folder outlives them: nothing is
    // still writing into it when it is removed.
    TempDir scratch;
    const std::string& root = scratch.path;
    {
        Service service(root);
        m_Config.maxEventsPerRequest = 2;
        ASSERT_TRUE(service.dispatcher.Run(m_Config));
        ASSERT_TRUE(service.producer.BeginSession("{\"appid\":\"a\"}", 3, 300));
        for (int i = 0; i < 7; ++i)
        {
            QueuedEvent* e = Event(i);
            EXPECT_TRUE(service.producer.QueueEvent(e));
            e->Release();
        }
        service.scheduler.WaitIdle();
        service.producer.EndSession();
        ASSERT_TRUE(service.PumpUntil([&] { return ReceivedNumbers(m_Server).size() >= 7; }));
        // Sent blocks leave the archive once their answers are handled, which
        // a slow (sanitized, loaded) run reaches a few frames later.
        service.PumpUntil(
            [&]
            {
                std::error_code ec;
                return std::filesystem::is_empty(root, ec) && !ec;
            });
    }
    // The first full block of 3 went out at once as requests of 2 and 1; the
    // second, closed while the first was being sent, and the 7th event, closed
    // with the session, waited in the archive and followed from there.
    std::vector<int> got = ReceivedNumbers(m_Server);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].Header("event_count"), "2");
    EXPECT_EQ(requests[1].Header("event_count"), "1");
    EXPECT_EQ(requests[0].Header("continuous_request"), "1");
    EXPECT_EQ(requests[1].Header("continuous_request"), "2");
    EXPECT_EQ(requests[0].Header("data_retry_count"), "1");
    EXPECT_EQ(requests[0].Header("expired_session_dropped"), "0");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].Header("data_block_id"),
              DataBlockId(requests[0].body.data(), requests[0].body.size()).c_str());
    EXPECT_EQ(
        requests[0].body,
        "{\"header\":{\"appid\":\"a\"},\"events\":[{\"type\":\"custom\",\"n\":0},{\"type\":\"custom\",\"n\":1}]}");
    EXPECT_TRUE(std::filesystem::is_empty(root));
}

TEST_F(DataDispatcherLoopback, LineProtocolBody)
{
    // Declared before the services so the folder outlives them: nothing is
    // still writing into it when it is removed.
    TempDir scratch;
    const std::string& root = scratch.path;
    Service service(root);
    m_Config.protocol = 2;
    ASSERT_TRUE(service.dispatcher.Run(m_Config));
    ASSERT_TRUE(service.producer.BeginSession("{\"appid\":\"a\"}", 300, 300));
    QueuedEvent* e = Event(1, kEventFlagDispatchNow);
    service.producer.QueueEvent(e);
    e->Release();
    ASSERT_TRUE(service.PumpUntil([&] { return m_Server.RequestCount() == 1; }));
    EXPECT_EQ(m_Server.Requests()[0].body, "{\"common\":{\"appid\":\"a\"}}\n{\"type\":\"custom\",\"n\":1}\n");
}

TEST_F(DataDispatcherLoopback, RetriesWithBackOffThenDeliversOnce)
{
    // Declared before the services so the folder outlives them: nothing is
    // still writing into it when it is removed.
    TempDir scratch;
    const std::string& root = scratch.path;
    Service service(root);
    m_Config.retryDelays = {1, 1, 1};
    FailNext({503, 500});
    ASSERT_TRUE(service.dispatcher.Run(m_Config));
    ASSERT_TRUE(service.producer.BeginSession("{}", 300, 300));
    QueuedEvent* e = Event(9, kEventFlagDispatchNow);
    service.producer.QueueEvent(e);
    e->Release();
    double start = ReadEngineClock();
    ASSERT_TRUE(service.PumpUntil([&] { return m_Server.RequestCount() == 3 && service.dispatcher.IsReady(); }));
    EXPECT_GE(ReadEngineClock() - start, 2.0);
    auto requests = m_Server.Requests();
    EXPECT_EQ(requests[0].Header("data_retry_count"), "1");
    EXPECT_EQ(requests[1].Header("data_retry_count"), "2");
    EXPECT_EQ(requests[2].Header("data_retry_count"), "3");
    EXPECT_EQ(requests[0].Header("data_block_id"), requests[2].Header("data_block_id"));
    EXPECT_EQ(requests[0].body, requests[2].body);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    service.PumpUntil([] { return true; });
    EXPECT_EQ(m_Server.RequestCount(), 3u);
}

TEST_F(DataDispatcherLoopback, ClientErrorDropsTheBatch)
{
    // Declared before the services so the folder outlives them: nothing is
    // still writing into it when it is removed.
    TempDir scratch;
    const std::string& root = scratch.path;
    Service service(root);
    FailNext({404});
    ASSERT_TRUE(service.dispatcher.Run(m_Config));
    ASSERT_TRUE(service.producer.BeginSession("{}", 300, 300));
    QueuedEvent* e = Event(4, kEventFlagDispatchNow);
    service.producer.QueueEvent(e);
    e->Release();
    ASSERT_TRUE(service.PumpUntil([&] { return m_Server.RequestCount() == 1 && service.dispatcher.IsReady(); }));
    EXPECT_EQ(service.dispatcher.GetRetryWait(), 0.0);
    EXPECT_TRUE(std::filesystem::is_empty(root));
}

namespace
{
// The local files under one folder, except that nothing there can be deleted.
class UndeletableFolder : public LocalFileSystemPosix
{
public:
    explicit UndeletableFolder(std::string root) : m_Root(std::move(root)) {}
    bool HandlesPath(const char* path) override { return std::string(path).rfind(m_Root, 0) == 0; }
    bool Delete(FileEntry&, bool) override { return false; }

private:
    std::string m_Root;
};
} // namespace

// A delivered block whose folder stays is marked "d" and reported by an
// error event in the block's protocol.
TEST_F(DataDispatcherLoopback, ADeliveredBlockThatCannotBeDeletedIsReported)
{
    TempDir scratch;
    const std::string& root = scratch.path;
    UndeletableFolder files(root);
    ASSERT_TRUE(GetVirtualFileSystem().Mount(&files));
    {
        Service service(root);
        ASSERT_TRUE(service.dispatcher.Run(m_Config));
        ASSERT_TRUE(service.producer.BeginSession("{\"h\":1}", 300, 300));
        QueuedEvent* e = Event(4, kEventFlagDispatchNow);
        service.producer.QueueEvent(e);
        e->Release();
        ASSERT_TRUE(service.PumpUntil([&] { return m_Server.RequestCount() == 2 && service.dispatcher.IsReady(); }));
        std::vector<std::string> folders;
        for (const auto& entry : std::filesystem::directory_iterator(root))
            folders.push_back(entry.path().filename().string());
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root) / folders[0] / "d"));
        const LoopbackRequest report = m_Server.Requests()[1];
        EXPECT_EQ(report.body,
                  "{\"header\":{\"h\":1},\"events\":[{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\","
                  "\"custom_params\":{\"path\":\"" +
                      root + "\",\"folder\":\"" + folders[0] +
                      "\",\"files\":[{\"name\":\"e\",\"result\":0,\"locked\":0},"
                      "{\"name\":\"s\",\"result\":0,\"locked\":0}]}}]}");
        EXPECT_EQ(report.Header("event_count"), "1");
    }
    GetVirtualFileSystem().Unmount(&files);
}

// A stop while a request is out: its answer still lets the block go, so the
// next run sends again (delivered events are not sent twice).
TEST_F(DataDispatcherLoopback, AnAnswerAfterAStopLeavesTheDispatcherFreeForTheNextRun)
{
    // Declared before the services so the folder outlives them: nothing is
    // still writing into it when it is removed.
    TempDir scratch;
    const std::string& root = scratch.path;
    // The first answer is held until the dispatcher was stopped. The gate is
    // shared with the server's thread, which may still be leaving it when the
    // test body ends.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        void Open()
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
            cv.notify_all();
        }
    };
    auto gate = std::make_shared<Gate>();
    m_Server.On("/events",
                [gate](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                {
                    {
                        std::unique_lock<std::mutex> lock(gate->mutex);
                        gate->cv.wait(lock, [&] { return gate->open; });
                    }
                    s.Send(LoopbackHttpServer::Response(200, "{}"));
                });
    struct OpenAtExit
    {
        std::shared_ptr<Gate> gate;
        ~OpenAtExit() { gate->Open(); }
    } openAtExit{gate};
    Service service(root);
    ASSERT_TRUE(service.dispatcher.Run(m_Config));
    ASSERT_TRUE(service.producer.BeginSession("{}", 300, 300));
    QueuedEvent* first = Event(1, kEventFlagDispatchNow);
    service.producer.QueueEvent(first);
    first->Release();
    ASSERT_TRUE(service.PumpUntil([&] { return m_Server.RequestCount() == 1; }));
    service.dispatcher.Stop();
    gate->Open();
    ASSERT_TRUE(service.PumpUntil([&] { return service.dispatcher.IsReady(); }));

    ASSERT_TRUE(service.dispatcher.Run(m_Config));
    QueuedEvent* second = Event(2, kEventFlagDispatchNow);
    service.producer.QueueEvent(second);
    second->Release();
    EXPECT_TRUE(service.PumpUntil([&] { return ReceivedNumbers(m_Server).size() >= 2; }));
    EXPECT_EQ(ReceivedNumbers(m_Server), (std::vector<int>{1, 2}));
}

// The child half of the restart test: queues events that are archived at
// once, then dies without closing anything.
TEST(DataArchiveChild, QueueThenDie)
{
    const char* root = std::getenv("ORVEX_ARCHIVE_CHILD_ROOT");
    if (root == nullptr)
        GTEST_SKIP() << "run by the restart test";
    CreateVirtualFileSystem();
    CloudJobScheduler scheduler;
    DataProducer producer;
    producer.Start(root, &scheduler);
    producer.BeginSession("{\"appid\":\"child\"}", 300, 300);
    for (int i = 0; i < 5; ++i)
    {
        QueuedEvent* e = Event(100 + i, kEventFlagPersistNow);
        producer.QueueEvent(e);
        e->Release();
    }
    scheduler.WaitIdle();
    _exit(0);
}

TEST_F(DataDispatcherLoopback, ArchiveSurvivesARestart)
{
    // Declared before the services so the folder outlives them: nothing is
    // still writing into it when it is removed.
    TempDir scratch;
    const std::string& root = scratch.path;
    std::string env = "ORVEX_ARCHIVE_CHILD_ROOT=" + root;
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e)
        envp.push_back(*e);
    envp.push_back(env.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=DataArchiveChild.QueueThenDie";
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_FALSE(std::filesystem::is_empty(root));

    {
        Service service(root);
        ASSERT_TRUE(service.dispatcher.Run(m_Config));
        ASSERT_TRUE(service.PumpUntil([&] { return m_Server.RequestCount() >= 1 && service.dispatcher.IsReady(); }));
    }
    EXPECT_EQ(ReceivedNumbers(m_Server), (std::vector<int>{100, 101, 102, 103, 104}));
    EXPECT_NE(m_Server.Requests()[0].body.find("\"appid\":\"child\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(root));
    {
        // Nothing is sent twice.
        Service again(root);
        ASSERT_TRUE(again.dispatcher.Run(m_Config));
        again.scheduler.WaitIdle();
        again.PumpUntil([&] { return again.dispatcher.IsReady(); });
    }
    EXPECT_EQ(m_Server.RequestCount(), 1u);
}

TEST(DataBlockArchive, LinesReadBackWithTheirFlags)
{
    CreateVirtualFileSystem();
    // Declared before the services so the folder outlives them: nothing is
    // still writing into it when it is removed.
    TempDir scratch;
    const std::string& root = scratch.path;
    std::filesystem::create_directories(root + "/1700000000.00000001");
    {
        FILE* f = std::fopen((root + "/1700000000.00000001/e").c_str(), "wb");
        std::fputs("(3){\"a\":1}\n(x){\"b\":2}\n{\"c\":3}\n\n{\"cut\":", f);
        std::fclose(f);
        f = std::fopen((root + "/1700000000.00000001/s").c_str(), "wb");
        std::fputs("{\"h\":1}", f);
        std::fclose(f);
    }
    DataBlock block;
    block.root = root.c_str();
    char buffer[8];
    ASSERT_TRUE(block.LoadFromArchive("1700000000.00000001", buffer, sizeof(buffer)));
    ASSERT_EQ(block.events.size(), 3u);
    EXPECT_EQ(block.events[0]->flags, 3u);
    EXPECT_STREQ(block.events[0]->text.c_str(), "{\"a\":1}");
    EXPECT_EQ(block.events[1]->flags, 0u);
    EXPECT_STREQ(block.events[1]->text.c_str(), "(x){\"b\":2}");
    EXPECT_STREQ(block.header.c_str(), "{\"h\":1}");
    EXPECT_EQ(block.id, 1700000000ull);
    EXPECT_EQ(block.created, 17000u);
}
} // namespace
