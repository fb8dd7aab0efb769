// The REST client over web requests, against a loopback server.
#include <gtest/gtest.h>

#include <cstring>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/web/rest/RestClient.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebTestSupport.h"

using namespace OrvexEngine::CloudWebService;

namespace
{
// Keeps the bytes and counts the outcomes.
class RecordingDownloader : public RestDownloader, public IRestDownloaderListener
{
public:
    RecordingDownloader() { SetListener(this); }
    uint64_t Write(const void* data, uint64_t length) override
    {
        body.append(static_cast<const char*>(data), length);
        return length;
    }
    void Reset(uint64_t expectedLength) override { expected = expectedLength; }
    void OnRestDownloaderDone(RestDownloader*) override { ++outcomes; }
    std::string body;
    uint64_t expected = 0;
    std::atomic<int> outcomes{0};
};

class RestClientLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartWebRequestSystem();
        m_Server.On("/echo",
                    [](const LoopbackRequest& q, const LoopbackHttpServer::Responder& s)
                    {
                        s.Send(LoopbackHttpServer::Response(
                            200, q.method + ":" + q.body + ":" + q.Header("Content-Type"), "X-Answer: 42\r\n"));
                    });
        m_Server.On("/fail", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                    { s.Send(LoopbackHttpServer::Response(503, "try later")); });
        m_Server.On("/moved", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                    { s.Send(LoopbackHttpServer::Response(302, "", "Location: /echo\r\nX-First: yes\r\n")); });
    }
    LoopbackHttpServer m_Server;
};

TEST_F(RestClientLoopback, PostSendsBodyAndHeadersAndReportsSuccess)
{
    WebRequestRestClient client;
    RecordingDownloader downloader;
    const char body[] = "{\"a\":1}";
    client.SetUrl(m_Server.URL("/echo").c_str());
    client.SetBody(body, sizeof(body) - 1);
    client.SetResultListener(&downloader);
    client.SetRequestHeader("Content-Type", "application/json");
    client.SetRequestHeader("Host", "elsewhere.example");
    client.SetRequestHeader("data_retry_count", "1");
    EXPECT_EQ(client.GetResponseCode(), 0u);
    ASSERT_FALSE(client.Post());
    ASSERT_TRUE(PumpMainThreadUntil([&] { return client.IsDone() && downloader.IsDone(); }));
    EXPECT_FALSE(downloader.HasError());
    EXPECT_EQ(downloader.outcomes.load(), 1);
    EXPECT_EQ(downloader.body, "POST:{\"a\":1}:application/json");
    EXPECT_EQ(downloader.expected, downloader.body.size());
    EXPECT_EQ(client.GetResponseCode(), 200u);
    ASSERT_NE(client.GetResponseHeader("x-answer"), nullptr);
    EXPECT_STREQ(client.GetResponseHeader("x-answer")->c_str(), "42");
    auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Host"), "127.0.0.1:" + std::to_string(m_Server.Port()));
    EXPECT_EQ(requests[0].Header("data_retry_count"), "1");
    // The status stays cached after the client let go of its request.
    client.Reset();
    EXPECT_EQ(client.GetResponseCode(), 200u);
}

TEST_F(RestClientLoopback, GetWithoutBodyAndLowerCaseContentType)
{
    WebRequestRestClient client;
    RecordingDownloader downloader;
    client.SetUrl(m_Server.URL("/echo").c_str());
    client.SetResultListener(&downloader);
    client.SetBody("ignored", 0);
    client.SetRequestHeader("content-type", "text/plain");
    ASSERT_FALSE(client.Get());
    EXPECT_EQ(client.GetRequest()->GetUploadHandler(), nullptr);
    // The downloader is done before its listener hears of it, and the request
    // only once the listener has returned: the test's objects live until then.
    ASSERT_TRUE(PumpMainThreadUntil([&] { return client.IsDone() && downloader.IsDone(); }));
    EXPECT_EQ(downloader.body, "GET::text/plain");
}

TEST_F(RestClientLoopback, ErrorStatusEndsInFailureWithBody)
{
    WebRequestRestClient client;
    RecordingDownloader downloader;
    client.SetUrl(m_Server.URL("/fail").c_str());
    client.SetResultListener(&downloader);
    ASSERT_FALSE(client.Get());
    // The downloader is done before its listener hears of it, and the request
    // only once the listener has returned: the test's objects live until then.
    ASSERT_TRUE(PumpMainThreadUntil([&] { return client.IsDone() && downloader.IsDone(); }));
    EXPECT_TRUE(downloader.HasError());
    EXPECT_EQ(downloader.body, "try later");
    EXPECT_EQ(client.GetResponseCode(), 503u);
}

TEST_F(RestClientLoopback, ResponseHeadersAreThoseOfTheFirstResponse)
{
    WebRequestRestClient client;
    RecordingDownloader downloader;
    client.SetUrl(m_Server.URL("/moved").c_str());
    client.SetResultListener(&downloader);
    ASSERT_FALSE(client.Get());
    ASSERT_TRUE(PumpMainThreadUntil([&] { return client.IsDone(); }));
    ASSERT_NE(client.GetResponseHeader("X-First"), nullptr);
    EXPECT_EQ(client.GetResponseHeader("X-Answer"), nullptr);
    EXPECT_EQ(downloader.body, "GET::");
}

TEST_F(RestClientLoopback, ResetDetachesTheOldRequest)
{
    m_Server.On("/slow",
                [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    s.Send(LoopbackHttpServer::Response(200, "late"));
                });
    WebRequestRestClient client;
    RecordingDownloader downloader;
    client.SetUrl(m_Server.URL("/slow").c_str());
    client.SetResultListener(&downloader);
    ASSERT_FALSE(client.Get());
    client.Reset();
    // The detached request still reaches the server and gets its late answer;
    // wait for both, so no transfer is left running when the test ends.
    ASSERT_TRUE(PumpMainThreadUntil([&] { return m_Server.RequestCount() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    PumpMainThreadUntil([] { return true; });
    EXPECT_EQ(downloader.outcomes.load(), 0);
    EXPECT_EQ(downloader.body, "");
}

TEST_F(RestClientLoopback, FileDownloaderWritesTheBody)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("web_rest_" + std::to_string(getpid()));
    std::string path = (dir / "nested" / "folder" / "file.bin").string();
    RestFileDownloader downloader;
    ASSERT_TRUE(downloader.Prepare(path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path));
    WebRequestRestClient client;
    client.SetUrl(m_Server.URL("/echo").c_str());
    client.SetResultListener(&downloader);
    ASSERT_FALSE(client.Get());
    // The downloader is done before its listener hears of it, and the request
    // only once the listener has returned: the test's objects live until then.
    ASSERT_TRUE(PumpMainThreadUntil([&] { return client.IsDone() && downloader.IsDone(); }));
    EXPECT_FALSE(downloader.HasError());
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "GET::");
    EXPECT_EQ(downloader.GetBytesWritten(), 5u);
    std::filesystem::remove_all(dir);
}

TEST(RestHandlers, ProgressAndBodies)
{
    RecordingDownloader downloader;
    WebRequestDownloadHandler* down = new WebRequestDownloadHandler(&downloader);
    EXPECT_FLOAT_EQ(down->GetProgress(), 0.5f);
    down->ReceiveData("abcd", 4);
    EXPECT_FLOAT_EQ(down->GetProgress(), 0.5f);
    down->ReceiveContentLength(8);
    EXPECT_FLOAT_EQ(down->GetProgress(), 0.5f);
    down->CompleteContent();
    EXPECT_FLOAT_EQ(down->GetProgress(), 1.0f);
    EXPECT_EQ(down->GetDataSize(), 4u);
    down->Detach();
    EXPECT_EQ(down->ReceiveData("x", 1), 0u);
    down->OnAbort();
    EXPECT_EQ(downloader.outcomes.load(), 1);
    delete down;

    char bytes[] = "0123456789";
    WebRequestUploadHandler up(bytes, 10);
    // The body is the handler's own: the caller's buffer may change or go
    // while the request still reads it.
    std::memcpy(bytes, "xxxxxxxxxx", 10);
    char out[10];
    EXPECT_EQ(up.ReadBody(out, 1, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(std::string(static_cast<const char*>(up.GetData()), 10), "0123456789");
    EXPECT_EQ(up.ReadBody(out, 1, 100), 6u);
    EXPECT_EQ(std::string(out, 6), "456789");
    EXPECT_EQ(up.ReadBody(out, 1, 100), 0u);
}
} // namespace
