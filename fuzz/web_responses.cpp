// Responses as the platform's URL connection hands them to the phone
// transport: a status, a header text and body chunks cut from the input, fed
// through the transport's callbacks into a response record and a buffer
// download handler; header names and values also go through the request
// header rules.
// fuzz-libs: web
// fuzz-covers: engine/web/*.cpp
#include "engine/web/HeaderHelper.h"
#include "engine/web/TransportiPhone.h"
#include "engine/web/WebRequestErrors.h"
#include "engine/web/WebRequestHandlers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    int status = static_cast<int>(data[0]) * 4 + data[1] % 4; // 0..1023
    int expected = static_cast<int>(data[2]) * 64;
    uint8_t flags = data[3];
    std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
    size_t split = rest.find('\0');
    std::string headers = rest.substr(0, split);
    std::string body = split == std::string::npos ? "" : rest.substr(split + 1);

    StatusHelper response;
    DownloadHandlerBuffer* down = DownloadHandlerBuffer::Create();
    TransportRequest request;
    request.response = &response;
    request.downloadHandler = down;
    TransportiPhone* transport = new TransportiPhone();
    // Without connection functions Send fails at once, but it binds the
    // transmission's records as a real send does.
    transport->Send(request);
    if (status >= 400)
        EngineWebRequestHttpError(transport, status, "status");
    EngineWebRequestResponse(transport, status, expected, headers.c_str());
    size_t chunk = 1 + (flags & 15) * 7;
    for (size_t at = 0; at < body.size(); at += chunk)
        EngineWebRequestReceivedData(transport, body.data() + at, static_cast<int>(std::min(chunk, body.size() - at)),
                                     expected);
    if (flags & 0x80)
        EngineWebRequestFailed(transport, -static_cast<int>(flags) * 9, "failed");
    EngineWebRequestFinished(transport);
    transport->GetResult();
    GetWebRequestErrorText(transport->GetError());
    delete transport;
    down->Release();

    // The same lines as request headers: every pair either passes the rules or is refused.
    HeaderHelper checked;
    for (size_t i = 0; i < response.GetHeaders().GetCount(); ++i)
    {
        const WebRequestHeader& h = response.GetHeaders().GetAt(i);
        checked.SetRequestHeader(h.name.c_str(), h.value.c_str(), (flags & 0x40) != 0);
    }
    return 0;
}
