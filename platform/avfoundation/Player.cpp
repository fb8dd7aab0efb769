/*
 * Turns clock readings into a play position and feeds video and audio from it. The position is
 * derived, not stored: an anchor pair (item seconds, clock reading) plus the rate gives the
 * current time, so whatever changes the rate or position must set a new anchor. An item starts out
 * unknown, and a queued job started when a player takes it loads the tracks and then posts ready
 * or failed; until it is ready its position reads 0. Item seconds are multiplied by the
 * composition's ratio to get the asset seconds used for decoding. Observer callbacks run with the
 * mutexes released, so they may call back into these objects.
 */
#include "platform/avfoundation/Player.h"

#include "platform/darwin/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace plat::av
{
const char* const kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

namespace
{
// Slack in seconds for comparing frame times, so that a request rounded to slightly below a
// frame's time still selects that frame.
constexpr double kFrameEpsilon = 1e-4;
// In asset seconds: a block starting further than this past the play head ends the audio loop for
// the current wake.
constexpr double kAudioLookahead = 0.05;
constexpr long kMaxTapFrames = 4096;
// Ticks per second for the times built here. Common frame lengths come out whole: 1/30 s is 20000
// ticks and 1001/30000 s is 20020.
constexpr int32_t kItemTimeScale = 600000;
} // namespace

// ---------------------------------------------------------------------------
// Video output
bool PlayerItemVideoOutput::frameFor(double s)
{
    // Makes m_Current the last frame starting at or before `s` (asset seconds), with m_Next as the
    // one after it. The caller must hold m_Mutex, as both public methods do, because the file and
    // the frame pair are changed here.
    auto item = m_Item.lock();
    if (!item || m_Failed)
        return false;
    if (!m_File)
    {
        std::string error;
        m_File = item->asset()->openMediaFile(&error);
        if (!m_File || m_File->firstVideoTrack() == nullptr)
        {
            // Failure is remembered for the life of the output, so a movie that cannot be opened
            // or has no video is not reopened on each request.
            m_Failed = true;
            m_File.reset();
            return false;
        }
    }
    // Far away or behind: start again from the key frame before the time.
    const bool behind = m_HasCurrent && s + kFrameEpsilon < m_Current.seconds;
    // Small gaps are decoded through in the loop below, larger ones seek. With the next frame at
    // 5.04, a request for 6.0 decodes forward and one for 6.1 seeks.
    const bool farAhead = m_HasNext && s > m_Next.seconds + 1.0;
    if (behind || farAhead)
    {
        m_File->seekVideo(s);
        // Both held frames belong to the old position. Clearing m_Ended as well lets reading
        // resume after the end had been reached.
        m_HasCurrent = m_HasNext = m_Ended = false;
    }
    // The current frame must be read before the next one, since the file hands frames out in
    // presentation order.
    if (!m_HasCurrent && !m_Ended)
    {
        m_HasCurrent = m_File->nextVideoFrame(&m_Current);
        m_Ended = !m_HasCurrent;
    }
    if (!m_HasNext && !m_Ended)
    {
        m_HasNext = m_File->nextVideoFrame(&m_Next);
        m_Ended = !m_HasNext;
    }
    // Drops the frames that are already over, including those between a key frame and the
    // requested time. With frames at 0, 0.04 and 0.08 and `s` = 0.05, the pair moves from (0,
    // 0.04) to (0.04, 0.08) and stops. When the file runs out, the last frame stays current and
    // serves later times too.
    while (m_HasNext && m_Next.seconds <= s + kFrameEpsilon)
    {
        m_Current = std::move(m_Next);
        m_HasNext = m_File->nextVideoFrame(&m_Next);
        if (!m_HasNext)
            m_Ended = true;
    }
    // False when the earliest frame available still lies after `s`, for instance when the video
    // starts later than the movie.
    return m_HasCurrent && m_Current.seconds <= s + kFrameEpsilon;
}

// May decode forward, but leaves m_LastCopied alone, so asking repeatedly for the same time keeps
// answering true until the frame is copied.
bool PlayerItemVideoOutput::hasNewPixelBufferForItemTime(const cm::CMTime& itemTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto item = m_Item.lock();
    const double t = cm::TimeGetSeconds(itemTime);
    if (!item || !std::isfinite(t))
        return false;
    if (!frameFor(t * item->assetSecondsPerItemSecond()))
        return false;
    // Frames are told apart by their asset time. The initial -1 makes a first frame at 0 count as
    // new.
    return m_Current.seconds != m_LastCopied;
}

std::shared_ptr<cv::PixelBuffer> PlayerItemVideoOutput::copyPixelBufferForItemTime(const cm::CMTime& itemTime,
                                                                                   cm::CMTime* displayTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto item = m_Item.lock();
    const double t = cm::TimeGetSeconds(itemTime);
    if (!item || !std::isfinite(t))
        return nullptr;
    // Asset seconds that pass per item second. With a ratio of 2, item time 3 asks for the frame
    // at asset second 6, and a frame starting at 5.98 reports a display time of 2.99.
    const double ratio = item->assetSecondsPerItemSecond();
    if (!frameFor(t * ratio))
        return nullptr;
    // Marks the frame as delivered, even if the caller did not ask first whether it was new.
    m_LastCopied = m_Current.seconds;
    // This is the frame's own start, not the requested time. It is left untouched on the paths
    // that return null.
    if (displayTime)
        *displayTime = cm::TimeMakeWithSeconds(m_Current.seconds / ratio, kItemTimeScale);
    return m_Current.pixels;
}

// ---------------------------------------------------------------------------
// Player item
std::shared_ptr<PlayerItem> PlayerItem::CreateWithComposition(std::shared_ptr<MutableComposition> composition)
{
    if (!composition || !composition->asset())
        return nullptr;
    std::shared_ptr<PlayerItem> item(new PlayerItem());
    item->m_Composition = std::move(composition);
    // Read through the item because the argument has just been moved from.
    item->m_Asset = item->m_Composition->asset();
    return item;
}

std::shared_ptr<PlayerItem> PlayerItem::CreateWithAsset(std::shared_ptr<URLAsset> asset)
{
    if (!asset)
        return nullptr;
    std::shared_ptr<PlayerItem> item(new PlayerItem());
    item->m_Asset = std::move(asset);
    return item;
}

Error PlayerItem::error() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Error;
}

double PlayerItem::assetSecondsPerItemSecond() const
{
    // An item made straight from an asset has no composition, so item time and asset time are the
    // same.
    return m_Composition ? m_Composition->assetSecondsPerItemSecond() : 1.0;
}

cm::CMTime PlayerItem::duration() const
{
    // The duration is known only once the tracks are loaded. Callers get an invalid time before
    // that and after a failure, and itemSecondsLocked turns it into 0.
    if (status() != kPlayerItemStatusReadyToPlay)
        return cm::TimeInvalid();
    const double d = m_Composition ? m_Composition->itemDurationSeconds() : cm::TimeGetSeconds(m_Asset->duration());
    return cm::TimeMakeWithSeconds(d, kItemTimeScale);
}

cm::CMTime PlayerItem::currentTime() const
{
    std::shared_ptr<Player> player;
    {
        // The item's mutex is released before the player is called, so the two mutexes are not
        // nested here.
        std::lock_guard<std::mutex> lock(m_Mutex);
        player = m_Player.lock();
    }
    // A replaced item keeps its link to the old player, so it must check that it is still the
    // current one; otherwise it would report another item's time.
    if (!player || player->currentItem().get() != this)
        return cm::TimeZero();
    return player->currentTime();
}

// `index` is a position in m_Tracks, whereas isTrackEnabled looks up by track ID. An index out of
// range is ignored.
void PlayerItem::setTrackEnabled(size_t index, bool enabled)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (index < m_Tracks.size())
        m_Tracks[index].enabled = enabled;
}

bool PlayerItem::isTrackEnabled(int trackID) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const PlayerItemTrack& t : m_Tracks)
        if (t.assetTrack->trackID() == trackID)
            return t.enabled;
    // Unknown IDs count as disabled, and so does any ID before prepare has filled the track list.
    return false;
}

void PlayerItem::setAudioMix(std::shared_ptr<AudioMix> mix)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AudioMix = std::move(mix);
}

std::shared_ptr<AudioMix> PlayerItem::audioMix() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AudioMix;
}

void PlayerItem::addOutput(const std::shared_ptr<PlayerItemVideoOutput>& output)
{
    if (!output)
        return;
    // The item owns its outputs, so the link back is weak; a strong one would keep both alive in a
    // cycle.
    output->m_Item = weak_from_this();
    m_Outputs.push_back(output);
}

void PlayerItem::removeOutput(const std::shared_ptr<PlayerItemVideoOutput>& output)
{
    auto it = std::find(m_Outputs.begin(), m_Outputs.end(), output);
    if (it == m_Outputs.end())
        return;
    (*it)->m_Item.reset();
    m_Outputs.erase(it);
}

bool PlayerItem::canStepForward() const
{
    return status() == kPlayerItemStatusReadyToPlay && m_Asset->tracksWithMediaType(kMediaTypeVideo).size() > 0;
}

void PlayerItem::stepByCount(int count)
{
    auto player = m_Player.lock();
    auto video = m_Asset->tracksWithMediaType(kMediaTypeVideo);
    if (!player || video.empty() || video[0]->nominalFrameRate() <= 0)
        return;
    // Frames to asset seconds, then to item seconds: one step at 25 fps with a ratio of 2 is 0.04
    // / 2 = 0.02 s. A negative count steps back, and the seek clamps the result to the item.
    const double step = count / video[0]->nominalFrameRate() / assetSecondsPerItemSecond();
    player->seekToTime(cm::TimeMakeWithSeconds(cm::TimeGetSeconds(player->currentTime()) + step, kItemTimeScale));
}

PlayerItem::Token PlayerItem::observeStatus(std::function<void(PlayerItemStatus)> callback)
{
    Token token;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        token = m_NextToken++;
        m_StatusObservers.emplace_back(token, callback);
    }
    // Registering before reading the status means a change in between may be reported twice but is
    // not missed.
    callback(status());
    return token;
}

PlayerItem::Token PlayerItem::observeDidPlayToEnd(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The three observer lists share one token counter, which lets removeObserver take a bare
    // token and search them all without removing a different observer.
    m_EndObservers.emplace_back(m_NextToken, std::move(callback));
    return m_NextToken++;
}

PlayerItem::Token PlayerItem::observeStalled(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_StallObservers.emplace_back(m_NextToken, std::move(callback));
    return m_NextToken++;
}

void PlayerItem::removeObserver(Token token)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto drop = [token](auto& list)
    {
        list.erase(std::remove_if(list.begin(), list.end(), [token](const auto& e) { return e.first == token; }),
                   list.end());
    };
    drop(m_StatusObservers);
    drop(m_EndObservers);
    drop(m_StallObservers);
}

void PlayerItem::postStatus(PlayerItemStatus status)
{
    // Stored before the observers are collected: an observer added too late for the copy then
    // reads the new status itself in observeStatus.
    m_Status = status;
    std::vector<std::function<void(PlayerItemStatus)>> callbacks;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto& e : m_StatusObservers)
            callbacks.push_back(e.second);
    }
    for (auto& c : callbacks)
        c(status);
}

void PlayerItem::postEnd()
{
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto& e : m_EndObservers)
            callbacks.push_back(e.second);
    }
    for (auto& c : callbacks)
        c();
}

// Runs once, on a global queue, when the item first becomes a player's item.
void PlayerItem::prepare()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Preparing)
            return;
        // Not cleared again, so giving the item to a player a second time does not load or append
        // its tracks twice.
        m_Preparing = true;
    }
    // The queued job holds a strong reference, which keeps the item alive until the job has
    // finished.
    auto self = shared_from_this();
    darwin::GlobalQueueAsync(darwin::QueuePriority::Default,
                             [self]
                             {
                                 Error error;
                                 if (self->m_Asset->statusOfValueForKey("tracks", &error) == kKeyValueStatusUnknown)
                                 {
                                     // Turns the asynchronous load into a blocking one on this
                                     // queue thread. The callback refers to the local semaphore,
                                     // so the wait must finish before this scope ends.
                                     darwin::Semaphore done(0);
                                     self->m_Asset->loadValuesAsynchronously({"tracks"}, [&] { done.Signal(); });
                                     done.Wait();
                                 }
                                 if (self->m_Asset->statusOfValueForKey("tracks", &error) != kKeyValueStatusLoaded ||
                                     !self->m_Asset->isPlayable())
                                 {
                                     {
                                         // The error is filled in before the failed status is
                                         // posted, so an observer of that status can read it at
                                         // once.
                                         std::lock_guard<std::mutex> lock(self->m_Mutex);
                                         self->m_Error.code = -11829;
                                         self->m_Error.domain = "AVFoundationErrorDomain";
                                         self->m_Error.localizedDescription = "Cannot Decode";
                                         self->m_Error.localizedFailureReason =
                                             error.localizedFailureReason.empty()
                                                 ? "The media data could not be decoded."
                                                 : error.localizedFailureReason;
                                     }
                                     self->postStatus(kPlayerItemStatusFailed);
                                     return;
                                 }
                                 {
                                     // The tracks must be in place before ready is posted, because
                                     // observers and the player thread act on that status. All of
                                     // them start enabled.
                                     std::lock_guard<std::mutex> lock(self->m_Mutex);
                                     for (const auto& t : self->m_Asset->tracks())
                                         self->m_Tracks.push_back({t, true});
                                 }
                                 self->postStatus(kPlayerItemStatusReadyToPlay);
                             });
}

// ---------------------------------------------------------------------------
// Player
std::shared_ptr<Player> Player::Create(std::shared_ptr<PlayerItem> item)
{
    std::shared_ptr<Player> player(new Player());
    player->m_AnchorClock = darwin::SystemUptime();
    // The thread gets a raw pointer: a shared one would keep the player alive, and the destructor
    // that stops the thread would not run.
    player->m_Thread = std::thread([p = player.get()] { p->run(); });
    // Done after construction because weak_from_this needs the shared_ptr that owns the player.
    player->replaceCurrentItem(std::move(item));
    return player;
}

Player::~Player()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
}

std::shared_ptr<PlayerItem> Player::currentItem() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Item;
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    std::vector<std::function<void(PlayerItem*)>> callbacks;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Setting the same item again keeps its position and notifies nobody.
        if (m_Item == item)
            return;
        // A new item starts at 0 but the rate is kept, so a playing player goes on playing.
        m_Item = item;
        m_AnchorItemSeconds = 0;
        m_AnchorClock = darwin::SystemUptime();
        m_EndPosted = false;
        m_AudioResyncSeconds = 0;
        m_AudioResync = true;
        for (auto& e : m_ItemObservers)
            callbacks.push_back(e.second);
    }
    if (item)
    {
        {
            std::lock_guard<std::mutex> lock(item->m_Mutex);
            // Linked before prepare, so a status observer can already reach the player through the
            // item.
            item->m_Player = weak_from_this();
        }
        item->prepare();
    }
    for (auto& c : callbacks)
        c(item.get());
    m_Wake.notify_all();
}

Player::Token Player::observeCurrentItem(std::function<void(PlayerItem*)> callback)
{
    Token token;
    std::shared_ptr<PlayerItem> item;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        token = m_NextToken++;
        m_ItemObservers.emplace_back(token, callback);
        // The local strong reference keeps the item alive while the callback uses the raw pointer.
        item = m_Item;
    }
    callback(item.get());
    return token;
}

void Player::removeObserver(Token token)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ItemObservers.erase(std::remove_if(m_ItemObservers.begin(), m_ItemObservers.end(),
                                         [token](const auto& e) { return e.first == token; }),
                          m_ItemObservers.end());
}

double Player::itemSecondsLocked() const
{
    // The caller must hold m_Mutex. Anchored at 10 s with rate 2, three clock seconds later the
    // position is 16, or 12 if the item lasts only 12 s.
    double t = m_AnchorItemSeconds + (darwin::SystemUptime() - m_AnchorClock) * m_Rate;
    double duration = 0;
    if (m_Item && m_Item->status() == kPlayerItemStatusReadyToPlay)
        duration = cm::TimeGetSeconds(m_Item->duration());
    if (!std::isfinite(duration) || duration < 0)
        duration = 0;
    return std::clamp(t, 0.0, duration);
}

void Player::anchorLocked()
{
    m_AnchorItemSeconds = itemSecondsLocked();
    m_AnchorClock = darwin::SystemUptime();
}

float Player::rate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Rate;
}

void Player::setRate(float rate)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Must come before the rate changes, or the time already elapsed would be counted at the
        // new rate. Pausing after 10 s of play from 0 would otherwise jump back to 0.
        anchorLocked();
        m_Rate = std::isfinite(rate) ? rate : 0;
    }
    m_Wake.notify_all();
}

cm::CMTime Player::currentTime() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Item)
        return cm::TimeZero();
    return cm::TimeMakeWithSeconds(itemSecondsLocked(), kItemTimeScale);
}

void Player::seekToTime(const cm::CMTime& time, const cm::CMTime&, const cm::CMTime&,
                        std::function<void(bool)> completion)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const double t = cm::TimeGetSeconds(time);
        // The tolerances are ignored. A time that is not finite seeks to 0, and the call to
        // itemSecondsLocked below cuts the target to the duration.
        m_AnchorItemSeconds = std::isfinite(t) ? std::max(0.0, t) : 0;
        m_AnchorClock = darwin::SystemUptime();
        m_AnchorItemSeconds = itemSecondsLocked();
        // Lets the end be announced again if play reaches it after the seek.
        m_EndPosted = false;
        const double ratio = m_Item ? m_Item->assetSecondsPerItemSecond() : 1.0;
        // The audio file is moved later by the player thread, on its next pump, so the target is
        // left here in asset seconds.
        m_AudioResyncSeconds = m_AnchorItemSeconds * ratio;
        m_AudioResync = true;
    }
    m_Wake.notify_all();
    // Queued rather than called here, so it may run before the audio has followed the seek.
    if (completion)
        darwin::GlobalQueueAsync(darwin::QueuePriority::Default, [completion] { completion(true); });
}

void Player::run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Quit)
    {
        // The timeout makes the thread look at the clock about every 2 ms without being notified.
        // Early wakes do no harm, since the state is evaluated afresh each time.
        m_Wake.wait_for(lock, std::chrono::milliseconds(2));
        if (m_Quit)
            break;
        // A strong copy, because the current item may be replaced while the mutex is released
        // below.
        std::shared_ptr<PlayerItem> item = m_Item;
        if (!item || item->status() != kPlayerItemStatusReadyToPlay)
            continue;
        const double t = itemSecondsLocked();
        const double duration = cm::TimeGetSeconds(item->duration());
        const double ratio = item->assetSecondsPerItemSecond();
        bool postEnd = false;
        if (m_Rate > 0 && t >= duration && !m_EndPosted)
        {
            m_EndPosted = true;
            postEnd = true;
            if (m_ActionAtItemEnd.load() != kPlayerActionAtItemEndNone)
            {
                // Fixes the position at the end before the rate drops to 0. Advance and pause both
                // stop here; with none the rate stays and the position is held at the duration.
                anchorLocked();
                m_Rate = 0;
            }
        }
        const bool playing = m_Rate != 0;
        // pumpAudio takes this mutex itself and end observers may call the player, so holding it
        // here would deadlock.
        lock.unlock();
        // postEnd is tested too because the rate may just have become 0, and the audio up to the
        // end still has to be pumped.
        if (playing || postEnd)
            pumpAudio(item, t * ratio);
        if (postEnd)
            item->postEnd();
        lock.lock();
    }
}

void Player::pumpAudio(const std::shared_ptr<PlayerItem>& item, double assetSeconds)
{
    if (m_AudioItem != item)
    {
        m_AudioItem = item;
        m_AudioFile.reset();
        m_AudioEnded = false;
    }
    if (!m_AudioFile && !m_AudioEnded)
    {
        if (item->asset()->tracksWithMediaType(kMediaTypeAudio).empty())
        {
            // Together with a null file this means there is nothing to play, which avoids another
            // attempt on each wake.
            m_AudioEnded = true;
            return;
        }
        std::string error;
        m_AudioFile = item->asset()->openMediaFile(&error);
        if (!m_AudioFile)
        {
            m_AudioEnded = true;
            return;
        }
    }
    // The flag is cleared before the target is read. A seek arriving in between sets it again and
    // costs one extra seek; in the opposite order that seek would be lost.
    if (m_AudioResync.exchange(false) && m_AudioFile)
    {
        double target;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            target = m_AudioResyncSeconds;
        }
        m_AudioFile->seekAudio(target);
        // Reaching the end keeps the file open, so a seek can restart audio that had run out.
        m_AudioEnded = false;
    }
    if (!m_AudioFile)
        return;
    const auto tracks = item->asset()->tracksWithMediaType(kMediaTypeAudio);
    AudioBlock block;
    std::vector<float> chunk;
    // Catch up to the play head, at most a bounded amount per wake.
    for (int blocks = 0; blocks < 256 && !m_AudioEnded; ++blocks)
    {
        if (!m_AudioFile->nextAudioBlock(&block))
        {
            m_AudioEnded = true;
            break;
        }
        if (block.audioTrack < 0 || static_cast<size_t>(block.audioTrack) >= tracks.size())
            continue;
        const auto& track = tracks[static_cast<size_t>(block.audioTrack)];
        // Counted before the enabled check, so blocks of disabled tracks are included.
        m_AudioFrames += static_cast<uint64_t>(block.frames);
        if (item->isTrackEnabled(track->trackID()))
        {
            mt::AudioProcessingTapRef tap = nullptr;
            if (auto mix = item->audioMix())
                for (const auto& p : mix->inputParameters)
                    if (p->trackID == track->trackID() && p->audioTapProcessor != nullptr)
                        tap = p->audioTapProcessor;
            if (tap != nullptr)
            {
                mt::AudioProcessingTapRetain(tap);
                // Splits a block into pieces the tap can take: 10000 frames become 4096, 4096 and
                // 1808.
                for (int start = 0; start < block.frames; start += static_cast<int>(kMaxTapFrames))
                {
                    const int n = std::min<int>(static_cast<int>(kMaxTapFrames), block.frames - start);
                    chunk.resize(static_cast<size_t>(n) * block.channels);
                    // Each piece is repacked so its channels lie back to back. For two channels of
                    // 10000 frames and the piece starting at 8192, channel 1 is read from 18192
                    // and written at 1808.
                    for (int c = 0; c < block.channels; ++c)
                        std::copy_n(block.planar.data() + static_cast<size_t>(c) * block.frames + start, n,
                                    chunk.data() + static_cast<size_t>(c) * n);
                    mt::AudioProcessingTapRun(tap, chunk.data(), block.channels, n, track->info().sampleRate,
                                              kMaxTapFrames);
                }
                mt::AudioProcessingTapRelease(tap);
            }
            // Direct audio has no device here: it is rendered to nothing.
        }
        if (block.seconds > assetSeconds + kAudioLookahead)
            break;
    }
}
} // namespace plat::av
