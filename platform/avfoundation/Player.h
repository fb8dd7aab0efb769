#pragma once
// Players: a player item (a composition, or an asset at its own pace) with
// its status, tracks, audio mix and video outputs, and the player that plays
// it. Time comes from the process clock (virtual in headless runs), so a
// player's position moves only as the host's clock does. One background
// thread per player notices the end of the item and runs the audio through
// the audio mix's processing taps; video frames are decoded by the outputs
// on the thread that asks for them.
#include "platform/avfoundation/Asset.h"
#include "platform/coremedia/CMTime.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/mediatoolbox/AudioProcessingTap.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::av
{
class Player;

// Posted (by the host or a test) when the audio route changes.
extern const char* const kAudioSessionRouteChangeNotification; // "AVAudioSessionRouteChangeNotification"

enum PlayerItemStatus : int
{
    kPlayerItemStatusUnknown = 0,
    kPlayerItemStatusReadyToPlay = 1,
    kPlayerItemStatusFailed = 2,
};

enum PlayerActionAtItemEnd : int
{
    kPlayerActionAtItemEndAdvance = 0,
    kPlayerActionAtItemEndPause = 1,
    kPlayerActionAtItemEndNone = 2,
};

struct AudioMixInputParameters
{
    int trackID = 0;
    float volume = 1;
    mt::AudioProcessingTapRef audioTapProcessor = nullptr; // retained
    AudioMixInputParameters() = default;
    AudioMixInputParameters(const AudioMixInputParameters&) = delete;
    AudioMixInputParameters& operator=(const AudioMixInputParameters&) = delete;
    ~AudioMixInputParameters() { mt::AudioProcessingTapRelease(audioTapProcessor); }
    void setAudioTapProcessor(mt::AudioProcessingTapRef tap)
    {
        mt::AudioProcessingTapRetain(tap);
        mt::AudioProcessingTapRelease(audioTapProcessor);
        audioTapProcessor = tap;
    }
};

struct AudioMix
{
    std::vector<std::shared_ptr<AudioMixInputParameters>> inputParameters;
};

// Frames of an item for item times, decoded on the caller's thread.
class PlayerItemVideoOutput
{
public:
    explicit PlayerItemVideoOutput(const cv::PixelBufferAttributes& attributes) : m_Attributes(attributes) {}
    // True when the frame shown at `itemTime` is not the one last copied.
    bool hasNewPixelBufferForItemTime(const cm::CMTime& itemTime);
    // The frame shown at `itemTime` (null before the first frame or when the
    // movie cannot be decoded); `displayTime` gets its item time.
    std::shared_ptr<cv::PixelBuffer> copyPixelBufferForItemTime(const cm::CMTime& itemTime, cm::CMTime* displayTime);

private:
    friend class PlayerItem;
    bool frameFor(double assetSeconds);
    cv::PixelBufferAttributes m_Attributes;
    std::mutex m_Mutex;
    std::weak_ptr<class PlayerItem> m_Item;
    std::unique_ptr<MediaFile> m_File;
    bool m_Failed = false;
    VideoFrame m_Current, m_Next;
    bool m_HasCurrent = false, m_HasNext = false, m_Ended = false;
    double m_LastCopied = -1;
};

struct PlayerItemTrack
{
    std::shared_ptr<AssetTrack> assetTrack;
    bool enabled = true;
};

class PlayerItem : public std::enable_shared_from_this<PlayerItem>
{
public:
    static std::shared_ptr<PlayerItem> CreateWithComposition(std::shared_ptr<MutableComposition> composition);
    static std::shared_ptr<PlayerItem> CreateWithAsset(std::shared_ptr<URLAsset> asset);

    const std::shared_ptr<URLAsset>& asset() const { return m_Asset; }
    PlayerItemStatus status() const { return m_Status.load(); }
    Error error() const;
    cm::CMTime duration() const;
    cm::CMTime currentTime() const;
    double assetSecondsPerItemSecond() const;

    std::vector<PlayerItemTrack>& tracks() { return m_Tracks; }
    void setTrackEnabled(size_t index, bool enabled);
    bool isTrackEnabled(int trackID) const;

    void setAudioMix(std::shared_ptr<AudioMix> mix);
    std::shared_ptr<AudioMix> audioMix() const;
    void setAudioTimePitchAlgorithm(const std::string& name) { m_PitchAlgorithm = name; }
    const std::string& audioTimePitchAlgorithm() const { return m_PitchAlgorithm; }

    void addOutput(const std::shared_ptr<PlayerItemVideoOutput>& output);
    void removeOutput(const std::shared_ptr<PlayerItemVideoOutput>& output);
    const std::vector<std::shared_ptr<PlayerItemVideoOutput>>& outputs() const { return m_Outputs; }

    bool canStepForward() const;
    void stepByCount(int count);

    // Observation of "status" (new and initial values) and the two item
    // notifications; callbacks run on the thread that changed the value.
    using Token = int;
    Token observeStatus(std::function<void(PlayerItemStatus)> callback);
    Token observeDidPlayToEnd(std::function<void()> callback);
    Token observeStalled(std::function<void()> callback);
    void removeObserver(Token token);

private:
    friend class Player;
    PlayerItem() = default;
    void prepare();
    void postStatus(PlayerItemStatus status);
    void postEnd();

    std::shared_ptr<URLAsset> m_Asset;
    std::shared_ptr<MutableComposition> m_Composition;
    std::atomic<PlayerItemStatus> m_Status{kPlayerItemStatusUnknown};
    mutable std::mutex m_Mutex;
    Error m_Error;
    std::vector<PlayerItemTrack> m_Tracks;
    std::shared_ptr<AudioMix> m_AudioMix;
    std::string m_PitchAlgorithm = "TimeDomain";
    std::vector<std::shared_ptr<PlayerItemVideoOutput>> m_Outputs;
    std::weak_ptr<Player> m_Player;
    bool m_Preparing = false;
    Token m_NextToken = 1;
    std::vector<std::pair<Token, std::function<void(PlayerItemStatus)>>> m_StatusObservers;
    std::vector<std::pair<Token, std::function<void()>>> m_EndObservers, m_StallObservers;
};

class Player : public std::enable_shared_from_this<Player>
{
public:
    static std::shared_ptr<Player> Create(std::shared_ptr<PlayerItem> item);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    std::shared_ptr<PlayerItem> currentItem() const;
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
    // "currentItem" observation with the initial value; null means none.
    using Token = int;
    Token observeCurrentItem(std::function<void(PlayerItem*)> callback);
    void removeObserver(Token token);

    float rate() const;
    void setRate(float rate);
    void play() { setRate(1); }
    void pause() { setRate(0); }
    // Item time.
    cm::CMTime currentTime() const;
    // Moves at once; the completion runs on a global queue with finished = true.
    void seekToTime(const cm::CMTime& time, const cm::CMTime& toleranceBefore, const cm::CMTime& toleranceAfter,
                    std::function<void(bool)> completion);
    void seekToTime(const cm::CMTime& time) { seekToTime(time, cm::TimeZero(), cm::TimeZero(), nullptr); }
    PlayerActionAtItemEnd actionAtItemEnd() const { return m_ActionAtItemEnd.load(); }
    void setActionAtItemEnd(PlayerActionAtItemEnd a) { m_ActionAtItemEnd = a; }
    void setAllowsExternalPlayback(bool allows) { m_ExternalPlayback = allows; }
    bool allowsExternalPlayback() const { return m_ExternalPlayback; }

    // Audio frames handed to the taps and to direct output so far (for tests and tools).
    uint64_t audioFramesRendered() const { return m_AudioFrames.load(); }

private:
    Player() = default;
    double itemSecondsLocked() const;
    void anchorLocked();
    void run();
    void pumpAudio(const std::shared_ptr<PlayerItem>& item, double assetSeconds);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::shared_ptr<PlayerItem> m_Item;
    float m_Rate = 0;
    double m_AnchorItemSeconds = 0;
    double m_AnchorClock = 0;
    bool m_EndPosted = false;
    std::atomic<PlayerActionAtItemEnd> m_ActionAtItemEnd{kPlayerActionAtItemEndPause};
    bool m_ExternalPlayback = true;
    int m_NextToken = 1;
    std::vector<std::pair<Token, std::function<void(PlayerItem*)>>> m_ItemObservers;
    bool m_Quit = false;
    std::thread m_Thread;
    // Audio state, owned by the player thread.
    std::unique_ptr<MediaFile> m_AudioFile;
    std::shared_ptr<PlayerItem> m_AudioItem;
    bool m_AudioEnded = false;
    std::atomic<bool> m_AudioResync{false};
    double m_AudioResyncSeconds = 0;
    std::atomic<uint64_t> m_AudioFrames{0};
};
} // namespace plat::av
