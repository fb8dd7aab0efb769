// Web-stream, queued-PCM and script-fed clips (see AudioClipLegacy.h).
#include "Modules/Audio/Public/AudioClipLegacy.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/sound/AudioKitReport.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace
{
// Guards every clip's byte queue.
std::recursive_mutex& AudioQueueLock()
{
    // Built on first use, so it is ready whichever source file's static objects come up first.
    static std::recursive_mutex s_Lock;
    return s_Lock;
}

// The download sources a clip holds, by the file name the kit opens them
// under; the open callback accepts only names found here.
std::mutex s_SourcesLock;
// Reached under s_SourcesLock. A source goes in after it is retained and comes out before it is
// released, so a pointer found here still refers to a living object.
std::set<AudioDownloadSource*>& LiveSources()
{
    static std::set<AudioDownloadSource*> s_Sources;
    return s_Sources;
}

// The read cursor of one open file. Open allocates it and hands it to the kit as user data, Read
// and Seek move it, and Close frees it, so two opens of one source keep separate positions.
struct DownloadPosition
{
    AudioDownloadSource* source;
    uint32_t position;
    // The expected size as it stood when the file was opened; Seek checks against this copy and
    // does not ask the source again.
    int32_t totalSize;
};

// The four kit sound types that need the whole file before they can play; CreateClipFromDownload
// refuses to stream them.
bool IsTrackerType(int32_t type)
{
    return type == 10 || type == 12 || type == 17 || type == 21;
}

void NotLegacy(const char* signature)
{
    char message[256];
    std::snprintf(message, sizeof(message), "Trying to call %s on non-legacy AudioClip!", signature);
    LogReport(message, 0, "", 0, kLogModeError);
}

// The clip behind a kit sound, through the sound handle's user-data record.
AudioClip* ClipOfSound(AudioKit::Sound* sound)
{
    // Null comes back at each gap in the chain: no sound, no user data, no owning handle, or a
    // clip of another class. The PCM callbacks turn that null into an error code of their own.
    void* userData = nullptr;
    if (!sound || sound->getUserData(&userData) != AudioKit::kOK)
        return nullptr;
    auto* record = SoundUserDataGeneric<SoundHandle::Instance>::From(userData);
    if (!record || !record->owner)
        return nullptr;
    return dynamic_cast<AudioClip*>(record->owner->GetClip());
}

// The extension of the URL's last path component, lower-cased.
std::string UrlExtension(const char* url)
{
    std::string text = url ? url : "";
    // The query and fragment go first because they may hold slashes and dots themselves.
    // "music/song.OGG?v=a/b.wav" is cut to "music/song.OGG", its last component is "song.OGG", and
    // the result is "ogg".
    const size_t query = text.find_first_of("?#");
    if (query != std::string::npos)
        text.resize(query);
    const size_t slash = text.find_last_of('/');
    const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    // Looking for the dot in the last component alone keeps a dotted folder from counting:
    // "v1.2/song" gives an empty string.
    const size_t dot = last.find_last_of('.');
    if (dot == std::string::npos)
        return std::string();
    std::string ext = last.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast to unsigned char.
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}
} // namespace

// One table shared by all script-fed clips. Its pointers stay null until the scripting side sets
// them, so the callbacks test each one before the call.
AudioClipScriptHooks& GetAudioClipScriptHooks()
{
    static AudioClipScriptHooks s_Hooks;
    return s_Hooks;
}

// The reference stays good until DestroyLegacyData runs on the clip. The allocation label has to
// match the one used for the delete there.
AudioClipLegacyData& EnsureLegacyData(AudioClip& clip)
{
    if (!clip.m_LegacyData)
        clip.m_LegacyData = NewWithLabel(AudioClipLegacyData, kMemAudio);
    return *clip.m_LegacyData;
}

void DestroyLegacyData(AudioClip& clip)
{
    AudioClipLegacyData* data = clip.m_LegacyData;
    if (!data)
        return;
    if (data->downloadSource)
    {
        {
            // Open walks this set under the same lock, so once the entry is gone no new open can
            // pick up a source that is about to be released.
            std::lock_guard<std::mutex> lock(s_SourcesLock);
            LiveSources().erase(data->downloadSource);
        }
        data->downloadSource->Release();
        data->downloadSource = nullptr;
    }
    {
        // GetQueuedAudioData reads m_LegacyData under this lock. A reader already copying finishes
        // first, and a later one sees null and returns false, so the delete below cannot pull the
        // queue from under it.
        std::lock_guard<std::recursive_mutex> lock(AudioQueueLock());
        clip.m_LegacyData = nullptr;
    }
    DeleteWithLabel(data, kMemAudio);
}

// False means the type could not be determined or a tracker file was to be streamed; the clip then
// keeps its present source and sound. True does not promise a sound: a download that is not
// streamed and not yet done leaves the handle invalid. A null source skips the type checks and
// drops the source held so far.
bool CreateClipFromDownload(AudioClip& clip, AudioDownloadSource* source, const char* url, bool stream, bool compressed,
                            int32_t audioType)
{
    AudioClipLegacyData& data = EnsureLegacyData(clip);
    if (source)
    {
        // A type given by the caller wins; 0 asks for a guess from the extension, so 0 with
        // "a/b.wav?x=1" looks up "wav".
        const int32_t type = audioType != 0 ? audioType : GetAudioTypeFromExtension(UrlExtension(url).c_str());
        data.audioType = type;
        if (type == 0)
        {
            char message[1024];
            std::snprintf(message, sizeof(message),
                          "Unable to determine the audio type from the URL (%s) . Please specify the type.",
                          url ? url : "");
            LogReport(message, 0, "", 0, kLogModeError, clip.GetInstanceID());
            return false;
        }
        if (stream && IsTrackerType(type))
        {
            LogReport("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                      "before they can play.",
                      0, "", 0, kLogModeError, clip.GetInstanceID());
            return false;
        }
    }
    // A clip holds one retain on its source. Passing the same source again must change nothing
    // here, or the count would no longer match the single Release in DestroyLegacyData.
    if (data.downloadSource != source)
    {
        if (source)
        {
            source->Retain();
            std::lock_guard<std::mutex> lock(s_SourcesLock);
            LiveSources().insert(source);
        }
        if (data.downloadSource)
        {
            {
                std::lock_guard<std::mutex> lock(s_SourcesLock);
                LiveSources().erase(data.downloadSource);
            }
            data.downloadSource->Release();
        }
        data.downloadSource = source;
    }
    // These flags have to be set before the reload below, because CreateLegacySound picks its path
    // and its mode bits from them.
    data.webClip = true;
    data.streamDownload = stream;
    data.compressedDownload = compressed;
    {
        std::lock_guard<std::recursive_mutex> lock(AudioQueueLock());
        // Reserving sets aside capacity but adds no bytes, so GetQueuedAudioData finds no more
        // data than before.
        data.byteQueue.reserve(65536);
    }
    ReloadLegacySound(clip);
    return true;
}

AudioClip* CreateAudioClipFromDownload(AudioDownloadSource* source, const char* url, bool stream, bool compressed,
                                       int32_t audioType)
{
    auto* clip = CreateObjectStorage<AudioClip>(kMemBaseObject, kCreateObjectDefault);
    // The ID is assigned before the download is examined because the errors logged in
    // CreateClipFromDownload are reported against it.
    Object::AssignNewInstanceID(clip);
    EnsureLegacyData(*clip);
    clip->Reset();
    if (!CreateClipFromDownload(*clip, source, url, stream, compressed, audioType))
    {
        Object::DestroyObject(clip);
        return nullptr;
    }
    return clip;
}

void ReloadLegacySound(AudioClip& clip)
{
    // The old sound goes before the new one is made: the script-fed path passes m_Sound itself to
    // CreateSoundInternal and returns it, so it has to start from a released handle.
    clip.m_Sound.Release();
    clip.m_Sound = CreateLegacySound(clip);
    if (clip.m_LegacyData && clip.m_Sound.IsValid())
        clip.m_LegacyData->loadStatus = 0;
}

// Tries the sources in a fixed order: download, movie source, script callbacks, and last the
// clip's ordinary RequestSound. A web clip with a download therefore ignores its script callbacks.
// The handle is invalid when audio is off, a manager is absent or the clip has no legacy data.
SoundHandle CreateLegacySound(AudioClip& clip)
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioClipLegacyData* data = clip.m_LegacyData;
    if (!IsAudioEnabled() || !manager || !manager->GetSoundManager() || !data)
        return SoundHandle();
    SoundManager* sounds = manager->GetSoundManager();
    if (data->webClip && data->downloadSource)
    {
        // Without streaming the kit needs the whole file, so an unfinished download gives an
        // invalid handle. Nothing here waits or tries again; ReloadLegacySound has to be called
        // once the download is done.
        if (!data->streamDownload && !data->downloadSource->IsDone())
            return SoundHandle();
        uint32_t mode = data->audioType == 13 ? 0x8051u : 0x2000051u;
        // Exactly one creation flag is added, and streaming comes first: with both streamDownload
        // and compressedDownload set, the compressed flag is left out.
        if (data->streamDownload)
            mode |= AudioKit::kModeCreateStream;
        else if (data->compressedDownload)
            mode |= AudioKit::kModeCreateCompressedSample;
        else
            mode |= AudioKit::kModeCreateSample;
        if (data->audioType == 16)
            mode |= 0x1000u;
        AudioKit::CreateSoundExInfo ex{};
        ex.cbsize = sizeof(ex);
        ex.numchannels = clip.m_Channels;
        ex.defaultfrequency = clip.m_Frequency;
        ex.format = AudioKit::SoundFormat(data->pcmFormat);
        ex.decodebuffersize = 16384;
        ex.suggestedsoundtype = AudioKit::SoundType(data->audioType);
        // The kit gets at the bytes through these four callbacks. The name passed below is no path
        // on disk but the key by which Open finds the source.
        ex.useropen = &DownloadStreamFile::Open;
        ex.userclose = &DownloadStreamFile::Close;
        ex.userread = &DownloadStreamFile::Read;
        ex.userseek = &DownloadStreamFile::Seek;
        SoundHandle::Instance* instance = nullptr;
        const std::string name = DownloadStreamFile::NameOf(data->downloadSource);
        AudioKit::Result r = CreateSoundInstance(&instance, name.c_str(), mode, &clip, 0, 0, &ex);
        if (r != AudioKit::kOK || !instance)
        {
            manager->SetLastError(AudioKit::ResultText(r), int32_t(r));
            return SoundHandle();
        }
        // The sound moves from one field to the other, and the first is cleared so that the
        // instance does not refer to it twice.
        instance->m_Sound = instance->m_FSB;
        instance->m_FSB = nullptr;
        return sounds->GetHandleFromFMODSound(instance, 0, &clip);
    }
    if (data->webClip && data->movieSource)
    {
        // The queue has no known end, so the length is the largest 32-bit value. The format is
        // fixed, so the queued bytes must be mono 16-bit samples at 22050 Hz, which uses up 44100
        // bytes for each second played.
        AudioKit::CreateSoundExInfo ex{};
        ex.cbsize = sizeof(ex);
        ex.length = 0xFFFFFFFFu;
        ex.format = AudioKit::kFormatPCM16;
        ex.decodebuffersize = 4096;
        ex.numchannels = 1;
        ex.defaultfrequency = 22050;
        ex.pcmreadcallback = &MoviePCMRead;
        SoundHandle::Instance* instance = nullptr;
        AudioKit::Result r = CreateSoundInstance(&instance, nullptr, 0x20004D1u, &clip, 0, 0, &ex);
        if (r != AudioKit::kOK || !instance)
            return SoundHandle();
        instance->m_Sound = instance->m_FSB;
        instance->m_FSB = nullptr;
        return sounds->GetHandleFromFMODSound(instance, 0, &clip);
    }
    if (data->pcmCallbacksSet)
    {
        const uint32_t mode = data->stream ? 1234u : 1362u;
        AudioKit::CreateSoundExInfo ex{};
        ex.cbsize = sizeof(ex);
        // Length in bytes at four bytes a sample: 2 channels of 44100 frames give 352800. Negative
        // counts are raised to 0 before the cast, since -1 would otherwise become a huge unsigned
        // number. The factor 4 agrees with the floats that ScriptPCMReadCallback delivers.
        ex.length = uint32_t(std::max(0, clip.m_Channels)) * uint32_t(std::max(0, data->lengthFrames)) * 4u;
        ex.numchannels = clip.m_Channels;
        ex.defaultfrequency = clip.m_Frequency;
        ex.format = AudioKit::SoundFormat(data->pcmFormat);
        ex.suggestedsoundtype = AudioKit::SoundType(data->audioType);
        ex.pcmreadcallback = &ScriptPCMReadCallback;
        ex.pcmsetposcallback = &ScriptPCMSetPositionCallback;
        AudioKit::Result r = sounds->CreateSoundInternal(clip.GetName(), mode, &ex, clip.m_Sound, 0, &clip);
        // A failure is reported but does not change the return; ReloadLegacySound judges the
        // outcome by whether m_Sound is valid.
        ReportKitResult(r, __FILE__, __LINE__,
                        "GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this)",
                        clip.GetInstanceID());
        return clip.m_Sound;
    }
    clip.RequestSound();
    return clip.m_Sound;
}

// Copies the bytes, so the caller may free its buffer on return. A clip without legacy data gets
// it here.
void QueueAudioData(AudioClip& clip, const uint8_t* bytes, size_t count)
{
    std::lock_guard<std::recursive_mutex> lock(AudioQueueLock());
    AudioClipLegacyData& data = EnsureLegacyData(clip);
    data.byteQueue.insert(data.byteQueue.end(), bytes, bytes + count);
}

// Takes bytes from the front, all or nothing. With 10 bytes queued, a request for 4 copies the
// first 4 and leaves 6; a following request for 8 returns false and leaves both the 6 bytes and
// the destination untouched.
bool GetQueuedAudioData(AudioClip& clip, void* destination, uint32_t count)
{
    if (!IsAudioEnabled())
        return false;
    std::lock_guard<std::recursive_mutex> lock(AudioQueueLock());
    AudioClipLegacyData* data = clip.m_LegacyData;
    if (!data)
    {
        NotLegacy("bool AudioClip::GetQueuedAudioData(void **, unsigned int)");
        return false;
    }
    if (data->byteQueue.size() < count)
        return false;
    std::memcpy(destination, data->byteQueue.data(), count);
    // Erasing at the front moves the remaining bytes down, so the cost of a read grows with what
    // is still queued.
    data->byteQueue.erase(data->byteQueue.begin(), data->byteQueue.begin() + long(count));
    return true;
}

namespace DownloadStreamFile
{
// Creation and lookup both build the name here, so within one run equal names mean the same
// pointer.
std::string NameOf(AudioDownloadSource* source)
{
    char name[64];
    std::snprintf(name, sizeof(name), "download-source:%p", static_cast<void*>(source));
    return name;
}

// Compares names against the held sources and does not turn the text back into a pointer, so a
// stale or foreign name ends in an error. The cursor is allocated after the last check that can
// fail, which leaves nothing to free on the error paths.
AudioKit::Result Open(const char* name, int, unsigned int* filesize, void** handle, void** userdata)
{
    AudioDownloadSource* source = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_SourcesLock);
        for (AudioDownloadSource* s : LiveSources())
            if (name && NameOf(s) == name)
                source = s;
    }
    if (!source)
        return AudioKit::kErrInvalidParam;
    source->LockData();
    const uint32_t received = source->GetReceivedCount();
    const uint32_t total = source->GetExpectedSize();
    source->UnlockData();
    // A stream may be opened before its first byte has arrived; the kit is then told that the file
    // is not ready.
    if (received == 0)
        return AudioKit::kErrNotReady;
    if (filesize)
        *filesize = total;
    if (handle)
        *handle = source;
    auto* position = NewWithLabel(DownloadPosition, kMemNewDelete);
    *position = DownloadPosition{source, 0, int32_t(total)};
    if (userdata)
        *userdata = position;
    return AudioKit::kOK;
}

// Frees the cursor alone. The retain on the source belongs to the clip and ends in
// DestroyLegacyData or when the source is replaced.
AudioKit::Result Close(void* handle, void* userdata)
{
    if (!handle)
        return AudioKit::kErrInvalidParam;
    if (userdata)
        DeleteWithLabel(static_cast<DownloadPosition*>(userdata), kMemNewDelete);
    return AudioKit::kOK;
}

// Copies what has arrived and reports a short read as end of file, also while the download is
// still running. With 1000 bytes received, a position of 900 and 200 requested, 100 are copied,
// the position becomes 1000 and the result is kErrFileEOF.
AudioKit::Result Read(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata)
{
    auto* position = static_cast<DownloadPosition*>(userdata);
    if (!handle || !position || !buffer)
        return AudioKit::kErrInvalidParam;
    AudioDownloadSource* source = position->source;
    source->LockData();
    const uint32_t received = source->GetReceivedCount();
    // The counts are unsigned, so without this check a received count below the position would
    // wrap to a huge number in the subtraction.
    if (received < position->position)
    {
        source->UnlockData();
        return AudioKit::kErrNotReady;
    }
    const uint32_t count = std::min<uint32_t>(received - position->position, sizebytes);
    if (count > 0)
        std::memcpy(buffer, source->GetData() + position->position, count);
    source->UnlockData();
    position->position += count;
    if (bytesread)
        *bytesread = count;
    return count < sizebytes ? AudioKit::kErrFileEOF : AudioKit::kOK;
}

AudioKit::Result Seek(void* handle, unsigned int pos, void* userdata)
{
    auto* position = static_cast<DownloadPosition*>(userdata);
    if (!handle || !position)
        return AudioKit::kErrInvalidParam;
    AudioDownloadSource* source = position->source;
    source->LockData();
    const uint32_t received = source->GetReceivedCount();
    source->UnlockData();
    // Bytes that have not arrived cannot be sought to. A position equal to the received count is
    // accepted, and a read there returns 0 bytes until more come in. The 64-bit comparison avoids
    // mixing signed and unsigned values.
    if (pos > received || int64_t(pos) > int64_t(position->totalSize))
        return AudioKit::kErrFileCouldNotSeek;
    position->position = pos;
    return AudioKit::kOK;
}
} // namespace DownloadStreamFile

AudioKit::Result MoviePCMRead(AudioKit::Sound* sound, void* data, unsigned int datalen)
{
    AudioClip* clip = ClipOfSound(sound);
    if (!clip)
        return AudioKit::kErrFileNotFound;
    if (!clip->m_LegacyData)
    {
        NotLegacy("static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)");
        return AudioKit::kErrInvalidParam;
    }
    // When fewer than datalen bytes are queued, none are taken, so they remain for a later call.
    return GetQueuedAudioData(*clip, data, datalen) ? AudioKit::kOK : AudioKit::kErrNotReady;
}

AudioKit::Result ScriptPCMReadCallback(AudioKit::Sound* sound, void* data, unsigned int datalen)
{
    AudioClip* clip = ClipOfSound(sound);
    if (!clip)
        return AudioKit::kErrFileEOF;
    if (!clip->m_LegacyData)
    {
        NotLegacy("static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)");
        return AudioKit::kErrInvalidParam;
    }
    AudioClipScriptHooks& hooks = GetAudioClipScriptHooks();
    // With no hook installed the kit's buffer is left as it was and the call still counts as a
    // success.
    if (!hooks.readPCM)
        return AudioKit::kOK;
    // Whole floats only; the kit asks in whole frames of 32-bit samples.
    const uint32_t count = datalen / 4;
    // One buffer per calling thread needs no lock and keeps its capacity between calls.
    static thread_local std::vector<float> s_Buffer;
    // Cleared each time, so samples the script does not write are silent and not left over from
    // the last block. A datalen of 4096 gives 1024 floats.
    s_Buffer.assign(count, 0.0f);
    // When the script raised, its partly filled buffer is dropped and nothing is copied to the
    // kit.
    if (hooks.readPCM(clip, s_Buffer.data(), count))
        std::memcpy(data, s_Buffer.data(), size_t(count) * 4);
    return AudioKit::kOK;
}

// Passes the kit's position on to the script unchanged; the subsound and the time unit play no
// part.
AudioKit::Result ScriptPCMSetPositionCallback(AudioKit::Sound* sound, int, unsigned int position, AudioKit::TimeUnit)
{
    AudioClip* clip = ClipOfSound(sound);
    if (!clip)
        return AudioKit::kErrFileCouldNotSeek;
    if (!clip->m_LegacyData)
    {
        NotLegacy("static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, "
                  "FMOD_TIMEUNIT)");
        return AudioKit::kErrInvalidParam;
    }
    AudioClipScriptHooks& hooks = GetAudioClipScriptHooks();
    if (hooks.setPosition)
        hooks.setPosition(clip, int32_t(position));
    return AudioKit::kOK;
}
