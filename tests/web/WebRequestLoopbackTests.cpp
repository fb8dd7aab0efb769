// Requests end to end against a server on 127.0.0.1 and against files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/log/LogReport.h"
#include "engine/web/OrvexWebRequest.h"
#include "engine/web/OrvexWebRequestManager.h"
#include "engine/web/WebRequestErrors.h"
#include "engine/web/WebRequestHandlers.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebTestSupport.h"

namespace
{
class WebRequestLoopback : public ::testing::Test
{
protected:
    void SetUp() override { m_Manager = StartWebRequestSystem(); }

    // A request with a buffer download, begun and run to its end.
    OrvexWebRequest* Run(const std::string& url, int method = kWebRequestGET, const std::string& body = "",
                         bool withDownload = true)
    {
        OrvexWebRequest* r = Make(url, method, body, withDownload);
        EXPECT_EQ(r->Begin(), 0);
        EXPECT_TRUE(PumpMainThreadUntil([r] { return r->IsDone(); }));
        return r;
    }

    OrvexWebRequest* Make(const std::string& url, int method = kWebRequestGET, const std::string& body = "",
                          bool withDownload = true)
    {
        OrvexWebRequest* r = m_Manager->CreateRequest();
        r->SetURL(url.c_str());
        r->SetMethod(method);
        if (!body.empty())
        {
            UploadHandlerRaw* up = UploadHandlerRaw::Create(body.data(), body.size());
            r->SetUploadHandler(up);
            up->Release();
        }
        if (withDownload)
        {
            DownloadHandlerBuffer* down = DownloadHandlerBuffer::Create();
            r->SetDownloadHandler(down);
            down->Release();
        }
        return r;
    }

    static std::string Body(OrvexWebRequest* r)
    {
        DownloadHandler* d = r->GetDownloadHandler();
        return std::string(static_cast<const char*>(d->GetData()), d->GetDataSize());
    }

    OrvexWebRequestManager* m_Manager = nullptr;
    LoopbackHttpServer m_Server;
};

TEST_F(WebRequestLoopback, EachMethodReachesTheServerWithItsBody)
{
    m_Server.On("/echo",
                [](const LoopbackRequest& q, const LoopbackHttpServer::Responder& s) {
                    s.Send(LoopbackHttpServer::Response(200, q.method + ":" + q.body, "Content-Type: text/plain\r\n"));
                });
    struct Case
    {
        int method;
        const char* custom;
        const char* body;
        const char* expected;
    } cases[] = {
        {kWebRequestGET, "", "", "GET:"},
        {kWebRequestPOST, "", "a=1", "POST:a=1"},
        {kWebRequestPUT, "", "put body", "PUT:put body"},
        {kWebRequestHEAD, "", "", ""},
        {kWebRequestCustom, "DELETE", "", "DELETE:"},
    };
    for (const Case& c : cases)
    {
        OrvexWebRequest* r = Make(m_Server.URL("/echo"), c.method, c.body);
        r->SetCustomMethod(c.custom);
        ASSERT_EQ(r->Begin(), 0);
        ASSERT_TRUE(PumpMainThreadUntil([r] { return r->IsDone(); }));
        EXPECT_EQ(r->GetState(), kWebRequestDone) << c.method;
        EXPECT_EQ(r->GetError(), 0) << c.method;
        EXPECT_EQ(r->GetResponseCode(), 200) << c.method;
        EXPECT_EQ(Body(r), c.expected) << c.method;
        EXPECT_STREQ(r->GetDownloadHandler()->GetContentType().c_str(), "text/plain");
        r->Release();
    }
    auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[3].method, "HEAD");
    EXPECT_EQ(requests[0].Header("X-Orvex-Version"), "7.3.0f1");
    EXPECT_EQ(requests[1].Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(requests[1].Header("Content-Length"), "3");
    EXPECT_EQ(requests[0].Header("Content-Length"), "");
}

TEST_F(WebRequestLoopback, RequestAndResponseHeaders)
{
    m_Server.On("/h",
                [](const LoopbackRequest& q, const LoopbackHttpServer::Responder& s)
                {
                    s.Send(LoopbackHttpServer::Response(200, q.Header("X-Token") + "|" + q.Header("Content-Type"),
                                                        "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n"));
                });
    OrvexWebRequest* r = Make(m_Server.URL("/h"), kWebRequestPOST, "{}");
    EXPECT_EQ(r->SetRequestHeader("X-Token", "abc", true), 0);
    EXPECT_EQ(r->SetRequestHeader("Content-Type", "application/json", true), 0);
    EXPECT_EQ(r->SetRequestHeader("Host", "elsewhere", true), kWebErrorCannotOverrideSystemHeaders);
    ASSERT_EQ(r->Begin(), 0);
    ASSERT_TRUE(PumpMainThreadUntil([r] { return r->IsDone(); }));
    EXPECT_EQ(Body(r), "abc|application/json");
    ASSERT_NE(r->GetResponseHeaders(), nullptr);
    EXPECT_STREQ(r->GetResponseHeaders()->GetHeader("set-cookie")->c_str(), "a=1,b=2");
    EXPECT_STREQ(r->GetResponseHeaders()->GetHeader("Status")->c_str(), "HTTP/1.1 200 Status");
    EXPECT_EQ(m_Server.Requests()[0].Header("Host"), "127.0.0.1:" + std::to_string(m_Server.Port()));
    EXPECT_EQ(r->Begin(), kWebErrorAlreadySent);
    r->Release();
}

TEST_F(WebRequestLoopback, HttpErrorKeepsCodeAndBody)
{
    m_Server.On("/missing", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(404, "nothing here")); });
    OrvexWebRequest* r = Run(m_Server.URL("/missing"));
    EXPECT_EQ(r->GetState(), kWebRequestHttpError);
    EXPECT_EQ(r->GetError(), kWebErrorGenericHttpError);
    EXPECT_STREQ(OrvexWebRequest::GetErrorText(r->GetError()), "Generic/unknown HTTP error");
    EXPECT_EQ(r->GetResponseCode(), 404);
    EXPECT_EQ(Body(r), "nothing here");
    r->Release();
}

TEST_F(WebRequestLoopback, ChunkedAndSizedBodies)
{
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    m_Server.On("/sized", [&](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(200, big)); });
    m_Server.On("/chunked",
                [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                {
                    s.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
                    s.Send("5\r\nhello\r\n");
                    s.Send("7\r\n, world\r\n0\r\n\r\n");
                });
    OrvexWebRequest* sized = Run(m_Server.URL("/sized"));
    EXPECT_EQ(sized->GetState(), kWebRequestDone);
    EXPECT_EQ(Body(sized), big);
    EXPECT_EQ(sized->GetDownloadedBytes(), big.size());
    EXPECT_FLOAT_EQ(sized->GetDownloadProgress(), 1.0f);
    sized->Release();
    OrvexWebRequest* chunked = Run(m_Server.URL("/chunked"));
    EXPECT_EQ(chunked->GetState(), kWebRequestDone);
    EXPECT_EQ(Body(chunked), "hello, world");
    chunked->Release();
}

TEST_F(WebRequestLoopback, FaultyServers)
{
    m_Server.On("/cut", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly part"); });
    m_Server.On("/long", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfour and more"); });
    m_Server.On("/garbage", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send("this is not http\r\n\r\n"); });
    OrvexWebRequest* cut = Run(m_Server.URL("/cut"));
    EXPECT_EQ(cut->GetState(), kWebRequestNetworkError);
    EXPECT_EQ(cut->GetError(), kWebErrorUnknown);
    cut->Release();
    OrvexWebRequest* longer = Run(m_Server.URL("/long"));
    EXPECT_EQ(longer->GetState(), kWebRequestDone);
    EXPECT_EQ(Body(longer), "four");
    longer->Release();
    OrvexWebRequest* garbage = Run(m_Server.URL("/garbage"));
    EXPECT_EQ(garbage->GetState(), kWebRequestNetworkError);
    garbage->Release();
}

TEST_F(WebRequestLoopback, ConnectionRefusedAndTimeout)
{
    OrvexWebRequest* refused = Run("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/x");
    EXPECT_EQ(refused->GetState(), kWebRequestNetworkError);
    EXPECT_EQ(refused->GetError(), kWebErrorCannotConnectToHost);
    EXPECT_STREQ(OrvexWebRequest::GetErrorText(refused->GetError()), "Cannot connect to destination host");
    refused->Release();

    m_Server.On("/stall",
                [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                    s.Send(LoopbackHttpServer::Response(200, "late"));
                });
    OrvexWebRequest* slow = Make(m_Server.URL("/stall"));
    slow->SetTimeoutMilliseconds(1000);
    ASSERT_EQ(slow->Begin(), 0);
    ASSERT_TRUE(PumpMainThreadUntil([slow] { return slow->IsDone(); }));
    EXPECT_EQ(slow->GetState(), kWebRequestNetworkError);
    EXPECT_EQ(slow->GetError(), kWebErrorTimeout);
    slow->Release();
}

TEST_F(WebRequestLoopback, AbortEndsARunningTransfer)
{
    m_Server.On("/slow",
                [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                {
                    s.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nstart");
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                    s.Send(std::string(995, 'z'));
                });
    OrvexWebRequest* r = Make(m_Server.URL("/slow"));
    ASSERT_EQ(r->Begin(), 0);
    ASSERT_TRUE(PumpMainThreadUntil([r] { return r->GetDownloadedBytes() > 0; }));
    EXPECT_EQ(r->GetState(), kWebRequestInProgress);
    r->Abort();
    ASSERT_TRUE(PumpMainThreadUntil([r] { return r->IsDone(); }));
    EXPECT_EQ(r->GetState(), kWebRequestNetworkError);
    EXPECT_EQ(r->GetError(), kWebErrorAborted);
    r->Release();
}

TEST_F(WebRequestLoopback, RedirectsFollowTheirRules)
{
    // /r/N redirects N more times, then answers with the method and body it got.
    m_Server.On("/final", [](const LoopbackRequest& q, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(200, q.method + ":" + q.body)); });
    m_Server.On("/302", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(302, "redirect body", "Location: /final\r\n")); });
    m_Server.On("/307", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(307, "", "Location: final\r\n")); });
    m_Server.On("/308", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(308, "", "Location: /final\r\n")); });
    m_Server.On("/nolocation", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(301, "moved")); });
    m_Server.On("/304", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send("HTTP/1.1 304 Not Modified\r\nConnection: close\r\nLocation: /final\r\n\r\n"); });
    struct Case
    {
        const char* path;
        int method;
        const char* body;
        int state;
        int error;
        const char* received;
    } cases[] = {
        {"/302", kWebRequestPOST, "data", kWebRequestDone, 0, "GET:"},
        {"/307", kWebRequestPOST, "data", kWebRequestDone, 0, "POST:data"},
        {"/308", kWebRequestPUT, "data", kWebRequestDone, 0, "PUT:"},
        {"/nolocation", kWebRequestGET, "", kWebRequestNetworkError, kWebErrorInvalidRedirect, ""},
        {"/304", kWebRequestGET, "", kWebRequestDone, 0, ""},
    };
    for (const Case& c : cases)
    {
        OrvexWebRequest* r = Run(m_Server.URL(c.path), c.method, c.body);
        EXPECT_EQ(r->GetState(), c.state) << c.path;
        EXPECT_EQ(r->GetError(), c.error) << c.path;
        EXPECT_EQ(Body(r), c.received) << c.path;
        r->Release();
    }
}

TEST_F(WebRequestLoopback, RedirectLimit)
{
    m_Server.On(
        "/hop",
        [](const LoopbackRequest& q, const LoopbackHttpServer::Responder& s)
        {
            int n = std::atoi(q.path.substr(q.path.find('=') + 1).c_str());
            if (n == 0)
                s.Send(LoopbackHttpServer::Response(200, "arrived"));
            else
                s.Send(LoopbackHttpServer::Response(301, "", "Location: /hop?n=" + std::to_string(n - 1) + "\r\n"));
        });
    struct Case
    {
        int limit;
        int hops;
        int error;
    } cases[] = {{-1000, 32, 0}, {32, 32, 0}, {32, 33, kWebErrorTooManyRedirects}, {0, 1, kWebErrorTooManyRedirects},
                 {0, 0, 0},      {-1, 40, 0}};
    for (const Case& c : cases)
    {
        OrvexWebRequest* r = Make(m_Server.URL("/hop?n=" + std::to_string(c.hops)));
        if (c.limit != -1000)
        {
            EXPECT_EQ(r->SetRedirectLimit(c.limit), 0);
        }
        ASSERT_EQ(r->Begin(), 0);
        ASSERT_TRUE(PumpMainThreadUntil([r] { return r->IsDone(); }));
        EXPECT_EQ(r->GetError(), c.error) << c.limit << " " << c.hops;
        if (c.error == 0)
        {
            EXPECT_EQ(Body(r), "arrived");
        }
        r->Release();
    }
    OrvexWebRequest* r = m_Manager->CreateRequest();
    EXPECT_EQ(r->GetRedirectLimit(), 32);
    EXPECT_EQ(r->SetRedirectLimit(129), kWebErrorRedirectLimitInvalid);
    EXPECT_EQ(r->SetRedirectLimit(128), 0);
    EXPECT_EQ(r->SetRedirectLimit(-7), 0);
    EXPECT_EQ(r->GetRedirectLimit(), -1);
    r->Release();
}

TEST_F(WebRequestLoopback, UploadWithoutBodyIsAborted)
{
    m_Server.On("/u", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(200, "ok")); });
    OrvexWebRequest* r = Make(m_Server.URL("/u"), kWebRequestPOST);
    UploadHandlerRaw* empty = UploadHandlerRaw::Create(nullptr, 0);
    ASSERT_EQ(r->SetUploadHandler(empty), 0);
    ASSERT_EQ(r->Begin(), 0);
    EXPECT_EQ(r->SetUploadHandler(nullptr), kWebErrorCannotModifyRequest);
    ASSERT_TRUE(PumpMainThreadUntil([r] { return r->IsDone(); }));
    EXPECT_EQ(r->GetError(), kWebErrorAborted);
    EXPECT_EQ(m_Server.RequestCount(), 0u);
    empty->Release();
    r->Release();
}

TEST_F(WebRequestLoopback, FileURLsGoThroughTheFileSystem)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("web_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string content(70000, 'q');
    std::ofstream((dir / "data.bin").string(), std::ios::binary) << content;
    std::ofstream((dir / "empty.bin").string(), std::ios::binary);

    OrvexWebRequest* r = Run("file://" + (dir / "data.bin").string());
    EXPECT_EQ(r->GetState(), kWebRequestDone);
    EXPECT_EQ(r->GetResponseCode(), 200);
    EXPECT_EQ(Body(r), content);
    r->Release();

    OrvexWebRequest* upper = Run("FILE://" + (dir / "empty.bin").string());
    EXPECT_EQ(upper->GetState(), kWebRequestDone);
    EXPECT_EQ(upper->GetResponseCode(), 200);
    EXPECT_EQ(Body(upper), "");
    upper->Release();

    OrvexWebRequest* missing = Run("file://" + (dir / "none.bin").string());
    EXPECT_EQ(missing->GetState(), kWebRequestHttpError);
    EXPECT_EQ(missing->GetResponseCode(), 404);
    EXPECT_STREQ(OrvexWebRequest::GetErrorText(missing->GetError()), "Generic/unknown HTTP error");
    missing->Release();

    for (int method : {kWebRequestHEAD, kWebRequestPOST})
    {
        OrvexWebRequest* wrong = Run("file://" + (dir / "data.bin").string(), method);
        EXPECT_EQ(wrong->GetState(), kWebRequestNetworkError);
        EXPECT_EQ(wrong->GetError(), kWebErrorInvalidMethod);
        wrong->Release();
    }
    std::filesystem::remove_all(dir);
}

TEST_F(WebRequestLoopback, AsyncOperationCompletesOnTheMainThread)
{
    m_Server.On("/op", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(200, "done")); });
    OrvexWebRequest* r = Make(m_Server.URL("/op"), kWebRequestPOST, "body");
    static std::thread::id s_CompletedOn;
    static int s_Completions;
    s_Completions = 0;
    int32_t error = -1;
    OrvexWebRequestAsyncOperation* op = BeginWebRequestWithOperation(r, &error);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(error, 0);
    // No object goes with it, so the clean-up half of the callback pair is what runs.
    op->SetCompletionCallback([](Object*, void*) { return 0; }, nullptr, nullptr,
                              [](void*)
                              {
                                  s_CompletedOn = std::this_thread::get_id();
                                  ++s_Completions;
                              });
    EXPECT_EQ(op->GetRefCount(), 2);
    // The completion waits for the main-thread tasks, which run after the
    // transfer ends; the state is already done by then.
    ASSERT_TRUE(PumpMainThreadUntil([] { return s_Completions > 0; }));
    EXPECT_EQ(s_CompletedOn, std::this_thread::get_id());
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
    EXPECT_EQ(op->GetRefCount(), 1);
    EXPECT_EQ(s_Completions, 1);
    op->Release();
    r->Release();
}

TEST_F(WebRequestLoopback, ManagerLifeCycle)
{
    m_Server.On("/hold",
                [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                {
                    s.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nab");
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                });
    size_t before = m_Manager->GetLiveRequestCount();
    OrvexWebRequest* created = m_Manager->CreateRequest();
    OrvexWebRequest* running = Make(m_Server.URL("/hold"));
    EXPECT_EQ(m_Manager->GetLiveRequestCount(), before + 2);
    ASSERT_EQ(running->Begin(), 0);
    ASSERT_TRUE(PumpMainThreadUntil([running] { return running->GetDownloadedBytes() > 0; }));

    m_Manager->Shutdown();
    EXPECT_EQ(created->GetState(), kWebRequestCreated);
    ASSERT_TRUE(PumpMainThreadUntil([running] { return running->IsDone(); }));
    EXPECT_EQ(running->GetError(), kWebErrorAborted);
    EXPECT_EQ(m_Manager->CreateRequest(), nullptr);
    m_Manager->Startup();

    created->Release();
    running->Release();
    EXPECT_EQ(m_Manager->GetLiveRequestCount(), before);
}

TEST_F(WebRequestLoopback, ProgressWithoutHandlers)
{
    m_Server.On("/p", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(200, "x")); });
    OrvexWebRequest* r = Make(m_Server.URL("/p"), kWebRequestGET, "", false);
    OrvexWebRequestAsyncOperation* op = BeginWebRequestWithOperation(r, nullptr);
    ASSERT_NE(op, nullptr);
    if (!op->IsDone())
    {
        EXPECT_FLOAT_EQ(op->GetProgress(), 0.0f);
    }
    ASSERT_TRUE(PumpMainThreadUntil([op] { return op->GetRefCount() == 1; }));
    EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
    op->Release();
    r->Release();
}

// A handler kind that hands its bytes over on the main thread: the frame
// step services every pending one; a finished one is dropped and the last
// entry, moved into its place, is serviced in the same step.
class MainThreadHandler : public DownloadHandler
{
public:
    MainThreadHandler(char name, int finishOnCall, std::string& log)
        : m_Name(name), m_FinishOn(finishOnCall), m_Log(log)
    {
    }
    uint64_t ReceiveData(const void*, uint64_t length) override { return length; }

protected:
    bool DeliverPending() override
    {
        m_Log.push_back(m_Name);
        return ++m_Calls == m_FinishOn;
    }

private:
    char m_Name;
    int m_FinishOn;
    int m_Calls = 0;
    std::string& m_Log;
};

TEST_F(WebRequestLoopback, TheFrameStepServicesPendingHandlersAndDropsTheFinished)
{
    std::string log;
    MainThreadHandler done('a', 0, log), second('b', 2, log), never('c', 0, log);
    done.SetPendingComplete(); // finished before it is ever delivered
    ASSERT_EQ(m_Manager->GetPendingHandlerCount(), 0u);
    m_Manager->AddPendingHandler(&done);
    m_Manager->AddPendingHandler(&second);
    m_Manager->AddPendingHandler(&never);

    m_Manager->FrameStep();
    EXPECT_EQ(log, "cb") << "a finished without delivering; c took its place and went next";
    EXPECT_EQ(m_Manager->GetPendingHandlerCount(), 2u);
    m_Manager->FrameStep();
    EXPECT_EQ(log, "cbcb");
    EXPECT_EQ(m_Manager->GetPendingHandlerCount(), 1u) << "b finished on its second delivery";
    EXPECT_TRUE(done.ServicePending()) << "a finished handler stays finished";

    never.SetPendingComplete();
    m_Manager->FrameStep();
    EXPECT_EQ(log, "cbcb");
    EXPECT_EQ(m_Manager->GetPendingHandlerCount(), 0u);
}
} // namespace
