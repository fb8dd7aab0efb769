/*
 * Encodes a short synthetic clip as MP4 with the FFmpeg libraries and can set filler bytes before
 * and after it. WriteClip checks the options, then has EncodeMp4 write either straight to the path
 * or to a side file that is copied between the fillers. EncodeMp4 opens the encoders and the file,
 * writes the header, sends all pictures and then all sound through Drain, and ends with the
 * trailer. Encoder holds the FFmpeg objects and frees them on every return, early ones included.
 */
#include "tools/videogen/VideoGen.h"

// The FFmpeg headers are plain C without a linkage guard of their own, so without this block the
// calls would get C++ names and fail to link.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace videogen
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// Owns what its pointers refer to, so it must not be copied. They start as null, which the free
// calls accept, so EncodeMp4 can return at any step. The two streams belong to the format context
// and go with it.
struct Encoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    ~Encoder()
    {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr)
        {
            // The file has to be closed first: freeing the format context does not close it and
            // would lose the only pointer to it.
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

bool Fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return false;
}

// Writes out every packet the encoder has ready. Both ordinary ends count as success: the encoder
// wants more input, or it has been flushed and is empty.
bool Drain(Encoder& e, AVCodecContext* codec, AVStream* stream)
{
    for (;;)
    {
        const int r = avcodec_receive_packet(codec, e.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        // The muxer may change the stream's time base when the header is written, so packet times
        // are converted here. From a base of 1/10 to one of 1/1000, time 3 becomes 300.
        av_packet_rescale_ts(e.packet, codec->time_base, stream->time_base);
        e.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(e.format, e.packet) < 0)
            return false;
    }
}

// The pattern starts 3, 10, 17 and repeats every 256 bytes, so it runs on evenly from one
// 4096-byte block to the next. A count of 5000 is written as 4096 and then 904; a count of 0
// writes nothing and succeeds.
bool WriteFiller(FILE* f, uint64_t bytes)
{
    std::vector<uint8_t> block(4096);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 3);
    while (bytes > 0)
    {
        const size_t n = bytes < block.size() ? static_cast<size_t>(bytes) : block.size();
        if (std::fwrite(block.data(), 1, n, f) != n)
            return false;
        bytes -= n;
    }
    return true;
}

bool EncodeMp4(const std::string& path, const ClipOptions& o, std::string* error)
{
    // This setting holds for the whole process, not just for this clip.
    av_log_set_level(AV_LOG_QUIET);
    Encoder e;
    if (avformat_alloc_output_context2(&e.format, nullptr, "mp4", path.c_str()) < 0)
        return Fail(error, "cannot make the MP4 writer");
    if (o.video)
    {
        const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (vc == nullptr)
            return Fail(error, "no MPEG-4 video encoder");
        e.videoStream = avformat_new_stream(e.format, nullptr);
        e.video = avcodec_alloc_context3(vc);
        e.video->width = o.width;
        e.video->height = o.height;
        e.video->time_base = AVRational{1, o.framesPerSecond};
        e.video->framerate = AVRational{o.framesPerSecond, 1};
        e.video->pix_fmt = AV_PIX_FMT_YUV420P;
        e.video->gop_size = o.keyFrameInterval;
        // Without B-frames the packets leave the encoder in picture order.
        e.video->max_b_frames = 0;
        // Selects a fixed quantiser, 2 here in FFmpeg's lambda units, in place of a bit-rate
        // target.
        e.video->flags |= AV_CODEC_FLAG_QSCALE;
        e.video->global_quality = FF_QP2LAMBDA * 2;
        // MP4 keeps the codec headers once in the stream description instead of in the packets.
        // The flag must be set before the encoder opens, and the parameters are copied after that,
        // when the headers exist.
        if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
            e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(e.video, vc, nullptr) < 0 ||
            avcodec_parameters_from_context(e.videoStream->codecpar, e.video) < 0)
            return Fail(error, "cannot open the video encoder");
        e.videoStream->time_base = e.video->time_base;
        e.videoStream->avg_frame_rate = e.video->framerate;
    }
    if (o.tone)
    {
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (ac == nullptr)
            return Fail(error, "no AAC encoder");
        e.audioStream = avformat_new_stream(e.format, nullptr);
        e.audio = avcodec_alloc_context3(ac);
        e.audio->sample_rate = o.sampleRate;
        // Planar floats, which is why the left and right samples are filled as two separate arrays
        // below.
        e.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        e.audio->bit_rate = 128000;
        av_channel_layout_default(&e.audio->ch_layout, 2);
        e.audio->time_base = AVRational{1, o.sampleRate};
        if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
            e.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(e.audio, ac, nullptr) < 0 ||
            avcodec_parameters_from_context(e.audioStream->codecpar, e.audio) < 0)
            return Fail(error, "cannot open the audio encoder");
        e.audioStream->time_base = e.audio->time_base;
        av_dict_set(&e.audioStream->metadata, "language", "eng", 0);
    }
    // The file is created only after the encoders have opened, so a missing encoder leaves an
    // existing file at the path untouched.
    if (avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot create " + path);
    if (avformat_write_header(e.format, nullptr) < 0)
        return Fail(error, "cannot write the MP4 header");

    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (o.video)
    {
        // Video: RGB pictures converted to the encoder's format.
        std::vector<uint8_t> rgb(static_cast<size_t>(o.width) * o.height * 3);
        // Source and target have the same size, so this converts only the colour format.
        e.sws = sws_getContext(o.width, o.height, AV_PIX_FMT_RGB24, o.width, o.height, AV_PIX_FMT_YUV420P, SWS_POINT,
                               nullptr, nullptr, nullptr);
        // The picture is four vertical bands: grey, red, green and blue. At width 64 a band is 16
        // wide, so x = 20 falls in band 1 and is red. Only the grey band changes from frame to
        // frame.
        const int column = o.width / 4;
        for (int i = 0; i < o.frames; ++i)
        {
            const int grey = FrameGrey(i);
            for (int y = 0; y < o.height; ++y)
                for (int x = 0; x < o.width; ++x)
                {
                    uint8_t* p = &rgb[(static_cast<size_t>(y) * o.width + x) * 3];
                    const int c = std::min(3, x / std::max(1, column));
                    const uint8_t colours[4][3] = {
                        {uint8_t(grey), uint8_t(grey), uint8_t(grey)}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
                    p[0] = colours[c][0];
                    p[1] = colours[c][1];
                    p[2] = colours[c][2];
                }
            // The encoder may still hold the last picture, so the frame lets go of it and gets a
            // new buffer rather than drawing over the old one. This also resets the fields, so
            // format and size are set again.
            av_frame_unref(e.frame);
            e.frame->format = AV_PIX_FMT_YUV420P;
            e.frame->width = o.width;
            e.frame->height = o.height;
            if (av_frame_get_buffer(e.frame, 0) < 0)
                return Fail(error, "out of memory");
            const uint8_t* src[1] = {rgb.data()};
            const int srcStride[1] = {o.width * 3};
            sws_scale(e.sws, src, srcStride, 0, o.height, e.frame->data, e.frame->linesize);
            e.frame->pts = i;
            if (avcodec_send_frame(e.video, e.frame) < 0 || !Drain(e, e.video, e.videoStream))
                return Fail(error, "video encoding failed");
        }
        // A null frame marks the end of input; the Drain after it collects the packets the encoder
        // was holding back.
        avcodec_send_frame(e.video, nullptr);
        if (!Drain(e, e.video, e.videoStream))
            return Fail(error, "video encoding failed");
    }
    if (e.audio != nullptr)
    {
        // The sound lasts as long as the pictures would, even in a clip without video: 48000
        // samples a second with 15 frames at 30 a second gives 24000. Multiplying first in 64 bits
        // keeps the rounding below one sample.
        const int64_t total = static_cast<int64_t>(o.sampleRate) * o.frames / o.framesPerSecond;
        const int block = e.audio->frame_size > 0 ? e.audio->frame_size : 1024;
        for (int64_t start = 0; start < total; start += block)
        {
            // Only the last block may be short: 24000 samples in blocks of 1024 make 23 full ones
            // and one of 448.
            const int n = static_cast<int>(std::min<int64_t>(block, total - start));
            av_frame_unref(e.frame);
            e.frame->format = AV_SAMPLE_FMT_FLTP;
            e.frame->sample_rate = o.sampleRate;
            e.frame->nb_samples = n;
            av_channel_layout_default(&e.frame->ch_layout, 2);
            if (av_frame_get_buffer(e.frame, 0) < 0)
                return Fail(error, "out of memory");
            auto* left = reinterpret_cast<float*>(e.frame->data[0]);
            auto* right = reinterpret_cast<float*>(e.frame->data[1]);
            for (int k = 0; k < n; ++k)
            {
                // Time is counted from the start of the clip, not of the block, so the waves run
                // on without a jump. The right channel has twice the left one's frequency, which
                // tells the two apart.
                const double t = static_cast<double>(start + k) / o.sampleRate;
                left[k] = static_cast<float>(0.5 * std::sin(2 * kPi * o.toneHz * t));
                right[k] = static_cast<float>(0.5 * std::sin(2 * kPi * 2 * o.toneHz * t));
            }
            e.frame->pts = start;
            if (avcodec_send_frame(e.audio, e.frame) < 0 || !Drain(e, e.audio, e.audioStream))
                return Fail(error, "audio encoding failed");
        }
        avcodec_send_frame(e.audio, nullptr);
        if (!Drain(e, e.audio, e.audioStream))
            return Fail(error, "audio encoding failed");
    }
    // The trailer holds the index that players need, so it is written after both encoders have
    // been flushed.
    if (av_write_trailer(e.format) < 0)
        return Fail(error, "cannot finish the MP4 file");
    return true;
}
} // namespace

// Each frame is 10 brighter than the one before, from 16 for frame 0 to 246 for frame 23. Frame 24
// would give 256, which no longer fits a byte, hence the limit of 24 frames in WriteClip.
int FrameGrey(int frame)
{
    return 16 + 10 * frame;
}

bool WriteClip(const std::string& path, const ClipOptions& o, std::string* error)
{
    if (o.width < 16 || o.height < 16 || o.width % 16 != 0 || o.height % 16 != 0 || o.framesPerSecond <= 0 ||
        o.frames <= 0 || o.frames > 24 || o.keyFrameInterval <= 0 || (!o.video && !o.tone))
        return Fail(error, "unsupported clip options");
    if (o.prefixBytes == 0 && o.suffixBytes == 0)
        return EncodeMp4(path, o, error);
    const std::string inner = path + ".clip.mp4";
    if (!EncodeMp4(inner, o, error))
        return false;
    FILE* in = std::fopen(inner.c_str(), "rb");
    FILE* out = std::fopen(path.c_str(), "wb");
    // If either file did not open, ok is false and the copy loop is skipped.
    bool ok = in != nullptr && out != nullptr && WriteFiller(out, o.prefixBytes);
    std::vector<uint8_t> buffer(65536);
    while (ok)
    {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n == 0)
            break;
        ok = std::fwrite(buffer.data(), 1, n, out) == n;
    }
    ok = ok && WriteFiller(out, o.suffixBytes);
    if (in)
        std::fclose(in);
    // The close comes first in the expression so that it happens even after a failure. Its result
    // counts because buffered bytes may reach the disk only then.
    if (out)
        ok = (std::fclose(out) == 0) && ok;
    std::remove(inner.c_str());
    return ok || Fail(error, "cannot write " + path);
}
} // namespace videogen
