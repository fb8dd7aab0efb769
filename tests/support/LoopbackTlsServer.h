#pragma once
// An HTTPS server on 127.0.0.1 (an ephemeral port) with a certificate it
// signs itself at start, for tests of what a client does with a server it
// cannot verify. Every request is answered 200 with the given body.
#include <string>

struct MHD_Daemon;

class LoopbackTlsServer
{
public:
    explicit LoopbackTlsServer(std::string body);
    ~LoopbackTlsServer();
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    // False when this machine's libraries cannot serve TLS; the reason says why.
    bool Running() const { return m_Daemon != nullptr; }
    const std::string& Why() const { return m_Why; }
    std::string URL(const std::string& path) const;

private:
    std::string m_Body, m_Key, m_Certificate, m_Why;
    MHD_Daemon* m_Daemon = nullptr;
    int m_Port = 0;
};
