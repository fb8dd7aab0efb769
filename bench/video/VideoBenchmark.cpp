// Video decoding into textures: the colour-bar clip at 1280x720 (20 frames)
// through the video loader (player, item output, pixel buffers wrapped as
// Metal textures by the texture cache) against FFmpeg's own decode loop
// converting into the same BGRA buffers and wrapping them the same way, in
// one run. Both rewind to the start each iteration and report frames/s.
#include "engine/files/VirtualFileSystem.h"
#include "engine/platform-ios/video/AVFoundationMediaLoader.h"
#include "platform/corevideo/MetalTextureCache.h"
#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/Device.h"
#include "tools/videogen/VideoGen.h"

// Two benchmarks share a clip and a texture cache, both made on first use and kept for the
// process. Each opens its source before the timed loop, so only seeking, decoding, conversion and
// texture creation are measured. Frames are counted as they are wrapped, and that count, not
// kFrames times the iterations, gives the reported rate.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int kFrames = 20;

const std::string& Clip()
{
    static std::string path;
    // The path is set before the clip is written, so a failed write is not tried again; later
    // calls return the same path and the benchmarks find out when they open it. The process id
    // keeps parallel runs from sharing a file.
    if (path.empty())
    {
        path = "/tmp/orvex-bench-video-" + std::to_string(getpid()) + ".mp4";
        videogen::ClipOptions o;
        o.width = 1280;
        o.height = 720;
        o.frames = kFrames;
        std::string error;
        if (!videogen::WriteClip(path, o, &error))
            std::fprintf(stderr, "bench_video: %s\n", error.c_str());
    }
    return path;
}

std::shared_ptr<plat::cv::MetalTextureCache> Cache()
{
    static std::shared_ptr<plat::cv::MetalTextureCache> cache;
    // Tests the pointer rather than a once flag, so a failed creation leaves it null and the next
    // call tries again.
    if (!cache)
    {
        plat::frameworks::SetPresent({"Metal"});
        plat::frameworks::Load("Metal");
        plat::cv::MetalTextureCache::Create(plat::mtl::CreateSystemDefaultDevice(), &cache);
    }
    return cache;
}

void BM_LoaderIntoTextures(benchmark::State& state)
{
    plat::darwin::MarkMainThread();
    if (GetVirtualFileSystemIfExists() == nullptr)
        CreateVirtualFileSystem();
    auto cache = Cache();
    // Declared before the loader that is given its address, so it is destroyed after the loader.
    PlayerPriv priv;
    AVFoundationMediaLoader loader(&priv, false);
    bool ready = false;
    loader.SetReadyCallback([](void* r) { *static_cast<bool*>(r) = true; }, &ready);
    loader.OpenWithURL(Clip().c_str());
    // Opening finishes asynchronously. This thread is marked as the main one, so it has to drain
    // the main queue itself while it waits; the deadline turns a clip that never becomes ready
    // into a skipped benchmark instead of a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready && std::chrono::steady_clock::now() < end)
    {
        plat::darwin::DrainMainQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ready || cache == nullptr)
    {
        state.SkipWithError("the clip did not open");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kFrames; ++i)
        {
            // Item times step by a tenth of a second: i = 0 asks for 0.0 s and i = 19 for 1.9 s.
            // Going back to i = 0 in the next iteration is what rewinds the player.
            plat::cm::CMTime t = plat::cm::TimeMake(i, 10);
            auto buffer = loader.copyPixelBufferForItemTime(&t);
            // A time with no buffer is passed over uncounted, so missed frames lower the rate
            // rather than inflate it.
            if (!buffer)
                continue;
            std::shared_ptr<plat::cv::MetalTexture> texture;
            cache->createTextureFromImage(buffer, 80 /* BGRA8Unorm */, buffer->width(), buffer->height(), 0, &texture);
            benchmark::DoNotOptimize(texture);
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    loader.StopOutput();
}

void BM_FFmpegDecodeLoopIntoTextures(benchmark::State& state)
{
    auto cache = Cache();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, Clip().c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0)
    {
        state.SkipWithError("the clip did not open");
        return;
    }
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    // Keeps decoding on one thread; it must be set before avcodec_open2, which reads it.
    decoder->thread_count = 1;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    plat::cv::PixelBufferAttributes attributes;
    attributes.metalCompatible = attributes.openGLESCompatible = attributes.ioSurface = true;
    int64_t frames = 0;
    for (auto _ : state)
    {
        av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
        // Besides dropping buffered frames, this ends the drained state left by the previous
        // iteration. Without it the decoder would keep answering AVERROR_EOF and later iterations
        // would yield no frames.
        avcodec_flush_buffers(decoder);
        bool draining = false;
        for (;;)
        {
            // Finished frames are taken out before more input is sent, since one packet may yield
            // none or several.
            const int r = avcodec_receive_frame(decoder, frame);
            if (r == 0)
            {
                std::shared_ptr<plat::cv::PixelBuffer> buffer;
                plat::cv::PixelBuffer::Create(frame->width, frame->height, plat::cv::kPixelFormat32BGRA, attributes,
                                              &buffer);
                // Returns the same context while size and formats stay the same, so the conversion
                // is set up once. Source and target sizes match, so only the pixel format changes.
                sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                           frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                           nullptr);
                // BGRA is a single packed plane, so only the first entry is used. The stride comes
                // from the buffer because rows may be padded beyond width * 4, which is 5120 bytes
                // at 1280 pixels.
                uint8_t* dst[4] = {buffer->baseAddress(), nullptr, nullptr, nullptr};
                int stride[4] = {static_cast<int>(buffer->bytesPerRow()), 0, 0, 0};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
                std::shared_ptr<plat::cv::MetalTexture> texture;
                cache->createTextureFromImage(buffer, 80, buffer->width(), buffer->height(), 0, &texture);
                benchmark::DoNotOptimize(texture);
                ++frames;
                continue;
            }
            // EAGAIN before draining only means the decoder wants input, so control falls through
            // to the next read.
            if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && draining))
                break;
            if (av_read_frame(format, packet) < 0)
            {
                // A null packet starts draining, which releases the frames the decoder still
                // holds; a read error is handled like the end of the file.
                avcodec_send_packet(decoder, nullptr);
                draining = true;
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(decoder, packet);
            // Runs for packets of other streams too, as each successful read hands over a
            // reference; the decoder keeps its own.
            av_packet_unref(packet);
        }
    }
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
}

BENCHMARK(BM_LoaderIntoTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpegDecodeLoopIntoTextures)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
