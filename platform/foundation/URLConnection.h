#pragma once
// URL connections: one HTTP(S) transfer run by libcurl, or one file read for a
// "file:" URL, on an operation-queue thread, reporting to a delegate through
// plain callbacks. Redirects are never followed here: a redirect is reported
// as a response carrying "Location" (the absolute target) and the connection
// ends, so the caller decides.
//
// Only "http", "https" and "file" are accepted; anything else fails as an
// unsupported URL before a byte is sent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plat::ns
{
// The platform's URL-loading error codes the connections report.
enum URLErrorCode : int
{
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorNotConnectedToInternet = -1009,
    kURLErrorBadServerResponse = -1011,
    kURLErrorUserCancelledAuthentication = -1012,
    kURLErrorFileDoesNotExist = -1100,
    kURLErrorCannotDecodeContentData = -1016,
    kURLErrorCannotParseResponse = -1017,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
    kURLErrorCannotWriteToFile = -3003,
};

// Callbacks of a connection's delegate; all run on the connection's queue
// thread, never after the connection was aborted or destroyed.
struct URLConnectionCallbacks
{
    void (*httpError)(void* user, int status, const char* statusText) = nullptr;
    void (*response)(void* user, int status, int expectedLength, const char* headerText) = nullptr;
    void (*receivedData)(void* user, const void* bytes, int length, int expectedLength) = nullptr;
    void (*failed)(void* user, int errorCode, const char* description) = nullptr;
    void (*finished)(void* user) = nullptr;
    void (*sentData)(void* user, int totalWritten, int totalExpected) = nullptr;
};

using URLHeaderList = std::vector<std::pair<std::string, std::string>>;

class URLConnection;

// The header dictionary handed to a new connection.
URLHeaderList* URLHeaderListCreate(size_t capacity);
void URLHeaderListAdd(URLHeaderList* list, const char* name, const char* value);
void URLHeaderListDestroy(URLHeaderList* list);

// The classes a connection is made with, chosen by name: the delegate must be
// the connection delegate class or a subclass of it, the request provider
// must answer the request-making selector (else an assertion failure).
struct URLConnectionSettings
{
    std::string delegateClassName = "OrvexWWWConnectionDelegate";
    std::string requestProviderClassName = "OrvexWWWRequestDefaultProvider";
};
URLConnectionSettings& GetURLConnectionSettings();

// The authentication methods a challenge names.
constexpr const char* kURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";
constexpr const char* kURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
constexpr const char* kURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";

// A delegate class's challenge hook: whether it has answered a challenge of
// the method (for server trust, by trusting the server's certificate).
using URLChallengeHook = bool (*)(const char* authenticationMethod);
// Registers a subclass of the connection delegate with its own hook; a
// later registration of the name keeps the first.
void RegisterURLConnectionDelegateClass(const char* className, URLChallengeHook hook);
// The hook of the named delegate class, or of its nearest base that has one:
// the base delegate answers nothing, the self-signed-certificate delegate
// answers server-trust challenges.
bool URLConnectionDelegateAnswersChallenge(const std::string& className, const char* authenticationMethod);

// The two operation queues: "com.orvexhub.WebOperationQueue" (five operations
// per active processor) for every URL but file URLs, and
// "com.orvexhub.FileOperationQueue" (one per active processor) for those.
constexpr const char* kWebOperationQueueName = "com.orvexhub.WebOperationQueue";
constexpr const char* kFileOperationQueueName = "com.orvexhub.FileOperationQueue";
// The name of the operation queue whose thread is asking, or "" elsewhere.
const char* CurrentOperationQueueName();
// How many operations the named queue runs at once (0 for another name).
int OperationQueueWidth(const char* name);

// The time-out of a connection that has none.
constexpr uint64_t kURLConnectionNoTimeout = ~uint64_t(0);
// The URL without its user information ("user:password@"), which is stored
// percent-decoded; a URL without any comes back unchanged.
std::string StripUserInformation(const std::string& url, std::string* user, std::string* password);

// A connection for `url` with the verb and headers (the list is copied; null
// for none). When the server answers 401 with a challenge, the delegate
// class's hook is asked first; answered, the 401 is the response. Otherwise
// user information in the URL (removed from the request) is offered once, as
// basic authorisation; a second challenge, or one without both user and
// password, ends the transfer as cancelled authentication. An "http" URL logs a platform
// line once per connection.
URLConnection* URLConnectionCreate(const URLConnectionCallbacks& callbacks, void* user, const char* verb,
                                   const URLHeaderList* headers, const char* url);
// Sets the body (and "Content-Length" when it is not empty; the bytes are
// copied) and the time-out (whole seconds; all ones or 0 for none), and
// starts the transfer on its queue. Synchronous: returns when the connection
// has ended or was aborted. Before an "https" transfer the delegate class's
// hook is asked about the server's trust; answered, the server's certificate
// is accepted as it stands, else it is verified. A file URL's response is
// status 200 with no expected length and no header text, then its bytes.
void URLConnectionStart(URLConnection* connection, const void* body, size_t bodyLength, bool synchronous,
                        uint64_t timeoutSeconds);
// Waits for the end of the connection; returns at once once it has ended.
void URLConnectionWait(URLConnection* connection);
// Cancels the transfer: no callback runs after this returns, and waiters wake.
void URLConnectionAbort(URLConnection* connection);
// Cancels, waits for the queue thread to leave the transfer, and frees.
void URLConnectionDestroy(URLConnection* connection);

// Maps a libcurl result to the platform's URL-loading error code.
int URLErrorFromCurlCode(int curlCode);
} // namespace plat::ns
