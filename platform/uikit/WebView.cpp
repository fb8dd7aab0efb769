/*
 * Fetches a page on a global queue, or takes an HTML string directly, keeps the text as the shown
 * page and logs the steps. loadRequest creates a Load shared by the view and the queued blocks.
 * Deliver then runs on the main queue, destroys the connection and passes the result to
 * deliverLoad if the view still exists and hasn't dropped that load. Stopping marks the load as
 * cancelled but doesn't abort the transfer, whose result is then ignored.
 */
#include "platform/uikit/WebView.h"

#include "platform/core/HostConfig.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/URLConnection.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace plat::ui
{
// One page fetch; the connection's callbacks fill it on the web queue and
// the result is handed to the view on the main queue, unless the view
// stopped it or went away first.
struct WebView::Load
{
    // Weak, so a pending fetch doesn't keep the view alive. It is empty when the view isn't owned
    // by a shared_ptr, and the result is then dropped.
    std::weak_ptr<View> view;
    std::string url;
    std::mutex mutex;
    std::string body;
    int status = 0;
    bool failed = false;
    int errorCode = 0;
    std::string description;
    std::atomic<bool> cancelled{false};
    ns::URLConnection* connection = nullptr;

    static void OnResponse(void* user, int status, int, const char*)
    {
        auto* l = static_cast<Load*>(user);
        std::lock_guard<std::mutex> lock(l->mutex);
        l->status = status;
    }
    static void OnData(void* user, const void* bytes, int length, int)
    {
        auto* l = static_cast<Load*>(user);
        std::lock_guard<std::mutex> lock(l->mutex);
        if (bytes != nullptr && length > 0)
            l->body.append(static_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    static void OnFailed(void* user, int code, const char* description)
    {
        auto* l = static_cast<Load*>(user);
        std::lock_guard<std::mutex> lock(l->mutex);
        l->failed = true;
        l->errorCode = code;
        l->description = description != nullptr ? description : "";
    }
};

namespace
{
void Deliver(const std::shared_ptr<WebView::Load>& load);
}

WebView::~WebView()
{
    stopLoading();
}

void WebView::record(const std::string& line, const std::string* page)
{
    const std::string& home = HostConfig::Current().home;
    if (home.empty())
        return;
    const std::string dir = home + "/WebView";
    if (!ns::FileManager::CreateDirectories(dir))
        return;
    // Shared by all web views in the process, so page names don't collide within a run; the next
    // run starts again at page-1.html and overwrites it.
    static std::atomic<int> pages{0};
    std::string entry;
    // Line breaks become spaces to keep one log line per entry, such as "shown about:blank ->
    // page-1.html".
    for (char c : line)
        entry += (c == '\n' || c == '\r') ? ' ' : c;
    if (page != nullptr)
    {
        const std::string name = "page-" + std::to_string(++pages) + ".html";
        if (FILE* f = std::fopen((dir + "/" + name).c_str(), "wb"))
        {
            std::fwrite(page->data(), 1, page->size(), f);
            std::fclose(f);
        }
        entry += " -> " + name;
    }
    if (FILE* f = std::fopen((dir + "/log.txt").c_str(), "ab"))
    {
        entry += '\n';
        std::fwrite(entry.data(), 1, entry.size(), f);
        std::fclose(f);
    }
}

void WebView::show(const std::string& url, const std::string& text)
{
    m_Page = text;
    m_PageURL = url;
    record("shown " + url, &text);
}

void WebView::loadRequest(const std::optional<ns::URL>& url)
{
    stopLoading();
    auto load = std::make_shared<Load>();
    load->view = weak_from_this();
    load->url = url ? url->absoluteString() : std::string();
    // Set before the delegate call, so isLoading() is true inside webViewDidStartLoad and a
    // stopLoading made there drops this load.
    m_Loading = load;
    record("load " + (url ? load->url : std::string("(no URL)")), nullptr);
    if (m_Delegate)
        m_Delegate->webViewDidStartLoad(*this);
    if (!url)
    {
        load->failed = true;
        load->errorCode = ns::kURLErrorUnsupportedURL;
        load->description = "unsupported URL";
        // Queued rather than reported at once, so on the main queue the failure reaches the
        // delegate after loadRequest has returned, and stopLoading can still suppress it.
        darwin::MainQueueAsync([load] { Deliver(load); });
        return;
    }
    ns::URLConnectionCallbacks callbacks;
    callbacks.response = &Load::OnResponse;
    callbacks.receivedData = &Load::OnData;
    callbacks.failed = &Load::OnFailed;
    callbacks.finished = [](void*) {};
    // The callbacks get a raw pointer; the shared_ptr captured by the block below keeps the Load
    // alive while the transfer runs.
    load->connection = ns::URLConnectionCreate(callbacks, load.get(), "GET", nullptr, load->url.c_str());
    if (load->connection == nullptr)
    {
        load->failed = true;
        load->errorCode = ns::kURLErrorBadURL;
        load->description = "bad URL";
        darwin::MainQueueAsync([load] { Deliver(load); });
        return;
    }
    // The transfer runs on a global queue; its end is delivered on the main queue.
    darwin::GlobalQueueAsync(darwin::QueuePriority::Default,
                             [load]
                             {
                                 ns::URLConnectionStart(load->connection, nullptr, 0, true, 30u);
                                 darwin::MainQueueAsync([load] { Deliver(load); });
                             });
}

void WebView::loadHTMLString(const std::string& html, const std::optional<ns::URL>& baseURL)
{
    // An earlier fetch is dropped first so that its late result can't replace this page. Nothing
    // is queued here: both delegate calls happen before the method returns.
    stopLoading();
    record("load html", nullptr);
    if (m_Delegate)
        m_Delegate->webViewDidStartLoad(*this);
    show(baseURL ? baseURL->absoluteString() : "about:blank", html);
    if (m_Delegate)
        m_Delegate->webViewDidFinishLoad(*this);
}

void WebView::stopLoading()
{
    if (!m_Loading)
        return;
    m_Loading->cancelled = true;
    m_Loading.reset();
}

void WebView::deliverLoad(const std::shared_ptr<Load>& load)
{
    if (m_Loading != load)
        return;
    // Cleared before the delegate is told, so it sees isLoading() as false and may start a new
    // load that won't be wiped afterwards. A failure leaves the earlier page in place.
    m_Loading.reset();
    if (load->failed)
    {
        record("failed " + load->url + ": " + load->description, nullptr);
        if (m_Delegate)
            m_Delegate->webViewDidFailLoadWithError(*this, load->errorCode, load->description);
        return;
    }
    show(load->url, load->body);
    if (m_Delegate)
        m_Delegate->webViewDidFinishLoad(*this);
}

namespace
{
void Deliver(const std::shared_ptr<WebView::Load>& load)
{
    // Done before the checks below, since the connection has to go even when the view is gone or
    // the load was cancelled.
    if (load->connection != nullptr)
    {
        ns::URLConnectionDestroy(load->connection);
        load->connection = nullptr;
    }
    // The cast holds because loadRequest stored a WebView here; the locked pointer also keeps the
    // view alive through the delegate calls.
    auto view = std::static_pointer_cast<WebView>(load->view.lock());
    if (!view || load->cancelled)
        return;
    view->deliverLoad(load);
}
} // namespace
} // namespace plat::ui
