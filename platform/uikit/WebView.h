#pragma once
// Web views. No HTML engine runs here: a request is fetched through the URL
// connections (libcurl) and its text becomes the shown page; an HTML string
// is shown as given. Every load and every shown page is recorded under the
// home folder ("WebView/log.txt", one line each, and "WebView/page-N.html"),
// as the open-URL outbox records URLs. Delegate calls arrive on the main
// queue.
#include "platform/foundation/URL.h"
#include "platform/uikit/Button.h"

#include <memory>
#include <optional>
#include <string>

namespace plat::ui
{
class WebView;

class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoadWithError(WebView&, int code, const std::string& localizedDescription) {}
};

class WebView : public View
{
public:
    explicit WebView(const cg::Rect& frame) : View(frame) {}
    ~WebView() override;
    std::string className() const override { return "UIWebView"; }

    void setDelegate(WebViewDelegate* d) { m_Delegate = d; }
    WebViewDelegate* delegate() const { return m_Delegate; }
    void setBackgroundColor(const Color& c) { m_Background = c; }
    const Color& backgroundColor() const { return m_Background; }
    void setScalesPageToFit(bool s) { m_ScalesPageToFit = s; }
    bool scalesPageToFit() const { return m_ScalesPageToFit; }

    // A request for the URL (none: the URL text did not parse).
    void loadRequest(const std::optional<ns::URL>& url);
    void loadHTMLString(const std::string& html, const std::optional<ns::URL>& baseURL);
    void stopLoading();
    bool isLoading() const { return m_Loading != nullptr; }

    // The page shown now and its URL ("about:blank" for an HTML string without a base).
    const std::string& pageText() const { return m_Page; }
    const std::string& pageURL() const { return m_PageURL; }

    struct Load;
    // The end of a fetch, on the main queue (ignored once stopped or replaced).
    void deliverLoad(const std::shared_ptr<Load>& load);

private:
    void record(const std::string& line, const std::string* page);
    void show(const std::string& url, const std::string& text);
    WebViewDelegate* m_Delegate = nullptr;
    Color m_Background = Color::Clear();
    bool m_ScalesPageToFit = false;
    std::shared_ptr<Load> m_Loading;
    std::string m_Page, m_PageURL;
};
} // namespace plat::ui
