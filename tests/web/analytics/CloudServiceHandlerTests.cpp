// The analytics service handler: its folders, file downloads with their
// ETags, the service folder's files and its start and stop.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/web/analytics/CloudJobScheduler.h"
#include "engine/web/analytics/CloudWebServicesManager.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebTestSupport.h"

using namespace OrvexEngine::CloudWebService;

namespace
{
// Runs the analytics handler against a temporary folder and a loopback HTTP server. The folder
// callback captures nothing, so it finds the test's root through this global, which SetUp must
// fill before a handler starts. Results arrive through Listener, which keeps each as one string
// with bars between its parts. Downloads are awaited by pumping the main thread and calling
// Update, file reads by waiting for the scheduler to go idle. The last test uses CloudJobScheduler
// alone and reads its worker's niceness.
std::string s_Documents;

struct Listener : ICloudServiceHandlerListener
{
    void OnFileDownloaded(const CoreString& name, const CoreString& etag, bool changed, uint32_t code) override
    {
        // The wait for downloads takes the same lock, so the list can grow while the test polls
        // its size.
        std::lock_guard<std::mutex> lock(mutex);
        downloads.push_back(std::string(name.c_str()) + "|" + etag.c_str() + "|" + (changed ? "changed" : "same") +
                            "|" + std::to_string(code));
    }
    void OnFileRead(const CoreString& name, const CoreString& text, bool success) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        reads.push_back(std::string(name.c_str()) + "|" + text.c_str() + "|" + (success ? "ok" : "failed"));
    }
    std::mutex mutex;
    std::vector<std::string> downloads, reads;
};

class CloudServiceHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartWebRequestSystem();
        // The process id keeps test runs at the same time apart. Ids are reused, so a folder left
        // by an earlier run is removed first.
        s_Documents = (std::filesystem::temp_directory_path() / ("web_cloud_" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(s_Documents);
        CloudServiceFolders folders;
        folders.persistentDataPath = [] { return CoreString(s_Documents.c_str()); };
        SetCloudServiceFolders(folders);
        // The reply repeats the request body after a fixed text, which lets a test see in the
        // saved file what was sent.
        m_Server.On("/config", [](const LoopbackRequest& q, const LoopbackHttpServer::Responder& s)
                    { s.Send(LoopbackHttpServer::Response(200, "{\"connect\":{}}|" + q.body, "ETag: \"v7\"\r\n")); });
        m_Server.On("/other", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                    { s.Send(LoopbackHttpServer::Response(200, "other")); });
    }
    // A handler is a local of the test body, so it is already destroyed when the folder is removed
    // here.
    void TearDown() override { std::filesystem::remove_all(s_Documents); }
    LoopbackHttpServer m_Server;
};

TEST_F(CloudServiceHandlerTest, FoldersAndFiles)
{
    CloudServiceHandler handler(kCloudServiceAnalytics, "Analytics");
    // Writing fails before Start. The folder path depends on the project name that Start is given.
    EXPECT_FALSE(handler.WriteFile("values", "x", 1));
    ASSERT_TRUE(handler.Start("proj", 0));
    // A second start is refused while the handler runs; after Stop it may start again, as below.
    EXPECT_FALSE(handler.Start("proj", 0));
    EXPECT_EQ(handler.GetServiceFolder(), (s_Documents + "/Orvex/proj/Analytics").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(s_Documents + "/Orvex/proj/Analytics/ArchivedEvents"));
    EXPECT_TRUE(handler.WriteFile("values", "{\"a\":1}", 7));
    CoreString text;
    EXPECT_TRUE(handler.ReadFile("values", text));
    EXPECT_STREQ(text.c_str(), "{\"a\":1}");
    Listener listener;
    handler.SetListener(&listener);
    EXPECT_TRUE(handler.ReadFileAsync("values"));
    // The read is only queued at this point. Waiting for the scheduler ensures that the callback
    // has run before the list is looked at.
    handler.GetScheduler().WaitIdle();
    ASSERT_EQ(listener.reads.size(), 1u);
    EXPECT_EQ(listener.reads[0], "values|{\"a\":1}|ok");
    EXPECT_TRUE(handler.Stop());
    EXPECT_FALSE(handler.Stop());
    // A stopped handler refuses the event and takes no ownership, so the test releases its own
    // reference.
    QueuedEvent* e = QueuedEvent::Create("{}", 2, 0, 0, nullptr);
    EXPECT_FALSE(handler.QueueEvent(e));
    e->Release();

    // Flags 3 empty both folders before use.
    std::ofstream((s_Documents + "/Orvex/proj/Analytics/ArchivedEvents/stale").c_str()) << "x";
    // The file "values" from the first run and the "stale" file just planted must both be gone,
    // which covers the service folder and the archive.
    ASSERT_TRUE(handler.Start("proj", 3));
    EXPECT_FALSE(std::filesystem::exists(s_Documents + "/Orvex/proj/Analytics/values"));
    // The archive folder itself must still exist, because is_empty throws for a missing path.
    EXPECT_TRUE(std::filesystem::is_empty(s_Documents + "/Orvex/proj/Analytics/ArchivedEvents"));
}

TEST_F(CloudServiceHandlerTest, DownloadsRunInTurnWithTheirETags)
{
    CloudServiceHandler handler(kCloudServiceAnalytics, "Analytics");
    Listener listener;
    handler.SetListener(&listener);
    ASSERT_TRUE(handler.Start("proj", 0));
    // This tag equals the one the server sends and the next one does not. The server answers 200
    // either way, so "same" or "changed" comes from comparing tags and not from a 304 status.
    HeaderPairs same = {{CoreString("If-None-Match"), CoreString("\"v7\"")}};
    HeaderPairs differs = {{CoreString("If-None-Match"), CoreString("\"v6\"")}};
    // A body turns the request into a POST; the next download passes null and goes out as a GET.
    ASSERT_TRUE(handler.DownloadFile("config", m_Server.URL("/config").c_str(), &same, "{\"common\":{}}"));
    ASSERT_TRUE(handler.DownloadFile("config2", m_Server.URL("/config").c_str(), &differs, nullptr));
    ASSERT_TRUE(handler.DownloadFile("other", m_Server.URL("/other").c_str(), nullptr, nullptr));
    ASSERT_TRUE(PumpMainThreadUntil(
        [&]
        {
            // Update has to be called inside the wait so that the handler can move on through its
            // three queued downloads.
            handler.Update();
            std::lock_guard<std::mutex> lock(listener.mutex);
            return listener.downloads.size() == 3;
        }));
    EXPECT_EQ(listener.downloads[0], "config|\"v7\"|same|200");
    EXPECT_EQ(listener.downloads[1], "config2|\"v7\"|changed|200");
    // Without an ETag in the reply the second part is empty, and the file counts as changed.
    EXPECT_EQ(listener.downloads[2], "other||changed|200");
    auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[1].method, "GET");
    CoreString text;
    // The file is saved even though its tag was reported as the same. The text before the bar is
    // the server's, and the text after it is the body that was posted.
    EXPECT_TRUE(handler.ReadFile("config", text));
    EXPECT_STREQ(text.c_str(), "{\"connect\":{}}|{\"common\":{}}");
}

} // namespace

// The service's worker runs below normal priority: niceness 10, or the
// process's own when that is already lower (raising it back needs privileges).
TEST(CloudJobSchedulerTest, TheWorkerRunsBelowNormalPriority)
{
    // getpriority may return -1 as a real niceness, so a failure shows only in errno, which must
    // be cleared first.
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    CloudJobScheduler scheduler;
    // The value -100 lies outside the range of niceness, so a job that never ran cannot match by
    // chance.
    std::atomic<int> workerNice{-100};
    std::atomic<bool> ran{false};
    ASSERT_TRUE(scheduler.Schedule(
        [&]
        {
            // Linux keeps niceness per thread, so the worker asks with its own thread id.
            workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
            ran = true;
        }));
    // The job writes to locals by reference, so it must finish before they are read or go out of
    // scope.
    scheduler.WaitIdle();
    ASSERT_TRUE(ran.load());
    // A process at 0 expects a worker at 10, while one already at 15 expects 15.
    EXPECT_EQ(workerNice.load(), std::max(10, processNice));
}
