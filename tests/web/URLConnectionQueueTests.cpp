// URL connections: file URLs read on the file queue, the time-out in whole
// seconds with all ones for none, and the delegate's challenge hook asked
// before the system's answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/URLConnection.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackTlsServer.h"

namespace
{
using namespace plat::ns;

struct Seen
{
    std::mutex lock;
    std::vector<int> statuses, expected, errors;
    std::vector<bool> headerText;
    std::vector<std::string> queues;
    std::string body;
    int finished = 0;
};

void Fetch(const std::string& url, Seen& out, uint64_t timeoutSeconds)
{
    URLConnectionCallbacks callbacks;
    callbacks.response = [](void* u, int status, int expected, const char* header)
    {
        auto& o = *static_cast<Seen*>(u);
        std::lock_guard<std::mutex> hold(o.lock);
        o.statuses.push_back(status);
        o.expected.push_back(expected);
        o.headerText.push_back(header != nullptr);
        o.queues.push_back(CurrentOperationQueueName());
    };
    callbacks.receivedData = [](void* u, const void* bytes, int length, int)
    {
        auto& o = *static_cast<Seen*>(u);
        std::lock_guard<std::mutex> hold(o.lock);
        o.body.append(static_cast<const char*>(bytes), size_t(length));
    };
    callbacks.failed = [](void* u, int code, const char*)
    {
        auto& o = *static_cast<Seen*>(u);
        std::lock_guard<std::mutex> hold(o.lock);
        o.errors.push_back(code);
        o.queues.push_back(CurrentOperationQueueName());
    };
    callbacks.finished = [](void* u)
    {
        auto& o = *static_cast<Seen*>(u);
        std::lock_guard<std::mutex> hold(o.lock);
        ++o.finished;
    };
    URLConnection* c = URLConnectionCreate(callbacks, &out, "GET", nullptr, url.c_str());
    URLConnectionStart(c, nullptr, 0, true, timeoutSeconds);
    URLConnectionDestroy(c);
}
} // namespace

TEST(URLConnectionQueues, FileURLsAreReadOnTheFileQueueAndOthersOnTheWebQueue)
{
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(OperationQueueWidth(kWebOperationQueueName), int(5 * processors));
    EXPECT_EQ(OperationQueueWidth(kFileOperationQueueName), int(processors));
    EXPECT_STREQ(CurrentOperationQueueName(), "");

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("url_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string content(150000, 'x');
    for (size_t i = 0; i < content.size(); i += 7)
        content[i] = char('a' + i % 26);
    std::ofstream((dir / "with space.bin").string(), std::ios::binary) << content;

    // The response of a file is no HTTP response: 200, no length, no header text.
    Seen file;
    Fetch("FILE://" + (dir / "with%20space.bin").string(), file, kURLConnectionNoTimeout);
    EXPECT_EQ(file.statuses, (std::vector<int>{200}));
    EXPECT_EQ(file.expected, (std::vector<int>{0}));
    EXPECT_EQ(file.headerText, (std::vector<bool>{false}));
    EXPECT_EQ(file.queues, (std::vector<std::string>{kFileOperationQueueName}));
    EXPECT_EQ(file.body, content);
    EXPECT_TRUE(file.errors.empty());
    EXPECT_EQ(file.finished, 1);

    Seen missing;
    Fetch("file://" + (dir / "none.bin").string(), missing, kURLConnectionNoTimeout);
    EXPECT_TRUE(missing.statuses.empty());
    EXPECT_EQ(missing.errors, (std::vector<int>{kURLErrorFileDoesNotExist}));
    EXPECT_EQ(missing.finished, 1);
    std::filesystem::remove_all(dir);

    LoopbackHttpServer server;
    server.On("/a", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
              { s.Send(LoopbackHttpServer::Response(200, "web")); });
    Seen web;
    Fetch(server.URL("/a"), web, 10);
    EXPECT_EQ(web.queues, (std::vector<std::string>{kWebOperationQueueName}));
    EXPECT_EQ(web.body, "web");
}

// A server that answers after 2.5 seconds: a one-second time-out ends the
// transfer as timed out, all ones (no time-out) waits for the answer.
TEST(URLConnectionQueues, TheTimeOutIsInWholeSecondsAndAllOnesIsNone)
{
    LoopbackHttpServer server;
    server.On("/slow",
              [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
              {
                  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                  s.Send(LoopbackHttpServer::Response(200, "late"));
              });
    Seen limited;
    Fetch(server.URL("/slow"), limited, 1);
    EXPECT_EQ(limited.errors, (std::vector<int>{kURLErrorTimedOut}));
    Seen unlimited;
    Fetch(server.URL("/slow"), unlimited, kURLConnectionNoTimeout);
    EXPECT_TRUE(unlimited.errors.empty());
    EXPECT_EQ(unlimited.body, "late");
}

namespace
{
std::mutex s_AskedLock;
std::vector<std::string> s_Asked;

// A delegate that answers basic-authentication challenges itself.
bool AnswersBasic(const char* method)
{
    std::lock_guard<std::mutex> hold(s_AskedLock);
    s_Asked.push_back(method);
    return std::string(method) == kURLAuthenticationMethodHTTPBasic;
}
} // namespace

TEST(URLConnectionChallenges, TheDelegatesHookIsAskedBeforeTheSystemAnswers)
{
    RegisterURLConnectionDelegateClass("TestBasicAnsweringDelegate", &AnswersBasic);
    const struct
    {
        const char* className;
        const char* method;
        bool answered;
    } hooks[] = {
        {"OrvexWWWConnectionDelegate", kURLAuthenticationMethodServerTrust, false},
        {"OrvexWWWConnectionSelfSignedCertDelegate", kURLAuthenticationMethodServerTrust, true},
        {"OrvexWWWConnectionSelfSignedCertDelegate", kURLAuthenticationMethodHTTPBasic, false},
        {"NoSuchDelegate", kURLAuthenticationMethodServerTrust, false},
        {"TestBasicAnsweringDelegate", kURLAuthenticationMethodHTTPBasic, true},
    };
    for (const auto& h : hooks)
        EXPECT_EQ(URLConnectionDelegateAnswersChallenge(h.className, h.method), h.answered)
            << h.className << " " << h.method;

    LoopbackHttpServer server;
    server.On("/guarded", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
              { s.Send(LoopbackHttpServer::Response(401, "no", "WWW-Authenticate: Basic realm=\"r\"\r\n")); });
    URLConnectionSettings& settings = GetURLConnectionSettings();
    const std::string kept = settings.delegateClassName;
    settings.delegateClassName = "TestBasicAnsweringDelegate";
    s_Asked.clear();
    // The hook answered the challenge: the URL's user information is never
    // offered and the 401 is the response.
    std::string url = server.URL("/guarded");
    url.insert(url.find("://") + 3, "user:pw@");
    Seen answered;
    Fetch(url, answered, 10);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(answered.statuses, (std::vector<int>{401}));
    EXPECT_TRUE(answered.errors.empty());
    // An https transfer asks about the server's trust first (the plain
    // server then fails the handshake).
    Seen secure;
    Fetch("https://127.0.0.1:" + std::to_string(server.Port()) + "/guarded", secure, 1);
    EXPECT_EQ(secure.errors.size(), 1u);
    settings.delegateClassName = kept;
    std::lock_guard<std::mutex> hold(s_AskedLock);
    EXPECT_EQ(s_Asked,
              (std::vector<std::string>{kURLAuthenticationMethodHTTPBasic, kURLAuthenticationMethodServerTrust}));
}

// A server whose certificate signs itself: the base delegate lets the system
// verify it, which fails; the self-signed-certificate delegate's hook
// accepts the server's trust and the transfer goes through.
TEST(URLConnectionChallenges, TheSelfSignedDelegateAcceptsTheServersTrust)
{
    LoopbackTlsServer server("secure");
    ASSERT_TRUE(server.Running()) << server.Why();
    URLConnectionSettings& settings = GetURLConnectionSettings();
    const std::string kept = settings.delegateClassName;

    Seen verified;
    Fetch(server.URL("/a"), verified, 10);
    EXPECT_TRUE(verified.statuses.empty());
    EXPECT_EQ(verified.errors, (std::vector<int>{kURLErrorServerCertificateUntrusted}));

    settings.delegateClassName = "OrvexWWWConnectionSelfSignedCertDelegate";
    Seen trusted;
    Fetch(server.URL("/a"), trusted, 10);
    settings.delegateClassName = kept;
    EXPECT_EQ(trusted.statuses, (std::vector<int>{200}));
    EXPECT_EQ(trusted.body, "secure");
    EXPECT_TRUE(trusted.errors.empty());
}
