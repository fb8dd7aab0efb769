/*
 * Turns PNG, JPEG and EXR data into pixels and back, and connects both directions to Texture2D.
 * For PNG and JPEG, CreateImageDecoder picks a decoder by the first byte, the header gives the
 * size, and one Decode call writes the rows into memory that the caller sized from it. libpng and
 * libjpeg report errors by jumping back to a setjmp point, so each function that calls into them
 * sets its own and cleans up there. Texture rows run from the bottom up while PNG and JPEG files
 * start at the top, so loading and saving both reverse the rows.
 */
#include "engine/textures/images/ImageConversion.h"

// Sections: decoders (PNG, JPEG, EXR) · encoders · textures from files and
// files from textures.
#include <png.h>
// libjpeg needs FILE and size_t declared before its header.
#include <cstdio>
#include <jpeglib.h>
#include <tinyexr.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageRecords.h"

// Hands out at most what is left and returns the amount: asking for 100 bytes with 30 left copies
// 30. The caller has to compare the result with its request to notice the end of the data.
size_t ImageDecoder::Read(uint8_t* destination, size_t count)
{
    const size_t n = count < m_Remaining ? count : m_Remaining;
    if (n)
        std::memcpy(destination, m_Data, n);
    m_Data += n;
    m_Remaining -= n;
    return n;
}

namespace
{
// Largest side accepted from a file: what a texture can hold.
constexpr uint32_t kMaxImageSide = 16384;

// ---------------------------------------------------------------- PNG

class PngDecoder final : public ImageDecoder
{
public:
    // Covers a decoder that is destroyed without a Decode call; after Decode has released the
    // library state this does nothing.
    ~PngDecoder() override { Release(); }

    // Works once per decoder: past the first check each way out releases the libpng state, so a
    // second call returns false.
    bool Decode(uint8_t* destination, int32_t rowBytes, bool flip, int32_t format) override
    {
        if (m_Failed || !m_Png || !destination)
            return false;
        // Allocated before the jump point: a library error returns here with
        // every local as it was when setjmp ran.
        png_bytep* const rows =
            static_cast<png_bytep*>(ORVEX_MALLOC(kMemTempAlloc, sizeof(png_bytep) * size_t(m_Height)));
        if (!rows)
        {
            Release();
            Fail();
            return false;
        }
        // The jump point set in ReadHeader died when that function returned, so a new one is
        // needed before the next libpng call that can fail.
        if (setjmp(png_jmpbuf(m_Png)))
        {
            ORVEX_FREE(kMemTempAlloc, rows);
            Release();
            Fail();
            return false;
        }
        const int colorType = png_get_color_type(m_Png, m_Info);
        // Transparency can come from an alpha channel or from a tRNS chunk, which is expanded to
        // alpha below. Without either, the formats get a constant 0xFF so that each pixel still
        // has 4 bytes.
        const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(m_Png, m_Info, PNG_INFO_tRNS);
        switch (format)
        {
        case kTexFormatBGRA32:
            png_set_bgr(m_Png);
            if (!hasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
            break;
        // libpng delivers colour first and alpha last; here alpha has to lead, so the filler goes
        // in front or the existing alpha is moved there.
        case kTexFormatARGB32:
            if (!hasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_BEFORE);
            else
                png_set_swap_alpha(m_Png);
            break;
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
            break;
        // Three-byte formats are refused too: this decoder writes 4-byte pixels only.
        default:
            ORVEX_FREE(kMemTempAlloc, rows);
            Release();
            Fail();
            return false;
        }
        // These settings bring the PNG colour types to 8 bits per channel: 16-bit samples are cut
        // down, 1, 2 and 4-bit pixels and palettes are expanded, and grey becomes RGB.
        png_set_strip_16(m_Png);
        png_set_packing(m_Png);
        // A chunk with a wrong checksum is used as it is, without error or warning.
        png_set_crc_action(m_Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_palette_to_rgb(m_Png);
        png_set_expand_gray_1_2_4_to_8(m_Png);
        png_set_tRNS_to_alpha(m_Png);
        png_set_gray_to_rgb(m_Png);
        double fileGamma = 0.0;
        // Gamma is adjusted only if the file states one. The screen value is 2.0, so a file gamma
        // of 0.5 gives a product of 1 and leaves the pixels unchanged.
        if (png_get_gAMA(m_Png, m_Info, &fileGamma))
            png_set_gamma(m_Png, 2.0, fileGamma);
        // Returns 7 for an interlaced file and 1 otherwise. It has to be called before
        // png_read_update_info, which fixes the transformations and makes png_get_rowbytes report
        // the row size after them.
        const int passes = png_set_interlace_handling(m_Png);
        png_read_update_info(m_Png, m_Info);
        // Whatever the transformations give, a row must fit the destination.
        if (png_get_rowbytes(m_Png, m_Info) > size_t(rowBytes))
        {
            ORVEX_FREE(kMemTempAlloc, rows);
            Release();
            Fail();
            return false;
        }
        // With flip and a height of 4, file row 0 goes to memory row 3 and file row 3 to row 0.
        for (int32_t y = 0; y < m_Height; ++y)
            rows[y] = destination + size_t(flip ? m_Height - 1 - y : y) * size_t(rowBytes);
        // Each pass adds pixels to the same full set of rows, so the row pointers must stay the
        // same between passes.
        for (int pass = 0; pass < passes; ++pass)
            png_read_rows(m_Png, rows, nullptr, png_uint_32(m_Height));
        // Reads the chunks after the pixels. An error here still jumps back, so Decode can return
        // false with the destination already filled.
        png_read_end(m_Png, nullptr);
        ORVEX_FREE(kMemTempAlloc, rows);
        Release();
        return true;
    }

protected:
    void ReadHeader() override
    {
        // Passing our own error handler makes libpng errors end in OnError; this must be in place
        // before anything is read.
        m_Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &OnError, &OnWarning);
        m_Info = m_Png ? png_create_info_struct(m_Png) : nullptr;
        if (!m_Png || !m_Info)
        {
            Release();
            Fail();
            return;
        }
        // Errors in the header calls below land here, which leaves the decoder failed and without
        // library state.
        if (setjmp(png_jmpbuf(m_Png)))
        {
            Release();
            Fail();
            return;
        }
        png_set_read_fn(m_Png, this, &OnRead);
        // Set before png_read_info, so a header claiming a larger side is an error and no size is
        // taken from it.
        png_set_user_limits(m_Png, kMaxImageSide, kMaxImageSide);
        png_read_info(m_Png, m_Info);
        m_Width = int32_t(png_get_image_width(m_Png, m_Info));
        m_Height = int32_t(png_get_image_height(m_Png, m_Info));
    }

private:
    static void OnRead(png_structp png, png_bytep data, png_size_t length)
    {
        auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
        // png_error does not return: it goes through OnError to the current setjmp point, so
        // libpng never works on a short block.
        if (self->Read(data, length) < length)
            png_error(png, "Read Error");
    }
    // libpng requires that its error handler does not return. The message is dropped; callers
    // learn of the failure from the result.
    static void OnError(png_structp png, png_const_charp message) { png_longjmp(png, 1); }
    static void OnWarning(png_structp, png_const_charp) {}
    // Can be called repeatedly, and also when only the read struct was created. Clearing the
    // pointers is what makes later calls harmless and lets Decode see that the state is gone.
    void Release()
    {
        if (m_Png)
            png_destroy_read_struct(&m_Png, m_Info ? &m_Info : nullptr, nullptr);
        m_Png = nullptr;
        m_Info = nullptr;
    }

    png_structp m_Png = nullptr;
    png_infop m_Info = nullptr;
};

// ---------------------------------------------------------------- JPEG

struct JpegError
{
    // Must stay the first member: libjpeg hands back a pointer to the manager, and OnJpegError
    // casts it to the whole JpegError to reach the jump buffer.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Replaces the libjpeg default, which ends the process. It logs the message and jumps to the
// setjmp point of the function that made the call.
void OnJpegError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Silences warnings and trace messages, so recoverable damage in a file goes unreported.
void OnJpegMessage(j_common_ptr, int) {}

class JpegDecoder final : public ImageDecoder
{
public:
    ~JpegDecoder() override { Release(); }

    // Like the PNG version, it works once: after the first check each way out destroys the
    // decompressor. The library writes the requested byte order itself, filling alpha with 0xFF,
    // so no conversion follows.
    bool Decode(uint8_t* destination, int32_t rowBytes, bool flip, int32_t format) override
    {
        if (m_Failed || !m_Started || !destination)
            return false;
        J_COLOR_SPACE space;
        int32_t bytes;
        switch (format)
        {
        case kTexFormatRGB24:
            space = JCS_EXT_RGB;
            bytes = 3;
            break;
        case kTexFormatRGBA32:
            space = JCS_EXT_RGBA;
            bytes = 4;
            break;
        case kTexFormatARGB32:
            space = JCS_EXT_ARGB;
            bytes = 4;
            break;
        case kTexFormatBGR24:
            space = JCS_EXT_BGR;
            bytes = 3;
            break;
        case kTexFormatBGRA32:
            space = JCS_EXT_BGRA;
            bytes = 4;
            break;
        default:
            Release();
            Fail();
            return false;
        }
        // Checked before decoding because libjpeg is given only a row pointer and no length: 100
        // pixels in RGB24 need rowBytes of at least 300.
        if (int64_t(bytes) * m_Width > rowBytes)
        {
            Release();
            Fail();
            return false;
        }
        if (setjmp(m_Error.jump))
        {
            Release();
            Fail();
            return false;
        }
        // Must come after jpeg_read_header, which sets a default colour space, and before
        // jpeg_start_decompress, which fixes the output layout.
        m_Info.out_color_space = space;
        jpeg_start_decompress(&m_Info);
        // The caller sized the destination from m_Width and m_Height, so the actual output has to
        // fit them; more rows than m_Height would also make the flipped row index negative.
        if (int32_t(m_Info.output_width) != m_Width || int32_t(m_Info.output_height) > m_Height)
        {
            Release();
            Fail();
            return false;
        }
        while (m_Info.output_scanline < m_Info.output_height)
        {
            // jpeg_read_scanlines advances output_scanline, so the row address is worked out from
            // its value before the call.
            const int32_t y = int32_t(m_Info.output_scanline);
            JSAMPROW row = destination + size_t(flip ? m_Height - 1 - y : y) * size_t(rowBytes);
            jpeg_read_scanlines(&m_Info, &row, 1);
        }
        jpeg_finish_decompress(&m_Info);
        Release();
        return true;
    }

protected:
    void ReadHeader() override
    {
        // jpeg_std_error fills in the default handlers, so the two replacements have to follow it.
        m_Info.err = jpeg_std_error(&m_Error.manager);
        m_Error.manager.error_exit = &OnJpegError;
        m_Error.manager.emit_message = &OnJpegMessage;
        if (setjmp(m_Error.jump))
        {
            Release();
            Fail();
            return;
        }
        jpeg_create_decompress(&m_Info);
        // Set only once the decompressor exists, so that Release destroys it exactly when there is
        // something to destroy.
        m_Started = true;
        // The library's memory source supplies an end-of-image marker when the
        // data ends early, so a truncated file decodes up to its end.
        jpeg_mem_src(&m_Info, m_Data, static_cast<unsigned long>(m_Remaining));
        if (jpeg_read_header(&m_Info, TRUE) != JPEG_HEADER_OK || m_Info.image_height == 0 ||
            m_Info.image_width > kMaxImageSide || m_Info.image_height > kMaxImageSide)
        {
            Release();
            Fail();
            return;
        }
        m_Width = int32_t(m_Info.image_width);
        m_Height = int32_t(m_Info.image_height);
    }

private:
    void Release()
    {
        if (m_Started)
            jpeg_destroy_decompress(&m_Info);
        m_Started = false;
    }
    jpeg_decompress_struct m_Info{};
    JpegError m_Error{};
    bool m_Started = false;
};
} // namespace

// Looks only at the first byte: 0xFF opens a JPEG file and 0x89 the PNG signature. Anything else
// gives null. A decoder can come back already failed from its header, so callers check Failed() as
// well, and they hand it to DestroyImageDecoder when done.
ImageDecoder* CreateImageDecoder(const uint8_t* data, size_t size)
{
    if (!data || size == 0)
        return nullptr;
    ImageDecoder* decoder = nullptr;
    if (data[0] == 0xFF)
        decoder = NewWithLabel(JpegDecoder, kMemTexture);
    else if (data[0] == 0x89)
        decoder = NewWithLabel(PngDecoder, kMemTexture);
    if (decoder)
        decoder->Start(data, size);
    return decoder;
}

void DestroyImageDecoder(ImageDecoder* decoder)
{
    DeleteWithLabel(decoder, kMemTexture);
}

// On failure the size is 0 x 0 and rgba keeps its old contents. Multipart and tiled files are
// refused.
bool DecodeEXRImage(const uint8_t* data, size_t size, dynamic_array<float>& rgba, int32_t& width, int32_t& height)
{
    width = height = 0;
    if (!data || size == 0)
        return false;
    EXRVersion version;
    if (ParseEXRVersionFromMemory(&version, data, size) != TINYEXR_SUCCESS || version.multipart || version.tiled)
        return false;
    // The header is parsed separately first, so the size is checked before LoadEXRFromMemory
    // allocates and decodes the pixels.
    EXRHeader header;
    InitEXRHeader(&header);
    const char* error = nullptr;
    if (ParseEXRHeaderFromMemory(&header, &version, data, size, &error) != TINYEXR_SUCCESS)
    {
        FreeEXRErrorMessage(error);
        return false;
    }
    // The data window includes both ends: 0 to 255 is 256 pixels.
    const int32_t w = header.data_window.max_x - header.data_window.min_x + 1;
    const int32_t h = header.data_window.max_y - header.data_window.min_y + 1;
    const bool sane = w > 0 && h > 0 && uint32_t(w) <= kMaxImageSide && uint32_t(h) <= kMaxImageSide;
    FreeEXRHeader(&header);
    if (!sane)
        return false;
    float* pixels = nullptr;
    int ew = 0, eh = 0;
    if (LoadEXRFromMemory(&pixels, &ew, &eh, data, size, &error) != TINYEXR_SUCCESS)
    {
        FreeEXRErrorMessage(error);
        return false;
    }
    // The library returns 4 floats per pixel in a malloc block, which is copied into rgba and then
    // released with free.
    rgba.resize_uninitialized(size_t(ew) * size_t(eh) * 4);
    std::memcpy(rgba.data(), pixels, rgba.size() * sizeof(float));
    std::free(pixels);
    width = ew;
    height = eh;
    return true;
}

// ---------------------------------------------------------------- encoders

namespace
{
void AppendBytes(dynamic_array<uint8_t>& out, const uint8_t* data, size_t size)
{
    const size_t at = out.size();
    if (at + size > out.capacity())
    {
        // Grows by half to keep many small appends cheap, or to the exact need if that is more:
        // from 4096, a need of 5000 reserves 6144 and a need of 10000 reserves 10000.
        size_t grown = out.capacity() + out.capacity() / 2;
        out.reserve(grown > at + size ? grown : at + size);
    }
    out.resize_uninitialized(at + size);
    std::memcpy(out.data() + at, data, size);
}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length)
{
    AppendBytes(*static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png)), data, length);
}
void OnPngFlush(png_structp) {}
void OnPngWriteError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
} // namespace

// Takes 8-bit RGBA pixels with alpha, RGB without. An empty out accompanies each failure.
bool EncodePNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool alpha,
               dynamic_array<uint8_t>& out)
{
    out.clear();
    if (!pixels || width <= 0 || height <= 0)
        return false;
    out.reserve(4096);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnPngWriteError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    // A library error can strike after part of the file has been appended, so out is emptied
    // again.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, &OnPngWrite, &OnPngFlush);
    // Level 1 is the fastest zlib compression, at the price of larger files.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Writes the last memory row first, since images are held bottom-up and PNG stores the top row
    // first.
    for (int32_t y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * size_t(rowBytes)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !out.empty();
}

bool EncodeJPG(const uint8_t* rgb, int32_t width, int32_t height, int32_t rowBytes, int32_t quality,
               dynamic_array<uint8_t>& out)
{
    out.clear();
    if (!rgb || width <= 0 || height <= 0)
        return false;
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &OnJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Reached through OnJpegError, which has already logged the reason.
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Picks its defaults from in_color_space, so that field has to be set before; the quality in
    // turn has to follow the defaults or it would be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, FALSE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // For a height of 4, scanline 0 is taken from memory row 3, which puts the top row first
        // in the file.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(height - 1 - int32_t(info.next_scanline)) * size_t(rowBytes));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The library owns neither the buffer nor its release: it allocates with malloc and leaves the
    // free to us. The size is final only after jpeg_finish_compress.
    AppendBytes(out, buffer, size);
    std::free(buffer);
    return !out.empty();
}

// Expects packed float rows, since there is no row length parameter: 3 or 4 floats per pixel with
// no gap between rows.
bool EncodeEXR(const float* pixels, int32_t width, int32_t height, int32_t channels, uint32_t flags,
               dynamic_array<uint8_t>& out)
{
    out.clear();
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4))
        return false;
    // Planar channels, rows from the last to the first, stored A, B, G, R.
    const size_t count = size_t(width) * size_t(height);
    dynamic_array<float> planes(kMemTempAlloc);
    planes.resize_uninitialized(count * size_t(channels));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            // For a 2x2 RGB image, y = 0 and x = 1 read from float 9, the second pixel of the last
            // row, and write plane entries 1, 5 and 9.
            const float* p = pixels + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * size_t(channels);
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            for (int32_t c = 0; c < channels; ++c)
                planes[size_t(c) * count + i] = p[c];
        }
    float* channelPointers[4];
    EXRChannelInfo infos[4];
    int pixelTypes[4], requested[4];
    std::memset(infos, 0, sizeof infos);
    static const char* const kNames[4] = {"R", "G", "B", "A"};
    for (int32_t k = 0; k < channels; ++k)
    {
        // With 4 channels, k = 0 takes plane 3, which is A, and k = 3 takes plane 0, which is R.
        // Pointers, names and types must all follow this same order.
        const int32_t source = channels - 1 - k; // A, B, G, R (or B, G, R)
        channelPointers[k] = planes.data() + size_t(source) * count;
        std::strncpy(infos[k].name, kNames[source], 255);
        pixelTypes[k] = TINYEXR_PIXELTYPE_FLOAT;
        // The planes in memory are always float; this chooses what is stored in the file, half
        // unless bit 1 of flags is set.
        requested[k] = (flags & 1) ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
    }
    EXRImage image;
    InitEXRImage(&image);
    image.num_channels = channels;
    image.images = reinterpret_cast<unsigned char**>(channelPointers);
    image.width = width;
    image.height = height;
    // The header points at local arrays, so it must not be passed to FreeEXRHeader, which would
    // try to free them.
    EXRHeader header;
    InitEXRHeader(&header);
    header.num_channels = channels;
    header.channels = infos;
    header.pixel_types = pixelTypes;
    header.requested_pixel_types = requested;
    // If several bits are set the first match wins: flags 6 selects ZIP, not RLE.
    header.compression_type = (flags & 2)   ? TINYEXR_COMPRESSIONTYPE_ZIP
                              : (flags & 4) ? TINYEXR_COMPRESSIONTYPE_RLE
                              : (flags & 8) ? TINYEXR_COMPRESSIONTYPE_PIZ
                                            : TINYEXR_COMPRESSIONTYPE_NONE;
    unsigned char* memory = nullptr;
    const char* error = nullptr;
    const size_t size = SaveEXRImageToMemory(&image, &header, &memory, &error);
    if (error)
        FreeEXRErrorMessage(error);
    if (size && memory)
        AppendBytes(out, memory, size);
    std::free(memory);
    return !out.empty();
}

// ---------------------------------------------------------------- textures

namespace
{
// An 8x8 red question mark on white; rows from the bottom up.
const char* const kFallbackRows[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW",
                                      "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};

// Decodes into the texture's own memory. On false the texture may already have a new size and
// format or partly written pixels, which the caller replaces with the fallback image.
bool DecodeWith(Texture2D& texture, const uint8_t* data, size_t length, int32_t format)
{
    ImageDecoder* decoder = CreateImageDecoder(data, length);
    if (!decoder)
        return false;
    bool ok = !decoder->Failed() && decoder->GetWidth() > 0 && decoder->GetHeight() > 0;
    if (ok)
    {
        const bool mipmapped = (texture.GetInitFlags() & kTextureInitMipmap) || texture.HasMipMap();
        // Storage is kept if size and format already fit; otherwise the texture is set up again,
        // with mipmaps if it had or wanted them, and without a fill because decoding writes the
        // pixels.
        const bool sameSize = texture.GetSharedData() && texture.GetDataWidth() == decoder->GetWidth() &&
                              texture.GetDataHeight() == decoder->GetHeight();
        if (!sameSize || texture.GetTextureFormat() != format)
            ok = texture.InitTexture(decoder->GetWidth(), decoder->GetHeight(), format,
                                     (mipmapped ? kTextureInitMipmap : 0u) | kTextureInitNoFill, 1, -1);
        ImageReference destination;
        // Passing true for flip puts the top row of the file into the last row of the texture.
        ok = ok && texture.GetImageReference(destination, 0, 0) &&
             decoder->Decode(destination.GetImageData(), destination.GetRowBytes(), true, format);
    }
    DestroyImageDecoder(decoder);
    return ok;
}
} // namespace

// Data that is missing, unknown or damaged still gives true, with the 8x8 fallback image in the
// texture, so the result does not tell whether the file was decoded.
bool DecodeImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, int32_t compress,
                            bool markNonReadable)
{
    // Compressing into DXT5 needs a device that samples it; nothing here
    // compresses, so the request decodes plainly.
    texture.UnshareTextureData();
    bool ok = false;
    if (data && length)
    {
        // The formats match what the decoders accept: JPEG has no alpha and uses 3 bytes, while
        // PngDecoder handles only 4-byte formats.
        if (data[0] == 0xFF)
            ok = DecodeWith(texture, data, length, kTexFormatRGB24);
        else if (data[0] == 0x89)
            ok = DecodeWith(texture, data, length, kTexFormatARGB32);
    }
    if (!ok)
    {
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1))
            return false;
        ImageReference image;
        if (texture.GetImageReference(image, 0, 0))
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                {
                    uint8_t* p = image.GetRowPtr(y) + x * 3;
                    // Row 0 is the bottom one, the dot of the question mark: x = 3 gives 255, 0, 0
                    // and x = 0 gives 255, 255, 255.
                    const bool red = kFallbackRows[y][x] == 'R';
                    p[0] = 255;
                    p[1] = red ? 0 : 255;
                    p[2] = red ? 0 : 255;
                }
    }
    if (IsCompressedTextureFormat(texture.GetTextureFormat()) && texture.GetTextureFormat() <= kTexFormatDXT5)
        return false;
    if (markNonReadable)
        texture.MarkUnreloadable();
    return true;
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, int32_t compress,
                          bool markNonReadable)
{
    if (!DecodeImageIntoTexture(texture, data, length, compress, markNonReadable))
        return false;
    // Runs after decoding because the mipmaps are derived from the pixels just written.
    texture.RebuildMipMapsAndUpload();
    return true;
}

// The meaning of flags depends on kind: the quality for JPG, the storage and compression bits of
// EncodeEXR for EXR, and nothing for PNG.
bool EncodeTextureToImage(Texture2D& texture, dynamic_array<uint8_t>& out, int32_t kind, uint32_t flags)
{
    const int32_t format = texture.GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        LogReport("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture "
                  "formats.",
                  0, __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
        return false;
    }
    ImageReference source;
    if (!texture.GetImageReference(source, 0, 0))
    {
        LogReport("Unable to retrieve image reference", 0, __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
        return false;
    }
    const int32_t w = source.GetWidth(), h = source.GetHeight();
    bool ok = false;
    if (kind == kImageKindPNG || kind == kImageKindJPG)
    {
        // Alpha survives only in a PNG from a format that has it. A texture already in the target
        // format is encoded from its own memory, others through a converted copy.
        const int32_t target = kind == kImageKindPNG && HasAlphaChannel(format) ? kTexFormatRGBA32 : kTexFormatRGB24;
        if (format == target)
            ok = kind == kImageKindPNG
                     ? EncodePNG(source.GetImageData(), w, h, source.GetRowBytes(), target == kTexFormatRGBA32, out)
                     : EncodeJPG(source.GetImageData(), w, h, source.GetRowBytes(), int32_t(flags), out);
        else
        {
            Image converted(w, h, target);
            BlitImage(source, converted, kImageBlitCopy);
            ok = kind == kImageKindPNG
                     ? EncodePNG(converted.GetImageData(), w, h, converted.GetRowBytes(), target == kTexFormatRGBA32,
                                 out)
                     : EncodeJPG(converted.GetImageData(), w, h, converted.GetRowBytes(), int32_t(flags), out);
        }
    }
    else if (kind == kImageKindEXR)
    {
        if (!IsEXREncodableFormat(format))
        {
            LogReport("Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.",
                      0, __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
            return false;
        }
        const bool alpha = HasAlphaChannel(format);
        // EXR encoding reads floats, so half formats are widened here, and the channel count
        // passed on has to match the chosen format.
        Image converted(w, h, alpha ? kTexFormatRGBAFloat : kTexFormatRGBFloat);
        BlitImage(source, converted, kImageBlitCopy);
        ok = EncodeEXR(reinterpret_cast<const float*>(converted.GetImageData()), w, h, alpha ? 4 : 3, flags, out);
    }
    // The early returns above have logged their own reason; this covers failures inside the
    // encoders.
    if (!ok)
    {
        char message[64];
        std::snprintf(message, sizeof message, "Failed to encode to %s",
                      kind == kImageKindPNG   ? "PNG"
                      : kind == kImageKindJPG ? "JPG"
                                              : "EXR");
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
    }
    return ok;
}
