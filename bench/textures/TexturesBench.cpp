// Textures and images against the peers a user would pick instead, in one
// run: bilinear downscaling against stb_image_resize, PNG and JPEG decoding
// through our wrappers against libpng and libjpeg-turbo used directly on the
// same files, and texture upload through the device against a direct
// glTexImage2D loop (both end with glFinish).
#include <benchmark/benchmark.h>

#include <png.h>
// libjpeg needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "bench/OffscreenTarget.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/decoders/TextureDecompression.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageConversion.h"
#include "engine/textures/images/ImageRecords.h"
#include "platform/eagl/Context.h"

namespace
{
// Edge of the shared picture in pixels. RGBA rows are kSide * 4 = 4,096 bytes with no padding, and
// every stride below is worked out from this value.
constexpr int kSide = 1024;
// The plain uploads read the first 512 * 512 * 4 = 1,048,576 bytes of Picture() as tightly packed
// rows. That is the picture's first 256 rows, each folded into two texture rows, not a 512-pixel
// crop. The square of this side must not exceed the square of kSide, or the upload would read past
// the end of the picture.
constexpr int kUploadSide = 512;

// A smooth picture with detail: the same bytes for every benchmark.
const std::vector<uint8_t>& Picture()
{
    // Built on the first call and kept for the whole process, so references and data pointers
    // taken from it stay valid across benchmarks.
    static const std::vector<uint8_t> pixels = []
    {
        std::vector<uint8_t> p(size_t(kSide) * kSide * 4);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                uint8_t* q = &p[(size_t(y) * kSide + size_t(x)) * 4];
                q[0] = uint8_t(x / 4);
                q[1] = uint8_t(y / 4);
                // The cast keeps the low byte, so blue wraps where red and green climb once from 0
                // to 255. At x = y = 1023 the product is 1,046,529, the shift gives 1,022 and 254
                // is stored.
                q[2] = uint8_t((x * y) >> 10);
                // Opaque throughout, so straight and premultiplied alpha are the same bytes and
                // the stb peer may take the picture as premultiplied.
                q[3] = 255;
            }
        return p;
    }();
    return pixels;
}

const std::vector<uint8_t>& Png()
{
    static const std::vector<uint8_t> file = []
    {
        // The encoder fills an engine array, whose bytes are then copied into the vector that the
        // static keeps. The temporary array ends with the lambda.
        dynamic_array<uint8_t> out(kMemTempAlloc);
        EncodePNG(Picture().data(), kSide, kSide, kSide * 4, true, out);
        return std::vector<uint8_t>(out.begin(), out.end());
    }();
    return file;
}

const std::vector<uint8_t>& Jpeg()
{
    static const std::vector<uint8_t> file = []
    {
        // The JPEG input has no alpha, so each pixel is packed from four bytes to three: pixel
        // 1024, the first of the second row, moves from byte 4,096 to byte 3,072. The row stride
        // given to the encoder shrinks to match.
        std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
        for (size_t i = 0; i < size_t(kSide) * kSide; ++i)
            std::memcpy(&rgb[i * 3], &Picture()[i * 4], 3);
        dynamic_array<uint8_t> out(kMemTempAlloc);
        EncodeJPG(rgb.data(), kSide, kSide, kSide * 3, 90, out);
        return std::vector<uint8_t>(out.begin(), out.end());
    }();
    return file;
}

void BM_OurBilinearHalving(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kSide / 2) * (kSide / 2) * 4);
    // The constructor needs a mutable pointer, hence the cast. The picture is shared with the
    // other benchmarks and must stay a source: writing to it would change their input.
    ImageReference src(kSide, kSide, kSide * 4, kTexFormatRGBA32, const_cast<uint8_t*>(Picture().data()));
    // The stride is in bytes: 512 pixels of 4 bytes are 2,048, which is kSide * 2.
    ImageReference dst(kSide / 2, kSide / 2, kSide * 2, kTexFormatRGBA32, out.data());
    for (auto _ : state)
    {
        BlitImage(src, dst, kImageBlitBilinear);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_OurBilinearHalving)->Unit(benchmark::kMillisecond);

void BM_StbResizeHalving(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kSide / 2) * (kSide / 2) * 4);
    for (auto _ : state)
    {
        // Four channels with alpha at index 3. The premultiplied flag spares stb the weighting by
        // alpha and the division afterwards, and the linear colour space filters the bytes as they
        // stand, with no sRGB conversion. stb takes and frees its working memory inside the call,
        // so that is part of the time.
        stbir_resize_uint8_generic(Picture().data(), kSide, kSide, kSide * 4, out.data(), kSide / 2, kSide / 2,
                                   kSide * 2, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                                   STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_StbResizeHalving)->Unit(benchmark::kMillisecond);

void BM_OurBgraToRgbaConversion(benchmark::State& state)
{
    std::vector<uint8_t> out(Picture().size());
    // The same RGBA bytes are labelled BGRA, so the output has red and blue exchanged. The sizes
    // are equal, which leaves a pure format conversion with no scaling.
    ImageReference src(kSide, kSide, kSide * 4, kTexFormatBGRA32, const_cast<uint8_t*>(Picture().data()));
    ImageReference dst(kSide, kSide, kSide * 4, kTexFormatRGBA32, out.data());
    for (auto _ : state)
    {
        BlitImage(src, dst, kImageBlitCopy);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_OurBgraToRgbaConversion)->Unit(benchmark::kMillisecond);

void BM_OurPngDecode(benchmark::State& state)
{
    std::vector<uint8_t> out(Picture().size());
    for (auto _ : state)
    {
        // A decoder is made and destroyed in each pass, as the libpng peer starts each pass from a
        // fresh png_image, so set-up is timed on both sides.
        ImageDecoder* decoder = CreateImageDecoder(Png().data(), Png().size());
        decoder->Decode(out.data(), kSide * 4, true, kTexFormatRGBA32);
        DestroyImageDecoder(decoder);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_OurPngDecode)->Unit(benchmark::kMillisecond);

void BM_LibpngDirectDecode(benchmark::State& state)
{
    std::vector<uint8_t> out(Picture().size());
    for (auto _ : state)
    {
        png_image image;
        // libpng expects the struct zeroed and its version set before the read begins.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, Png().data(), Png().size());
        // The format is set between the two calls: beginning the read fills in the file's own
        // format, and finishing it converts to whatever stands here. Finishing also releases what
        // the first call allocated, so no png_image_free follows.
        image.format = PNG_FORMAT_RGBA;
        // A negative stride writes the rows bottom-up, as ours does.
        png_image_finish_read(&image, nullptr, out.data(), -kSide * 4, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibpngDirectDecode)->Unit(benchmark::kMillisecond);

void BM_OurJpegDecode(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kSide) * kSide * 3);
    for (auto _ : state)
    {
        ImageDecoder* decoder = CreateImageDecoder(Jpeg().data(), Jpeg().size());
        decoder->Decode(out.data(), kSide * 3, true, kTexFormatRGB24);
        DestroyImageDecoder(decoder);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_OurJpegDecode)->Unit(benchmark::kMillisecond);

void BM_LibjpegDirectDecode(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kSide) * kSide * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error manager has to be in place before the decompressor is created, because
        // creation already reports through it. The standard one ends the process on a fatal error.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, Jpeg().data(), static_cast<unsigned long>(Jpeg().size()));
        jpeg_read_header(&info, TRUE);
        // Reading the header chooses a default output colour space, so this choice must come after
        // it and before decompression starts.
        info.out_color_space = JCS_EXT_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            // Scanlines arrive top first and are stored bottom-up: scanline 0 goes to row 1023, at
            // byte 3,142,656, and scanline 1023 to byte 0. jpeg_read_scanlines advances
            // output_scanline, which both moves the row and ends the loop.
            JSAMPROW row = out.data() + size_t(kSide - 1 - int(info.output_scanline)) * kSide * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        // Valid only once all scanlines have been read, which the loop above ensures.
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibjpegDirectDecode)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- upload

struct Setup
{
    benchgl::OffscreenTarget target;
    // Stays null until the whole set-up has succeeded, and so serves as the success mark that
    // GetSetup tests.
    GfxDeviceGLES* device = nullptr;
};
// Non-null once set-up has been tried, even if it failed.
Setup* s_Setup = nullptr;
GfxDevice* s_Made = nullptr;

// Gives the device the offscreen framebuffer as its back buffer. The 64 matches the size GetSetup
// asks for, and s_Setup must be assigned before this can run.
bool BackBuffer(uint32_t* framebuffer, int* width, int* height)
{
    *framebuffer = s_Setup->target.framebuffer;
    *width = *height = 64;
    return true;
}
int SelectedAPI()
{
    return 3;
}
// The factory hook takes no arguments, so the device already made reaches it through s_Made.
GfxDevice* MadeDevice()
{
    return s_Made;
}

// Builds the context and device once for all upload benchmarks. Null means failure, and a failed
// attempt is remembered: later calls answer null without trying again, and each benchmark then
// skips itself.
Setup* GetSetup()
{
    if (s_Setup)
        return s_Setup->device ? s_Setup : nullptr;
    s_Setup = new Setup();
    if (!benchgl::MakeOffscreenTarget(s_Setup->target, 64, false, kGLESApiLevelES30))
        return nullptr;
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = SelectedAPI;
    hooks.getBackBufferGLES = BackBuffer;
    SetGfxDeviceShellHooks(hooks);
    s_Made = CreateGLESDevice(11, 3);
    // The device is the engine's device, as texture code finds it in the player.
    SetGfxDeviceFactory(&MadeDevice);
    if (!s_Made || !CreateGfxDevice(0))
        return nullptr;
    // Set last, after every step that can fail. The downcast holds because CreateGLESDevice made
    // the object.
    s_Setup->device = static_cast<GfxDeviceGLES*>(s_Made);
    return s_Setup;
}

void BM_DeviceTextureUpload(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const TextureID id = GfxDevice::CreateTextureID();
    TextureUploadDesc desc;
    desc.id = id;
    desc.data = Picture().data();
    desc.dataSize = int64_t(kUploadSide) * kUploadSide * 4;
    desc.width = kUploadSide;
    desc.height = kUploadSide;
    desc.format = kTexFormatRGBA32;
    for (auto _ : state)
    {
        UploadTexture2DData(desc);
        // Waits for the driver to complete the upload. Without it the loop could time little more
        // than queueing the command.
        setup->target.gl.glFinish();
    }
    setup->device->DeleteTexture(id);
}
// Wall-clock time, since work on driver threads and waiting in glFinish do not show in this
// thread's CPU time.
BENCHMARK(BM_DeviceTextureUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectTexImageUpload(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApi& gl = setup->target.gl;
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    for (auto _ : state)
    {
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kUploadSide, kUploadSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        Picture().data());
        // The default minifying filter expects mipmaps, and with level 0 alone the texture would
        // be incomplete.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glFinish();
    }
    gl.glDeleteTextures(1, &name);
}
BENCHMARK(BM_DirectTexImageUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

// An ETC2 image of the upload size: every bit pattern is a valid block.
const std::vector<uint8_t>& ETC2Picture()
{
    static std::vector<uint8_t> blocks = []
    {
        // ETC2 RGB packs 4 x 4 pixels into 8 bytes, half a byte per pixel: 131,072 bytes for 512 x
        // 512.
        std::vector<uint8_t> b(size_t(kUploadSide) * kUploadSide / 2);
        // A xorshift generator with a fixed start, so each run gets the same blocks. The start
        // must not be zero, which the shifts would keep at zero for ever.
        uint32_t x = 0x2545F491u;
        for (uint8_t& v : b)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = uint8_t(x);
        }
        return b;
    }();
    return blocks;
}

// Arg 0: the blocks go to the driver as they are; arg 1: decoded on the CPU
// into RGBA first, as for a device that cannot sample them.
void BM_DeviceETC2Upload(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // Stops both arguments, so the CPU path is also skipped on a driver without ETC2 and neither
    // figure appears without the other.
    if (!GetGfxCaps().SupportsTextureFormat(kTexFormatETC2RGB))
    {
        state.SkipWithError("the driver does not sample ETC2");
        return;
    }
    const bool decode = state.range(0) == 1;
    const TextureID id = GfxDevice::CreateTextureID();
    std::vector<uint8_t> decoded(size_t(kUploadSide) * kUploadSide * 4);
    TextureUploadDesc desc;
    desc.id = id;
    desc.width = kUploadSide;
    desc.height = kUploadSide;
    for (auto _ : state)
    {
        // Decoding sits inside the timed loop, so arg 1 pays for it and for uploading 1,048,576
        // bytes instead of 131,072.
        if (decode)
        {
            DecompressTextureData(kTexFormatETC2RGB, kTexFormatRGBA32, kUploadSide, kUploadSide, ETC2Picture().data(),
                                  ETC2Picture().size(), kUploadSide, kUploadSide, decoded.data());
            desc.data = decoded.data();
            desc.dataSize = int64_t(decoded.size());
            desc.format = kTexFormatRGBA32;
        }
        else
        {
            desc.data = ETC2Picture().data();
            desc.dataSize = int64_t(ETC2Picture().size());
            desc.format = kTexFormatETC2RGB;
        }
        UploadTexture2DData(desc);
        setup->target.gl.glFinish();
    }
    setup->device->DeleteTexture(id);
}
BENCHMARK(BM_DeviceETC2Upload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Runs the registered initialisers before any benchmark body, which is why this program has
    // its own main.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
