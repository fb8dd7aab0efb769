// Sounds: opening (at once, or on the loader thread for non-blocking opens),
// decoding by load kind, and the Sound queries.
#include "platform/audiokit/KitInternal.h"

#include <algorithm>
#include <cstring>

namespace AudioKit
{
using namespace detail;

// The guard has a fixed name, so the macro fits once in a scope. The mutex is recursive, so a
// thread that already holds it can enter another locking call.
#define KIT_LOCK(sys) std::lock_guard<std::recursive_mutex> kitGuard((sys)->lock)

namespace
{
// Decodes a user-opened sound through its PCM read callback.
class UserDecoder final : public Decoder
{
public:
    // The decoder copies its format from the sound, so OpenSound has to fill in channels,
    // frequency, lengthFrames and userFormat before building one. It keeps only a raw pointer to
    // the sound, which therefore must outlive it.
    explicit UserDecoder(SoundImpl* sound) : m_Sound(sound)
    {
        channels = sound->channels;
        frequency = sound->frequency;
        lengthFrames = sound->lengthFrames;
        format = sound->userFormat;
        type = kTypeRaw;
    }
    // Returns the frames written to out, 0 at the end of the sound and -1 on failure. DecodeAll
    // relies on these three cases to stop or to give up.
    int64_t Read(float* out, int64_t frames) override
    {
        int bps = BytesPerSample(format);
        if (bps == 0)
            return -1;
        // An endless sound, marked by UINT64_MAX, is not clamped. After a seek past the end the
        // difference turns negative in the cast, so the test below reports the end instead of
        // calling the callback.
        if (lengthFrames != UINT64_MAX)
            frames = std::min<int64_t>(frames, int64_t(lengthFrames - m_Frame));
        if (frames <= 0)
            return 0;
        size_t bytes = size_t(frames) * size_t(bps) * size_t(channels);
        m_Raw.resize(bytes);
        Result r = m_Sound->pcmread(m_Sound, m_Raw.data(), unsigned(bytes));
        // An end-of-file result is not a failure here: the block that was asked for is still
        // converted and counted.
        if (r != kOK && r != kErrFileEOF)
            return -1;
        int64_t n = ConvertPCM(m_Raw.data(), bytes, format, channels, out);
        m_Frame += uint64_t(n);
        return n;
    }
    // The position moves even without a pcmsetpos callback, because Read measures the remaining
    // length from it. A sound without the callback counts as seekable.
    bool SeekFrame(uint64_t frame) override
    {
        m_Frame = frame;
        if (m_Sound->pcmsetpos)
            return m_Sound->pcmsetpos(m_Sound, 0, unsigned(frame), kTimeUnitPCM) == kOK;
        return true;
    }

private:
    SoundImpl* m_Sound;
    // Holds the callback's bytes in the user's own format until ConvertPCM turns them into floats;
    // it is a member so its storage is reused between reads.
    std::vector<uint8_t> m_Raw;
    uint64_t m_Frame = 0;
};

// Decodes the whole sound into one float buffer that the sound then owns. On failure the buffer is
// freed here and the sound's pcm pointer is left as it was, so the caller has nothing extra to
// undo.
Result DecodeAll(Decoder& d, SoundImpl* sound)
{
    // The cap is 2^31 samples over all channels, which for stereo is 1073741824 frames. A length
    // of UINT64_MAX exceeds it too, so an endless sound is refused before allocation. An empty
    // sound succeeds without a buffer.
    if (d.lengthFrames == 0 || d.lengthFrames > (uint64_t(1) << 31) / uint64_t(d.channels))
        return d.lengthFrames == 0 ? kOK : kErrMemory;
    size_t floats = size_t(d.lengthFrames) * size_t(d.channels);
    auto* pcm = static_cast<float*>(KitAlloc(floats * sizeof(float), kMemTypeSampledata));
    if (!pcm)
        return kErrMemory;
    int64_t done = 0;
    // Read may return fewer frames than asked for, so the loop goes on from where the last block
    // ended.
    while (uint64_t(done) < d.lengthFrames)
    {
        int64_t n = d.Read(pcm + size_t(done) * size_t(d.channels), int64_t(d.lengthFrames) - done);
        if (n < 0)
        {
            KitFree(pcm, kMemTypeSampledata);
            return kErrFormat;
        }
        if (n == 0)
            break;
        done += n;
    }
    // Trust what was decoded, not what the header promised.
    sound->pcm = pcm;
    // If a stereo header promises 1000 frames and decoding stops after 900, pcmFloats becomes 1800
    // and lengthFrames 900. The buffer keeps its full size, but nothing past these counts was
    // written.
    sound->pcmFloats = size_t(done) * size_t(d.channels);
    sound->lengthFrames = uint64_t(done);
    return kOK;
}
} // namespace

namespace detail
{
std::unique_ptr<Decoder> MakeUserDecoder(SoundImpl* sound)
{
    return std::make_unique<UserDecoder>(sound);
}

// Opens a channel's own decoder for a stream or a compressed sample.
Result OpenChannelDecoder(SoundImpl* sound, std::unique_ptr<Decoder>* out)
{
    // The choice follows what OpenSound left in the sound: a read callback first, then encoded
    // bytes held in memory, and otherwise the file, opened again with the stored callbacks. Each
    // call builds a new decoder, so channels playing the same sound do not share a read position.
    if (sound->pcmread)
    {
        *out = MakeUserDecoder(sound);
        return kOK;
    }
    std::unique_ptr<ByteSource> src;
    if (!sound->encoded.empty())
        src = MakeMemorySource(sound->encoded.data(), sound->encoded.size());
    else
    {
        Result r = OpenFileSource(sound->fileName, sound->fileOffset, sound->fileLength, sound->useropen,
                                  sound->userclose, sound->userread, sound->userseek, &src);
        if (r != kOK)
            return r;
    }
    // The type found by the first open is passed on here, where OpenSound passes the caller's
    // suggestion.
    return OpenDecoder(std::move(src), sound->type, out);
}

// Fills the sound according to its mode and leaves it in one of three shapes: decoded floats in
// pcm, encoded bytes, or only the details a stream needs to be opened per channel. It takes no
// lock, and runs on the caller's thread or on the loader thread.
Result SystemImpl::OpenSound(SoundImpl* sound, const char* nameOrData, CreateSoundExInfo* ex)
{
    uint32_t mode = sound->mode;
    if (mode & kModeOpenUser)
    {
        if (!ex || ex->numchannels < 1 || ex->numchannels > 32 || ex->defaultfrequency < 1 ||
            ex->defaultfrequency > 768000)
            return kErrInvalidParam;
        SoundFormat fmt = ex->format == kFormatNone ? kFormatPCM16 : ex->format;
        int bps = BytesPerSample(fmt);
        if (bps == 0)
            return kErrFormat;
        sound->channels = ex->numchannels;
        sound->frequency = ex->defaultfrequency;
        sound->userFormat = fmt;
        sound->format = fmt;
        sound->type = kTypeRaw;
        sound->pcmread = ex->pcmreadcallback;
        sound->pcmsetpos = ex->pcmsetposcallback;
        // The length is given in bytes and kept in frames: 176400 bytes of 16-bit stereo are
        // 176400 / 4 = 44100 frames. The value 0xFFFFFFFF marks an endless sound.
        sound->lengthFrames = ex->length == 0xFFFFFFFFu ? UINT64_MAX : ex->length / unsigned(bps * ex->numchannels);
        if (!sound->pcmread)
        {
            // Without a read callback the data is silence of the given length.
            if (sound->lengthFrames == UINT64_MAX)
                return kErrInvalidParam;
            sound->stream = false;
            size_t floats = size_t(sound->lengthFrames) * size_t(sound->channels);
            // At least one float is requested, because an allocator may answer a request for zero
            // bytes with null, which would look like running out of memory.
            sound->pcm = static_cast<float*>(KitAlloc(std::max<size_t>(floats, 1) * sizeof(float), kMemTypeSampledata));
            if (!sound->pcm)
                return kErrMemory;
            std::fill(sound->pcm, sound->pcm + floats, 0.0f);
            sound->pcmFloats = floats;
            return kOK;
        }
        if (!(mode & kModeCreateStream))
        {
            // Decoding up front needs a known end, so an endless sound is accepted only as a
            // stream with a read callback.
            if (sound->lengthFrames == UINT64_MAX)
                return kErrInvalidParam;
            UserDecoder d(sound);
            return DecodeAll(d, sound);
        }
        sound->stream = true;
        return kOK;
    }

    std::unique_ptr<ByteSource> src;
    if (mode & kModeOpenMemory)
    {
        if (!ex || ex->length == 0 || !nameOrData)
            return kErrInvalidParam;
        // The caller's memory is copied: it may go away once this returns.
        sound->encoded.assign(reinterpret_cast<const uint8_t*>(nameOrData),
                              reinterpret_cast<const uint8_t*>(nameOrData) + ex->length);
        // The source reads the sound's own copy, so encoded must not change while a decoder is
        // using it.
        src = MakeMemorySource(sound->encoded.data(), sound->encoded.size());
    }
    else
    {
        if (!nameOrData)
            return kErrInvalidParam;
        // The name, range and callbacks are stored because the file may be opened again later,
        // here for the encoded bytes or in OpenChannelDecoder for a channel.
        sound->fileName = nameOrData;
        sound->fileOffset = ex ? ex->fileoffset : 0;
        sound->fileLength = ex ? ex->length : 0;
        // The four callbacks come as a set. Without a useropen in ex, its other three are ignored
        // and the system's own set is used, so a handle is not opened by one set and read by
        // another.
        sound->useropen = ex && ex->useropen ? ex->useropen : fileOpen;
        sound->userclose = ex && ex->useropen ? ex->userclose : fileClose;
        sound->userread = ex && ex->useropen ? ex->userread : fileRead;
        sound->userseek = ex && ex->useropen ? ex->userseek : fileSeek;
        Result r = OpenFileSource(sound->fileName, sound->fileOffset, sound->fileLength, sound->useropen,
                                  sound->userclose, sound->userread, sound->userseek, &src);
        if (r != kOK)
            return r;
    }
    // Ownership of the source moves into OpenDecoder, so this pointer is kept to ask for the size
    // below. It must not be used once the decoder is reset.
    ByteSource* raw = src.get();
    std::unique_ptr<Decoder> dec;
    Result r = OpenDecoder(std::move(src), ex ? ex->suggestedsoundtype : kTypeUnknown, &dec);
    if (r != kOK)
        return r;
    sound->channels = dec->channels;
    sound->frequency = dec->frequency;
    sound->lengthFrames = dec->lengthFrames;
    sound->type = dec->type;
    sound->format = dec->format;
    // The decoder has served to read the format and is dropped on return. This test comes before
    // the compressed one, so the stream flag wins when both are set.
    if (mode & kModeCreateStream)
    {
        sound->stream = true;
        return kOK;
    }
    // Only Ogg Vorbis stays encoded; a sound of another type opened with this flag falls through
    // to the full decode.
    if ((mode & kModeCreateCompressedSample) && dec->type == kTypeOggVorbis)
    {
        // A memory open has already filled encoded, so only a file needs to be read here.
        if (sound->encoded.empty())
        {
            // Keep the encoded bytes; each channel decodes its own copy.
            uint64_t size = raw->Size();
            if (size > (uint64_t(1) << 31))
                return kErrMemory;
            dec.reset();
            std::unique_ptr<ByteSource> again;
            Result fr = OpenFileSource(sound->fileName, sound->fileOffset, sound->fileLength, sound->useropen,
                                       sound->userclose, sound->userread, sound->userseek, &again);
            if (fr != kOK)
                return fr;
            sound->encoded.resize(size_t(size));
            // A short read fails the open, since the kept bytes would end before the size that was
            // measured.
            if (again->Read(sound->encoded.data(), size_t(size)) != size)
                return kErrFileBad;
        }
        return kOK;
    }
    r = DecodeAll(*dec, sound);
    // The encoded copy can go only after DecodeAll, because the decoder of a memory sound reads
    // from it.
    if (r == kOK)
        sound->encoded.clear();
    return r;
}

// Opens queued sounds one at a time. The lock is held to look at the queue and to publish the
// result, but not during OpenSound, so slow file work does not hold up other users of the system.
void SystemImpl::LoaderThreadMain()
{
    for (;;)
    {
        SoundImpl* sound = nullptr;
        {
            std::unique_lock<std::recursive_mutex> g(lock);
            loaded.wait(g, [this] { return stopLoader || !loadQueue.empty(); });
            // A stop request alone does not end the thread: it returns only once the queue is
            // empty, so sounds already queued are still opened.
            if (loadQueue.empty())
                return;
            sound = loadQueue.front();
        }
        // OpenSound assigns fileName from the pointer it is given, so it gets a separate copy and
        // not a pointer into that same string.
        std::string name = sound->fileName;
        Result r = OpenSound(sound, name.c_str(), &sound->pendingEx);
        std::lock_guard<std::recursive_mutex> g(lock);
        // The sound stayed at the front during the open, as new entries go to the back. It leaves
        // the queue under the same lock that publishes its state.
        loadQueue.pop_front();
        sound->openResult = r;
        // The state is written last, so a caller who sees kOpenReady finds the format fields and
        // the result already set.
        sound->openState = r == kOK ? kOpenReady : kOpenError;
        loaded.notify_all();
    }
}
} // namespace detail

Result System::createSound(const char* name_or_data, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    SystemImpl* s = Impl(this);
    if (!sound)
        return kErrInvalidParam;
    *sound = nullptr;
    if (!s->initialised)
        return kErrUninitialized;
    // The size check rejects a structure that was not filled in for this layout before other
    // fields of it are read.
    if (exinfo && exinfo->cbsize != int(sizeof(CreateSoundExInfo)))
        return kErrInvalidParam;
    auto* snd = new SoundImpl();
    snd->system = s;
    snd->mode = mode;
    if (exinfo)
        snd->userdata = exinfo->userdata;
    // Non-blocking opens of named files go to the loader thread; memory and
    // user-opened sounds have nothing to wait for.
    bool async = (mode & kModeNonBlocking) && !(mode & (kModeOpenMemory | kModeOpenUser)) && name_or_data;
    if (async)
    {
        // The caller's name and structure may be gone before the loader gets to them, so both are
        // copied. A missing file still gives kOK here and shows up later as kOpenError from
        // getOpenState.
        snd->fileName = name_or_data;
        if (exinfo)
            snd->pendingEx = *exinfo;
        else
            snd->pendingEx.cbsize = int(sizeof(CreateSoundExInfo));
        KIT_LOCK(s);
        s->sounds.push_back(snd);
        s->loadQueue.push_back(snd);
        s->loaded.notify_all();
        *sound = snd;
        return kOK;
    }
    // The sound is not yet in the system's list, so no other thread can find it while it is being
    // opened, and a failed one can simply be deleted.
    Result r = s->OpenSound(snd, name_or_data, exinfo);
    if (r != kOK)
    {
        KitFree(snd->pcm, kMemTypeSampledata);
        delete snd;
        return r;
    }
    snd->openState = kOpenReady;
    KIT_LOCK(s);
    s->sounds.push_back(snd);
    *sound = snd;
    return kOK;
}

Result System::createStream(const char* name_or_data, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    return createSound(name_or_data, mode | kModeCreateStream, exinfo, sound);
}

Result Sound::release()
{
    SoundImpl* snd = Impl(this);
    SystemImpl* s = snd->system;
    // The wait gives up a single level of the recursive lock. A thread that already holds the lock
    // would keep the loader from publishing its result.
    std::unique_lock<std::recursive_mutex> g(s->lock);
    // A sound still opening is released once the loader is done with it.
    s->loaded.wait(g, [&] { return snd->openState != kOpenLoading || s->stopLoader; });
    auto it = std::find(s->loadQueue.begin(), s->loadQueue.end(), snd);
    if (it != s->loadQueue.end())
        s->loadQueue.erase(it);
    // Channels must let go of the sound before it is deleted: FreeChannel lowers its
    // playingChannels, and a channel's user decoder points back at it. Their end callbacks run.
    for (auto& c : s->channelPool)
        if (c->inUse && c->sound == snd)
            s->FreeChannel(c.get(), true);
    s->sounds.erase(std::remove(s->sounds.begin(), s->sounds.end(), snd), s->sounds.end());
    KitFree(snd->pcm, kMemTypeSampledata);
    delete snd;
    return kOK;
}

Result Sound::getOpenState(OpenState* state, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    SoundImpl* snd = Impl(this);
    if (state)
        *state = OpenState(snd->openState.load());
    // There is no partial progress: the percentage is 100 when ready and 0 while loading or after
    // an error.
    if (percentbuffered)
        *percentbuffered = snd->openState == kOpenReady ? 100 : 0;
    if (starving)
        *starving = false;
    if (diskbusy)
        *diskbusy = snd->openState == kOpenLoading;
    return kOK;
}

Result Sound::getNumSubSounds(int* numsubsounds)
{
    if (!numsubsounds)
        return kErrInvalidParam;
    if (Impl(this)->openState != kOpenReady)
        return kErrNotReady;
    *numsubsounds = 0; // the kit's formats hold one sound each
    return kOK;
}

Result Sound::getSubSound(int index, Sound** subsound)
{
    if (!subsound)
        return kErrInvalidParam;
    *subsound = nullptr;
    // Since getNumSubSounds reports none, no index is valid.
    return kErrInvalidParam;
}

Result Sound::getLength(unsigned int* length, TimeUnit unit)
{
    SoundImpl* snd = Impl(this);
    if (!length)
        return kErrInvalidParam;
    if (snd->openState != kOpenReady)
        return kErrNotReady;
    // An endless sound is reported as the largest 32-bit frame count.
    uint64_t frames = snd->lengthFrames == UINT64_MAX ? 0xFFFFFFFFu : snd->lengthFrames;
    // Results too large for 32 bits are clamped. 66150 frames at 44100 Hz give 66150 * 1000 /
    // 44100 = 1500 ms, and 44100 frames of 16-bit stereo give 176400 bytes. The byte count follows
    // the source format, not the floats held in pcm.
    switch (unit)
    {
    case kTimeUnitMS:
        *length = unsigned(std::min<uint64_t>(frames * 1000 / uint64_t(std::max(1, snd->frequency)), 0xFFFFFFFFu));
        return kOK;
    case kTimeUnitPCM:
        *length = unsigned(std::min<uint64_t>(frames, 0xFFFFFFFFu));
        return kOK;
    case kTimeUnitPCMBytes:
        *length = unsigned(
            std::min<uint64_t>(frames * uint64_t(snd->channels) * uint64_t(BytesPerSample(snd->format)), 0xFFFFFFFFu));
        return kOK;
    default:
        return kErrInvalidParam;
    }
}

Result Sound::getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits)
{
    SoundImpl* snd = Impl(this);
    if (type)
        *type = snd->type;
    if (format)
        *format = snd->format;
    if (channels)
        *channels = snd->channels;
    if (bits)
        *bits = BytesPerSample(snd->format) * 8;
    return kOK;
}

Result Sound::getDefaults(float* frequency, int* priority)
{
    SoundImpl* snd = Impl(this);
    if (frequency)
        *frequency = float(snd->frequency);
    if (priority)
        *priority = 128;
    return kOK;
}

Result Sound::setLoopPoints(unsigned int loopstart, TimeUnit startunit, unsigned int loopend, TimeUnit endunit)
{
    SoundImpl* snd = Impl(this);
    if (startunit != kTimeUnitPCM || endunit != kTimeUnitPCM || loopstart > loopend)
        return kErrInvalidParam;
    KIT_LOCK(snd->system);
    // The loop end is the last frame played, not one past it, so for 1000 frames the highest
    // accepted value is 999. An empty sound accepts no loop points.
    if (snd->lengthFrames != UINT64_MAX && loopend >= snd->lengthFrames)
        return kErrInvalidParam;
    snd->loopStart = loopstart;
    snd->loopEnd = loopend;
    return kOK;
}

Result Sound::getLoopPoints(unsigned int* loopstart, TimeUnit startunit, unsigned int* loopend, TimeUnit endunit)
{
    SoundImpl* snd = Impl(this);
    if (startunit != kTimeUnitPCM || endunit != kTimeUnitPCM)
        return kErrInvalidParam;
    if (loopstart)
        *loopstart = snd->loopStart;
    // A stored end of 0 means none was set, and the last frame is reported instead: 999 for a
    // sound of 1000 frames, or 0 for an empty one.
    if (loopend)
        *loopend = snd->loopEnd != 0
                       ? snd->loopEnd
                       : unsigned(snd->lengthFrames == 0 ? 0 : std::min<uint64_t>(snd->lengthFrames - 1, 0xFFFFFFFFu));
    return kOK;
}

Result Sound::setUserData(void* userdata)
{
    Impl(this)->userdata = userdata;
    return kOK;
}

Result Sound::getUserData(void** userdata)
{
    if (!userdata)
        return kErrInvalidParam;
    *userdata = Impl(this)->userdata;
    return kOK;
}

Result Sound::getMode(uint32_t* mode)
{
    // The flags are those the sound was created with, including the stream flag that createStream
    // adds.
    if (!mode)
        return kErrInvalidParam;
    *mode = Impl(this)->mode;
    return kOK;
}

} // namespace AudioKit
