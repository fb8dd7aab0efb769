// The in-application browser and URL opening: the views go into the key
// window, Close removes them and sets the player running, a failed page
// shows the red error page, pages come over a loopback server, and a URL
// the parser refuses opens nothing.
#include "engine/platform-ios/WebViewController.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "platform/core/HostConfig.h"
#include "platform/darwin/Dispatch.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Window.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/VideoClips.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Gives each test an empty home folder and a key window of 320 x 480, on which the expected frames
// rest. Page loads finish on other threads and report through the main queue, so tests pump that
// queue to see a result, and TearDown settles it.
struct WebViewTest : ::testing::Test
{
    void SetUp() override
    {
        // The test's thread plays the main thread, as it is the one that pumps and drains the main
        // queue.
        plat::darwin::MarkMainThread();
        home = TestVideoClips().dir + "/home-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(home);
        plat::HostConfig config = plat::HostConfig::Current();
        // Kept before the home is changed, so TearDown can give later tests the configuration they
        // started from.
        saved = config;
        config.home = home;
        plat::HostConfig::SetCurrent(config);
        window = std::make_shared<plat::ui::Window>(plat::cg::Rect{{0, 0}, {320, 480}});
        plat::ui::Application::Shared().setKeyWindow(window);
    }
    void TearDown() override
    {
        plat::ui::Application::Shared().setKeyWindow(nullptr);
        plat::HostConfig::SetCurrent(saved);
        // Transfers still running end before the next test and the process exit.
        plat::darwin::GlobalQueueWaitIdle();
        // Draining follows the wait, because a transfer that ends during the wait can still leave
        // work on the main queue.
        plat::darwin::DrainMainQueue();
    }
    // Returns an empty string when the file is missing, so a comparison with expected text fails
    // and nothing is thrown.
    std::string ReadFile(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string home;
    plat::HostConfig saved;
    std::shared_ptr<plat::ui::Window> window;
};

TEST_F(WebViewTest, LoadPutsBothViewsInTheKeyWindowAndShowsThePage)
{
    LoopbackHttpServer server;
    server.On("/page", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& r)
              { r.Send(LoopbackHttpServer::Response(200, "<html>hello</html>", "Content-Type: text/html\r\n")); });
    WebViewController controller;
    // In the 480 high window the browser leaves 16 at the top and 32 at the bottom: 480 - 16 - 32
    // = 432. The button fills the rest from 16 + 432 = 448.
    EXPECT_EQ(controller.webView()->frame(), (plat::cg::Rect{{0, 16}, {320, 432}}));
    EXPECT_EQ(controller.closeButton()->frame(), (plat::cg::Rect{{0, 448}, {320, 32}}));
    EXPECT_EQ(controller.closeButton()->title(0), "Close");
    EXPECT_EQ(controller.closeButton()->buttonType(), plat::ui::kButtonTypeRoundedRect);
    EXPECT_TRUE(controller.webView()->scalesPageToFit());
    // Hidden beforehand, so that the check after the load can tell that load brought the bar back.
    plat::ui::Application::Shared().setStatusBarHidden(true);
    controller.load(server.URL("/page"));
    ASSERT_EQ(window->subviews().size(), 2u);
    // The button comes second and so lies above the browser view.
    EXPECT_EQ(window->subviews()[0], controller.webView());
    EXPECT_EQ(window->subviews()[1], controller.closeButton());
    EXPECT_FALSE(plat::ui::Application::Shared().isStatusBarHidden());
    // The answer comes over the network and is handed to the main queue, so the page is not there
    // until that queue has run.
    ASSERT_TRUE(PumpMainQueueUntil([&] { return !controller.webView()->isLoading(); }));
    EXPECT_EQ(controller.webView()->pageText(), "<html>hello</html>");
    EXPECT_EQ(controller.webView()->pageURL(), server.URL("/page"));
    // Recorded under the home folder: the load, then the shown page.
    const std::string log = ReadFile(home + "/WebView/log.txt");
    // The name of the saved page is not known beforehand, so it is cut out of the log itself, from
    // "page-" through the 5 characters of ".html". The address ends in "/page" with no dash after
    // it, so the first "page-" found is the file name. The rest of the log has to match exactly.
    EXPECT_EQ(log, "load " + server.URL("/page") + "\nshown " + server.URL("/page") + " -> " +
                       log.substr(log.find("page-"), log.find(".html") + 5 - log.find("page-")) + "\n");
    const std::string page = log.substr(log.find("page-"), log.find(".html") + 5 - log.find("page-"));
    EXPECT_EQ(ReadFile(home + "/WebView/" + page), "<html>hello</html>");
}

TEST_F(WebViewTest, CloseRemovesTheViewsAndSetsThePlayerRunning)
{
    // Starts once from state 0 and once from state 2; closing must end at 0 from both.
    for (int pauseState : {0, 2})
    {
        SCOPED_TRACE(pauseState);
        SetPlayerPauseState(pauseState, false);
        WebViewController controller;
        // Nothing answers on this port, which does not matter here: the views are in the window as
        // soon as load returns.
        controller.load("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/");
        ASSERT_EQ(window->subviews().size(), 2u);
        // A lifted finger on the button sends its touch-up-inside action.
        controller.closeButton()->sendActionsForControlEvents(plat::ui::kControlEventTouchUpInside);
        EXPECT_TRUE(window->subviews().empty());
        EXPECT_TRUE(plat::ui::Application::Shared().isStatusBarHidden());
        EXPECT_EQ(GetPlayerPauseState(), 0);
    }
}

TEST_F(WebViewTest, APageThatFailsShowsTheRedErrorPage)
{
    WebViewController controller;
    const std::string url = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/gone";
    controller.load(url);
    // The text stays empty until the failure has come back, so its first content is the error
    // page.
    ASSERT_TRUE(PumpMainQueueUntil([&] { return !controller.webView()->pageText().empty(); }));
    // The connection's description of a refused connection (libcurl's text).
    EXPECT_EQ(controller.webView()->pageText(), "<html><center><font size=+5 color='red'>An error occurred:<br>"
                                                "Couldn't connect to server</font></center></html>");
    // The error page is not fetched from an address, so the view does not keep the URL that
    // failed.
    EXPECT_EQ(controller.webView()->pageURL(), "about:blank");
    const std::string log = ReadFile(home + "/WebView/log.txt");
    EXPECT_NE(log.find("failed " + url + ": Couldn't connect to server\n"), std::string::npos);
    EXPECT_NE(log.find("shown about:blank -> page-"), std::string::npos);
}

TEST_F(WebViewTest, AURLTheParserRefusesOpensNothing)
{
    // Opened URLs are written to this file, one to a line, so a file that does not exist proves
    // that none was opened.
    const std::string outbox = home + "/Outbox/urls.txt";
    OpenURL("https://example.invalid/a page"); // a space: refused
    OpenURL("http://exa mple.invalid/");
    OpenURL("https://example.invalid/%zz"); // a broken escape
    EXPECT_FALSE(std::filesystem::exists(outbox));
    OpenURL("https://example.invalid/ok?x=1");
    // The file holds exactly this one line, so none of the three refused URLs was written late.
    EXPECT_EQ(ReadFile(outbox), "https://example.invalid/ok?x=1\n");
    // The web view shows the error page for a URL it cannot request.
    WebViewController controller;
    // The web view does not drop such a text silently as OpenURL does: it makes the request fail
    // and shows the reason.
    controller.load("not a url");
    ASSERT_TRUE(PumpMainQueueUntil([&] { return !controller.webView()->pageText().empty(); }));
    EXPECT_NE(controller.webView()->pageText().find("unsupported URL"), std::string::npos);
}
} // namespace
