#include "platform/host/FrameCapture.h"

#include "platform/mtl/Drawable.h"
#include "platform/mtl/Texture.h"

#include <cstdio>
#include <png.h>
#include <utility>

namespace plat::host
{
bool ReadDrawablePixels(const mtl::Drawable& drawable, std::vector<uint8_t>* rgba)
{
    mtl::Texture* t = drawable.texture().get();
    if (!t || mtl::BytesPerPixel(t->pixelFormat()) != 4)
        return false;
    rgba->resize(size_t(t->width()) * t->height() * 4);
    if (!t->getBytes(rgba->data(), size_t(t->width()) * 4, mtl::Region::Make2D(0, 0, t->width(), t->height()), 0))
        return false;
    if (t->pixelFormat() == mtl::kPixelFormatBGRA8Unorm || t->pixelFormat() == mtl::kPixelFormatBGRA8Unorm_sRGB)
        for (size_t i = 0; i + 3 < rgba->size(); i += 4)
            std::swap((*rgba)[i], (*rgba)[i + 2]);
    return true;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, bool bottomUp)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        rgba.size() != size_t(width) * size_t(height) * 4)
        return false;
    // A capture shows what the screen shows: the display ignores the frame's
    // alpha, so the file carries colour only and every viewer sees it opaque.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3)
    {
        rgb[o] = rgba[i];
        rgb[o + 1] = rgba[i + 1];
        rgb[o + 2] = rgba[i + 2];
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // Captures are read back (by tests, by people looking at a run), never
    // shipped: the fast encoding writes the same pixels in a fraction of the
    // time, the file a little larger.
    image.flags = PNG_IMAGE_FLAG_FAST;
    png_int_32 stride = bottomUp ? -png_int_32(width * 3) : png_int_32(width * 3);
    std::string tmp = path + ".tmp";
    if (!png_image_write_to_file(&image, tmp.c_str(), 0, rgb.data(), stride, nullptr))
    {
        std::remove(tmp.c_str());
        return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    if (image.width > 16384 || image.height > 16384)
    {
        png_image_free(&image);
        return false;
    }
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr))
        return false;
    *width = int(image.width);
    *height = int(image.height);
    return true;
}
} // namespace plat::host
