// The system: creation, output selection and start, the update that reaps
// ended channels, channel groups and DSP objects.
#include "platform/audiokit/KitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace AudioKit
{
using namespace detail;

namespace
{
// These hooks are read by KitAlloc and KitFree without a lock. They must be set before the first
// allocation, or a block from malloc could end up in the user's free callback.
MemoryAllocCallback gAlloc = nullptr;
MemoryReallocCallback gRealloc = nullptr;
MemoryFreeCallback gFree = nullptr;
uint32_t gMemTypes = kMemTypeAll;

// Guards the process-wide settings below. It is separate from a system's lock and not recursive,
// so no code may call one of the functions that take it while holding it.
std::mutex gDefaultsLock;
OutputType gDefaultOutput = kOutputAutodetect;
std::string gDefaultWavPath = "audio-output.wav";
Result gDriverSwitchResult = kOK;
// Counts device list changes. Each system remembers the last count it saw, so one notice reaches
// all of them without a list of systems.
unsigned gDeviceListGeneration = 0;

// The index is the numeric Result value, so the order must follow that enumeration exactly; an
// entry added or removed in the middle would shift every later text.
const char* const kErrorTexts[96] = {
    "No errors.",
    "Tried to call lock a second time before unlock was called. ",
    "Tried to call a function on a data type that does not allow this type of functionality. ",
    "Error initializing output device. ",
    "Error initializing output device, but more specifically, the output device is already in use. ",
    "Error initializing output device, but more specifically, the output device is not supported. ",
    "Error trying to unload a plug-in. ",
    "The specified channel has been reused to play another sound. ",
    "The channel has no sound. ",
    "The specified channel group is invalid. ",
    "Error trying to allocate a channel. ",
    "The specified channel has been reused or is out of range. ",
    "The specified channel was not a compressed channel. ",
    "The channel was not playing. ",
    "The connection of two DSP units failed. ",
    "DSP return code from a read callback: the unit is idle. ",
    "DSP format error. ",
    "DSP return code from a read callback: the unit had no input. ",
    "The DSP unit was not found. ",
    "Error loading file. ",
    "Couldn't perform seek operation. ",
    "Media was ejected while reading. ",
    "End of file unexpectedly reached while trying to read essential data (truncated data?). ",
    "File not found. ",
    "Unwanted file access occurred. ",
    "Unsupported file or audio format. ",
    "A call to a standard socket function failed. ",
    "The HTTP server denied access. ",
    "The HTTP request timed out. ",
    "A HTTP server error occurred. ",
    "The requested HTTP resource was not found. ",
    "The kit has already been initialised. ",
    "A required plug-in is not present. ",
    "An error occurred that wasn't supposed to. ",
    "The specified resource is not supported. ",
    "Value passed in was a NaN, Inf or denormalized float. ",
    "An invalid object handle was used. ",
    "An invalid parameter was passed to this function. ",
    "An invalid seek position was passed to this function. ",
    "An invalid speaker was passed to this function. ",
    "The sync point did not come from this sound handle. ",
    "The vectors passed in are not unit length, or perpendicular. ",
    "Reached the maximum number of streams. ",
    "Not enough memory or resources. ",
    "Can't use the open-memory mode on this type of data. ",
    "A network error occurred. ",
    "Network connection failed. ",
    "The network queue is full. ",
    "The network receive buffer is empty. ",
    "The specified network address was not valid. ",
    "No data is available on the network connection. ",
    "The network connection timed out. ",
    "The specified network server is not available. ",
    "Tried to play a sound that is still being opened. ",
    "Operation could not be performed because specified sound/DSP connection is not ready. ",
    "Error initializing the output device: it is in use by another application. ",
    "Error creating the hardware sound buffer. ",
    "A call to a standard output function failed. ",
    "The output device refused the drop-out count. ",
    "The output device returned an error. ",
    "Error initializing output device. ",
    "The output device has no driver installed. ",
    "The output device refused the format. ",
    "An unspecified output error. ",
    "A plug-in was loaded that was built for another version. ",
    "The output device cannot record. ",
    "The reverb properties are out of range. ",
    "The reverb instance is out of range. ",
    "Too many subsound were requested. ",
    "A subsound was allocated twice. ",
    "The tag was not found. ",
    "A subsound was not allocated for this sound. ",
    "A tag value could not be converted. ",
    "The file or resource had an unexpected tag. ",
    "Not enough channels to satisfy the request. ",
    "The requested thread could not be started. ",
    "A tag could not be found in the version table. ",
    "The version of the data is not supported. ",
    "A sound was being read while it was being released. ",
    "Reached the end of the sound. ",
    "The requested operation is not supported on this target. ",
    "The kit was not initialised. ",
    "The requested element was not found. ",
    "A data stream could not be read. ",
    "An event error occurred. ",
    "An event was in an invalid state. ",
    "An event was not found. ",
    "An event parameter was out of range. ",
    "An event instance was stolen. ",
    "An event resource was not ready. ",
    "An event reached the maximum instances. ",
    "A music operation failed. ",
    "A music parameter was out of range. ",
    "A music instance was not found. ",
    "A music cue was not found. ",
};
} // namespace

const char* ResultText(Result result)
{
    // The check comes before the lookup so that a negative value or one above 95 never indexes the
    // table.
    if (result < 0 || result > 95)
        return "Unknown error.";
    return kErrorTexts[result];
}

namespace detail
{
// The user's allocator serves a request only if all bits of type are in gMemTypes; other types go
// to malloc.
void* KitAlloc(size_t size, uint32_t type)
{
    if (gAlloc && (gMemTypes & type) == type && size <= 0xFFFFFFFFu)
        return gAlloc(unsigned(size), type, "audiokit");
    return std::malloc(size);
}
// The type must be the one given to KitAlloc for this block, because it decides which allocator
// gets the block back. Null is ignored here, so the user's callback never sees it.
void KitFree(void* block, uint32_t type)
{
    if (!block)
        return;
    if (gFree && (gMemTypes & type) == type)
        gFree(block, type, "audiokit");
    else
        std::free(block);
}
} // namespace detail

Result Memory_Initialize(void* poolmem, int poollen, MemoryAllocCallback useralloc, MemoryReallocCallback userrealloc,
                         MemoryFreeCallback userfree, uint32_t memtypeflags)
{
    if (poolmem || poollen)
        return kErrUnsupported; // the kit has no pool mode of its own
    // Allocate and free must be given together or both left out, since blocks from one allocator
    // cannot be freed by another. A realloc callback is optional. Passing neither goes back to
    // malloc and free.
    if ((useralloc == nullptr) != (userfree == nullptr))
        return kErrInvalidParam;
    gAlloc = useralloc;
    gRealloc = userrealloc;
    gFree = userfree;
    gMemTypes = memtypeflags;
    return kOK;
}

// Changes what later calls of System_Create start with; systems that already exist keep their own
// copy. A null or empty path leaves the earlier path in place.
void SetDefaultOutput(OutputType output, const char* wavPath)
{
    std::lock_guard<std::mutex> g(gDefaultsLock);
    gDefaultOutput = output;
    if (wavPath && *wavPath)
        gDefaultWavPath = wavPath;
}
OutputType GetDefaultOutput()
{
    std::lock_guard<std::mutex> g(gDefaultsLock);
    return gDefaultOutput;
}
// Only raises the counter, so it needs no system and runs no callbacks. Each system notices the
// change in its next update.
void NotifyDeviceListChanged()
{
    std::lock_guard<std::mutex> g(gDefaultsLock);
    ++gDeviceListGeneration;
}
// Any value other than kOK makes setDriver fail with that value until kOK is set again.
void SetDriverSwitchResult(Result result)
{
    std::lock_guard<std::mutex> g(gDefaultsLock);
    gDriverSwitchResult = result;
}
const char* GetDefaultWavPath()
{
    std::lock_guard<std::mutex> g(gDefaultsLock);
    return gDefaultWavPath.c_str();
}

Result System_Create(System** system)
{
    if (!system)
        return kErrInvalidParam;
    auto* s = new SystemImpl();
    {
        // The defaults are copied under one lock so they belong together. Taking the current
        // generation means that device changes from before the creation are not reported to the
        // new system.
        std::lock_guard<std::mutex> g(gDefaultsLock);
        s->output = gDefaultOutput;
        s->wavPath = gDefaultWavPath;
        s->deviceListSeen = gDeviceListGeneration;
    }
    *system = s;
    return kOK;
}

// Guards one system's state for the rest of the scope. Since the mutex is recursive, a user
// callback that runs under it may call back into the kit on the same thread.
#define KIT_LOCK(sys) std::lock_guard<std::recursive_mutex> kitGuard((sys)->lock)

// ---- System ------------------------------------------------------------------

Result System::release()
{
    SystemImpl* s = Impl(this);
    // Threads, channels and owned objects must be gone before the system is deleted. If it was
    // never started, close returns at once.
    close();
    delete s;
    return kOK;
}

Result System::setOutput(OutputType output)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    if (s->initialised)
        return kErrInitialized;
    // The range check relies on kOutputAutodetect being the lowest and kOutputSDL the highest
    // output value.
    if (output < kOutputAutodetect || output > kOutputSDL)
        return kErrInvalidParam;
    s->output = output;
    return kOK;
}

Result System::getOutput(OutputType* output)
{
    if (!output)
        return kErrInvalidParam;
    *output = Impl(this)->output;
    return kOK;
}

namespace
{
// The output a system ends with once auto-detection has run.
OutputType ResolvedOutput(SystemImpl* s)
{
    // An explicit choice is returned unchanged. Detection asks SDL again on each call, so before
    // init the answer can change as devices come and go.
    if (s->output != kOutputAutodetect)
        return s->output;
    return SDLDeviceCount() > 0 ? kOutputSDL : kOutputNoSound;
}
} // namespace

Result System::getNumDrivers(int* numdrivers)
{
    if (!numdrivers)
        return kErrInvalidParam;
    SystemImpl* s = Impl(this);
    switch (ResolvedOutput(s))
    {
    case kOutputSDL:
        *numdrivers = SDLDeviceCount();
        break;
    case kOutputWavWriter:
    // No sound counts as one driver when it was chosen, but as none when auto-detection fell back
    // to it, so a caller can tell that no device was found.
    case kOutputNoSound:
        *numdrivers = s->output == kOutputAutodetect ? 0 : 1;
        break;
    default:
        *numdrivers = 0;
        break;
    }
    return kOK;
}

Result System::getDriver(int* driver)
{
    if (!driver)
        return kErrInvalidParam;
    *driver = Impl(this)->driver;
    return kOK;
}

Result System::setDriver(int driver)
{
    SystemImpl* s = Impl(this);
    int count = 0;
    getNumDrivers(&count);
    // Driver 0 is accepted even when there are no drivers, so choosing the default works on a
    // machine without a device.
    if (driver < 0 || (driver >= count && driver != 0))
        return kErrInvalidParam;
    {
        std::lock_guard<std::mutex> g(gDefaultsLock);
        if (gDriverSwitchResult != kOK)
            return gDriverSwitchResult;
    }
    s->driver = driver;
    return kOK;
}

Result System::getDriverInfo(int id, char* name, int namelen, uint8_t guid[16])
{
    int count = 0;
    getNumDrivers(&count);
    // Unlike setDriver and getDriverCaps, this refuses id 0 when there are no drivers, because
    // there is nothing to describe.
    if (id < 0 || id >= count)
        return kErrInvalidParam;
    const char* label = "Output";
    switch (ResolvedOutput(Impl(this)))
    {
    case kOutputWavWriter:
        label = "WAV file";
        break;
    case kOutputNoSound:
        label = "No sound";
        break;
    case kOutputSDL:
        label = "SDL audio device";
        break;
    default:
        break;
    }
    if (name && namelen > 0)
    {
        // strncpy adds no terminator when it cuts the text, so the last byte is set by hand. With
        // namelen 4, "WAV file" becomes "WAV".
        std::strncpy(name, label, size_t(namelen) - 1);
        name[namelen - 1] = 0;
    }
    if (guid)
    {
        // The identifier is made up from the output type and the driver number, so it tells the
        // kit's drivers apart but names no real device. Driver 0 has 1 in the second byte.
        std::memset(guid, 0, 16);
        guid[0] = uint8_t(ResolvedOutput(Impl(this)));
        guid[1] = uint8_t(id + 1);
    }
    return kOK;
}

Result System::getDriverCaps(int id, uint32_t* caps, int* controlpaneloutputrate, int* controlpanelspeakermode)
{
    int count = 0;
    getNumDrivers(&count);
    if (id < 0 || (id >= count && id != 0))
        return kErrInvalidParam;
    if (caps)
        *caps = 0;
    if (controlpaneloutputrate)
        *controlpaneloutputrate = 48000;
    if (controlpanelspeakermode)
        *controlpanelspeakermode = 2; // every output of the kit is stereo
    return kOK;
}

Result System::setSpeakerMode(int speakermode)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    if (s->initialised)
        return kErrInitialized;
    // The mixer produces mono or stereo; other layouts are refused.
    if (speakermode != 1 && speakermode != 2)
        return kErrInvalidParam;
    // This sets the output channel count as well. setSoftwareFormat can change that count later
    // without touching the speaker mode, so the last of the two calls decides what the output is
    // opened with.
    s->speakerMode = speakermode;
    s->outputChannels = speakermode;
    return kOK;
}

Result System::getSpeakerMode(int* speakermode)
{
    if (!speakermode)
        return kErrInvalidParam;
    *speakermode = Impl(this)->speakerMode;
    return kOK;
}

Result System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    if (s->initialised)
        return kErrInitialized;
    // The lower limit also keeps blockLength from being zero, which mixToClock needs because it
    // divides by it.
    if (bufferlength < 16 || bufferlength > 16384 || numbuffers < 2 || numbuffers > 16)
        return kErrInvalidParam;
    s->blockLength = bufferlength;
    s->numBuffers = numbuffers;
    return kOK;
}

Result System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    SystemImpl* s = Impl(this);
    if (bufferlength)
        *bufferlength = s->blockLength;
    if (numbuffers)
        *numbuffers = s->numBuffers;
    return kOK;
}

Result System::setSoftwareFormat(int samplerate, SoundFormat format, int numoutputchannels, int maxinputchannels,
                                 int resamplemethod)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    if (s->initialised)
        return kErrInitialized;
    // A channel count of 0 is allowed and keeps the current one. The format, input channel and
    // resampling arguments are accepted but have no effect.
    if (samplerate < 8000 || samplerate > 192000 || numoutputchannels < 0 || numoutputchannels > 2)
        return kErrInvalidParam;
    s->sampleRate = samplerate;
    if (numoutputchannels > 0)
        s->outputChannels = numoutputchannels;
    return kOK;
}

Result System::getSoftwareFormat(int* samplerate, SoundFormat* format, int* numoutputchannels, int* maxinputchannels,
                                 int* resamplemethod, int* bits)
{
    SystemImpl* s = Impl(this);
    if (samplerate)
        *samplerate = s->sampleRate;
    if (format)
        *format = kFormatPCMFloat;
    if (numoutputchannels)
        *numoutputchannels = s->outputChannels;
    if (maxinputchannels)
        *maxinputchannels = 8;
    if (resamplemethod)
        *resamplemethod = 1; // linear
    if (bits)
        *bits = 32;
    return kOK;
}

Result System::setSoftwareChannels(int numsoftwarechannels)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    // There is no check for a started system, so this limit can be changed while sound is playing.
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4096)
        return kErrInvalidParam;
    s->softwareChannels = numsoftwarechannels;
    return kOK;
}

Result System::setStreamBufferSize(unsigned int filebuffersize, TimeUnit unit)
{
    if (filebuffersize == 0 || unit != kTimeUnitRawBytes)
        return kErrInvalidParam;
    Impl(this)->streamBufferSize = filebuffersize;
    return kOK;
}

Result System::setFileSystem(FileOpenCallback useropen, FileCloseCallback userclose, FileReadCallback userread,
                             FileSeekCallback userseek, int blockalign)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    // Either all four callbacks are given or none. A sound copies them when it is opened, so a
    // change affects later opens and leaves sounds that are already open with the set they have.
    if ((useropen != nullptr) != (userclose != nullptr) || (useropen != nullptr) != (userread != nullptr) ||
        (useropen != nullptr) != (userseek != nullptr))
        return kErrInvalidParam;
    s->fileOpen = useropen;
    s->fileClose = userclose;
    s->fileRead = userread;
    s->fileSeek = userseek;
    return kOK;
}

Result System::setCallback(SystemCallback callback)
{
    Impl(this)->callback = callback;
    return kOK;
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    s->rolloff = callback;
    return kOK;
}

Result System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    // The distance factor must be above zero, while a Doppler or rolloff scale of zero is
    // accepted.
    if (distancefactor <= 0 || dopplerscale < 0 || rolloffscale < 0)
        return kErrInvalidParam;
    s->dopplerScale = dopplerscale;
    s->distanceFactor = distancefactor;
    s->rolloffScale = rolloffscale;
    return kOK;
}

Result System::set3DListenerAttributes(int listener, const Vector* pos, const Vector* vel, const Vector* forward,
                                       const Vector* up)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    // There is a single listener, number 0. A null vector leaves that part as it was, so a caller
    // can update only the position, for example.
    if (listener != 0)
        return kErrInvalidParam;
    if (pos)
        s->listenerPos = *pos;
    if (vel)
        s->listenerVel = *vel;
    if (forward)
        s->listenerForward = *forward;
    if (up)
        s->listenerUp = *up;
    return kOK;
}

Result System::getVersion(unsigned int* version)
{
    if (!version)
        return kErrInvalidParam;
    *version = 0x00010000;
    return kOK;
}

// Sets up all state under the lock and starts the threads afterwards, so they find complete data.
// A failure leaves the system not initialised, and the caller may choose another output and try
// again.
Result System::init(int maxchannels, uint32_t flags, void* extradriverdata)
{
    SystemImpl* s = Impl(this);
    {
        KIT_LOCK(s);
        if (s->initialised)
            return kErrInitialized;
        if (maxchannels < 1 || maxchannels > 4095)
            return kErrInvalidParam;
        Result r = kOK;
        OutputType out = ResolvedOutput(s);
        switch (out)
        {
        case kOutputWavWriter:
            s->out = MakeWavOutput(s->wavPath, s->sampleRate, s->outputChannels, &r);
            break;
        case kOutputSDL:
            s->out = MakeSDLOutput(s, s->sampleRate, s->outputChannels, s->blockLength, &r);
            break;
        // No output object is made in this case, so s->out stays null and other code has to test
        // it before use.
        case kOutputNoSound:
            break;
        default:
            r = kErrOutputInit;
            break;
        }
        if (r != kOK)
        {
            s->out.reset();
            return r;
        }
        // The detected output replaces the auto-detect setting, so getOutput reports the real one
        // and a later init does not detect again.
        s->output = out;
        s->channelPool.clear();
        // The pool gets its full size here and update never grows it. Each channel is allocated
        // separately, so the pointers handed out stay the same until close.
        for (int i = 0; i < maxchannels; ++i)
        {
            auto c = std::make_unique<ChannelImpl>();
            c->system = s;
            c->index = i;
            s->channelPool.push_back(std::move(c));
        }
        s->master = new ChannelGroupImpl();
        s->master->system = s;
        s->master->name = "master";
        s->master->isMaster = true;
        // The master is in the list like any other group, so close deletes it with the rest.
        s->groups.push_back(s->master);
        s->dspClock = 0;
        s->framesWritten = 0;
        s->targetClock = 0;
        s->worstBlock = 0;
        s->stopMixer = false;
        // Both stop flags must be cleared before the threads start. After an earlier close they
        // are still true, and the loader would return at once on its empty queue.
        s->stopLoader = false;
        s->realStart = std::chrono::steady_clock::now();
        s->initialised = true;
    }
    s->loaderThread = std::thread([s] { s->LoaderThreadMain(); });
    // A real-time output is started and no mixer thread is made. Every other case, including no
    // output at all, gets the mixer thread, which mixToClock then drives.
    if (s->out && s->out->RealTime())
        s->out->Start();
    else
        s->mixThread = std::thread([s] { s->MixerThreadMain(); });
    return kOK;
}

// Shuts down in a fixed order: stop and join the threads, stop the output, then free channels,
// sounds, units, reverbs and groups. Calling it again or before init does nothing.
Result System::close()
{
    SystemImpl* s = Impl(this);
    {
        std::unique_lock<std::recursive_mutex> g(s->lock);
        if (!s->initialised)
            return kOK;
        // The flags change under the lock, so a thread cannot test them, miss the change and then
        // sleep through the notification.
        s->stopMixer = true;
        s->stopLoader = true;
        s->mixed.notify_all();
        s->loaded.notify_all();
    }
    // The joins happen with the lock released, because the loader needs it to publish its last
    // result. The loader also finishes its queue first, so close can take as long as the opens
    // still waiting.
    if (s->mixThread.joinable())
        s->mixThread.join();
    if (s->loaderThread.joinable())
        s->loaderThread.join();
    if (s->out)
        s->out->Stop();
    KIT_LOCK(s);
    // Channels go first because freeing one touches its group, its units and its sound. End
    // callbacks are not run during shutdown.
    for (auto& c : s->channelPool)
        if (c->inUse)
            s->FreeChannel(c.get(), false);
    // Sounds that the user never released are freed here, so pointers to them are invalid after
    // close. The same holds for units, reverbs and groups.
    for (SoundImpl* snd : s->sounds)
    {
        KitFree(snd->pcm, kMemTypeSampledata);
        delete snd;
    }
    s->sounds.clear();
    for (DSPImpl* d : s->dspList)
    {
        // The release callback runs while the unit and its state still exist, so it can free what
        // the create callback stored there.
        if (d->desc.release)
            d->desc.release(&d->state);
        delete d;
    }
    s->dspList.clear();
    for (ReverbImpl* r : s->reverbs)
        delete r;
    s->reverbs.clear();
    for (ChannelGroupImpl* g : s->groups)
        delete g;
    s->groups.clear();
    s->master = nullptr;
    s->channelPool.clear();
    // What remains in the output is flushed before the output is destroyed.
    if (s->out)
        s->out->Flush();
    s->out.reset();
    s->initialised = false;
    return kOK;
}

Result System::update()
{
    SystemImpl* s = Impl(this);
    if (!s->initialised)
        return kErrUninitialized;
    // Mixing comes first, so a channel that ends in the blocks just mixed is reported in this same
    // update and not in the next.
    mixToClock();
    KIT_LOCK(s);
    // Channels that ended in the mixer are reported and freed here, on the
    // caller's thread.
    for (auto& c : s->channelPool)
        if (c->inUse && c->ended)
            s->FreeChannel(c.get(), true);
    if (s->out)
        s->out->Flush();
    unsigned generation = 0;
    {
        // The counter is copied and the lock let go before the callback runs. The callback may
        // therefore call functions that take gDefaultsLock, which would block if it were still
        // held.
        std::lock_guard<std::mutex> g(gDefaultsLock);
        generation = gDeviceListGeneration;
    }
    if (generation != s->deviceListSeen)
    {
        // The new count is stored before the call, so an update made from inside the callback does
        // not report it again. Several changes between two updates lead to one call.
        s->deviceListSeen = generation;
        if (s->callback)
            s->callback(this, 0, nullptr, nullptr);
    }
    return kOK;
}

Result System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    SystemImpl* s = Impl(this);
    // Both halves are read under one lock, so they belong to the same clock value. A clock of
    // 0x100000005 gives hi = 1 and lo = 5.
    KIT_LOCK(s);
    if (hi)
        *hi = unsigned(s->dspClock >> 32);
    if (lo)
        *lo = unsigned(s->dspClock & 0xFFFFFFFFu);
    return kOK;
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    SystemImpl* s = Impl(this);
    if (!group)
        return kErrInvalidParam;
    if (!s->initialised)
        return kErrUninitialized;
    *group = s->master;
    return kOK;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    SystemImpl* s = Impl(this);
    if (!group)
        return kErrInvalidParam;
    KIT_LOCK(s);
    // The master exists only between init and close, and a new group needs it as its parent.
    if (!s->initialised)
        return kErrUninitialized;
    auto* g = new ChannelGroupImpl();
    g->system = s;
    g->name = name ? name : "";
    // A new group plays into the master until it is added elsewhere.
    g->parent = s->master;
    s->master->children.push_back(g);
    s->groups.push_back(g);
    *group = g;
    return kOK;
}

// Copies the description, fills the parameters with their defaults and then runs the unit's create
// callback, with the lock held. The unit is not in a chain yet; it belongs to the system's list
// until it is released or the system closes.
Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    SystemImpl* s = Impl(this);
    if (!description || !dsp)
        return kErrInvalidParam;
    if (description->numparameters < 0 || description->numparameters > 1024 ||
        (description->numparameters > 0 && !description->paramdesc))
        return kErrInvalidParam;
    KIT_LOCK(s);
    if (!s->initialised)
        return kErrUninitialized;
    auto* d = new DSPImpl();
    d->system = s;
    d->desc = *description;
    // The name comes from the caller and may fill the whole array, so the last byte is forced to
    // zero.
    d->desc.name[sizeof(d->desc.name) - 1] = 0;
    d->userdata = description->userdata;
    // The back pointer is set before the create callback, which receives only the state and needs
    // it to reach its unit.
    d->state.instance = d;
    for (int i = 0; i < description->numparameters; ++i)
        d->params.push_back(description->paramdesc[i].defaultval);
    if (d->desc.create)
    {
        Result r = d->desc.create(&d->state);
        if (r != kOK)
        {
            // A unit whose create callback fails is deleted without its release callback, and the
            // caller's pointer is not written.
            delete d;
            return r;
        }
    }
    s->dspList.push_back(d);
    *dsp = d;
    return kOK;
}

Result System::createDSPByType(int type, DSP** dsp)
{
    if (!dsp || type < 1 || type > 999)
        return kErrInvalidParam;
    // Built-in effects: the pass-through unit (type 1) is the only one the
    // kit offers; others are not supported on this platform.
    if (type != 1)
        return kErrUnsupported;
    // The description is zeroed, so this unit has no callbacks and no parameters. createDSP does
    // the remaining checks and the registration.
    DSPDescription d{};
    std::strcpy(d.name, "Mixer");
    Result r = createDSP(&d, dsp);
    if (r == kOK)
        Impl(*dsp)->builtinType = type;
    return r;
}

Result System::createDSPByPlugin(unsigned int handle, DSP** dsp)
{
    return kErrUnsupported; // the kit loads no plug-in libraries of its own
}

Result System::createReverb(Reverb** reverb)
{
    SystemImpl* s = Impl(this);
    if (!reverb)
        return kErrInvalidParam;
    KIT_LOCK(s);
    if (!s->initialised)
        return kErrUninitialized;
    auto* r = new ReverbImpl();
    r->system = s;
    s->reverbs.push_back(r);
    *reverb = r;
    return kOK;
}

Result System::getChannelsPlaying(int* channels)
{
    SystemImpl* s = Impl(this);
    if (!channels)
        return kErrInvalidParam;
    KIT_LOCK(s);
    int n = 0;
    // A channel that has ended but still waits for the next update to free it is not counted.
    for (auto& c : s->channelPool)
        n += c->inUse && !c->ended;
    *channels = n;
    return kOK;
}

Result System::setUserData(void* userdata)
{
    Impl(this)->userdata = userdata;
    return kOK;
}
Result System::getUserData(void** userdata)
{
    if (!userdata)
        return kErrInvalidParam;
    *userdata = Impl(this)->userdata;
    return kOK;
}

Result System::setWavOutputPath(const char* path)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    if (!path || !*path)
        return kErrInvalidParam;
    // The path is used when init opens the file, so it cannot change after that. Until it is set,
    // the system uses the default it copied at creation.
    if (s->initialised)
        return kErrInitialized;
    s->wavPath = path;
    return kOK;
}

Result System::setOutputClock(double (*clock)(void*), void* user)
{
    SystemImpl* s = Impl(this);
    KIT_LOCK(s);
    // The clock returns seconds, which mixToClock multiplies by the sample rate. Passing null
    // turns clock-driven mixing off.
    s->clock = clock;
    s->clockUser = user;
    return kOK;
}

// Asks the clock how far the sound should be and blocks the caller until whole blocks up to that
// point are mixed. Without a clock, or with a real-time output, it returns at once.
Result System::mixToClock()
{
    SystemImpl* s = Impl(this);
    std::unique_lock<std::recursive_mutex> g(s->lock);
    if (!s->initialised || !s->clock || (s->out && s->out->RealTime()))
        return kOK;
    double t = s->clock(s->clockUser);
    // Written this way, the test also turns away a NaN, for which every comparison is false.
    if (!(t > 0))
        return kOK;
    uint64_t frames = uint64_t(t * double(s->sampleRate));
    // The target is rounded down to whole blocks. At 48000 Hz with blocks of 1024, a clock of 0.1
    // s gives 4800 frames and a target of 4096; the other 704 wait for a later call.
    uint64_t target = frames - frames % s->blockLength;
    // The target only rises, so a clock that stands still or runs backwards mixes nothing.
    if (target <= s->targetClock)
        return kOK;
    s->targetClock = target;
    s->mixed.notify_all();
    // The wait releases the lock so that mixing can go on meanwhile. The stop flag ends it too, or
    // a close from another thread would leave this caller waiting.
    s->mixed.wait(g, [s] { return s->dspClock >= s->targetClock || s->stopMixer; });
    return kOK;
}

Result System::getOutputSamplesWritten(uint64_t* frames)
{
    SystemImpl* s = Impl(this);
    if (!frames)
        return kErrInvalidParam;
    KIT_LOCK(s);
    *frames = s->framesWritten;
    return kOK;
}

Result System::getWorstBlockTime(double* seconds)
{
    SystemImpl* s = Impl(this);
    if (!seconds)
        return kErrInvalidParam;
    KIT_LOCK(s);
    *seconds = s->worstBlock;
    return kOK;
}

// ---- helpers of the system -----------------------------------------------------

namespace detail
{
// Takes the first free channel of the pool, or returns null when all are in use. It does no
// locking of its own, so the caller must hold the lock. A reused channel keeps its address, so an
// old pointer then refers to the new sound.
ChannelImpl* SystemImpl::AllocateChannel()
{
    for (auto& c : channelPool)
        if (!c->inUse)
        {
            ChannelImpl* ch = c.get();
            int index = ch->index;
            // Rebuilding the object in place puts every field back to its default, so nothing
            // leaks over from the last sound. The scratch buffer is carried across to save
            // allocating it again; system and index must be restored by hand.
            std::vector<float> keep = std::move(ch->scratch);
            ch->~ChannelImpl();
            new (ch) ChannelImpl();
            ch->system = this;
            ch->index = index;
            ch->scratch = std::move(keep);
            ch->inUse = true;
            return ch;
        }
    return nullptr;
}

// Returns a channel to the pool and unlinks it from its group, units, generator and sound. The
// caller must hold the lock. A channel that is already free is left alone.
void SystemImpl::FreeChannel(ChannelImpl* c, bool runCallback)
{
    if (!c->inUse)
        return;
    ChannelCallback cb = c->callback;
    // The callback runs before anything is unlinked, so it can still ask the channel for its
    // sound, group and user data.
    if (runCallback && cb)
        cb(c, kChannelCallbackEnd, nullptr, nullptr);
    if (c->group)
    {
        auto& v = c->group->channels;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
        c->group = nullptr;
    }
    // Units and the generator belong to the user, so they are only unlinked here and can be used
    // again on another channel.
    for (DSPImpl* d : c->dsps)
        d->channel = nullptr;
    c->dsps.clear();
    if (c->generator)
        c->generator->generatorOf = nullptr;
    c->generator = nullptr;
    if (c->sound)
        c->sound->playingChannels--;
    c->sound = nullptr;
    c->decoder.reset();
    c->inUse = false;
    c->ended = false;
    c->callback = nullptr;
    c->userdata = nullptr;
}

// A unit sits in at most one place, so this clears both the group and the channel link. The dry
// path goes as well, because it describes the unit's place between two neighbours. Extra inputs
// stay.
void SystemImpl::DetachDSP(DSPImpl* d)
{
    if (d->group)
    {
        auto& v = d->group->dsps;
        v.erase(std::remove(v.begin(), v.end(), d), v.end());
        d->group = nullptr;
    }
    if (d->channel)
    {
        auto& v = d->channel->dsps;
        v.erase(std::remove(v.begin(), v.end(), d), v.end());
        d->channel = nullptr;
    }
    d->dry.reset();
}
} // namespace detail

// ---- ChannelGroup --------------------------------------------------------------

Result ChannelGroup::release()
{
    ChannelGroupImpl* g = Impl(this);
    SystemImpl* s = g->system;
    KIT_LOCK(s);
    // The master takes in what other groups leave behind and is the default parent, so it lives
    // until close.
    if (g->isMaster)
        return kErrInvalidParam;
    // Channels and child groups move to the master, as if added there.
    for (ChannelImpl* c : g->channels)
    {
        c->group = s->master;
        s->master->channels.push_back(c);
    }
    for (ChannelGroupImpl* child : g->children)
    {
        child->parent = s->master;
        s->master->children.push_back(child);
    }
    // The group's units belong to the user and outlive it; they are left without a chain.
    for (DSPImpl* d : g->dsps)
        d->group = nullptr;
    if (g->parent)
    {
        auto& v = g->parent->children;
        v.erase(std::remove(v.begin(), v.end(), g), v.end());
    }
    // The input point is deleted with the group, so every unit that took it as an extra input must
    // drop the pointer first.
    if (g->inputPoint)
        for (DSPImpl* other : s->dspList)
        {
            auto& v = other->extraInputs;
            v.erase(std::remove(v.begin(), v.end(), g->inputPoint.get()), v.end());
        }
    s->groups.erase(std::remove(s->groups.begin(), s->groups.end(), g), s->groups.end());
    delete g;
    return kOK;
}

Result ChannelGroup::addGroup(ChannelGroup* group)
{
    ChannelGroupImpl* g = Impl(this);
    ChannelGroupImpl* child = Impl(group);
    if (!group || child == g || child->isMaster)
        return kErrInvalidParam;
    KIT_LOCK(g->system);
    // Walks from this group up to the root. If the drums group is inside the music group, adding
    // music to drums goes from drums to music, finds the new child there and refuses.
    for (ChannelGroupImpl* p = g; p; p = p->parent)
        if (p == child)
            return kErrInvalidParam; // would make a cycle
    // A group has one parent, so adding it here moves it. Adding it again to the same parent puts
    // it at the end of the list.
    if (child->parent)
    {
        auto& v = child->parent->children;
        v.erase(std::remove(v.begin(), v.end(), child), v.end());
    }
    child->parent = g;
    g->children.push_back(child);
    return kOK;
}

Result ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (!group)
        return kErrInvalidParam;
    *group = Impl(this)->parent;
    return kOK;
}

Result ChannelGroup::getNumGroups(int* numgroups)
{
    if (!numgroups)
        return kErrInvalidParam;
    *numgroups = int(Impl(this)->children.size());
    return kOK;
}

Result ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    ChannelGroupImpl* g = Impl(this);
    if (!group || index < 0 || size_t(index) >= g->children.size())
        return kErrInvalidParam;
    *group = g->children[size_t(index)];
    return kOK;
}

Result ChannelGroup::getNumChannels(int* numchannels)
{
    if (!numchannels)
        return kErrInvalidParam;
    *numchannels = int(Impl(this)->channels.size());
    return kOK;
}

Result ChannelGroup::getChannel(int index, Channel** channel)
{
    ChannelGroupImpl* g = Impl(this);
    if (!channel || index < 0 || size_t(index) >= g->channels.size())
        return kErrInvalidParam;
    *channel = g->channels[size_t(index)];
    return kOK;
}

Result ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    ChannelGroupImpl* g = Impl(this);
    if (!dsp)
        return kErrInvalidParam;
    KIT_LOCK(g->system);
    DSPImpl* d = Impl(dsp);
    // Detaching first makes this a move: a unit already in a chain, even this one, leaves its old
    // place and goes to the end.
    g->system->DetachDSP(d);
    d->group = g;
    g->dsps.push_back(d);
    if (connection)
        *connection = &d->input;
    return kOK;
}

Result ChannelGroup::getDSPHead(DSP** dsp)
{
    ChannelGroupImpl* g = Impl(this);
    if (!dsp)
        return kErrInvalidParam;
    *dsp = g->dsps.empty() ? nullptr : g->dsps.back();
    return kOK;
}

Result ChannelGroup::setVolume(float volume)
{
    ChannelGroupImpl* g = Impl(this);
    // Only a NaN differs from itself, so this refuses NaN and nothing else; no range is enforced.
    if (!(volume == volume))
        return kErrInvalidFloat;
    KIT_LOCK(g->system);
    g->volume = volume;
    return kOK;
}

Result ChannelGroup::getVolume(float* volume)
{
    if (!volume)
        return kErrInvalidParam;
    *volume = Impl(this)->volume;
    return kOK;
}

Result ChannelGroup::setPitch(float pitch)
{
    ChannelGroupImpl* g = Impl(this);
    if (!(pitch == pitch))
        return kErrInvalidFloat;
    KIT_LOCK(g->system);
    g->pitch = pitch;
    return kOK;
}

Result ChannelGroup::setMute(bool mute)
{
    ChannelGroupImpl* g = Impl(this);
    KIT_LOCK(g->system);
    g->mute = mute;
    return kOK;
}

Result ChannelGroup::getMute(bool* mute)
{
    if (!mute)
        return kErrInvalidParam;
    *mute = Impl(this)->mute;
    return kOK;
}

// The factor says how loud the group's effects make it, for choosing which
// voices are heard; the group's own gain is applied by whatever set it.
Result ChannelGroup::setAudibilityFactor(float factor)
{
    ChannelGroupImpl* g = Impl(this);
    if (!(factor == factor))
        return kErrInvalidFloat;
    KIT_LOCK(g->system);
    g->audibility = factor;
    return kOK;
}

Result ChannelGroup::getName(char* name, int namelen)
{
    if (!name || namelen <= 0)
        return kErrInvalidParam;
    // A name longer than the buffer is cut, and the terminator is written separately because
    // strncpy leaves it out in that case.
    std::strncpy(name, Impl(this)->name.c_str(), size_t(namelen) - 1);
    name[namelen - 1] = 0;
    return kOK;
}

// ---- DSP -----------------------------------------------------------------------

Result DSP::release()
{
    DSPImpl* d = Impl(this);
    if (d->groupInput)
        return kErrInvalidParam; // its group owns it
    SystemImpl* s = d->system;
    KIT_LOCK(s);
    // Every link to the unit has to go before it is deleted: its place in a chain, the channel it
    // generates for, and the extra inputs of other units.
    s->DetachDSP(d);
    if (d->generatorOf)
    {
        ChannelImpl* c = d->generatorOf;
        c->generator = nullptr;
        // unused
        c->ended = true; // a generator channel without its unit has nothing to play
    }
    for (DSPImpl* other : s->dspList)
    {
        auto& v = other->extraInputs;
        v.erase(std::remove(v.begin(), v.end(), d), v.end());
    }
    if (d->desc.release)
        d->desc.release(&d->state);
    s->dspList.erase(std::remove(s->dspList.begin(), s->dspList.end(), d), s->dspList.end());
    delete d;
    return kOK;
}

Result DSP::remove()
{
    DSPImpl* d = Impl(this);
    KIT_LOCK(d->system);
    // Takes the unit out of its chain only; it stays alive, keeps its extra inputs and can be
    // added again.
    d->system->DetachDSP(d);
    return kOK;
}

Result DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    DSPImpl* d = Impl(this);
    // Either answer may be left out: a caller may want only the connection.
    DSP* unused = nullptr;
    if (!input)
        input = &unused;
    if (index < 0)
        return kErrInvalidParam;
    KIT_LOCK(d->system);
    *input = nullptr;
    // Within a group's chain a unit's input is the unit added before it; the
    // first unit's input is the group's input point.
    if (d->group && index == 0)
    {
        // In a chain of filter, delay and gain, input 0 of gain is delay and input 0 of filter is
        // the group's input point.
        auto& v = d->group->dsps;
        auto it = std::find(v.begin(), v.end(), d);
        if (it != v.begin() && it != v.end())
            *input = *(it - 1);
        else if (it == v.begin())
        {
            // The input point is made on the first request and then kept, so later calls return
            // the same object. It belongs to the group and is not in dspList, which is why
            // DSP::release refuses it.
            if (!d->group->inputPoint)
            {
                d->group->inputPoint = std::make_unique<DSPImpl>();
                d->group->inputPoint->system = d->system;
                d->group->inputPoint->groupInput = true;
                d->group->inputPoint->state.instance = d->group->inputPoint.get();
            }
            *input = d->group->inputPoint.get();
        }
    }
    size_t extra = index == 0 ? 0 : size_t(index - 1);
    if (index > 0 || (!*input && !d->extraInputs.empty()))
    {
        if (!*input && extra < d->extraInputs.size())
            *input = d->extraInputs[extra];
    }
    // The connection returned is the output of the unit found, the same object that getOutput
    // gives when asked from that unit's side.
    if (connection)
        *connection = *input ? &Impl(*input)->output : nullptr;
    return kOK;
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    DSPImpl* d = Impl(this);
    DSP* unused = nullptr;
    if (!output)
        output = &unused;
    if (index < 0)
        return kErrInvalidParam;
    KIT_LOCK(d->system);
    *output = nullptr;
    if (d->group && index == 0)
    {
        // Only the next unit in the group's chain is reported. The last unit, a unit outside a
        // group and any index above 0 give null.
        auto& v = d->group->dsps;
        auto it = std::find(v.begin(), v.end(), d);
        if (it != v.end() && it + 1 != v.end())
            *output = *(it + 1);
    }
    if (connection)
        *connection = *output ? &d->output : nullptr;
    return kOK;
}

Result DSP::getNumInputs(int* numinputs)
{
    DSPImpl* d = Impl(this);
    if (!numinputs)
        return kErrInvalidParam;
    DSP* first = nullptr;
    getInput(0, &first, nullptr);
    *numinputs = (first ? 1 : 0) + int(d->extraInputs.size());
    return kOK;
}

Result DSP::addInput(DSP* target, DSPConnection** connection)
{
    DSPImpl* d = Impl(this);
    if (!target || target == this)
        return kErrInvalidParam;
    KIT_LOCK(d->system);
    DSPImpl* t = Impl(target);
    // Across exactly one unit of a group's chain the new input is that unit's
    // dry path: the chain then hands on wet x unit(input) + dry x input.
    if (d->group)
    {
        // In a chain of filter, delay and gain, adding filter as an input of gain passes over
        // delay alone, so it becomes delay's dry path. For the second unit of a chain, the
        // matching target is the group's input point.
        auto& v = d->group->dsps;
        auto it = std::find(v.begin(), v.end(), d);
        if (it != v.end() && it != v.begin())
        {
            DSPImpl* skipped = *(it - 1);
            const bool fromFirstInput = it - 1 == v.begin() && t == d->group->inputPoint.get();
            const bool fromUnit = it - v.begin() >= 2 && *(it - 2) == t;
            if (fromFirstInput || fromUnit)
            {
                // Making the same connection twice returns the existing one, so a mix that was
                // already set is kept.
                if (!skipped->dry)
                    skipped->dry = std::make_unique<DSPConnectionImpl>();
                if (connection)
                    *connection = skipped->dry.get();
                return kOK;
            }
        }
    }
    // Any other target becomes a plain extra input. The pointer is not owned; releasing the target
    // removes it from this list.
    d->extraInputs.push_back(t);
    if (connection)
        *connection = &t->input;
    return kOK;
}

Result DSP::disconnectAll(bool inputs, bool outputs)
{
    DSPImpl* d = Impl(this);
    KIT_LOCK(d->system);
    // Only extra inputs are cleared. The input from the unit before it in a chain stays, since
    // that follows from the order of the chain.
    if (inputs)
        d->extraInputs.clear();
    if (outputs)
    {
        // Dropping the outputs takes the unit out of its chain and out of every other unit's extra
        // inputs, so nothing reads from it any more.
        d->system->DetachDSP(d);
        for (DSPImpl* other : d->system->dspList)
        {
            auto& v = other->extraInputs;
            v.erase(std::remove(v.begin(), v.end(), d), v.end());
        }
    }
    return kOK;
}

Result DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    DSPImpl* d = Impl(this);
    // The whole name array is copied, whatever the length of the text, so the caller's buffer must
    // be at least that large.
    if (name)
        std::memcpy(name, d->desc.name, sizeof(d->desc.name));
    if (version)
        *version = d->desc.version;
    if (channels)
        *channels = d->desc.channels;
    if (configwidth)
        *configwidth = 0;
    if (configheight)
        *configheight = 0;
    return kOK;
}

Result DSP::setBypass(bool bypass)
{
    DSPImpl* d = Impl(this);
    KIT_LOCK(d->system);
    d->bypass = bypass;
    return kOK;
}

Result DSP::getBypass(bool* bypass)
{
    if (!bypass)
        return kErrInvalidParam;
    DSPImpl* d = Impl(this);
    KIT_LOCK(d->system);
    *bypass = d->bypass;
    return kOK;
}

Result DSP::setActive(bool active)
{
    DSPImpl* d = Impl(this);
    KIT_LOCK(d->system);
    d->active = active;
    return kOK;
}

Result DSP::getActive(bool* active)
{
    if (!active)
        return kErrInvalidParam;
    *active = Impl(this)->active;
    return kOK;
}

Result DSP::setParameter(int index, float value)
{
    DSPImpl* d = Impl(this);
    KIT_LOCK(d->system);
    if (index < 0 || size_t(index) >= d->params.size())
        return kErrInvalidParam;
    // Infinities are refused here as well as NaN, which is stricter than the volume and pitch
    // setters of a group.
    if (!std::isfinite(value))
        return kErrInvalidFloat;
    d->params[size_t(index)] = value;
    // The unit's callback hears of the change with the system lock held, and its result becomes
    // the result of this call.
    if (d->desc.setparameter)
        return d->desc.setparameter(&d->state, index, value);
    return kOK;
}

Result DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    DSPImpl* d = Impl(this);
    KIT_LOCK(d->system);
    if (index < 0 || size_t(index) >= d->params.size())
        return kErrInvalidParam;
    // A unit with its own callback answers for itself, since it may hold a value different from
    // the stored one. Without one, the stored value is returned and the text is left empty.
    if (d->desc.getparameter && value)
        return d->desc.getparameter(&d->state, index, value, valuestr);
    if (value)
        *value = d->params[size_t(index)];
    if (valuestr && valuestrlen > 0)
        valuestr[0] = 0;
    return kOK;
}

Result DSP::setUserData(void* userdata)
{
    Impl(this)->userdata = userdata;
    return kOK;
}

Result DSP::getUserData(void** userdata)
{
    if (!userdata)
        return kErrInvalidParam;
    *userdata = Impl(this)->userdata;
    return kOK;
}

Result DSP::getSystemObject(System** system)
{
    if (!system)
        return kErrInvalidParam;
    *system = Impl(this)->system;
    return kOK;
}

Result DSPConnection::setMix(float volume)
{
    if (!(volume == volume))
        return kErrInvalidFloat;
    static_cast<DSPConnectionImpl*>(this)->mix = volume;
    return kOK;
}

Result DSPConnection::getMix(float* volume)
{
    if (!volume)
        return kErrInvalidParam;
    *volume = static_cast<DSPConnectionImpl*>(this)->mix;
    return kOK;
}

// ---- Reverb --------------------------------------------------------------------

Result Reverb::release()
{
    ReverbImpl* r = Impl(this);
    SystemImpl* s = r->system;
    KIT_LOCK(s);
    // Leaving the list before being deleted keeps close from deleting the same reverb a second
    // time.
    s->reverbs.erase(std::remove(s->reverbs.begin(), s->reverbs.end(), r), s->reverbs.end());
    delete r;
    return kOK;
}

Result Reverb::setActive(bool active)
{
    Impl(this)->active = active;
    return kOK;
}

Result Reverb::set3DAttributes(const Vector* position, float mindistance, float maxdistance)
{
    ReverbImpl* r = Impl(this);
    // A null position keeps the old one, but both distances are overwritten on every call.
    if (position)
        r->position = *position;
    r->minDistance = mindistance;
    r->maxDistance = maxdistance;
    return kOK;
}

Result Reverb::setProperties(const ReverbProperties* properties)
{
    if (!properties)
        return kErrInvalidParam;
    Impl(this)->properties = *properties;
    return kOK;
}

Result Reverb::getActive(bool* active)
{
    if (!active)
        return kErrInvalidParam;
    *active = Impl(this)->active;
    return kOK;
}

Result Reverb::get3DAttributes(Vector* position, float* mindistance, float* maxdistance)
{
    ReverbImpl* r = Impl(this);
    if (position)
        *position = r->position;
    if (mindistance)
        *mindistance = r->minDistance;
    if (maxdistance)
        *maxdistance = r->maxDistance;
    return kOK;
}

Result Reverb::getProperties(ReverbProperties* properties)
{
    if (!properties)
        return kErrInvalidParam;
    *properties = Impl(this)->properties;
    return kOK;
}

} // namespace AudioKit
