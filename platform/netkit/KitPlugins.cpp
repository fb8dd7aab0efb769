// The peer's plugin list and its unconnected ping.
#include <algorithm>

#include "platform/netkit/NetKit.h"

namespace netkit
{
void Peer::AttachPlugin(Plugin* plugin)
{
    if (plugin == nullptr || IsAttached(plugin))
        return;
    plugins_.push_back(plugin);
    plugin->OnAttach(*this);
}

void Peer::DetachPlugin(Plugin* plugin)
{
    auto it = std::find(plugins_.begin(), plugins_.end(), plugin);
    if (it == plugins_.end())
        return;
    plugins_.erase(it);
    plugin->OnDetach();
}

bool Peer::IsAttached(const Plugin* plugin) const
{
    return std::find(plugins_.begin(), plugins_.end(), plugin) != plugins_.end();
}

bool Peer::Ping(const char* host, uint16_t port)
{
    SystemAddress target;
    if (host == nullptr || port == 0 || !target.FromString(host, port))
        return false;
    // The body is this side's time, which the pong carries back.
    BitStream body;
    body.WriteUInt64(GetTimeMs());
    return SendOutOfBand(target, kOutOfBandPing, body.GetData(), body.GetNumberOfBytesUsed());
}
} // namespace netkit
