// Downloads into textures: WWW's texture from PNG and JPEG bodies served on
// 127.0.0.1, the texture that is not readable, what an unfinished or failed
// download gives, and the image-conversion calls scripts make directly.
#include <gtest/gtest.h>

#include <png.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "System/Exception.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/images/ImageConversion.h"
#include "engine/web/TextureScriptBindings.h"
#include "engine/web/WebRequestBindings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebTestSupport.h"
#include "web/Texture2D.h"
#include "web/WWW.h"

namespace
{
using OrvexEngine::ImageConversion;
using ScriptTexture = OrvexEngine::Texture2D;
using Bytes = zaltro::Array<uint8_t>;

// The u8 text has to be valid UTF-8; the tests pass URLs through here.
Ref<System::String> S(const std::string& text)
{
    return System::String::FromUtf8(text);
}

// An RGBA PNG written with libpng itself, rows top first.
std::string RgbaPng(int width, int height, const std::vector<uint8_t>& rgba)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng keeps the address of out as its io pointer and the callback appends each chunk there,
    // so out has to stay in place until the last write is done.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n)
        { static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(d), n); },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed with no padding at four bytes a pixel, so row y begins at y * width * 4. For
    // the 3 x 2 image, row 1 begins at byte 12, and rgba must hold 24 bytes.
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Reaches the engine object through the pointer the script object caches. The cast gives null when
// that object is of another type, but the script reference itself must not be null.
Texture2D* Native(const Ref<ScriptTexture>& texture)
{
    return dynamic_object_cast<Texture2D>(reinterpret_cast<Object*>(texture->m_CachedPtr));
}

// Pixels of the engine texture, row 0 at the bottom.
std::vector<ColorRGBA32> Pixels(Texture2D& t)
{
    // GetPixels32 writes through a bare pointer, so the buffer gets its full size first, one
    // element for each pixel.
    std::vector<ColorRGBA32> out(size_t(t.GetDataWidth()) * size_t(t.GetDataHeight()));
    EXPECT_TRUE(t.GetPixels32(0, 0, t.GetDataWidth(), t.GetDataHeight(), 0, 0, out.data()));
    return out;
}

// Copies the bytes one by one. An empty string gives an array of length zero, not a null
// reference, and the test of loading no bytes depends on that.
Ref<Bytes> ToArray(const std::string& bytes)
{
    auto a = Bytes::New(static_cast<int64_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        (*a)[static_cast<int64_t>(i)] = static_cast<uint8_t>(bytes[i]);
    return a;
}

// Runs fn and turns a managed exception into "Class: message", so that a test can compare one
// string or only its start. An exception of another kind passes through to the test framework.
template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

class WwwTexture : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs anew for each test, so these calls are repeated when several tests share a
        // process.
        StartWebRequestSystem();
        RegisterWebRequestInternalCalls();
        RegisterTextureScriptInternalCalls();
        // 3 x 2, top row first as the file stores it.
        m_Png = RgbaPng(3, 2, {255, 0,  0,  255, 0,  255, 0,  255, 0,   0,   255, 255, //
                               10,  20, 30, 40,  50, 60,  70, 80,  255, 255, 255, 0});
        // One flat colour over 16 x 8 pixels, 384 bytes in all. Without edges, JPEG's loss stays
        // small enough for a narrow tolerance.
        std::vector<uint8_t> rgb(16 * 8 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3)
        {
            rgb[i] = 200;
            rgb[i + 1] = 100;
            rgb[i + 2] = 50;
        }
        dynamic_array<uint8_t> jpeg(kMemTempAlloc);
        EXPECT_TRUE(EncodeJPG(rgb.data(), 16, 8, 16 * 3, 95, jpeg));
        // The encoder's buffer is local to SetUp, while the handler answers later, so the bytes
        // are copied into the fixture.
        m_Jpeg.assign(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
        // The handler captures this and reads m_Png when a request arrives, not when it is
        // registered.
        m_Server.On("/image.png", [this](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                    { s.Send(LoopbackHttpServer::Response(200, m_Png, "Content-Type: image/png\r\n")); });
        m_Server.On("/photo.jpg", [this](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                    { s.Send(LoopbackHttpServer::Response(200, m_Jpeg, "Content-Type: image/jpeg\r\n")); });
        m_Server.On("/text", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                    { s.Send(LoopbackHttpServer::Response(200, "not an image")); });
        // The delay keeps the answer back long enough for a test to ask for the texture while the
        // download is still under way.
        m_Server.On("/slow",
                    [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                    {
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                        s.Send(LoopbackHttpServer::Response(200, "late"));
                    });
    }

    // Starts a download and pumps the main thread until it no longer waits. A pump that gives up
    // records a failure, yet the request is still returned, so callers check what they take from
    // it.
    Ref<OrvexEngine::WWW> Fetch(const std::string& path)
    {
        auto www = zaltro::New<OrvexEngine::WWW>(S(m_Server.URL(path)));
        EXPECT_TRUE(PumpMainThreadUntil([&] { return !www->get_keepWaiting(); }));
        return www;
    }

    LoopbackHttpServer m_Server;
    std::string m_Png, m_Jpeg;
};

TEST_F(WwwTexture, PngAndJpegBodiesBecomeTextures)
{
    auto www = Fetch("/image.png");
    Ref<ScriptTexture> texture = www->get_texture();
    // An assertion that ends the test, because the lines below dereference the texture.
    ASSERT_TRUE(texture.get());
    // The texture takes the image's size, not the 2 x 2 it was made with.
    EXPECT_EQ(texture->get_width(), 3);
    EXPECT_EQ(texture->get_height(), 2);
    Texture2D* native = Native(texture);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->IsReadable());
    const std::vector<ColorRGBA32> got = Pixels(*native);
    // The index is row * 3 + column, counted from the bottom. The red pixel that comes first in
    // the file therefore lands at index 3, and the file's fourth pixel, 10 20 30 40, at index 0.
    const ColorRGBA32 expected[] = {
        {10, 20, 30, 40}, {50, 60, 70, 80}, {255, 255, 255, 0}, // the file's last row is row 0
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
    };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], expected[i]) << "pixel " << i;

    // Asked for one that is not readable: same pixels on the device, none for scripts.
    Ref<ScriptTexture> sealed = www->GetTexture(true);
    ASSERT_TRUE(sealed.get());
    EXPECT_EQ(sealed->get_width(), 3);
    EXPECT_FALSE(Native(sealed)->IsReadable());
    www->Dispose();

    auto photo = Fetch("/photo.jpg");
    Ref<ScriptTexture> picture = photo->get_texture();
    ASSERT_TRUE(picture.get());
    EXPECT_EQ(picture->get_width(), 16);
    EXPECT_EQ(picture->get_height(), 8);
    // JPEG is lossy, so red may come back as anything from 196 to 204. It carries no alpha, so
    // alpha has to be exactly 255.
    for (const ColorRGBA32& p : Pixels(*Native(picture)))
    {
        EXPECT_NEAR(p.r, 200, 4);
        EXPECT_NEAR(p.g, 100, 4);
        EXPECT_NEAR(p.b, 50, 4);
        EXPECT_EQ(p.a, 255);
    }
    photo->Dispose();
}

TEST_F(WwwTexture, UnfinishedFailedAndNonImageDownloads)
{
    // Not done yet: a fresh 2 x 2 texture and the error in the log.
    auto slow = zaltro::New<OrvexEngine::WWW>(S(m_Server.URL("/slow")));
    {
        // The capture begins before the getter is called, since the getter itself writes the
        // message looked for below.
        LogCapture log;
        Ref<ScriptTexture> early = slow->get_texture();
        ASSERT_TRUE(early.get());
        EXPECT_EQ(early->get_width(), 2);
        EXPECT_EQ(early->get_height(), 2);
        EXPECT_NE(log.Take().find("has not completed the download yet"), std::string::npos);
    }
    // The slow answer is awaited before Dispose, so this request is finished before the next case
    // begins.
    ASSERT_TRUE(PumpMainThreadUntil([&] { return !slow->get_keepWaiting(); }));
    slow->Dispose();

    // A body that is not an image still gives the texture (the placeholder).
    auto text = Fetch("/text");
    Ref<ScriptTexture> placeholder = text->get_texture();
    ASSERT_TRUE(placeholder.get());
    // Width 8 tells the placeholder from the 2 x 2 texture an unfinished download gives.
    EXPECT_EQ(placeholder->get_width(), 8);
    text->Dispose();

    // A network error gives none.
    auto refused =
        zaltro::New<OrvexEngine::WWW>(S("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/x.png"));
    // Nothing listens on the port, so the connection fails. Waiting has to end on failure too, or
    // the pump would not succeed.
    ASSERT_TRUE(PumpMainThreadUntil([&] { return !refused->get_keepWaiting(); }));
    EXPECT_FALSE(refused->get_texture().get());
    refused->Dispose();
}

TEST_F(WwwTexture, ImageConversionCalls)
{
    // Made 4 x 4 on purpose: the width of 3 checked below can only come from the loaded image.
    Ref<ScriptTexture> texture = zaltro::New<ScriptTexture>(4, 4);
    EXPECT_TRUE(ImageConversion::LoadImage(texture, ToArray(m_Png)));
    EXPECT_EQ(texture->get_width(), 3);
    EXPECT_TRUE(Native(texture)->IsReadable());
    // Encoding gives a PNG file of the same pixels.
    Ref<Bytes> png = ImageConversion::EncodeToPNG(texture);
    ASSERT_TRUE(png.get());
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is settled first, so that indices 0 to 7 exist when the signature is compared.
    ASSERT_GT(png->get_Length(), 8);
    for (int64_t i = 0; i < 8; ++i)
        EXPECT_EQ((*png)[i], signature[i]);
    Ref<ScriptTexture> again = zaltro::New<ScriptTexture>(2, 2);
    EXPECT_TRUE(ImageConversion::LoadImage(again, png, false));
    // PNG is lossless, so the round trip must give equal pixels, including the colour of the one
    // with alpha 0. Comparing the vectors also compares their pixel counts.
    EXPECT_EQ(Pixels(*Native(again)), Pixels(*Native(texture)));

    // Bytes of another kind load the 8 x 8 red-on-white placeholder; no bytes load nothing.
    EXPECT_TRUE(ImageConversion::LoadImage(again, ToArray("GIF89a")));
    EXPECT_EQ(again->get_width(), 8);
    EXPECT_EQ(again->get_height(), 8);
    size_t red = 0;
    for (const ColorRGBA32& p : Pixels(*Native(again)))
    {
        EXPECT_EQ(p.r, 255);
        EXPECT_EQ(p.g, p.b);
        EXPECT_TRUE(p.g == 0 || p.g == 255);
        // Red is 255 throughout, so green decides: 0 means a red pixel and adds one, 255 means
        // white and adds nothing.
        red += p.g == 0;
    }
    EXPECT_GT(red, 0u);
    // The refused load must leave the texture as it was, which is why the width is still 8 from
    // the placeholder.
    EXPECT_FALSE(ImageConversion::LoadImage(again, ToArray("")));
    EXPECT_EQ(again->get_width(), 8);

    Ref<ScriptTexture> sealed = zaltro::New<ScriptTexture>(2, 2);
    EXPECT_TRUE(ImageConversion::LoadImage(sealed, ToArray(m_Png), true));
    // Only the start is compared, as rfind with position 0 matches nowhere else. The texture was
    // loaded as not readable, so there are no pixels to encode.
    EXPECT_EQ(Raised([&] { ImageConversion::EncodeToPNG(sealed); }).rfind("OrvexException: Texture '", 0), 0u);
    EXPECT_EQ(Raised([&] { ImageConversion::EncodeToPNG(Ref<ScriptTexture>()); }).rfind("NullReferenceException", 0),
              0u);
    EXPECT_EQ(Raised([&] { zaltro::New<ScriptTexture>(-1, 2); }),
              "OrvexException: Failed to create texture because of invalid parameters.");
}
} // namespace
