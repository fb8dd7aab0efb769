#pragma once
// Clips whose sound does not come from a resource file: the bytes of a
// download as they arrive (web-stream clips), a queue of raw PCM bytes
// (queued-PCM clips) or script callbacks that fill sample buffers on demand
// (script-fed clips). Every path ends in a kit sound wrapped in the clip's
// sound handle.
#include "Modules/Audio/Public/AudioClip.h"
#include "platform/audiokit/AudioKit.h"

#include <cstdint>
#include <vector>

// What the audio module reads a download through. The web layer implements
// it; the audio module holds one retained while a clip streams from it.
class AudioDownloadSource
{
public:
    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual bool IsDone() = 0;
    // The received bytes are read only between these two.
    virtual void LockData() = 0;
    virtual void UnlockData() = 0;
    virtual uint32_t GetExpectedSize() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual uint32_t GetReceivedCount() = 0;

protected:
    virtual ~AudioDownloadSource() = default;
};

// Something that produces the PCM bytes of a queued-PCM clip.
class AudioQueuedPCMSource;

struct AudioClipLegacyData
{
    int32_t audioType = 0; // the kit's sound-type number
    int32_t pcmFormat = 0; // sample format of script-fed clips (0: the kit decides)
    std::vector<uint8_t> byteQueue;
    bool pcmCallbacksSet = false;
    int32_t lengthFrames = 0;
    bool stream = true;
    AudioDownloadSource* downloadSource = nullptr;
    bool webClip = false;
    AudioQueuedPCMSource* movieSource = nullptr;
    int32_t loadStatus = 3; // 0 once a sound was created
    void* scriptingDomain = nullptr;
    bool streamDownload = false;
    bool compressedDownload = false;
};

// Gives the clip legacy data when it has none.
AudioClipLegacyData& EnsureLegacyData(AudioClip& clip);
void DestroyLegacyData(AudioClip& clip);

bool CreateClipFromDownload(AudioClip& clip, AudioDownloadSource* source, const char* url, bool stream, bool compressed,
                            int32_t audioType);
// A new clip made from a download, destroyed again when the download cannot
// give one; null then.
AudioClip* CreateAudioClipFromDownload(AudioDownloadSource* source, const char* url, bool stream, bool compressed,
                                       int32_t audioType);
SoundHandle CreateLegacySound(AudioClip& clip);
// Releases the clip's sound and makes it anew from its legacy data.
void ReloadLegacySound(AudioClip& clip);

// Appends raw PCM bytes to a queued-PCM clip's queue.
void QueueAudioData(AudioClip& clip, const uint8_t* bytes, size_t count);
bool GetQueuedAudioData(AudioClip& clip, void* destination, uint32_t count);

// The kit's callbacks for web-stream files and for queued and script-fed sounds.
namespace DownloadStreamFile
{
AudioKit::Result Open(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
AudioKit::Result Close(void* handle, void* userdata);
AudioKit::Result Read(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
AudioKit::Result Seek(void* handle, unsigned int pos, void* userdata);
// The file name under which a download source is opened.
std::string NameOf(AudioDownloadSource* source);
} // namespace DownloadStreamFile

AudioKit::Result MoviePCMRead(AudioKit::Sound* sound, void* data, unsigned int datalen);
AudioKit::Result ScriptPCMReadCallback(AudioKit::Sound* sound, void* data, unsigned int datalen);
AudioKit::Result ScriptPCMSetPositionCallback(AudioKit::Sound* sound, int subsound, unsigned int position,
                                              AudioKit::TimeUnit unit);

// Set by the scripting glue: calls the clip's managed PCM-read method with
// count floats of buffer (false when the call raised), and its set-position
// method.
struct AudioClipScriptHooks
{
    bool (*readPCM)(AudioClip* clip, float* buffer, uint32_t count) = nullptr;
    void (*setPosition)(AudioClip* clip, int32_t position) = nullptr;
};
AudioClipScriptHooks& GetAudioClipScriptHooks();
