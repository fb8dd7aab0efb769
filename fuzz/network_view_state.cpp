// The readers of a view state: the compact view id and the state packer's
// reading, plain and as a delta against a previous state taken from the
// input. The first byte splits the input (previous state, then the stream);
// each byte of the stream's tail picks the next member to read. No read may
// pass the stream's bits, the previous state's bytes or a text buffer, and
// the delta state rebuilt must grow by exactly the members read.
// fuzz-libs: network
// fuzz-seeds
// fuzz-covers: engine/network
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/network/StatePacker.h"
#include "fuzz/SeedCorpus.h"

namespace
{
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    const std::vector<std::string> seeds = {
        std::string("\x04\x07\x00\x00\x00\x41\x40\x80\x00\x00\x00\x05\x00\x01\x02", 15),
        std::string("\x00\x81\xE0\x00\x04\xC0\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 13),
        std::string("\x08\x02\x00\x00\x00\x61\x62\x00\x00\xA0\x00\x00\x00\x06\x05\x04", 16),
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t split = data[0] < size - 1 ? data[0] : size - 1;
    // Exact-size copies: any overread is seen by the address sanitizer.
    const std::vector<uint8_t> previous(data + 1, data + 1 + split);
    const std::vector<uint8_t> rest(data + 1 + split, data + size);

    {
        netkit::BitStream in(rest.data(), rest.size());
        NetworkViewID id;
        const bool ok = id.Read(in);
        Check(in.GetReadOffset() <= in.GetNumberOfBitsUsed());
        if (!ok)
            Check(in.GetReadOffset() == 0 && id.IsZero());
    }

    for (int delta = 0; delta < 2; ++delta)
    {
        netkit::BitStream in(rest.data(), rest.size());
        std::vector<uint8_t> rebuilt;
        StatePacker packer(in, delta ? &rebuilt : nullptr, previous.data(), previous.size(), true);
        size_t expected = 0;
        for (size_t i = rest.size(); i-- > 0;)
        {
            const uint8_t op = rest[i];
            switch (op % 8)
            {
            case 0:
            {
                int32_t v = 0;
                packer.Serialize(v);
                expected += 4;
                break;
            }
            case 1:
            {
                float v = 0;
                packer.Serialize(v, (op / 8) * 0.01f);
                expected += 4;
                break;
            }
            case 2:
            {
                bool v = false;
                packer.Serialize(v);
                expected += 1;
                break;
            }
            case 3:
            {
                char v = 0;
                packer.Serialize(v);
                expected += 1;
                break;
            }
            case 4:
            {
                NetworkViewID v;
                packer.Serialize(v);
                expected += 12;
                break;
            }
            case 5:
            {
                // A buffer of exactly the length named.
                int32_t length = op / 8;
                std::vector<char> text(static_cast<size_t>(length));
                const size_t before = rebuilt.size();
                packer.Serialize(text.data(), length);
                expected += rebuilt.size() - before; // a text's stored length varies
                Check(!delta || rebuilt.size() >= before + 4);
                break;
            }
            case 6:
            {
                Vector3f v;
                packer.Serialize(v, 0.0f);
                expected += 12;
                break;
            }
            default:
            {
                Quaternionf v;
                packer.Serialize(v, 0.0f);
                expected += 16;
                break;
            }
            }
            Check(in.GetReadOffset() <= in.GetNumberOfBitsUsed());
        }
        Check(!delta || rebuilt.size() == expected);
    }
    return 0;
}
