// The master-server client's packet handling and the kit's database readers
// driven by arbitrary bytes: each input is one packet from the master server
// (the host-list table, identifier, redirect and message packets among them),
// handed over with exact-size storage. Then the same bytes are read as an
// update-row and a query request, as the database server's side reads them.
// No read may pass the bytes or size anything by what they claim.
// fuzz-libs: network
// fuzz-seeds
// fuzz-covers: engine/network platform/netkit
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/network/MasterServerInterface.h"
#include "engine/objects/TypeRegistry.h"
#include "fuzz/SeedCorpus.h"

namespace
{
MasterServerInterface* s_Master = nullptr;

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    netkit::DatabaseTable t;
    t.columns = {"a",
                 "b",
                 "c",
                 "d",
                 "NAT",
                 "Game name",
                 "Connected players",
                 "Player limit",
                 "Password protected",
                 "IP address",
                 "Port",
                 "Comment",
                 "GUID"};
    t.types = {0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
    netkit::DatabaseRow row;
    row.cells.resize(13);
    for (size_t i = 0; i < 13; ++i)
    {
        row.cells[i].type = t.types[i];
        row.cells[i].isEmpty = false;
        row.cells[i].number = 25000;
    }
    row.cells[5].text = "game";
    row.cells[9].bytes.assign(20, '1');
    row.cells[12].text = "id";
    t.rows.push_back(row);
    netkit::BitStream reply;
    reply.WriteUInt8(netkit::kIdDatabaseQueryReply);
    netkit::WriteTable(reply, t);
    const std::vector<std::string> seeds = {
        std::string(reinterpret_cast<const char*>(reply.GetData()), reply.GetNumberOfBytesUsed()),
        std::string("\xc8\x00\x00\x00\x07", 5),
        std::string("\xc9\x80\xff\xff\xfe\x5d\xc0\x80\xff\xff\xfe\xc3\x55", 13),
        std::string("\xca\x00\x00\x00\x02hi", 7),
    };
    int n = 0;
    for (const std::string& s : seeds)
        WriteSeed(dir, n++, s);
    exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    RegisterAllNativeClasses();
    MasterServerInterface::RegisterModule();
    TypeRegistry::BuildRuntimeTypeIndices();
    s_Master = static_cast<MasterServerInterface*>(Object::ProduceFromFactory(&MasterServerInterface::s_TypeRecord,
                                                                              &MasterServerInterface::s_TypeRecord, 0,
                                                                              kMemNetwork, kCreateObjectDefault));
    // No game type is ever stored here, so a redirect's new query stops at the
    // empty type and nothing is sent anywhere.
    s_Master->hostName = "";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    bytes.shrink_to_fit();
    netkit::Packet p;
    p.systemAddress = s_Master->masterServerAddress;
    p.data = bytes.empty() ? nullptr : bytes.data();
    p.length = static_cast<uint32_t>(bytes.size());
    s_Master->HandlePacket(p);
    for (const HostData& h : s_Master->GetHostList())
        if (h.ip.size() > size / 16)
            std::abort();

    netkit::BitStream in(bytes.data(), bytes.size());
    netkit::DatabaseUpdate update;
    if (netkit::ReadUpdateRow(in, update) && update.cells.size() * 25 > size * 8)
        std::abort();
    in.ResetReadPointer();
    std::string table, password;
    netkit::ReadQueryRequest(in, table, password);
    in.ResetReadPointer();
    netkit::DatabaseTable t;
    if (netkit::ReadTable(in, t) && t.rows.size() * 32 > size * 8)
        std::abort();
    return 0;
}
