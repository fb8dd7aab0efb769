// Remote procedure calls of the kit: named frames inside packets of id 11.
#include <cstdio>
#include <cstring>

#include "platform/netkit/NetKit.h"

namespace netkit
{
bool EncodeRPCFrame(BitStream& out, const char* name, const BitStream* parameters, const uint64_t* timestamp)
{
    const size_t nameLength = name ? strlen(name) : 0;
    if (nameLength == 0 || nameLength > 255)
        return false;
    if (timestamp)
    {
        out.WriteUInt8(kIdTimestamp);
        out.WriteUInt64(*timestamp);
    }
    out.WriteUInt8(kIdRemoteProcedureCall);
    out.WriteUInt8(static_cast<uint8_t>(nameLength));
    out.WriteBytes(reinterpret_cast<const uint8_t*>(name), nameLength);
    const size_t bits = parameters ? parameters->GetNumberOfBitsUsed() : 0;
    out.WriteUInt32(static_cast<uint32_t>(bits));
    if (bits > 0)
        out.WriteBytes(parameters->GetData(), parameters->GetNumberOfBytesUsed());
    return true;
}

bool DecodeRPCFrame(const uint8_t* data, size_t length, RPCFrame& frame)
{
    frame = RPCFrame();
    size_t at = 0;
    if (length >= 1 && data[0] == kIdTimestamp)
    {
        if (length < 9)
            return false;
        frame.hasTimestamp = true;
        frame.timestamp = ReadBigEndian(data + 1, 8);
        at = 9;
    }
    if (length - at < 2 || data[at] != kIdRemoteProcedureCall)
        return false;
    const size_t nameLength = data[at + 1];
    at += 2;
    if (nameLength == 0 || length - at < nameLength + 4)
        return false;
    frame.name.assign(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    const uint64_t bits = ReadBigEndian(data + at, 4);
    at += 4;
    // The bits are measured against the bytes that are there, never trusted.
    if ((bits + 7) / 8 != length - at)
        return false;
    frame.parameterBits = static_cast<uint32_t>(bits);
    frame.parameters = data + at;
    return true;
}

void Peer::RegisterRPC(const char* name, RPCFunction function, void* user)
{
    if (name && *name && function)
        rpcs_[name] = {function, user};
}

void Peer::UnregisterRPC(const char* name)
{
    if (name)
        rpcs_.erase(name);
}

bool Peer::RPC(const char* name, const BitStream* parameters, int priority, int reliability, uint8_t orderingChannel,
               const SystemAddress& target, bool broadcast, const uint64_t* timestamp)
{
    BitStream frame;
    if (!EncodeRPCFrame(frame, name, parameters, timestamp))
        return false;
    return Send(frame, priority, reliability, orderingChannel, target, broadcast);
}

bool Peer::RPCRelayed(const char* name, const BitStream* parameters, int priority, int reliability,
                      uint8_t orderingChannel, const SystemAddress& relay, uint8_t marker,
                      const SystemAddress& destination, const uint64_t* timestamp)
{
    BitStream frame;
    frame.WriteUInt8(marker);
    frame.WriteAddress(destination);
    if (!EncodeRPCFrame(frame, name, parameters, timestamp))
        return false;
    return Send(frame, priority, reliability, orderingChannel, relay, false);
}

std::string Peer::HandleRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender)
{
    RPCFrame frame;
    if (!data || !DecodeRPCFrame(data, length, frame))
        return "Malformed remote procedure call from " + sender.ToString();
    const auto it = rpcs_.find(frame.name);
    if (it == rpcs_.end())
        return "Remote procedure call '" + frame.name + "' from " + sender.ToString() + " is not registered";
    RPCParameters parameters;
    parameters.input = frame.parameterBits > 0 ? frame.parameters : nullptr;
    parameters.numberOfBitsOfData = frame.parameterBits;
    parameters.sender = sender;
    parameters.hasTimestamp = frame.hasTimestamp;
    parameters.timestamp = frame.timestamp;
    parameters.recipient = this;
    parameters.user = it->second.user;
    parameters.name = it->first;
    it->second.function(&parameters);
    return {};
}
} // namespace netkit
