/*
 * Demuxes a movie with libavformat and hands out decoded video frames as BGRA pixel buffers and
 * audio as planar float blocks, with times counted from the movie's start. A movie is opened from
 * a path or from a byte source behind custom I/O callbacks; both routes end in openCommon, which
 * fills the track list and picks the video stream. Decoders are opened on the first request for a
 * frame or block. Video and audio calls share one demuxer position, and packets of the kind not
 * asked for are dropped, so an instance should serve one kind at a time.
 */
#include "platform/avfoundation/MediaFile.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

namespace plat::av
{
namespace
{
// Upper bounds on what a movie may claim about itself. Tracks beyond them are still listed but not
// marked decodable, and decoded frames are checked again because a stream can change midway.
constexpr int kMaxSide = 16384;
constexpr int kMaxChannels = 16;
constexpr int kMaxSampleRate = 768000;
constexpr int kIOBufferSize = 65536;
// Movies are ISO base media files (.mov, .mp4, .m4v): only that demuxer
// reads them, and probing looks at a bounded head of the file. Data of any
// other kind is refused rather than handed to a demuxer nobody needs.
constexpr const char* kContainerWhitelist = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr int64_t kProbeBytes = 1 << 20;
constexpr int64_t kAnalyzeMicroseconds = 5 * 1000000;

// Options every open passes: the container kinds and, for paths and URLs,
// local files and HTTP(S) only (a movie cannot pull in other protocols).
AVDictionary* OpenOptions(bool path)
{
    // The caller frees the dictionary, even after a successful open, because libavformat leaves in
    // it the options it did not use.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kContainerWhitelist, 0);
    av_dict_set_int(&options, "probesize", kProbeBytes, 0);
    av_dict_set_int(&options, "analyzeduration", kAnalyzeMicroseconds, 0);
    if (path)
        av_dict_set(&options, "protocol_whitelist", "file,http,https,tcp,tls", 0);
    return options;
}

std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

void QuietLibraries()
{
    // The log level is global to the process, so it is set once however many files are opened and
    // from whichever threads.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

double Seconds(int64_t ts, AVRational base)
{
    // A missing timestamp counts as 0. With a time base of 1/600, ts 1500 gives 2.5 seconds; the
    // conversion to double comes first so that the product cannot overflow an integer.
    if (ts == AV_NOPTS_VALUE || base.den == 0)
        return 0;
    return static_cast<double>(ts) * base.num / base.den;
}

// Owns one codec context. The flushed flag records that the null end-of-stream packet was sent;
// after that the decoder takes no more packets until a seek flushes its buffers and clears the
// flag.
struct Decoder
{
    AVCodecContext* context = nullptr;
    bool flushed = false;
    ~Decoder() { avcodec_free_context(&context); }
};

// Opens the decoder for a stream; null when the codec is unknown or refuses.
std::unique_ptr<Decoder> OpenDecoder(AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        return nullptr;
    auto d = std::make_unique<Decoder>();
    d->context = avcodec_alloc_context3(codec);
    // On the early returns from here on, the Decoder destructor frees the context, so no path
    // needs its own cleanup.
    if (d->context == nullptr || avcodec_parameters_to_context(d->context, stream->codecpar) < 0)
        return nullptr;
    d->context->thread_count = 1;
    // Packet timestamps are in the stream's units; this tells the decoder how to read them.
    d->context->pkt_timebase = stream->time_base;
    if (avcodec_open2(d->context, codec, nullptr) < 0)
        return nullptr;
    return d;
}
} // namespace

// Holds the libav state of one open movie. The I/O callbacks keep a raw pointer to it, so it must
// not move while io exists; MediaFile therefore holds it on the heap.
struct MediaFile::Impl
{
    std::shared_ptr<ByteSource> source;
    // Read offset into source, moved by ReadPacket and Seek. It plays no part when the movie was
    // opened from a path.
    int64_t position = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // The container's own start time. It is subtracted from frame times on the way out and added
    // back to seek targets, so callers see a movie that begins at 0.
    double startSeconds = 0;

    int videoStream = -1;
    std::unique_ptr<Decoder> video;
    SwsContext* scaler = nullptr;
    // The converter's output: swscale writes whole vector blocks and may run
    // past the last pixel of a row, so it writes into a buffer of libav's own
    // alignment and padding, never into a pixel buffer sized to the picture.
    uint8_t* converted[4] = {nullptr, nullptr, nullptr, nullptr};
    int convertedStride[4] = {0, 0, 0, 0};
    int convertedWidth = 0, convertedHeight = 0;
    bool videoEnded = false;

    // For a movie whose streams are video, audio, audio, audioStreams is {1, 2} and streamToAudio
    // is {-1, 0, 1}.
    std::vector<int> audioStreams;  // audio track index -> stream
    std::vector<int> streamToAudio; // stream -> audio track index or -1
    // Parallel to audioStreams once nextAudioBlock has run, as are the resamplers and their
    // inputs. A null decoder marks a track that is skipped.
    std::vector<std::unique_ptr<Decoder>> audio;
    std::vector<SwrContext*> resamplers;
    // What each resampler was made for: a damaged stream may change its
    // channels, sample format or rate from one frame to the next, and a
    // resampler fed other frames than it was made for reads planes that do
    // not exist.
    struct ResamplerInput
    {
        AVChannelLayout layout{};
        int format = -1;
        int rate = 0;
    };
    std::vector<ResamplerInput> resamplerInputs;
    bool audioOpened = false;
    bool audioEnded = false;
    size_t audioFlushNext = 0; // next decoder to drain at the end

    ~Impl()
    {
        // The image is one allocation that starts at converted[0], so freeing that pointer
        // releases all of it.
        av_freep(&converted[0]);
        sws_freeContext(scaler);
        for (SwrContext*& r : resamplers)
            swr_free(&r);
        for (ResamplerInput& in : resamplerInputs)
            av_channel_layout_uninit(&in.layout);
        av_frame_free(&frame);
        av_packet_free(&packet);
        // The demuxer goes before its I/O context, which it may still use while closing. It does
        // not free a context supplied from outside, so that is done below.
        avformat_close_input(&format);
        if (io != nullptr)
        {
            // libavformat may have replaced the buffer allocated in OpenSource, so the one the
            // context holds now is freed.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Read callback for libavformat. It turns the source's results, negative for failure and 0 for
    // the end, into libav error codes.
    static int ReadPacket(void* opaque, uint8_t* buf, int size)
    {
        auto* self = static_cast<Impl*>(opaque);
        if (size <= 0)
            return AVERROR(EINVAL);
        const int64_t got = self->source->read(self->position, buf, size);
        if (got < 0)
            return AVERROR(EIO);
        if (got == 0)
            return AVERROR_EOF;
        // A count larger than the request is clamped, so position never runs ahead of what fits in
        // the buffer.
        const int64_t n = got > size ? size : got;
        self->position += n;
        return static_cast<int>(n);
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<Impl*>(opaque);
        const int64_t size = self->source->size();
        // AVSEEK_SIZE asks for the length and moves nothing. A negative source size means the
        // length is unknown.
        if ((whence & AVSEEK_SIZE) != 0)
            return size >= 0 ? size : AVERROR(ENOSYS);
        int64_t target = 0;
        // AVSEEK_FORCE is only a hint mixed into whence; it is masked out to leave the plain
        // origin.
        switch (whence & ~AVSEEK_FORCE)
        {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = self->position + offset;
            break;
        case SEEK_END:
            if (size < 0)
                return AVERROR(ENOSYS);
            target = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        // Seeking exactly to the end is allowed. When the size is unknown, only negative targets
        // are refused. A refused seek leaves position as it was.
        if (target < 0 || (size >= 0 && target > size))
            return AVERROR(EINVAL);
        self->position = target;
        return target;
    }

    // Reads the next packet of a wanted stream; false at the end of the file.
    bool readPacket(const std::function<bool(int)>& wanted)
    {
        for (;;)
        {
            // This releases the previous packet, wanted or not. A packet returned to the caller
            // must therefore be sent to its decoder before the next call. Read errors are reported
            // in the same way as the end of the file.
            av_packet_unref(packet);
            const int r = av_read_frame(format, packet);
            if (r < 0)
                return false;
            if (packet->stream_index >= 0 && static_cast<unsigned>(packet->stream_index) < format->nb_streams &&
                wanted(packet->stream_index))
                return true;
        }
    }
};

MediaFile::MediaFile() : m_Impl(std::make_unique<Impl>()) {}
MediaFile::~MediaFile() = default;

std::unique_ptr<MediaFile> MediaFile::OpenPath(const std::string& path, std::string* error)
{
    QuietLibraries();
    std::unique_ptr<MediaFile> file(new MediaFile());
    AVDictionary* options = OpenOptions(true);
    // On failure libavformat frees the context and nulls the pointer, so the Impl destructor finds
    // nothing left to close.
    const int r = avformat_open_input(&file->m_Impl->format, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0)
    {
        if (error)
            *error = "cannot open \"" + path + "\": " + AvErrorText(r);
        return nullptr;
    }
    if (!file->openCommon(error))
        return nullptr;
    return file;
}

std::unique_ptr<MediaFile> MediaFile::OpenSource(std::shared_ptr<ByteSource> source, std::string* error)
{
    QuietLibraries();
    if (!source)
    {
        if (error)
            *error = "no byte source";
        return nullptr;
    }
    std::unique_ptr<MediaFile> file(new MediaFile());
    Impl& impl = *file->m_Impl;
    impl.source = std::move(source);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
    impl.io = avio_alloc_context(buffer, kIOBufferSize, 0, &impl, &Impl::ReadPacket, nullptr, &Impl::Seek);
    impl.format = avformat_alloc_context();
    if (impl.io == nullptr || impl.format == nullptr)
    {
        // Once io exists it holds the buffer and the destructor frees both; if io could not be
        // made, the buffer still belongs to this function.
        if (impl.io == nullptr)
            av_free(buffer);
        if (error)
            *error = "out of memory";
        return nullptr;
    }
    // With pb set before the open, libavformat reads through the callbacks, which is why no name
    // is passed below.
    impl.format->pb = impl.io;
    AVDictionary* options = OpenOptions(false);
    const int r = avformat_open_input(&impl.format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (r < 0)
    {
        if (error)
            *error = "cannot read the movie's container: " + AvErrorText(r);
        return nullptr;
    }
    if (!file->openCommon(error))
        return nullptr;
    return file;
}

bool MediaFile::openCommon(std::string* error)
{
    Impl& impl = *m_Impl;
    // Reads ahead into the packets to fill in codec parameters that the header alone may not give.
    const int r = avformat_find_stream_info(impl.format, nullptr);
    if (r < 0)
    {
        if (error)
            *error = "cannot read the movie's streams: " + AvErrorText(r);
        return false;
    }
    impl.packet = av_packet_alloc();
    impl.frame = av_frame_alloc();
    if (impl.packet == nullptr || impl.frame == nullptr)
    {
        if (error)
            *error = "out of memory";
        return false;
    }
    impl.startSeconds =
        impl.format->start_time == AV_NOPTS_VALUE ? 0 : static_cast<double>(impl.format->start_time) / AV_TIME_BASE;
    impl.streamToAudio.assign(impl.format->nb_streams, -1);
    for (unsigned i = 0; i < impl.format->nb_streams; ++i)
    {
        AVStream* s = impl.format->streams[i];
        const AVCodecParameters* p = s->codecpar;
        TrackInfo t;
        // The ID is the stream index plus one, not an ID read from the container.
        t.trackID = static_cast<int>(i) + 1;
        t.streamIndex = static_cast<int>(i);
        t.startSeconds = s->start_time == AV_NOPTS_VALUE ? 0 : Seconds(s->start_time, s->time_base) - impl.startSeconds;
        t.durationSeconds = s->duration == AV_NOPTS_VALUE ? 0 : Seconds(s->duration, s->time_base);
        if (!std::isfinite(t.durationSeconds) || t.durationSeconds < 0)
            t.durationSeconds = 0;
        const bool known = avcodec_find_decoder(p->codec_id) != nullptr;
        // An attached picture is cover art stored as a video stream; it must not be chosen as the
        // movie's video.
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && (s->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
        {
            t.kind = TrackKind::Video;
            t.width = p->width;
            t.height = p->height;
            // A time base of 1/600 gives 600. One such as 1001/30000 has no whole number of ticks
            // per second, so it falls back to 600.
            t.timeScale = s->time_base.num == 1 && s->time_base.den > 0 ? s->time_base.den : 600;
            // The average rate is preferred and r_frame_rate stands in when there is none. A rate
            // of 30000/1001 comes out as about 29.97, and an unknown one as 0.
            const AVRational fr = s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
            t.frameRate = fr.den > 0 && fr.num > 0 ? static_cast<double>(fr.num) / fr.den : 0;
            const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(p->format));
            t.hasAlpha = d != nullptr && (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
            t.decodable = known && t.width > 0 && t.height > 0 && t.width <= kMaxSide && t.height <= kMaxSide;
            // The first decodable video track wins; later ones are listed but not decoded.
            if (impl.videoStream < 0 && t.decodable)
                impl.videoStream = static_cast<int>(i);
        }
        else if (p->codec_type == AVMEDIA_TYPE_AUDIO)
        {
            t.kind = TrackKind::Audio;
            t.channels = p->ch_layout.nb_channels;
            t.sampleRate = p->sample_rate;
            const AVDictionaryEntry* lang = av_dict_get(s->metadata, "language", nullptr, 0);
            // "und" is the language code for undetermined, so it is treated as no language.
            if (lang != nullptr && std::strcmp(lang->value, "und") != 0)
                t.language = lang->value;
            t.decodable = known && t.channels > 0 && t.channels <= kMaxChannels && t.sampleRate > 0 &&
                          t.sampleRate <= kMaxSampleRate;
            impl.streamToAudio[i] = static_cast<int>(impl.audioStreams.size());
            impl.audioStreams.push_back(static_cast<int>(i));
        }
        // Streams that are neither video nor audio get an entry too. This keeps m_Tracks indexed
        // by stream number, which nextAudioBlock relies on.
        m_Tracks.push_back(t);
    }
    if (m_Tracks.empty())
    {
        if (error)
            *error = "the movie has no tracks";
        return false;
    }
    m_Duration =
        impl.format->duration == AV_NOPTS_VALUE ? 0 : static_cast<double>(impl.format->duration) / AV_TIME_BASE;
    if (!std::isfinite(m_Duration) || m_Duration < 0)
        m_Duration = 0;
    // The container may give no duration or one shorter than a track's. With 10 seconds in the
    // container and a track of 10.5, the movie lasts 10.5.
    for (const TrackInfo& t : m_Tracks)
        if (t.durationSeconds > m_Duration)
            m_Duration = t.durationSeconds;
    return true;
}

// Returns the first video track whether or not it can be decoded, or null. The pointer leads into
// m_Tracks, so it must not outlive the MediaFile.
const TrackInfo* MediaFile::firstVideoTrack() const
{
    for (const TrackInfo& t : m_Tracks)
        if (t.kind == TrackKind::Video)
            return &t;
    return nullptr;
}

size_t MediaFile::audioTrackCount() const
{
    return m_Impl->audioStreams.size();
}

// Lands on a key frame at or before the time where it can, so the next frames may be earlier than
// asked and the caller has to drop them.
bool MediaFile::seekVideo(double seconds)
{
    Impl& impl = *m_Impl;
    if (impl.videoStream < 0)
        return false;
    AVStream* s = impl.format->streams[impl.videoStream];
    const double target = std::max(0.0, seconds) + impl.startSeconds;
    // Rounding down keeps the target from passing the wanted frame: 1.99 seconds at a time base of
    // 1/24 is 47.76 ticks and becomes 47.
    const int64_t ts = static_cast<int64_t>(std::floor(target * s->time_base.den / s->time_base.num));
    // If the key frame seek fails, a second try accepts any frame.
    if (av_seek_frame(impl.format, impl.videoStream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(impl.format, impl.videoStream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    if (impl.video)
    {
        // Without the flush the decoder would still hand out frames from the old position, and
        // after draining it would refuse new packets.
        avcodec_flush_buffers(impl.video->context);
        impl.video->flushed = false;
    }
    impl.videoEnded = false;
    return true;
}

// False with an empty m_LastError is the end of the video; false with text is a failure.
bool MediaFile::nextVideoFrame(VideoFrame* out)
{
    Impl& impl = *m_Impl;
    m_LastError.clear();
    if (impl.videoStream < 0)
    {
        m_LastError = "no decodable video track";
        return false;
    }
    AVStream* s = impl.format->streams[impl.videoStream];
    if (!impl.video)
    {
        impl.video = OpenDecoder(s);
        if (!impl.video)
        {
            m_LastError = "cannot open the video decoder";
            // Makes later calls fail at once instead of trying to open the same decoder again.
            impl.videoStream = -1;
            return false;
        }
    }
    while (!impl.videoEnded)
    {
        // A ready frame is taken before another packet is fed, because a packet may yield no frame
        // or several.
        const int r = avcodec_receive_frame(impl.video->context, impl.frame);
        if (r == 0)
        {
            AVFrame* f = impl.frame;
            if (f->width <= 0 || f->height <= 0 || f->width > kMaxSide || f->height > kMaxSide)
            {
                av_frame_unref(f);
                continue;
            }
            std::shared_ptr<cv::PixelBuffer> pixels;
            cv::PixelBufferAttributes attributes;
            attributes.metalCompatible = attributes.openGLESCompatible = attributes.ioSurface = true;
            if (cv::PixelBuffer::Create(static_cast<uint32_t>(f->width), static_cast<uint32_t>(f->height),
                                        cv::kPixelFormat32BGRA, attributes, &pixels) != cv::kReturnSuccess)
            {
                av_frame_unref(f);
                m_LastError = "cannot allocate a pixel buffer";
                return false;
            }
            // The cached scaler is reused while size and format stay the same and replaced when
            // they change. Both sides have the same size, so only the pixel format is converted.
            impl.scaler =
                sws_getCachedContext(impl.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                     f->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            if (impl.scaler == nullptr)
            {
                av_frame_unref(f);
                m_LastError = "cannot convert the video's pixel format";
                return false;
            }
            if (impl.convertedWidth != f->width || impl.convertedHeight != f->height)
            {
                av_freep(&impl.converted[0]);
                // Cleared before the allocation, so that after a failure the next frame does not
                // take the missing buffer for a usable one.
                impl.convertedWidth = impl.convertedHeight = 0;
                if (av_image_alloc(impl.converted, impl.convertedStride, f->width, f->height, AV_PIX_FMT_BGRA, 64) < 0)
                {
                    av_frame_unref(f);
                    m_LastError = "cannot allocate a pixel buffer";
                    return false;
                }
                impl.convertedWidth = f->width;
                impl.convertedHeight = f->height;
            }
            sws_scale(impl.scaler, f->data, f->linesize, 0, f->height, impl.converted, impl.convertedStride);
            const size_t rowBytes = static_cast<size_t>(f->width) * 4;
            const size_t pixelStride = pixels->bytesPerRow();
            // Copied row by row because the strides can differ: a row of 100 pixels holds 400
            // bytes, while the 64-byte alignment makes convertedStride 448.
            for (int y = 0; y < f->height; ++y)
                std::memcpy(pixels->baseAddress() + static_cast<size_t>(y) * pixelStride,
                            impl.converted[0] + static_cast<size_t>(y) * static_cast<size_t>(impl.convertedStride[0]),
                            rowBytes);
            // The best-effort value is libavcodec's own estimate of the presentation time and can
            // exist where pts is missing.
            const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            out->seconds = Seconds(ts, s->time_base) - impl.startSeconds;
            out->pixels = std::move(pixels);
            av_frame_unref(f);
            return true;
        }
        if (r == AVERROR_EOF)
        {
            impl.videoEnded = true;
            break;
        }
        if (r != AVERROR(EAGAIN))
        {
            m_LastError = "video decoding failed: " + AvErrorText(r);
            return false;
        }
        if (impl.video->flushed)
        {
            impl.videoEnded = true;
            break;
        }
        if (impl.readPacket([&](int i) { return i == impl.videoStream; }))
        {
            // A damaged packet is skipped; the decoder resynchronises at the next key frame.
            avcodec_send_packet(impl.video->context, impl.packet);
        }
        else
        {
            // A null packet starts draining: frames held back for reordering come out on the next
            // turns, before the end is reported.
            avcodec_send_packet(impl.video->context, nullptr);
            impl.video->flushed = true;
        }
    }
    return false;
}

bool MediaFile::seekAudio(double seconds)
{
    Impl& impl = *m_Impl;
    if (impl.audioStreams.empty())
        return false;
    // Stream -1 makes the timestamp count in AV_TIME_BASE units, which are microseconds, so 1.5
    // seconds is 1500000 when the movie starts at 0. The one seek repositions all audio tracks
    // together.
    const int64_t ts = static_cast<int64_t>((std::max(0.0, seconds) + impl.startSeconds) * AV_TIME_BASE);
    if (av_seek_frame(impl.format, -1, ts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    for (auto& d : impl.audio)
        if (d)
        {
            avcodec_flush_buffers(d->context);
            d->flushed = false;
        }
    impl.audioEnded = false;
    impl.audioFlushNext = 0;
    return true;
}

// Returns one block from whichever audio track has one ready, named by audioTrack, so blocks of
// several tracks come interleaved. False means the audio has ended.
bool MediaFile::nextAudioBlock(AudioBlock* out)
{
    Impl& impl = *m_Impl;
    m_LastError.clear();
    if (!impl.audioOpened)
    {
        impl.audioOpened = true;
        // Undecodable tracks get a null decoder rather than no entry, so the lists keep the same
        // index as audioStreams.
        for (size_t a = 0; a < impl.audioStreams.size(); ++a)
        {
            const TrackInfo& t = m_Tracks[static_cast<size_t>(impl.audioStreams[a])];
            impl.audio.push_back(t.decodable ? OpenDecoder(impl.format->streams[impl.audioStreams[a]]) : nullptr);
            impl.resamplers.push_back(nullptr);
            impl.resamplerInputs.emplace_back();
        }
    }
    for (;;)
    {
        // Frames waiting in any decoder come first.
        for (size_t a = 0; a < impl.audio.size(); ++a)
        {
            Decoder* d = impl.audio[a].get();
            if (d == nullptr)
                continue;
            const int r = avcodec_receive_frame(d->context, impl.frame);
            if (r != 0)
                continue;
            AVFrame* f = impl.frame;
            const int channels = f->ch_layout.nb_channels;
            if (channels <= 0 || channels > kMaxChannels || f->nb_samples <= 0 || f->sample_rate <= 0 ||
                f->sample_rate > kMaxSampleRate)
            {
                av_frame_unref(f);
                continue;
            }
            SwrContext*& swr = impl.resamplers[a];
            Impl::ResamplerInput& input = impl.resamplerInputs[a];
            // Dropping the resampler here makes the next step build one for the new format.
            if (swr != nullptr && (input.format != f->format || input.rate != f->sample_rate ||
                                   av_channel_layout_compare(&input.layout, &f->ch_layout) != 0))
                swr_free(&swr);
            if (swr == nullptr)
            {
                av_channel_layout_uninit(&input.layout);
                input.format = f->format;
                input.rate = f->sample_rate;
                if (av_channel_layout_copy(&input.layout, &f->ch_layout) < 0)
                {
                    av_frame_unref(f);
                    // Gives up this track alone: the null decoder is skipped from now on and its
                    // packets are filtered out, while other tracks go on.
                    impl.audio[a].reset();
                    continue;
                }
                // Rate and layout are the same on both sides, so this only converts the sample
                // format to planar float.
                if (swr_alloc_set_opts2(&swr, &f->ch_layout, AV_SAMPLE_FMT_FLTP, f->sample_rate, &f->ch_layout,
                                        static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
                    swr_init(swr) < 0)
                {
                    swr_free(&swr);
                    av_frame_unref(f);
                    impl.audio[a].reset();
                    continue;
                }
            }
            out->audioTrack = static_cast<int>(a);
            out->channels = channels;
            out->frames = f->nb_samples;
            // The channels lie one after another: 2 channels of 1024 frames take 2048 floats, and
            // channel 1 starts at index 1024.
            out->planar.assign(static_cast<size_t>(channels) * static_cast<size_t>(f->nb_samples), 0.0f);
            std::vector<uint8_t*> planes(static_cast<size_t>(channels));
            for (int c = 0; c < channels; ++c)
                planes[static_cast<size_t>(c)] =
                    reinterpret_cast<uint8_t*>(out->planar.data() + static_cast<size_t>(c) * f->nb_samples);
            const int got = swr_convert(swr, planes.data(), f->nb_samples,
                                        const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
            AVStream* s = impl.format->streams[impl.audioStreams[a]];
            const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            out->seconds = Seconds(ts, s->time_base) - impl.startSeconds;
            av_frame_unref(f);
            if (got <= 0)
                continue;
            // If 1000 of 1024 frames arrive, channel 1 moves from index 1024 to 1000. The two
            // ranges overlap, hence memmove; channel 0 is already in place.
            if (got < out->frames)
            {
                // Keep the planes contiguous for the shorter count.
                for (int c = 1; c < channels; ++c)
                    std::memmove(out->planar.data() + static_cast<size_t>(c) * got,
                                 out->planar.data() + static_cast<size_t>(c) * out->frames,
                                 static_cast<size_t>(got) * sizeof(float));
                out->frames = got;
                out->planar.resize(static_cast<size_t>(channels) * got);
            }
            return true;
        }
        if (impl.audioEnded)
        {
            // Drain each decoder once at the end of the file.
            while (impl.audioFlushNext < impl.audio.size() &&
                   (!impl.audio[impl.audioFlushNext] || impl.audio[impl.audioFlushNext]->flushed))
                ++impl.audioFlushNext;
            if (impl.audioFlushNext >= impl.audio.size())
                return false;
            // One decoder is drained at a time; the loop goes back to collect its remaining frames
            // before the flushed flag lets the index move on.
            avcodec_send_packet(impl.audio[impl.audioFlushNext]->context, nullptr);
            impl.audio[impl.audioFlushNext]->flushed = true;
            continue;
        }
        if (!impl.readPacket(
                [&](int i)
                {
                    const int a = impl.streamToAudio[static_cast<size_t>(i)];
                    // Refusing packets of tracks without a decoder is what allows the send below
                    // to use the decoder unchecked.
                    return a >= 0 && impl.audio[static_cast<size_t>(a)] != nullptr;
                }))
        {
            impl.audioEnded = true;
            continue;
        }
        const int a = impl.streamToAudio[static_cast<size_t>(impl.packet->stream_index)];
        avcodec_send_packet(impl.audio[static_cast<size_t>(a)]->context, impl.packet);
    }
}
} // namespace plat::av
