/*
 * Runs a blocking HTTP server with one accepting thread and one worker thread per connection. The
 * constructor binds, listens and starts AcceptLoop, which hands each accepted socket to Serve.
 * Serve reads one request, records it, runs the handler registered for its path and closes the
 * socket. Routes, recorded requests and the worker list share m_Mutex, because the owner's thread
 * and the workers both reach them.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace
{
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Port 0 lets the kernel pick a free port, and getsockname reads back which one it was. On success
// the caller owns the descriptor; when bind fails, the port is left as it was.
int BindLoopback(int* port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}
} // namespace

std::string LoopbackRequest::Header(const std::string& name) const
{
    for (auto& h : headers)
        if (Lower(h.first) == Lower(name))
            return h.second;
    return "";
}

// send may take only part of the data, so the loop resumes at the count already sent: if 4 of 10
// bytes go out, the next call offers the 6 from offset 4. An empty string succeeds without a call.
bool LoopbackHttpServer::Responder::Send(const std::string& bytes) const
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE, which would end the test process.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    m_Listen = BindLoopback(&m_Port);
    listen(m_Listen, 128);
    m_Acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_Stop = true;
    shutdown(m_Listen, SHUT_RDWR);
    close(m_Listen);
    m_Acceptor.join();
    // With the acceptor joined, no worker can be added any more. The list is swapped out under the
    // lock but joined outside it, because a worker still in Serve needs the same mutex and the
    // join would wait forever.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        workers.swap(m_Workers);
    }
    for (auto& t : workers)
        t.join();
}

std::string LoopbackHttpServer::URL(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

void LoopbackHttpServer::On(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Routes[path] = std::move(handler);
}

// Each extra header must bring its own CRLF, since the blank line that ends the head follows
// directly.
std::string LoopbackHttpServer::Response(int status, const std::string& body, const std::string& extraHeaders)
{
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

size_t LoopbackHttpServer::RequestCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests.size();
}

void LoopbackHttpServer::AcceptLoop()
{
    while (!m_Stop)
    {
        // The wait ends after 50 ms at the latest, so m_Stop is checked again even when no client
        // connects.
        pollfd p{m_Listen, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        int fd = accept(m_Listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Workers.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackHttpServer::Serve(int fd)
{
    std::string data;
    char buffer[16384];
    size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
    {
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
        {
            close(fd);
            return;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    LoopbackRequest request;
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // The path lies between the first and the last space: in "GET /a?b=1 HTTP/1.1" these are at 3
    // and 10, which gives the 6 characters "/a?b=1".
    size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    request.method = first.substr(0, sp1);
    request.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    // A request line with no headers after it has no CRLF in head, so pos starts at the end and
    // the loop is skipped.
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size())
    {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos)
            e = head.size();
        std::string line = head.substr(pos, e - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos)
        {
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            request.headers.emplace_back(line.substr(0, colon), line.substr(v));
        }
        pos = e + 2;
    }
    // Without a Content-Length this is 0, and the body is just what arrived together with the
    // head.
    size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length)
    {
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        // A client that stops early leaves a short body; the request is still recorded and
        // answered.
        if (n <= 0)
            break;
        request.body.append(buffer, static_cast<size_t>(n));
    }

    // The handler is copied out so that it runs without the lock; it may then block, or call
    // Requests itself, without stalling the other connections.
    std::function<void(const LoopbackRequest&, const Responder&)> route;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Requests.push_back(request);
        // Routes match without the query: "/a?b=1" looks up "/a", and a path with no '?' is kept
        // whole.
        std::string path = request.path.substr(0, request.path.find('?'));
        auto it = m_Routes.find(path);
        if (it != m_Routes.end())
            route = it->second;
    }
    Responder responder{fd};
    if (route)
        route(request, responder);
    else
        responder.Send(Response(404, "not found"));
    shutdown(fd, SHUT_WR);
    // Drain until the client closes, so the last bytes are not reset away.
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 200) > 0 && recv(fd, buffer, sizeof(buffer), 0) > 0)
    {
    }
    close(fd);
}

int UnusedLoopbackPort()
{
    int port = 0;
    int fd = BindLoopback(&port);
    close(fd);
    return port;
}
