#pragma once
// Web content from the engine: OpenURL hands a URL to the system; the web
// view controller is a minimal in-application browser, a full-width web
// view with a Close button placed straight into the key window. Closing it
// sets the player running again. Main thread only.
#include "platform/uikit/Button.h"
#include "platform/uikit/WebView.h"

#include <memory>
#include <string>

// The URL text parsed as the platform parses URLs; a text it refuses opens nothing.
void OpenURL(const char* url);

class WebViewController : public plat::ui::WebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    void load(const std::string& url);
    // The Close button's action.
    void action(plat::ui::Button* sender);

    void webViewDidStartLoad(plat::ui::WebView&) override {}
    void webViewDidFinishLoad(plat::ui::WebView&) override {}
    void webViewDidFailLoadWithError(plat::ui::WebView& view, int code, const std::string& description) override;

    const std::shared_ptr<plat::ui::WebView>& webView() const { return m_webView; }
    const std::shared_ptr<plat::ui::Button>& closeButton() const { return m_closeButton; }

private:
    std::shared_ptr<plat::ui::WebView> m_webView;
    std::shared_ptr<plat::ui::Button> m_closeButton;
};
