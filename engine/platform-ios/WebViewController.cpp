/*
 * Hands URLs to the system and runs a small browser whose two views are created once and kept for
 * the controller's lifetime. Loading puts both into the key window and sends the request; a failed
 * load comes back through the delegate and is shown as a built-in error page. Closing takes the
 * views out without destroying them, so another load can put them back.
 */
#include "engine/platform-ios/WebViewController.h"

#include "engine/player/startup/PlayerShutdown.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Window.h"

#include <cstdio>

namespace
{
const char* const kErrorPage =
    "<html><center><font size=+5 color='red'>An error occurred:<br>%s</font></center></html>";
}

void OpenURL(const char* url)
{
    if (url == nullptr)
        return;
    auto parsed = plat::ns::URL::URLWithString(url);
    // A URL the parser refuses is nil: handing nil to the application opens nothing.
    if (!parsed)
        return;
    plat::ui::Application::Shared().openURL(parsed->absoluteString());
}

WebViewController::WebViewController()
{
    // Fixed frames in points, laid out for a 320-point-wide screen.
    m_webView = std::make_shared<plat::ui::WebView>(plat::cg::Rect{{0, 16}, {320, 432}});
    m_webView->setBackgroundColor(plat::ui::Color::White());
    m_webView->setScalesPageToFit(true);
    m_webView->setDelegate(this);
    m_closeButton = std::make_shared<plat::ui::Button>(plat::ui::kButtonTypeRoundedRect);
    // The web view ends at 16 + 432 = 448, where the button starts; its 32 points reach down to
    // 480.
    m_closeButton->setFrame(plat::cg::Rect{{0, 448}, {320, 32}});
    m_closeButton->setTitle("Close", 0);
    m_closeButton->setBackgroundColor(plat::ui::Color::Clear());
    m_closeButton->addTarget([this](plat::ui::Button& b) { action(&b); }, plat::ui::kControlEventTouchUpInside);
}

WebViewController::~WebViewController()
{
    // The delegate is this object, so it is cleared before loading stops: a late failure must not
    // call into a destroyed controller.
    m_webView->setDelegate(nullptr);
    m_webView->stopLoading();
    m_webView->removeFromSuperview();
    m_closeButton->removeFromSuperview();
}

void WebViewController::load(const std::string& url)
{
    // Without a key window the views stay unattached, but the request is still sent.
    if (auto window = plat::ui::Application::Shared().keyWindow())
    {
        window->addSubview(m_webView);
        window->addSubview(m_closeButton);
    }
    plat::ui::Application::Shared().setStatusBarHidden(false);
    m_webView->loadRequest(plat::ns::URL::URLWithString(url));
}

void WebViewController::action(plat::ui::Button*)
{
    m_webView->removeFromSuperview();
    m_closeButton->removeFromSuperview();
    plat::ui::Application::Shared().setStatusBarHidden(true);
    SetPlayerPauseState(0, true);
}

void WebViewController::webViewDidFailLoadWithError(plat::ui::WebView& view, int, const std::string& description)
{
    char page[2048];
    // snprintf ends the text within the buffer, so a very long description is cut short.
    std::snprintf(page, sizeof(page), kErrorPage, description.c_str());
    view.loadHTMLString(page, std::nullopt);
}
