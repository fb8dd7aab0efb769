// 1,000 small GET requests to a loopback server: through the web-request
// system (steps on the background worker, the URL connection on its queue,
// completion seen from the main thread) against libcurl's easy interface
// called directly, one handle per request as the connections use.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <string>
#include <thread>

#include "engine/web/WebRequestHandlers.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebTestSupport.h"

namespace
{
constexpr int kRequests = 1000;

LoopbackHttpServer& Server()
{
    static LoopbackHttpServer* server = []
    {
        LoopbackHttpServer* s = new LoopbackHttpServer();
        s->On("/small", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& r)
              { r.Send(LoopbackHttpServer::Response(200, "{\"ok\":true,\"n\":12345}")); });
        return s;
    }();
    return *server;
}

void OursRequests(benchmark::State& state)
{
    OrvexWebRequestManager* manager = StartWebRequestSystem();
    std::string url = Server().URL("/small");
    for (auto _ : state)
    {
        for (int i = 0; i < kRequests; ++i)
        {
            OrvexWebRequest* r = manager->CreateRequest();
            r->SetURL(url.c_str());
            DownloadHandlerBuffer* down = DownloadHandlerBuffer::Create();
            r->SetDownloadHandler(down);
            down->Release();
            r->Begin();
            // The player's main thread runs frames meanwhile; here it only
            // hands its core back, as the peer's blocking call does.
            while (!r->IsDone())
            {
                GetBackgroundWorker()->RunMainThreadTasks();
                std::this_thread::yield();
            }
            if (r->GetResponseCode() != 200)
                state.SkipWithError("request failed");
            r->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

size_t Collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void PeerRequests(benchmark::State& state)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string url = Server().URL("/small");
    for (auto _ : state)
    {
        for (int i = 0; i < kRequests; ++i)
        {
            std::string body;
            CURL* curl = curl_easy_init();
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            long code = 0;
            if (curl_easy_perform(curl) == CURLE_OK)
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
            curl_easy_cleanup(curl);
            if (code != 200)
                state.SkipWithError("request failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
} // namespace

BENCHMARK(OursRequests)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PeerRequests)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
