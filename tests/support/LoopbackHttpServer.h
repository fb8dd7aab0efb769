#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for the web tests
// and benchmarks. Each connection carries one request; a route answers it by
// writing raw bytes, so tests can send exactly what a faulty server would.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LoopbackRequest
{
    std::string method;
    std::string path; // with the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // First header of the name (ASCII case folded), empty when absent.
    std::string Header(const std::string& name) const;
};

class LoopbackHttpServer
{
public:
    // Writes the response; Send may be called any number of times.
    struct Responder
    {
        int fd;
        bool Send(const std::string& bytes) const;
    };
    using Handler = std::function<void(const LoopbackRequest&, const Responder&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    int Port() const { return m_Port; }
    std::string URL(const std::string& path) const;
    void On(const std::string& path, Handler handler);
    // A complete response with a Content-Length.
    static std::string Response(int status, const std::string& body, const std::string& extraHeaders = "");

    std::vector<LoopbackRequest> Requests();
    size_t RequestCount();

private:
    void AcceptLoop();
    void Serve(int fd);

    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Acceptor;
    std::mutex m_Mutex;
    std::map<std::string, std::function<void(const LoopbackRequest&, const Responder&)>> m_Routes;
    std::vector<LoopbackRequest> m_Requests;
    std::vector<std::thread> m_Workers;
};

// A port on 127.0.0.1 where nothing listens (bound, then closed).
int UnusedLoopbackPort();
