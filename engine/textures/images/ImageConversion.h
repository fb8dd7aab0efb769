#pragma once
// Image conversion: PNG and JPEG files into Texture2D contents, and a
// texture's pixels into PNG, JPEG or EXR bytes. Decoding and encoding go
// through libpng, libjpeg-turbo and tinyexr behind the decoder objects below;
// library errors end the one call and never escape.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class Texture2D;

enum ImageKind : int32_t
{
    kImageKindPNG = 0,
    kImageKindJPG = 1,
    kImageKindEXR = 2,
};

// A decoder over bytes in memory. Start reads the header; a decoder that
// fails sets its failed flag, width and height 0, and later calls do nothing.
class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;
    void Start(const uint8_t* data, size_t size)
    {
        m_Data = data;
        m_Remaining = size;
        ReadHeader();
    }
    // Writes width x height pixels of `format` (4 RGBA32, 5 ARGB32, 14 BGRA32
    // for PNG; 3, 4, 5, 8, 14 for JPEG); with `flip` the file's first row
    // becomes the last destination row.
    virtual bool Decode(uint8_t* destination, int32_t rowBytes, bool flip, int32_t format) = 0;
    bool Failed() const { return m_Failed; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    // Copies min(asked, remaining) bytes and advances.
    size_t Read(uint8_t* destination, size_t count);

protected:
    virtual void ReadHeader() = 0;
    void Fail()
    {
        m_Failed = true;
        m_Width = m_Height = 0;
    }
    const uint8_t* m_Data = nullptr;
    size_t m_Remaining = 0;
    bool m_Failed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// Makes a decoder for the data's signature (0xFF JPEG, 0x89 PNG); null for others.
ImageDecoder* CreateImageDecoder(const uint8_t* data, size_t size);
void DestroyImageDecoder(ImageDecoder* decoder);

// Decodes an EXR file into RGBA floats (rows as stored); false on any error.
bool DecodeEXRImage(const uint8_t* data, size_t size, dynamic_array<float>& rgba, int32_t& width, int32_t& height);

// Encoders over raw pixels (rows bottom-up: the last row is written first).
bool EncodePNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool alpha,
               dynamic_array<uint8_t>& out);
bool EncodeJPG(const uint8_t* rgb, int32_t width, int32_t height, int32_t rowBytes, int32_t quality,
               dynamic_array<uint8_t>& out);
// `rgba` holds width x height pixels of 3 or 4 floats (`channels`).
bool EncodeEXR(const float* pixels, int32_t width, int32_t height, int32_t channels, uint32_t flags,
               dynamic_array<uint8_t>& out);

bool DecodeImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, int32_t compress,
                            bool markNonReadable);
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, int32_t compress,
                          bool markNonReadable);
bool EncodeTextureToImage(Texture2D& texture, dynamic_array<uint8_t>& out, int32_t kind, uint32_t flags);
