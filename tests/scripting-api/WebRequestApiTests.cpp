// The scripts' web requests end to end: managed requests and handlers over
// the engine's request system against a server on 127.0.0.1, the method
// selection, what is refused once a request has been sent, and the messages
// scripts receive.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "System/Exception.h"
#include "engine/web/WebRequestBindings.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebTestSupport.h"
#include "web/OrvexWebRequest.h"
#include "web/WWW.h"
#include "web/WebRequestUtils.h"

namespace
{
// The engine's native classes carry the same names in the global namespace.
using ScriptDownloadHandler = OrvexEngine::Networking::DownloadHandler;
using ScriptDownloadHandlerBuffer = OrvexEngine::Networking::DownloadHandlerBuffer;
using ScriptWebRequest = OrvexEngine::Networking::OrvexWebRequest;
using ScriptUploadHandler = OrvexEngine::Networking::UploadHandler;
using ScriptUploadHandlerRaw = OrvexEngine::Networking::UploadHandlerRaw;

Ref<System::String> S(const std::string& text)
{
    return System::String::FromUtf8(text);
}

// A null string gets its own text, because the tests tell "no error" (null) from an empty string.
std::string Text(const Ref<System::String>& s)
{
    return s.get() ? s->ToUtf8() : "<null>";
}

Ref<zaltro::Array<uint8_t>> Bytes(const std::string& text)
{
    auto a = zaltro::Array<uint8_t>::New(static_cast<int64_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        (*a)[static_cast<int64_t>(i)] = static_cast<uint8_t>(text[i]);
    return a;
}

// Gives the class and the message in one string, so a test can compare both, or compare only the
// start when the message does not matter.
template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

// gtest builds a new fixture for each test, so each has its own server and its request count
// starts from zero.
class WebRequestApi : public testing::Test
{
protected:
    void SetUp() override
    {
        StartWebRequestSystem();
        // As the player's start-up does (this suite's runtime started before).
        RegisterWebRequestInternalCalls();
        // The answer joins method, body and X-Tag header with colons, so one comparison checks all
        // three: a tagged post of "hello" gives "POST:hello:t", and an untagged get without a body
        // gives "GET::".
        m_Server.On("/echo",
                    [](const LoopbackRequest& q, const LoopbackHttpServer::Responder& s)
                    {
                        s.Send(LoopbackHttpServer::Response(200, q.method + ":" + q.body + ":" + q.Header("X-Tag"),
                                                            "Content-Type: text/plain; charset=\"UTF-8\"; q=1\r\n"));
                    });
    }

    // Builds an unsent request to the echo address. An upload handler is made only for a body with
    // content, because a raw handler refuses an array of length zero; otherwise the request gets
    // an empty reference and sends no body.
    Ref<ScriptWebRequest> Make(const std::string& method, const std::string& body = "")
    {
        Ref<ScriptDownloadHandler> download(zaltro::New<ScriptDownloadHandlerBuffer>());
        Ref<ScriptUploadHandler> upload;
        if (!body.empty())
            upload = Ref<ScriptUploadHandler>(zaltro::New<ScriptUploadHandlerRaw>(Bytes(body)));
        return zaltro::New<ScriptWebRequest>(S(m_Server.URL("/echo")), S(method), download, upload);
    }

    // Sends the request and pumps the main thread until it is done, since completion is delivered
    // there and a plain wait would never see it. A failed ASSERT leaves only this helper, so the
    // calling test goes on to its own checks.
    static void RunToEnd(const Ref<ScriptWebRequest>& request)
    {
        auto operation = request->Send();
        ASSERT_TRUE(operation.get());
        // The operation must hand back the very object that was sent, not another wrapper for the
        // same native request.
        EXPECT_EQ(operation->get_webRequest().get(), request.get());
        ASSERT_TRUE(PumpMainThreadUntil([&] { return request->get_isDone(); }));
    }

    LoopbackHttpServer m_Server;
};
} // namespace

TEST_F(WebRequestApi, MethodsBodiesAndHeadersReachTheServer)
{
    struct Case
    {
        const char* method;
        const char* body;
        const char* expected;
    };
    // Method names are taken in any letter case and sent in upper case. "patch" has no body here,
    // so its middle field is empty.
    const Case cases[] = {
        {"get", "", "GET::t"},
        {"post", "hello", "POST:hello:t"},
        {"Put", "abc", "PUT:abc:t"},
        {"patch", "", "PATCH::t"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        Ref<ScriptWebRequest> request = Make(c.method, c.body);
        // Headers have to be set before the request is sent; afterwards they are refused.
        request->SetRequestHeader(S("X-Tag"), S("t"));
        RunToEnd(request);
        EXPECT_EQ(request->get_responseCode(), 200);
        EXPECT_FALSE(request->get_isNetworkError());
        // Success is a null error text, not an empty one.
        EXPECT_EQ(Text(request->get_error()), "<null>");
        EXPECT_EQ(Text(request->get_downloadHandler()->get_text()), c.expected);
        // The content type comes back exactly as sent, with its quotes and the extra parameter,
        // although the text has been decoded with the charset in it.
        EXPECT_EQ(Text(request->get_downloadHandler()->GetContentType()), "text/plain; charset=\"UTF-8\"; q=1");
        // Disposed only after the results are read, because disposing the request takes its
        // download handler with it.
        request->Dispose();
    }
}

TEST_F(WebRequestApi, ASentRequestRefusesChangesAndADisposedOneIsGone)
{
    Ref<ScriptWebRequest> request = Make("GET");
    // The request is already finished here, and still counts as sent: completion does not open it
    // to changes again.
    RunToEnd(request);
    // The lambdas share one request by reference, so each refusal must leave it in the sent state
    // for the next. A null download handler is refused like a real one, and both methods, POST and
    // PATCH, get the same message.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { request->set_url(S("http://127.0.0.1/")); },
         "InvalidOperationException: OrvexWebRequest has already been sent and its URL cannot be altered"},
        {[&] { request->set_method(S("POST")); },
         "InvalidOperationException: OrvexWebRequest has already been sent and its request method can no longer be "
         "altered"},
        {[&] { request->set_method(S("PATCH")); },
         "InvalidOperationException: OrvexWebRequest has already been sent and its request method can no longer be "
         "altered"},
        {[&] { request->SetRequestHeader(S("A"), S("b")); },
         "InvalidOperationException: OrvexWebRequest has already been sent and its request headers cannot be altered"},
        {[&] { request->set_downloadHandler(Ref<ScriptDownloadHandler>()); },
         "InvalidOperationException: OrvexWebRequest has already been sent; cannot modify the download handler"},
        {[&] { request->Send(); },
         "InvalidOperationException: OrvexWebRequest has already been sent; cannot begin sending the request again"},
    };
    for (const auto& [call, expected] : cases)
    {
        SCOPED_TRACE(expected);
        EXPECT_EQ(Raised(call), expected);
    }
    // This reference keeps the managed handler alive past the request's disposal, so the test can
    // show that its native side is gone.
    Ref<ScriptDownloadHandler> download = request->get_downloadHandler();
    request->Dispose();
    request->Dispose(); // nothing the second time
    EXPECT_EQ(Raised([&] { request->get_isDone(); }),
              "NullReferenceException: OrvexWebRequest has already been destroyed");
    // The message names the handler's own class, not the request's, though disposing the request
    // is what destroyed it.
    EXPECT_EQ(Raised([&] { download->get_data(); }),
              "NullReferenceException: DownloadHandlerBuffer has already been destroyed");
}

TEST_F(WebRequestApi, RefusalsAndFailuresReachTheScript)
{
    Ref<ScriptWebRequest> request = Make("GET");
    // The request has not been sent, so these refusals come from the arguments and not from its
    // state. An empty header name and a null value are both argument errors.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { request->SetRequestHeader(S("Content-Length"), S("1")); },
         "InvalidOperationException: Cannot override system-specified headers"},
        {[&] { request->set_method(S("")); }, "ArgumentException"},
        {[&] { request->SetRequestHeader(S(""), S("x")); }, "ArgumentException"},
        {[&] { request->SetRequestHeader(S("A"), Ref<System::String>()); }, "ArgumentException"},
        {[] { zaltro::New<ScriptUploadHandlerRaw>(zaltro::Array<uint8_t>::New(0)); },
         "ArgumentException: Cannot create a data handler without payload data"},
    };
    for (const auto& [call, expected] : cases)
    {
        SCOPED_TRACE(expected);
        // Only as many characters as expected are compared, so the bare class names match whatever
        // message follows. "nothing raised" still fails.
        EXPECT_EQ(Raised(call).substr(0, expected.size()), expected);
    }
    request->Dispose();

    // Nothing listens on this port: a network error with its text.
    Ref<ScriptDownloadHandler> download(zaltro::New<ScriptDownloadHandlerBuffer>());
    Ref<ScriptWebRequest> refused =
        zaltro::New<ScriptWebRequest>(S("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/"), S("GET"),
                                      download, Ref<ScriptUploadHandler>());
    // A failed connection must also count as done, or this would wait until the pump gives up.
    RunToEnd(refused);
    EXPECT_TRUE(refused->get_isNetworkError());
    EXPECT_EQ(Text(refused->get_error()), "Cannot connect to destination host");
    // No response arrived, so there is no status code to report; 0 stands for that.
    EXPECT_EQ(refused->get_responseCode(), 0);
    refused->Dispose();

    // A raw upload handler without data is allowed.
    Ref<ScriptUploadHandler> empty(zaltro::New<ScriptUploadHandlerRaw>(Ref<zaltro::Array<uint8_t>>()));
    // Null means no data and is accepted, while an array of length zero was refused above. The
    // handler belongs to no request, so it is disposed by hand.
    empty->Dispose();
}

TEST_F(WebRequestApi, PostSendsTheFormBodyAndItsHeaders)
{
    auto form = zaltro::New<OrvexEngine::WebForm>();
    form->AddTextField(S("a"), S("b c"));
    // CreatePost takes both the body and the content type from the form, so nothing else is set
    // before sending.
    Ref<ScriptWebRequest> request = ScriptWebRequest::CreatePost(S(m_Server.URL("/echo")), form);
    RunToEnd(request);
    // The blank is sent as a plus, and the last field is empty because no X-Tag was set.
    EXPECT_EQ(Text(request->get_downloadHandler()->get_text()), "POST:a=b+c:");
    // Stops the test before the index below if no request arrived.
    ASSERT_EQ(m_Server.RequestCount(), 1u);
    EXPECT_EQ(m_Server.Requests()[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    request->Dispose();
}

TEST_F(WebRequestApi, WwwFetchesAndNamesHttpFailures)
{
    m_Server.On("/status",
                [](const LoopbackRequest& q, const LoopbackHttpServer::Responder& s)
                {
                    // The path still includes the query, so the number after the question mark
                    // chooses the status: "/status?404" answers 404 with the text "body404".
                    int code = std::stoi(q.path.substr(q.path.find('?') + 1));
                    // This one code answers late, which gives the test time to read the object
                    // before the download is done.
                    if (code == 299)
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    s.Send(LoopbackHttpServer::Response(code, "body" + std::to_string(code)));
                });
    struct Case
    {
        int code;
        const char* error;
        const char* text;
    } cases[] = {
        {200, "<null>", "body200"},
        {404, "404 Not Found", "body404"},
        {417, "417 Expectation Failed", "body417"},
        {418, "418 ", "body418"},
    };
    // The error is the code, a blank and the reason text; 418 has no reason text, so its error
    // ends in the blank. The body stays readable after an HTTP failure.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        auto www = zaltro::New<OrvexEngine::WWW>(S(m_Server.URL("/status?" + std::to_string(c.code))));
        // Creating the object starts the download, so there is no separate send; waiting ends when
        // keepWaiting turns false.
        ASSERT_TRUE(PumpMainThreadUntil([&] { return !www->get_keepWaiting(); }));
        EXPECT_EQ(Text(www->get_error()), c.error);
        EXPECT_EQ(Text(www->get_text()), c.text);
        www->Dispose();
    }

    // A remote download read before it is done gives the empty text.
    auto slow = zaltro::New<OrvexEngine::WWW>(S(m_Server.URL("/status?299")));
    // An unfinished download is no failure, so the error is null while the text is empty.
    EXPECT_EQ(Text(slow->get_error()), "<null>");
    EXPECT_EQ(Text(slow->get_text()), "");
    ASSERT_TRUE(PumpMainThreadUntil([&] { return !slow->get_keepWaiting(); }));
    // The early read must not fix the empty text: the same object gives the body once it is done.
    EXPECT_EQ(Text(slow->get_text()), "body299");
    slow->Dispose();

    EXPECT_EQ(Text(OrvexEngine::WWW::EscapeUrl(S("a b&c"))), "a+b%26c");
    EXPECT_EQ(Text(OrvexEngine::WWW::EscapeUrl(S(""))), "");
    // Null stays null and empty stays empty, so a script can still tell them apart.
    EXPECT_EQ(Text(OrvexEngine::WWW::EscapeUrl(Ref<System::String>())), "<null>");
}

TEST_F(WebRequestApi, UrlsAreCompletedBeforeARequestTakesThem)
{
    const char* local = "http://localhost/";
    // This base has its own scheme, port and directory, which shows what a target inherits:
    // "//other.test/p" takes the scheme only, "/root" the scheme and host but not the port, and
    // "sub/x" the port and the directory as well.
    const char* other = "https://files.example.org:8443/dir/page";
    struct Case
    {
        const char* base;
        const char* target;
        const char* expected;
    } cases[] = {
        {local, "data:text/plain,hi there", "data:text/plain,hi there"},
        {local, "http://127.0.0.1:8080/a b", "http://127.0.0.1:8080/a%20b"},
        {local, "HTTP://Example.COM:80/Path", "http://example.com/Path"},
        {local, "https://h:443", "https://h/"},
        {local, "http://h/a/./b/../c", "http://h/a/c"},
        {local, "http://h/a%20b c", "http://h/a%20b%20c"},
        {local, "http://h/100%", "http://h/100%25"},
        {local, "http://h/caf\xC3\xA9", "http://h/caf%C3%A9"},
        {local, "http://user@H/x#Frag", "http://user@h/x#Frag"},
        {local, "mailto:someone@example.com", "mailto:someone@example.com"},
        {local, "//cdn.test/x.png", "http://cdn.test/x.png"},
        {local, "/api/v1?q=1", "http://localhost/api/v1?q=1"},
        {local, "example.com/path", "http://example.com/path"},
        {local, "localhost:8080/x", "http://localhost:8080/x"},
        {local, "10.0.0.2/status", "http://10.0.0.2/status"},
        {local, "images/a b.png", "http://localhost/images/a%20b.png"},
        {local, "../up/x", "http://localhost/up/x"},
        {local, "?page=2", "http://localhost/?page=2"},
        {local, "file:///tmp/My%20Data/a.txt", "file:///tmp/My Data/a.txt"},
        {local, "FILE:///tmp/a+b.txt", "FILE:///tmp/a+b.txt"},
        {other, "//other.test/p", "https://other.test/p"},
        {other, "/root", "https://files.example.org/root"},
        {other, "sub/x", "https://files.example.org:8443/dir/sub/x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(Text(OrvexEngineInternal::WebRequestUtils::CompleteUrl(S(c.target), S(c.base))), c.expected);
    }
    // A null target is passed through as null and raises nothing.
    EXPECT_EQ(Text(OrvexEngineInternal::WebRequestUtils::CompleteUrl(Ref<System::String>(), S(local))), "<null>");

    // Ports must be digits and fit in 16 bits, so 99999 is refused for its size and "8x" for its
    // letter. An http address also needs two slashes and a host after them.
    struct Refusal
    {
        const char* target;
        const char* raised;
    } refusals[] = {
        {"http://h:99999/", "FormatException: Invalid URI: Invalid port specified."},
        {"http://h:8x/", "FormatException: Invalid URI: Invalid port specified."},
        {"http:no-slashes", "FormatException: Invalid URI: The hostname could not be parsed."},
        {"http://", "FormatException: Invalid URI: The hostname could not be parsed."},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(Raised([&] { OrvexEngineInternal::WebRequestUtils::CompleteUrl(S(r.target), S(local)); }), r.raised)
            << r.target;

    // A request completes the URL it is given: a bare address with a port
    // reaches the loopback server over HTTP.
    std::string bare = m_Server.URL("/echo").substr(std::string("http://").size());
    Ref<ScriptDownloadHandler> download(zaltro::New<ScriptDownloadHandlerBuffer>());
    Ref<ScriptWebRequest> request =
        zaltro::New<ScriptWebRequest>(S(bare), S("GET"), download, Ref<ScriptUploadHandler>());
    // The completed address is already visible before the request is sent.
    EXPECT_EQ(Text(request->get_url()), m_Server.URL("/echo"));
    RunToEnd(request);
    EXPECT_EQ(Text(request->get_downloadHandler()->get_text()), "GET::");
    request->Dispose();
}

TEST_F(WebRequestApi, RedirectsResolveThroughTheScriptHelper)
{
    // A relative redirect replaces the last path segment: "c" on /a/b gives /a/c. On /a/b/ that
    // segment is empty, so "../c" first climbs out of b and also gives /a/c. An empty redirect
    // keeps the query but loses the fragment, "#top" keeps the query too, and "?p=2" keeps only
    // the path.
    struct Case
    {
        const char* base;
        const char* redirect;
        const char* expected;
    } cases[] = {
        {"http://h:8/a/b?q=1", "/c/d", "http://h:8/c/d"},
        {"http://h/a/b", "c", "http://h/a/c"},
        {"http://h/a/b/", "../c?x=1", "http://h/a/c?x=1"},
        {"http://h/a", "//other/p", "http://other/p"},
        {"http://h/a", "https://elsewhere/x", "https://elsewhere/x"},
        // Both an absolute redirect and a resolved one come back in their
        // absolute form: scheme and host in lower case, the default port
        // dropped, blanks escaped and escapes already present kept.
        {"http://h/a", "HTTP://Elsewhere:80/x y", "http://elsewhere/x%20y"},
        {"http://h/a", "/c d?x=%41", "http://h/c%20d?x=%41"},
        {"HTTP://H:80/a/b", "c", "http://h/a/c"},
        {"http://h/a?q=1#f", "", "http://h/a?q=1"},
        {"http://h/a/b?q=1", "#top", "http://h/a/b?q=1#top"},
        {"https://h:8443/a/b", "?p=2", "https://h:8443/a/b?p=2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.redirect);
        EXPECT_EQ(Text(OrvexEngineInternal::WebRequestUtils::RedirectTo(S(c.base), S(c.redirect))), c.expected);
    }
    // A blank is escaped in a path but refused in a host, and the base must itself be an absolute
    // address, or there is nothing to resolve against.
    struct Refusal
    {
        const char* base;
        const char* redirect;
        const char* raised;
    } refusals[] = {
        {"http://h/a", "http://bad host/x", "FormatException: Invalid URI: The hostname could not be parsed."},
        {"not a url", "c", "FormatException: Invalid URI: The format of the URI could not be determined."},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(Raised([&] { OrvexEngineInternal::WebRequestUtils::RedirectTo(S(r.base), S(r.redirect)); }), r.raised)
            << r.redirect;

    // A request that follows a redirect ends at its target.
    m_Server.On("/moved", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(302, "", "Location: /echo\r\n")); });
    Ref<ScriptDownloadHandler> download(zaltro::New<ScriptDownloadHandlerBuffer>());
    // The server answers 302 with the location "/echo", which has no host, so following it depends
    // on the resolving tested above.
    Ref<ScriptWebRequest> request =
        zaltro::New<ScriptWebRequest>(S(m_Server.URL("/moved")), S("GET"), download, Ref<ScriptUploadHandler>());
    RunToEnd(request);
    // After the redirect the request reports the address it ended at, not the one it was created
    // with.
    EXPECT_EQ(Text(request->get_url()), m_Server.URL("/echo"));
    // The echo answer shows that the second request was again a GET without a body.
    EXPECT_EQ(Text(request->get_downloadHandler()->get_text()), "GET::");
    request->Dispose();
}
