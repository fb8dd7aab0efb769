// Channels: starting a sound or a generator DSP on a free voice, and the
// per-voice settings the mixer reads.
#include "platform/audiokit/KitInternal.h"

#include <algorithm>
#include <cmath>

namespace AudioKit
{
using namespace detail;

namespace detail
{
// Gives a voice a decoder of its own, so two voices playing one sound keep separate read
// positions.
Result OpenChannelDecoder(SoundImpl* sound, std::unique_ptr<Decoder>* out);
}

// The guard holds until the enclosing scope ends, so this must stand as a plain statement in the
// function body. The mutex is recursive, so a thread that already holds it may call back into the
// API.
#define KIT_LOCK(sys) std::lock_guard<std::recursive_mutex> kitGuard((sys)->lock)
// Every channel call checks that the voice is still the caller's.
#define CHANNEL_PROLOGUE()                                                                                             \
    ChannelImpl* c = Impl(this);                                                                                       \
    KIT_LOCK(c->system);                                                                                               \
    if (!c->inUse)                                                                                                     \
    return kErrInvalidHandle

// Both accepted channelid values act alike: a voice always comes from AllocateChannel. The decoder
// is opened before the voice is tied to the sound and the master group, so a failure there only
// has to hand the voice back. The channel pointer is written on success only and may be null.
Result System::playSound(int channelid, Sound* sound, bool paused, Channel** channel)
{
    SystemImpl* s = Impl(this);
    if (!sound || (channelid != kChannelFree && channelid != kChannelReuse))
        return kErrInvalidParam;
    SoundImpl* snd = Impl(sound);
    KIT_LOCK(s);
    if (!s->initialised)
        return kErrUninitialized;
    // A sound that is still loading or failed to open stops here, because the lines below read its
    // data and format fields.
    if (snd->openState != kOpenReady)
        return kErrNotReady;
    ChannelImpl* c = s->AllocateChannel();
    if (!c)
        return kErrChannelAlloc;
    // Three kinds of sound need a decoder: streams, encoded bytes held in memory, and user-read
    // sounds with no decoded buffer. A sample already decoded to pcm skips this.
    if (snd->stream || !snd->encoded.empty() || (snd->pcmread && !snd->pcm))
    {
        Result r = OpenChannelDecoder(snd, &c->decoder);
        if (r != kOK)
        {
            // No callback is run: the caller never received this voice.
            s->FreeChannel(c, false);
            return r;
        }
    }
    c->sound = snd;
    // Raised only after the last step that can fail, so the error returns above leave the count as
    // it was.
    snd->playingChannels++;
    c->mode = snd->mode;
    c->frequency = float(snd->frequency);
    c->paused = paused;
    c->group = s->master;
    // The group pointer and the group's list must change together; setChannelGroup looks for the
    // voice in the list that c->group names.
    s->master->channels.push_back(c);
    if (channel)
        *channel = c;
    return kOK;
}

// Plays a unit as the source of a voice. The voice and the unit point at each other, and
// generatorOf is what refuses a second voice for the same unit.
Result System::playDSP(int channelid, DSP* dsp, bool paused, Channel** channel)
{
    SystemImpl* s = Impl(this);
    if (!dsp || (channelid != kChannelFree && channelid != kChannelReuse))
        return kErrInvalidParam;
    KIT_LOCK(s);
    if (!s->initialised)
        return kErrUninitialized;
    DSPImpl* d = Impl(dsp);
    if (d->generatorOf)
        return kErrInvalidParam; // one voice per generator
    ChannelImpl* c = s->AllocateChannel();
    if (!c)
        return kErrChannelAlloc;
    // Takes the unit out of its present chain before the voice drives it. This comes after the
    // allocation, so a call that finds no voice leaves the unit where it was.
    s->DetachDSP(d);
    c->generator = d;
    d->generatorOf = c;
    // A generator has no rate of its own, so it starts at the system's output rate.
    c->frequency = float(s->sampleRate);
    c->paused = paused;
    c->group = s->master;
    s->master->channels.push_back(c);
    if (channel)
        *channel = c;
    return kOK;
}

Result Channel::stop()
{
    CHANNEL_PROLOGUE();
    // The end is reported at once, before stop returns.
    c->system->FreeChannel(c, true);
    return kOK;
}

Result Channel::setPaused(bool paused)
{
    CHANNEL_PROLOGUE();
    c->paused = paused;
    return kOK;
}

Result Channel::getPaused(bool* paused)
{
    CHANNEL_PROLOGUE();
    if (!paused)
        return kErrInvalidParam;
    *paused = c->paused;
    return kOK;
}

Result Channel::setVolume(float volume)
{
    CHANNEL_PROLOGUE();
    // Only NaN and infinity are refused. Negative values and values above 1 are stored as given.
    if (!std::isfinite(volume))
        return kErrInvalidFloat;
    c->volume = volume;
    return kOK;
}

Result Channel::getVolume(float* volume)
{
    CHANNEL_PROLOGUE();
    if (!volume)
        return kErrInvalidParam;
    *volume = c->volume;
    return kOK;
}

Result Channel::setFrequency(float frequency)
{
    CHANNEL_PROLOGUE();
    // This has to come before the clamp, which would not catch NaN because every ordering
    // comparison with it is false. With a 48000 Hz system the clamp then allows 0 to 3072000.
    if (!std::isfinite(frequency))
        return kErrInvalidFloat;
    // Backwards play is not offered; the rate is kept within what the
    // resampler can step through.
    c->frequency = std::clamp(frequency, 0.0f, float(c->system->sampleRate) * 64.0f);
    return kOK;
}

Result Channel::getFrequency(float* frequency)
{
    CHANNEL_PROLOGUE();
    if (!frequency)
        return kErrInvalidParam;
    *frequency = c->frequency;
    return kOK;
}

Result Channel::setPan(float pan)
{
    CHANNEL_PROLOGUE();
    if (!std::isfinite(pan))
        return kErrInvalidFloat;
    // Out-of-range values are pulled in rather than refused: 1.5 is stored as 1.
    c->pan = std::clamp(pan, -1.0f, 1.0f);
    return kOK;
}

Result Channel::setMute(bool mute)
{
    CHANNEL_PROLOGUE();
    c->mute = mute;
    return kOK;
}

Result Channel::setPriority(int priority)
{
    CHANNEL_PROLOGUE();
    // Unlike pan, a bad priority is refused and the voice keeps its old one. Both 0 and 256 are
    // valid.
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    c->priority = priority;
    return kOK;
}

Result Channel::setDelay(DelayType type, unsigned int hi, unsigned int lo)
{
    CHANNEL_PROLOGUE();
    // The type indexes arrays of kDelayMax entries, so a value outside the enum must not get past
    // this line.
    if (type < 0 || type >= kDelayMax)
        return kErrInvalidParam;
    c->delayHi[type] = hi;
    c->delayLo[type] = lo;
    return kOK;
}

// Either pointer may be null when the caller wants only one half.
Result Channel::getDelay(DelayType type, unsigned int* hi, unsigned int* lo)
{
    CHANNEL_PROLOGUE();
    if (type < 0 || type >= kDelayMax)
        return kErrInvalidParam;
    if (hi)
        *hi = c->delayHi[type];
    if (lo)
        *lo = c->delayLo[type];
    return kOK;
}

// Turns the request into a whole frame number and stores it in the voice's 32.32 position. The
// decoder, window and decoderFrame are not touched here.
Result Channel::setPosition(unsigned int position, TimeUnit unit)
{
    CHANNEL_PROLOGUE();
    if (!c->sound)
        return kOK; // a generator has no position
    uint64_t frame = 0;
    switch (unit)
    {
    case kTimeUnitPCM:
        frame = position;
        break;
    case kTimeUnitMS:
        // Widened before multiplying, since a 32-bit product would overflow after about 97 seconds
        // at 44100 Hz. For example, 1500 ms at 44100 Hz is frame 66150.
        frame = uint64_t(position) * uint64_t(c->sound->frequency) / 1000;
        break;
    case kTimeUnitPCMBytes:
        // A part frame is dropped: in 16-bit stereo, byte 4410 divided by 4 gives frame 1102. The
        // max keeps the divisor from being 0 when the format has no known sample size.
        frame = position / unsigned(std::max(1, c->sound->channels * BytesPerSample(c->sound->format)));
        break;
    default:
        return kErrInvalidParam;
    }
    // In a sound of 1000 frames, 999 is accepted and 1000 is refused. Frame 0 is let through even
    // when the length is 0, and a length of UINT64_MAX means there is no end to check against.
    if (c->sound->lengthFrames != UINT64_MAX && frame >= c->sound->lengthFrames && frame != 0)
        return kErrInvalidParam;
    c->position = frame << 32;
    return kOK;
}

// Reports whole frames or milliseconds and drops the fraction; frame 66150 at 44100 Hz reads as
// 1500 ms. Any other unit, byte offsets included, gives kErrInvalidParam.
Result Channel::getPosition(unsigned int* position, TimeUnit unit)
{
    CHANNEL_PROLOGUE();
    if (!position)
        return kErrInvalidParam;
    uint64_t frame = c->position >> 32;
    switch (unit)
    {
    case kTimeUnitPCM:
        *position = unsigned(frame);
        return kOK;
    case kTimeUnitMS:
        *position = c->sound ? unsigned(frame * 1000 / uint64_t(std::max(1, c->sound->frequency))) : 0;
        return kOK;
    default:
        return kErrInvalidParam;
    }
}

// Changes the voice's own copy of the mode, not the sound's. The loop bits and the 2D/3D bits are
// two separate choices: one is replaced only when mode names a bit of it, and other flags are
// ignored. Passing kModeLoopNormal alone leaves 2D or 3D as it was.
Result Channel::setMode(uint32_t mode)
{
    CHANNEL_PROLOGUE();
    const uint32_t loopBits = kModeLoopOff | kModeLoopNormal;
    if (mode & loopBits)
        c->mode = (c->mode & ~loopBits) | (mode & loopBits);
    if (mode & (kMode2D | kMode3D))
        c->mode = (c->mode & ~(kMode2D | kMode3D)) | (mode & (kMode2D | kMode3D));
    return kOK;
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    CHANNEL_PROLOGUE();
    // A null group means the master group, so a voice moved by this call always ends up in some
    // group.
    ChannelGroupImpl* g = group ? Impl(group) : c->system->master;
    if (c->group == g)
        return kOK;
    // The voice must leave the old list before it joins the new one, or two groups would hold it.
    if (c->group)
    {
        auto& v = c->group->channels;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
    }
    c->group = g;
    g->channels.push_back(c);
    return kOK;
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    CHANNEL_PROLOGUE();
    if (!group)
        return kErrInvalidParam;
    *group = c->group;
    return kOK;
}

Result Channel::setCallback(ChannelCallback callback)
{
    CHANNEL_PROLOGUE();
    c->callback = callback;
    return kOK;
}

Result Channel::setUserData(void* userdata)
{
    CHANNEL_PROLOGUE();
    c->userdata = userdata;
    return kOK;
}

Result Channel::getUserData(void** userdata)
{
    CHANNEL_PROLOGUE();
    if (!userdata)
        return kErrInvalidParam;
    *userdata = c->userdata;
    return kOK;
}

Result Channel::set3DAttributes(const Vector* pos, const Vector* vel)
{
    CHANNEL_PROLOGUE();
    // A null pointer leaves that attribute unchanged, so position and velocity can be set
    // separately.
    if (pos)
        c->pos3D = *pos;
    if (vel)
        c->vel3D = *vel;
    return kOK;
}

Result Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    CHANNEL_PROLOGUE();
    // Written as negated comparisons so that NaN fails them too. Equal distances are allowed.
    if (!(mindistance >= 0) || !(maxdistance >= mindistance))
        return kErrInvalidParam;
    c->minDistance = mindistance;
    c->maxDistance = maxdistance;
    return kOK;
}

Result Channel::set3DPanLevel(float level)
{
    CHANNEL_PROLOGUE();
    if (!std::isfinite(level))
        return kErrInvalidFloat;
    c->panLevel3D = std::clamp(level, 0.0f, 1.0f);
    return kOK;
}

Result Channel::set3DSpread(float angle)
{
    CHANNEL_PROLOGUE();
    if (!std::isfinite(angle))
        return kErrInvalidFloat;
    // An angle of 400 is stored as 360, not wrapped to 40.
    c->spread = std::clamp(angle, 0.0f, 360.0f);
    return kOK;
}

Result Channel::set3DConeOrientation(Vector* orientation)
{
    CHANNEL_PROLOGUE();
    if (!orientation)
        return kErrInvalidParam;
    c->cone = *orientation;
    return kOK;
}

Result Channel::get3DConeOrientation(Vector* orientation)
{
    CHANNEL_PROLOGUE();
    if (!orientation)
        return kErrInvalidParam;
    *orientation = c->cone;
    return kOK;
}

Result Channel::setReverbProperties(const ReverbChannelProperties* prop)
{
    CHANNEL_PROLOGUE();
    if (!prop)
        return kErrInvalidParam;
    c->reverb = *prop;
    return kOK;
}

Result Channel::getReverbProperties(ReverbChannelProperties* prop)
{
    CHANNEL_PROLOGUE();
    if (!prop)
        return kErrInvalidParam;
    *prop = c->reverb;
    return kOK;
}

// Adds the unit at the back of this voice's chain. It is detached first, so that it sits in one
// chain at a time. The connection handed back is a member of the unit itself and is valid only
// while the unit exists.
Result Channel::addDSP(DSP* dsp, DSPConnection** connection)
{
    CHANNEL_PROLOGUE();
    if (!dsp)
        return kErrInvalidParam;
    DSPImpl* d = Impl(dsp);
    c->system->DetachDSP(d);
    d->channel = c;
    c->dsps.push_back(d);
    if (connection)
        *connection = &d->input;
    return kOK;
}

// A paused voice still counts as playing, since only the ended flag is read. A voice no longer in
// use gives kErrInvalidHandle instead of false.
Result Channel::isPlaying(bool* isplaying)
{
    CHANNEL_PROLOGUE();
    if (!isplaying)
        return kErrInvalidParam;
    *isplaying = !c->ended;
    return kOK;
}

Result Channel::isVirtual(bool* isvirtual)
{
    CHANNEL_PROLOGUE();
    if (!isvirtual)
        return kErrInvalidParam;
    *isvirtual = c->isVirtual;
    return kOK;
}

// Succeeds with a null sound when the voice has none, as with a generator.
Result Channel::getCurrentSound(Sound** sound)
{
    CHANNEL_PROLOGUE();
    if (!sound)
        return kErrInvalidParam;
    *sound = c->sound;
    return kOK;
}

} // namespace AudioKit
