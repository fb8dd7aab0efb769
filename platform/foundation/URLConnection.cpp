#include "platform/foundation/URLConnection.h"
#include "platform/core/AssertionHandler.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Log.h"
#include "platform/foundation/CurlLibrary.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace plat::ns
{
namespace
{
thread_local const char* t_QueueName = "";

unsigned ActiveProcessors()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

// An operation queue: up to its width of operations run at once, each
// blocking its thread for one transfer. Threads are made as the load needs
// them and stay parked for the life of the process.
class OperationQueue
{
public:
    // The web queue takes five operations per active processor, the file
    // queue one; both are made once, on first use.
    static OperationQueue& Web()
    {
        // Never destroyed: parked threads may outlive static destruction.
        static OperationQueue* queue = new OperationQueue(kWebOperationQueueName, 5 * int(ActiveProcessors()));
        return *queue;
    }
    static OperationQueue& File()
    {
        static OperationQueue* queue = new OperationQueue(kFileOperationQueueName, int(ActiveProcessors()));
        return *queue;
    }
    int Width() const { return m_MaxThreads; }

    void Add(std::function<void()> block)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Queue.push_back(std::move(block));
        if (m_Idle == 0 && m_Threads < m_MaxThreads)
        {
            ++m_Threads;
            std::thread([this] { Run(); }).detach();
        }
        else
            m_Cv.notify_one();
    }

private:
    OperationQueue(const char* name, int width) : m_Name(name), m_MaxThreads(width) {}

    void Run()
    {
        t_QueueName = m_Name;
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            ++m_Idle;
            m_Cv.wait(lock, [this] { return !m_Queue.empty(); });
            --m_Idle;
            std::function<void()> block = std::move(m_Queue.front());
            m_Queue.pop_front();
            lock.unlock();
            block();
            lock.lock();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::deque<std::function<void()>> m_Queue;
    const char* m_Name;
    int m_Threads = 0;
    int m_Idle = 0;
    int m_MaxThreads;
};

bool IsFileURL(const std::string& url)
{
    static const char kScheme[] = "file:";
    if (url.size() < sizeof kScheme - 1)
        return false;
    for (size_t i = 0; i + 1 < sizeof kScheme; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i])
            return false;
    return true;
}

bool IsRedirectStatus(long status)
{
    return status >= 300 && status <= 308 && status != 304 && status != 306;
}

bool NameEquals(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

class URLConnection
{
public:
    URLConnectionCallbacks callbacks;
    void* user = nullptr;
    std::string verb;
    std::string url;
    URLHeaderList headers;
    std::vector<char> body;
    uint64_t timeoutSeconds = kURLConnectionNoTimeout;
    std::string delegateClass;

    std::mutex mutex; // held while a callback runs, and to change the flags below
    std::condition_variable cv;
    bool started = false;
    bool ended = false;         // the transfer finished or was aborted
    bool operationDone = false; // the queue thread has left the transfer
    bool cancelled = false;

    // The URL's user information, offered once per transfer when the server
    // challenges (never sent before that).
    std::string userName;
    std::string password;
    int retryCount = 0;
    bool retryWithCredentials = false;
    bool sendCredentials = false;
    bool challengeCancelled = false;

    // Response parsing state (queue thread only).
    long status = 0;
    std::string reason;
    URLHeaderList responseHeaders;
    bool responseDelivered = false;
    bool stoppedAtRedirect = false;
    long long expected = 0;
    int lastSent = -1;
    CURL* curl = nullptr;

    void Run();
    // A file URL: the file's bytes as the body of a 200 response.
    void RunFile();
    CURLcode Perform(const CurlApi* api);
    void DeliverResponse();
    // Reports the end (a failure first when not `ok`) and hands the
    // connection back to its owner.
    void End(bool ok, int error, const char* description);
    // Whether the server's certificate is taken as it stands (the delegate's
    // hook answered the server-trust question).
    bool trustServer = false;
    // A 401 answer that asks for authentication, and the method it names.
    bool IsChallenge() const;
    const char* ChallengeMethod() const;
};

namespace
{
constexpr const char* kDelegateClass = "OrvexWWWConnectionDelegate";
constexpr const char* kSelfSignedDelegateClass = "OrvexWWWConnectionSelfSignedCertDelegate";
constexpr const char* kDefaultProviderClass = "OrvexWWWRequestDefaultProvider";
constexpr const char* kChallengeHook = "connection:handleAuthenticationChallenge:";
constexpr const char* kProviderSelector = "allocRequestForHTTPMethod:url:headers:";

bool BaseChallengeHook(const char*)
{
    return false;
}

bool SelfSignedChallengeHook(const char* method)
{
    return method != nullptr && std::strcmp(method, kURLAuthenticationMethodServerTrust) == 0;
}

std::mutex s_HookLock;
std::vector<std::pair<std::string, URLChallengeHook>>& Hooks()
{
    static auto* hooks = new std::vector<std::pair<std::string, URLChallengeHook>>();
    return *hooks;
}

void RegisterConnectionClasses()
{
    static const bool once = []
    {
        plat::objc::RegisterClass({kDelegateClass, "", nullptr, {kChallengeHook}});
        // Chosen only by the setting; its hook trusts the server's certificate.
        plat::objc::RegisterClass({kSelfSignedDelegateClass, kDelegateClass, nullptr, {kChallengeHook}});
        plat::objc::RegisterClass({kDefaultProviderClass, "", nullptr, {kProviderSelector}});
        std::lock_guard<std::mutex> hold(s_HookLock);
        Hooks().emplace_back(kDelegateClass, &BaseChallengeHook);
        Hooks().emplace_back(kSelfSignedDelegateClass, &SelfSignedChallengeHook);
        return true;
    }();
    (void)once;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0)
        {
            out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        }
        else
            out.push_back(text[i]);
    }
    return out;
}

std::string Base64(const std::string& bytes)
{
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i + 1 == bytes.size())
    {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == bytes.size())
    {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

bool SchemeIsHttp(const std::string& url)
{
    const size_t end = url.find("://");
    if (end != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != "http"[i])
            return false;
    return true;
}
} // namespace

void RegisterURLConnectionDelegateClass(const char* className, URLChallengeHook hook)
{
    RegisterConnectionClasses();
    if (className == nullptr || hook == nullptr ||
        !plat::objc::RegisterClass({className, kDelegateClass, nullptr, {kChallengeHook}}))
        return;
    std::lock_guard<std::mutex> hold(s_HookLock);
    Hooks().emplace_back(className, hook);
}

bool URLConnectionDelegateAnswersChallenge(const std::string& className, const char* authenticationMethod)
{
    RegisterConnectionClasses();
    // The class's own hook, else the nearest base's that has one.
    URLChallengeHook hook = nullptr;
    std::string name = className;
    for (int depth = 0; hook == nullptr && !name.empty() && depth < 64; ++depth)
    {
        {
            std::lock_guard<std::mutex> hold(s_HookLock);
            for (const auto& [registered, h] : Hooks())
                if (registered == name)
                    hook = h;
        }
        const std::optional<plat::objc::ClassInfo> info = plat::objc::LookUpClass(name);
        name = info ? info->base : std::string();
    }
    return (hook != nullptr ? hook : &BaseChallengeHook)(authenticationMethod);
}

const char* CurrentOperationQueueName()
{
    return t_QueueName;
}

int OperationQueueWidth(const char* name)
{
    if (name != nullptr && std::strcmp(name, kWebOperationQueueName) == 0)
        return OperationQueue::Web().Width();
    if (name != nullptr && std::strcmp(name, kFileOperationQueueName) == 0)
        return OperationQueue::File().Width();
    return 0;
}

URLConnectionSettings& GetURLConnectionSettings()
{
    static URLConnectionSettings settings;
    return settings;
}

std::string StripUserInformation(const std::string& url, std::string* user, std::string* password)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const size_t start = scheme + 3;
    const size_t end = std::min(url.find_first_of("/?#", start), url.size());
    const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start)
        return url;
    const std::string info = url.substr(start, at - start);
    const size_t colon = info.find(':');
    if (user)
        *user = PercentDecoded(info.substr(0, colon));
    if (password)
        *password = colon == std::string::npos ? std::string() : PercentDecoded(info.substr(colon + 1));
    return url.substr(0, start) + url.substr(at + 1);
}

URLHeaderList* URLHeaderListCreate(size_t capacity)
{
    URLHeaderList* list = new URLHeaderList();
    list->reserve(capacity);
    return list;
}

void URLHeaderListAdd(URLHeaderList* list, const char* name, const char* value)
{
    if (list != nullptr && name != nullptr)
        list->emplace_back(name, value != nullptr ? value : "");
}

void URLHeaderListDestroy(URLHeaderList* list)
{
    delete list;
}

int URLErrorFromCurlCode(int curlCode)
{
    switch (curlCode)
    {
    case CURLE_OK:
        return 0;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return kURLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return kURLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return 306;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return kURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return kURLErrorTimedOut;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return kURLErrorNetworkConnectionLost;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return kURLErrorBadServerResponse;
    case CURLE_TOO_MANY_REDIRECTS:
        return kURLErrorHTTPTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING:
        return kURLErrorCannotDecodeContentData;
    case CURLE_WRITE_ERROR:
        return kURLErrorCannotWriteToFile;
    case CURLE_ABORTED_BY_CALLBACK:
        return kURLErrorCancelled;
    case CURLE_LOGIN_DENIED:
        return 122;
    case CURLE_SSL_CONNECT_ERROR:
        return kURLErrorSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return kURLErrorServerCertificateUntrusted;
    default:
        return kURLErrorUnknown;
    }
}

namespace
{
size_t HeaderCallback(char* data, size_t size, size_t count, void* userData)
{
    URLConnection* c = static_cast<URLConnection*>(userData);
    size_t length = size * count;
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();

    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // A new response (interim ones like 100 Continue come before the real one).
        c->responseHeaders.clear();
        c->reason.clear();
        c->status = 0;
        size_t sp = line.find(' ');
        if (sp != std::string::npos)
        {
            c->status = std::strtol(line.c_str() + sp + 1, nullptr, 10);
            size_t sp2 = line.find(' ', sp + 1);
            if (sp2 != std::string::npos)
                c->reason = line.substr(sp2 + 1);
        }
        return length;
    }
    if (line.empty())
    {
        // End of a header block.
        if (c->status >= 100 && c->status < 200)
            return length;
        if (c->IsChallenge() && URLConnectionDelegateAnswersChallenge(c->delegateClass, c->ChallengeMethod()))
        {
            // The delegate answered the challenge itself: the 401 is the response.
            c->DeliverResponse();
            return length;
        }
        if (c->IsChallenge())
        {
            // The transfer stops here; Run answers with the credentials once,
            // or ends with the challenge cancelled.
            c->retryCount += 1;
            if (c->retryCount <= 1 && !c->userName.empty() && !c->password.empty())
                c->retryWithCredentials = true;
            else
                c->challengeCancelled = true;
            return 0;
        }
        c->DeliverResponse();
        if (c->stoppedAtRedirect)
            return 0; // end the transfer here; the caller follows the redirect itself
        return length;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return length;
    size_t v = colon + 1;
    while (v < line.size() && (line[v] == ' ' || line[v] == '\t'))
        ++v;
    c->responseHeaders.emplace_back(line.substr(0, colon), line.substr(v));
    return length;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* userData)
{
    URLConnection* c = static_cast<URLConnection*>(userData);
    size_t length = size * count;
    std::lock_guard<std::mutex> lock(c->mutex);
    if (c->cancelled)
        return 0;
    if (c->callbacks.receivedData != nullptr && length > 0)
    {
        // Chunks are handed on in slices an int can describe.
        size_t offset = 0;
        while (offset < length)
        {
            size_t n = std::min<size_t>(length - offset, 1u << 30);
            c->callbacks.receivedData(c->user, data + offset, static_cast<int>(n), static_cast<int>(c->expected));
            offset += n;
        }
    }
    return length;
}

int ProgressCallback(void* userData, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    URLConnection* c = static_cast<URLConnection*>(userData);
    std::lock_guard<std::mutex> lock(c->mutex);
    if (c->cancelled)
        return 1;
    if (ulnow > 0 && ulnow != c->lastSent && c->callbacks.sentData != nullptr)
    {
        c->lastSent = static_cast<int>(std::min<curl_off_t>(ulnow, INT32_MAX));
        c->callbacks.sentData(c->user, c->lastSent, static_cast<int>(std::min<curl_off_t>(ultotal, INT32_MAX)));
    }
    return 0;
}
} // namespace

void URLConnection::DeliverResponse()
{
    std::string location;
    bool redirect = IsRedirectStatus(status);
    if (redirect)
    {
        for (auto& h : responseHeaders)
            if (NameEquals(h.first, "Location"))
            {
                location = h.second;
                break;
            }
        if (!location.empty())
        {
            char* absolute = nullptr;
            if (LoadCurl()->easy_getinfo(curl, CURLINFO_REDIRECT_URL, &absolute) == CURLE_OK && absolute != nullptr)
                location = absolute;
        }
    }

    expected = 0;
    if (!(status >= 300 && status <= 399))
    {
        curl_off_t length = -1;
        if (LoadCurl()->easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            expected = std::min<curl_off_t>(length, INT32_MAX);
    }

    std::string text = "Status: HTTP/1.1 " + std::to_string(status) + " " + reason + "\n";
    for (auto& h : responseHeaders)
    {
        const std::string& value = (!location.empty() && NameEquals(h.first, "Location")) ? location : h.second;
        text += h.first + ": " + value + "\n";
    }

    std::lock_guard<std::mutex> lock(mutex);
    if (cancelled)
        return;
    if (status >= 400 && callbacks.httpError != nullptr)
        callbacks.httpError(user, static_cast<int>(status), reason.c_str());
    if (callbacks.response != nullptr)
        callbacks.response(user, static_cast<int>(status), static_cast<int>(expected), text.c_str());
    responseDelivered = true;
    if (redirect && !location.empty())
        stoppedAtRedirect = true;
}

bool URLConnection::IsChallenge() const
{
    if (status != 401)
        return false;
    for (const auto& h : responseHeaders)
        if (NameEquals(h.first, "WWW-Authenticate"))
            return true;
    return false;
}

const char* URLConnection::ChallengeMethod() const
{
    for (const auto& h : responseHeaders)
        if (NameEquals(h.first, "WWW-Authenticate"))
            return NameEquals(h.second.substr(0, h.second.find(' ')), "Basic") ? kURLAuthenticationMethodHTTPBasic
                                                                               : kURLAuthenticationMethodDefault;
    return kURLAuthenticationMethodDefault;
}

void URLConnection::RunFile()
{
    // "file://" then the path, or "file:" then the path; escapes decoded.
    std::string path = url.substr(5);
    if (path.compare(0, 2, "//") == 0)
        path.erase(0, 2);
    path = PercentDecoded(path.substr(0, path.find_first_of("?#")));
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return End(false, kURLErrorFileDoesNotExist, "The requested file does not exist");
    {
        // Not an HTTP response: status 200, no expected length, no header text.
        std::lock_guard<std::mutex> lock(mutex);
        if (!cancelled && callbacks.response != nullptr)
            callbacks.response(user, 200, 0, nullptr);
    }
    std::vector<char> block(64 * 1024);
    bool ok = true;
    for (;;)
    {
        const size_t got = std::fread(block.data(), 1, block.size(), file);
        if (got == 0)
        {
            ok = std::ferror(file) == 0;
            break;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (cancelled)
            break;
        if (callbacks.receivedData != nullptr)
            callbacks.receivedData(user, block.data(), static_cast<int>(got), 0);
    }
    std::fclose(file);
    End(ok, ok ? 0 : kURLErrorCannotDecodeContentData, ok ? "" : "The file could not be read");
}

void URLConnection::End(bool ok, int error, const char* description)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!cancelled)
        {
            if (!ok && callbacks.failed != nullptr)
                callbacks.failed(user, error, description);
            if (callbacks.finished != nullptr)
                callbacks.finished(user);
        }
        ended = true;
    }
    cv.notify_all();
    {
        std::lock_guard<std::mutex> lock(mutex);
        operationDone = true;
        cv.notify_all();
    }
}

void URLConnection::Run()
{
    // The server's trust is the delegate's to answer before the system's.
    trustServer = url.compare(0, 8, "https://") == 0 &&
                  URLConnectionDelegateAnswersChallenge(delegateClass, kURLAuthenticationMethodServerTrust);
    // The library is opened by the first transfer, on the queue's thread.
    std::string loadError;
    const CurlApi* api = LoadCurl(&loadError);
    CURLcode result = CURLE_FAILED_INIT;
    if (api != nullptr)
    {
        result = Perform(api);
        // A challenge answered with the URL's credentials: the request goes
        // again, once, carrying them.
        if (retryWithCredentials)
        {
            retryWithCredentials = false;
            sendCredentials = true;
            result = Perform(api);
        }
    }
    bool ok = (result == CURLE_OK || (stoppedAtRedirect && result == CURLE_WRITE_ERROR)) && !challengeCancelled &&
              !retryWithCredentials;
    int error = URLErrorFromCurlCode(result);
    const char* description = api != nullptr ? api->easy_strerror(result) : loadError.c_str();
    if (challengeCancelled || retryWithCredentials)
    {
        error = kURLErrorUserCancelledAuthentication;
        description = "The authentication challenge was cancelled";
    }
    End(ok, error, description);
}

CURLcode URLConnection::Perform(const CurlApi* api)
{
    curl = api->easy_init();
    struct curl_slist* list = nullptr;
    CURLcode result = CURLE_FAILED_INIT;
    status = 0;
    responseHeaders.clear();
    if (curl != nullptr)
    {
        api->easy_setopt(curl, CURLOPT_URL, url.c_str());
        api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        api->easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
        api->easy_setopt(curl, CURLOPT_HEADERDATA, this);
        api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
        api->easy_setopt(curl, CURLOPT_WRITEDATA, this);
        api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
        api->easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        // All ones is no time-out; so is 0, as the transfer library takes it.
        if (timeoutSeconds != kURLConnectionNoTimeout && timeoutSeconds > 0)
            api->easy_setopt(curl, CURLOPT_TIMEOUT,
                             static_cast<long>(std::min<uint64_t>(timeoutSeconds, uint64_t(LONG_MAX))));
        if (trustServer)
        {
            api->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
            api->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
        }
        if (verb == "HEAD")
            api->easy_setopt(curl, CURLOPT_NOBODY, 1L);
        else if (verb != "GET" || !body.empty())
            api->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
        if (!body.empty())
        {
            api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            api->easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        }
        // The caller's headers go out as given; the transfer library's own
        // "Expect" handshake is switched off so bodies go out at once.
        list = api->slist_append(list, "Expect:");
        for (auto& h : headers)
        {
            std::string line = h.second.empty() ? h.first + ";" : h.first + ": " + h.second;
            list = api->slist_append(list, line.c_str());
        }
        if (sendCredentials)
        {
            const std::string line = "Authorization: Basic " + Base64(userName + ":" + password);
            list = api->slist_append(list, line.c_str());
        }
        api->easy_setopt(curl, CURLOPT_HTTPHEADER, list);
        result = api->easy_perform(curl);
    }
    // Everything of the transfer goes before the connection is handed back:
    // once operationDone is set, Destroy may free it at once.
    api->slist_free_all(list);
    if (curl != nullptr)
        api->easy_cleanup(curl);
    curl = nullptr;
    return result;
}

URLConnection* URLConnectionCreate(const URLConnectionCallbacks& callbacks, void* user, const char* verb,
                                   const URLHeaderList* headers, const char* url)
{
    RegisterConnectionClasses();
    const URLConnectionSettings& settings = GetURLConnectionSettings();
    if (!plat::objc::IsSubclassOf(settings.delegateClassName, kDelegateClass))
        plat::AssertFail("You MUST subclass OrvexWWWConnectionDelegate", __FILE__, __LINE__);
    if (!plat::objc::RespondsTo(settings.requestProviderClassName, kProviderSelector))
        plat::AssertFail("You MUST implement OrvexWWWRequestProvider protocol", __FILE__, __LINE__);
    URLConnection* c = new URLConnection();
    c->delegateClass = settings.delegateClassName;
    c->callbacks = callbacks;
    c->user = user;
    c->verb = verb != nullptr ? verb : "GET";
    c->url = StripUserInformation(url != nullptr ? url : "", &c->userName, &c->password);
    if (SchemeIsHttp(c->url))
        plat::LogLine("You are using download over http. Currently Orvex adds NSAllowsArbitraryLoads to Info.plist to "
                      "simplify transition, but it will be removed soon. Please consider updating to https.");
    if (headers != nullptr)
        c->headers = *headers;
    return c;
}

void URLConnectionStart(URLConnection* c, const void* body, size_t bodyLength, bool synchronous,
                        uint64_t timeoutSeconds)
{
    if (c == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        if (c->started || c->cancelled)
            return;
        c->started = true;
    }
    if (body != nullptr && bodyLength > 0)
        c->body.assign(static_cast<const char*>(body), static_cast<const char*>(body) + bodyLength);
    c->timeoutSeconds = timeoutSeconds;
    if (IsFileURL(c->url))
        OperationQueue::File().Add([c] { c->RunFile(); });
    else
        OperationQueue::Web().Add([c] { c->Run(); });
    if (synchronous)
        URLConnectionWait(c);
}

void URLConnectionWait(URLConnection* c)
{
    if (c == nullptr)
        return;
    std::unique_lock<std::mutex> lock(c->mutex);
    if (!c->started)
        return;
    c->cv.wait(lock, [c] { return c->ended; });
}

void URLConnectionAbort(URLConnection* c)
{
    if (c == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->cancelled = true;
        c->ended = true;
    }
    c->cv.notify_all();
}

void URLConnectionDestroy(URLConnection* c)
{
    if (c == nullptr)
        return;
    URLConnectionAbort(c);
    {
        // The queue thread still owns the transfer until it leaves Run.
        std::unique_lock<std::mutex> lock(c->mutex);
        if (c->started)
            c->cv.wait(lock, [c] { return c->operationDone; });
    }
    delete c;
}
} // namespace plat::ns
