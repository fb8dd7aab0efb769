// Ogg Vorbis streams through the kit's decoder wrapper: any input either
// opens and decodes to its end (with seeks back to the start and into the
// middle) or is refused; nothing is read outside the input.
// fuzz-libs: plat_audiokit PkgConfig::ORVEX_VORBISENC
// fuzz-seeds
// fuzz-covers: platform/audiokit
#include "fuzz/SeedCorpus.h"
#include "platform/audiokit/KitDecoders.h"
#include "tests/support/AudioKitTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    auto str = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
    WriteSeed(dir, 1, str(kittest::EncodeVorbis(kittest::Sine(4096, 1, 440, 22050, 0.5f), 1, 22050)));
    WriteSeed(dir, 2, str(kittest::EncodeVorbis(kittest::Sine(3000, 2, 660, 44100, 0.3f), 2, 44100)));
    // The build runs the target once to write its seeds; that run fuzzes nothing.
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Ogg data only: the wrapper tells the formats apart by their first bytes.
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() < 4 || bytes[0] != 'O')
        bytes.insert(bytes.begin(), {'O', 'g', 'g', 'S'});
    std::unique_ptr<AudioKit::detail::Decoder> decoder;
    if (AudioKit::detail::OpenDecoder(AudioKit::detail::MakeMemorySource(bytes.data(), bytes.size()),
                                      AudioKit::kTypeOggVorbis, &decoder) != AudioKit::kOK)
        return 0;
    std::vector<float> block(size_t(1024) * size_t(decoder->channels));
    for (int pass = 0; pass < 2; ++pass)
    {
        int64_t total = 0;
        for (;;)
        {
            int64_t n = decoder->Read(block.data(), 1024);
            if (n <= 0 || (total += n) > (int64_t(1) << 24))
                break;
        }
        if (!decoder->SeekFrame(pass == 0 ? decoder->lengthFrames / 2 : 0))
            break;
    }
    return 0;
}
