/*
 * Serves one fixed body over HTTPS through libmicrohttpd, with a key and certificate that GnuTLS
 * makes in memory. The constructor gives up at the first step that fails, leaving m_Daemon null
 * and the reason in m_Why. Once started, the library's own thread calls Answer, which reads m_Body
 * in place, so the daemon has to stop before that string goes away.
 */
#include "tests/support/LoopbackTlsServer.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>
#include <ctime>

namespace
{
// The library calls this more than once per request and keeps *state between the calls, null at
// first. Storing any non-null pointer there marks the request as announced, and a later call
// queues the response.
MHD_Result Answer(void* cls, MHD_Connection* connection, const char*, const char*, const char*, const char*,
                  size_t* uploadSize, void** state)
{
    // The first call for a request only announces it.
    if (*state == nullptr)
    {
        *state = cls;
        return MHD_YES;
    }
    *uploadSize = 0;
    const std::string& body = *static_cast<const std::string*>(cls);
    // The persistent mode neither copies nor frees the buffer, so the body must outlive the
    // response; the cast only satisfies the signature.
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_PERSISTENT);
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    // This drops only the local reference; a queued response is kept by the library until it has
    // been sent.
    MHD_destroy_response(response);
    return queued;
}

// Copies an exported buffer into a string and frees it, as the export calls allocate it for the
// caller. A negative result gives an empty string and leaves the buffer alone.
std::string Taken(gnutls_datum_t& out, int result)
{
    if (result < 0)
        return std::string();
    std::string text(reinterpret_cast<const char*>(out.data), out.size);
    gnutls_free(out.data);
    return text;
}

// A P-256 key and a certificate for 127.0.0.1 that it signs itself, in PEM.
bool MakeSelfSigned(std::string& key, std::string& certificate, std::string& why)
{
    // Both handles start null so that the clean-up at the end can tell which were made, whichever
    // step failed.
    gnutls_x509_privkey_t privateKey = nullptr;
    gnutls_x509_crt_t crt = nullptr;
    bool ok = gnutls_x509_privkey_init(&privateKey) >= 0 && gnutls_x509_crt_init(&crt) >= 0 &&
              gnutls_x509_privkey_generate(privateKey, GNUTLS_PK_ECDSA,
                                           GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0) >= 0;
    if (ok)
    {
        const time_t now = time(nullptr);
        const unsigned char serial[1] = {1};
        const char* name = "127.0.0.1";
        // Passing the certificate as its own issuer is what makes it self-signed. Signing comes
        // last because it covers the fields set before it.
        ok = gnutls_x509_crt_set_version(crt, 3) >= 0 && gnutls_x509_crt_set_serial(crt, serial, 1) >= 0 &&
             gnutls_x509_crt_set_activation_time(crt, now - 3600) >= 0 &&
             gnutls_x509_crt_set_expiration_time(crt, now + 86400) >= 0 &&
             gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, name, unsigned(strlen(name))) >= 0 &&
             gnutls_x509_crt_set_key(crt, privateKey) >= 0 &&
             gnutls_x509_crt_sign2(crt, crt, privateKey, GNUTLS_DIG_SHA256, 0) >= 0;
    }
    if (ok)
    {
        gnutls_datum_t keyText{}, certificateText{};
        key = Taken(keyText, gnutls_x509_privkey_export2(privateKey, GNUTLS_X509_FMT_PEM, &keyText));
        certificate = Taken(certificateText, gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &certificateText));
        ok = !key.empty() && !certificate.empty();
    }
    if (!ok)
        why = "the self-signed certificate could not be made";
    if (crt)
        gnutls_x509_crt_deinit(crt);
    if (privateKey)
        gnutls_x509_privkey_deinit(privateKey);
    return ok;
}
} // namespace

LoopbackTlsServer::LoopbackTlsServer(std::string body) : m_Body(std::move(body))
{
    if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES)
    {
        m_Why = "the HTTP server library has no TLS";
        return;
    }
    if (!MakeSelfSigned(m_Key, m_Certificate, m_Why))
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // The address option decides where the daemon binds, so the port argument of 0 is not used;
    // port 0 in the address lets the kernel choose.
    m_Daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_TLS, 0, nullptr, nullptr, &Answer, &m_Body,
                                MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_HTTPS_MEM_KEY, m_Key.c_str(),
                                MHD_OPTION_HTTPS_MEM_CERT, m_Certificate.c_str(), MHD_OPTION_END);
    if (m_Daemon == nullptr)
    {
        m_Why = "the HTTPS server did not start";
        return;
    }
    // The chosen port is known only after the start, so it is asked back from the daemon for URL.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_Daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_Port = info ? info->port : 0;
}

LoopbackTlsServer::~LoopbackTlsServer()
{
    // Stopping here ends the library's thread while m_Body still exists, as members are destroyed
    // after this body.
    if (m_Daemon)
        MHD_stop_daemon(m_Daemon);
}

std::string LoopbackTlsServer::URL(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_Port) + path;
}
