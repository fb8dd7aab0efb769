// URL connections and the user information of their URLs: removed from the
// request, offered once when the server challenges; the http log line; the
// class-name settings.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/AssertionHandler.h"
#include "platform/core/Log.h"
#include "platform/foundation/URLConnection.h"
#include "tests/support/LoopbackHttpServer.h"

namespace
{
using namespace plat::ns;

struct Outcome
{
    std::mutex lock;
    std::vector<int> statuses;
    std::vector<int> errors;
    int finished = 0;
};

// Runs one synchronous GET and returns what the delegate saw.
void Get(const std::string& url, Outcome& out)
{
    URLConnectionCallbacks callbacks;
    callbacks.response = [](void* u, int status, int, const char*)
    {
        auto& o = *static_cast<Outcome*>(u);
        std::lock_guard<std::mutex> hold(o.lock);
        o.statuses.push_back(status);
    };
    callbacks.failed = [](void* u, int code, const char*)
    {
        auto& o = *static_cast<Outcome*>(u);
        std::lock_guard<std::mutex> hold(o.lock);
        o.errors.push_back(code);
    };
    callbacks.finished = [](void* u)
    {
        auto& o = *static_cast<Outcome*>(u);
        std::lock_guard<std::mutex> hold(o.lock);
        ++o.finished;
    };
    URLConnection* c = URLConnectionCreate(callbacks, &out, "GET", nullptr, url.c_str());
    URLConnectionStart(c, nullptr, 0, true, 10);
    URLConnectionDestroy(c);
}

// "user:pw" in base 64: dXNlcjpwdw==.
const char* kCredentials = "Basic dXNlcjpwdw==";

std::string WithUser(const LoopbackHttpServer& server, const std::string& info, const std::string& path)
{
    std::string url = server.URL(path);
    return url.insert(url.find("://") + 3, info + "@");
}

TEST(URLConnectionCredentialTest, OfferedOnceWhenTheServerChallengesOnce)
{
    LoopbackHttpServer server;
    server.On("/once",
              [](const LoopbackRequest& r, const LoopbackHttpServer::Responder& s)
              {
                  if (r.Header("Authorization").empty())
                      s.Send(LoopbackHttpServer::Response(401, "no", "WWW-Authenticate: Basic realm=\"r\"\r\n"));
                  else
                      s.Send(LoopbackHttpServer::Response(200, "ok"));
              });
    Outcome out;
    Get(WithUser(server, "user:pw", "/once?q=1#part"), out);
    const std::vector<LoopbackRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Header("Authorization"), "");
    EXPECT_EQ(seen[1].Header("Authorization"), kCredentials);
    EXPECT_EQ(seen[1].path, "/once?q=1"); // the fragment stays on this side
    EXPECT_EQ(out.statuses, (std::vector<int>{200}));
    EXPECT_TRUE(out.errors.empty());
    EXPECT_EQ(out.finished, 1);
}

TEST(URLConnectionCredentialTest, ASecondChallengeGetsNoFurtherRequest)
{
    LoopbackHttpServer server;
    server.On("/always", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
              { s.Send(LoopbackHttpServer::Response(401, "no", "WWW-Authenticate: Basic realm=\"r\"\r\n")); });
    Outcome out;
    Get(WithUser(server, "user:pw", "/always"), out);
    const std::vector<LoopbackRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].Header("Authorization"), kCredentials);
    EXPECT_TRUE(out.statuses.empty());
    EXPECT_EQ(out.errors, (std::vector<int>{kURLErrorUserCancelledAuthentication}));
    EXPECT_EQ(out.finished, 1);

    // A user without a password: the first challenge is cancelled at once.
    Outcome bare;
    Get(WithUser(server, "user", "/always"), bare);
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(server.Requests()[2].Header("Authorization"), "");
    EXPECT_EQ(bare.errors, (std::vector<int>{kURLErrorUserCancelledAuthentication}));

    // A 401 without a challenge is an ordinary answer.
    server.On("/plain", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
              { s.Send(LoopbackHttpServer::Response(401, "no")); });
    Outcome plain;
    Get(WithUser(server, "user:pw", "/plain"), plain);
    EXPECT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(plain.statuses, (std::vector<int>{401}));
}

TEST(URLConnectionCredentialTest, UserInformationIsRemovedFromEveryPart)
{
    struct Case
    {
        const char* url;
        const char* stripped;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"https://u:p@host:8080/a/b?x=1#f", "https://host:8080/a/b?x=1#f", "u", "p"},
        {"http://u%40x:p%3Aq@host/", "http://host/", "u@x", "p:q"},
        {"http://u@host", "http://host", "u", ""},
        {"http://host/p@q", "http://host/p@q", "", ""}, // an @ in the path is no user information
        {"http://host", "http://host", "", ""},
    };
    for (const Case& c : cases)
    {
        std::string user, password;
        EXPECT_EQ(StripUserInformation(c.url, &user, &password), c.stripped) << c.url;
        EXPECT_EQ(user, c.user) << c.url;
        EXPECT_EQ(password, c.password) << c.url;
    }
}

TEST(URLConnectionCredentialTest, HttpLogsItsLineOncePerRequest)
{
    std::vector<std::string> lines;
    std::mutex lock;
    plat::LogSink previous = plat::SetLogSink(
        [&](const std::string& line)
        {
            std::lock_guard<std::mutex> hold(lock);
            lines.push_back(line);
        });
    LoopbackHttpServer server;
    server.On("/x", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
              { s.Send(LoopbackHttpServer::Response(200, "ok")); });
    Outcome a, b;
    Get(server.URL("/x"), a);
    Get(server.URL("/x"), b);
    URLConnection* https = URLConnectionCreate({}, nullptr, "GET", nullptr, "https://127.0.0.1:1/");
    URLConnectionDestroy(https);
    plat::SetLogSink(previous);
    const std::string text = "You are using download over http. Currently Orvex adds NSAllowsArbitraryLoads to "
                             "Info.plist to simplify transition, but it will be removed soon. Please consider updating "
                             "to https.";
    size_t n = 0;
    for (const std::string& l : lines)
        n += l == text;
    EXPECT_EQ(n, 2u);
}

TEST(URLConnectionCredentialTest, ClassNameSettings)
{
    URLConnectionSettings& settings = GetURLConnectionSettings();
    EXPECT_EQ(settings.delegateClassName, "OrvexWWWConnectionDelegate");
    EXPECT_EQ(settings.requestProviderClassName, "OrvexWWWRequestDefaultProvider");
    const URLConnectionSettings saved = settings;
    plat::AssertionHandlerFn before = plat::SetAssertionHandler(plat::ThrowingAssertionHandler);
    // The self-signed delegate is a subclass: accepted.
    settings.delegateClassName = "OrvexWWWConnectionSelfSignedCertDelegate";
    URLConnectionDestroy(URLConnectionCreate({}, nullptr, "GET", nullptr, "https://127.0.0.1:1/"));
    struct Bad
    {
        const char* delegate;
        const char* provider;
        const char* message;
    };
    const Bad bad[] = {
        {"NoSuchDelegate", "OrvexWWWRequestDefaultProvider", "You MUST subclass OrvexWWWConnectionDelegate"},
        {"OrvexWWWConnectionDelegate", "OrvexWWWConnectionDelegate",
         "You MUST implement OrvexWWWRequestProvider protocol"},
    };
    for (const Bad& b : bad)
    {
        settings.delegateClassName = b.delegate;
        settings.requestProviderClassName = b.provider;
        try
        {
            URLConnectionCreate({}, nullptr, "GET", nullptr, "https://127.0.0.1:1/");
            ADD_FAILURE() << b.message;
        }
        catch (const plat::AssertionFailed& e)
        {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
    plat::SetAssertionHandler(before);
    settings = saved;
}
} // namespace
