// Clip data as the audio kit reads it from a resource byte range: any input
// is opened as a decoded sample, a compressed sample and a stream, and each
// sound that opens is played for a few blocks. Malformed data is refused with
// a result, never read past its end.
// fuzz-libs: plat_audiokit PkgConfig::ORVEX_VORBISENC
// fuzz-seeds
// fuzz-covers: platform/audiokit
#include "fuzz/SeedCorpus.h"
#include "tests/support/AudioKitTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
double s_Now = 0;
double Clock(void*)
{
    return s_Now;
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    auto str = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
    WriteSeed(dir, 1, str(kittest::FloatWav(kittest::Sine(256, 1, 440, 22050, 0.5f), 1, 22050)));
    WriteSeed(dir, 2, str(kittest::FloatWav(kittest::Sine(128, 2, 300, 48000, 0.5f), 2, 48000)));
    WriteSeed(dir, 3, str(kittest::EncodeVorbis(kittest::Sine(2048, 1, 440, 22050, 0.5f), 1, 22050)));
    // The build runs the target once to write its seeds; that run fuzzes nothing.
    std::exit(0);
}

AudioKit::System* System()
{
    static AudioKit::System* system = []
    {
        AudioKit::System* s = nullptr;
        AudioKit::System_Create(&s);
        s->setOutput(AudioKit::kOutputNoSound);
        s->setDSPBufferSize(256, 2);
        s->setOutputClock(&Clock, nullptr);
        s->init(8, 0, nullptr);
        return s;
    }();
    return system;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    AudioKit::System* system = System();
    for (uint32_t kind :
         {AudioKit::kModeCreateSample, AudioKit::kModeCreateCompressedSample, AudioKit::kModeCreateStream})
    {
        AudioKit::CreateSoundExInfo ex{};
        ex.cbsize = sizeof(ex);
        ex.length = unsigned(size);
        AudioKit::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(data), kind | AudioKit::kModeOpenMemory, &ex, &sound) !=
            AudioKit::kOK)
            continue;
        AudioKit::Channel* channel = nullptr;
        if (system->playSound(AudioKit::kChannelFree, sound, false, &channel) == AudioKit::kOK)
        {
            channel->setFrequency(31000.0f);
            s_Now += 4 * 256 / 48000.0;
            system->update();
        }
        sound->release();
    }
    return 0;
}
