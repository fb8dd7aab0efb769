/*
 * Turns a texture kind into an engine texture by looking up a row of settings and applying them to
 * a new object. The row fixes format, usage, colour space and filtering, so a new kind needs only
 * its own case in the lookup. The pixels are cleared on the CPU first and uploaded after that, so
 * both copies start at zero.
 */
#include "Runtime/GI/Enlighten/GISystemTextures.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"

namespace
{
struct KindRow
{
    const char* suffix;
    int32_t format;
    int32_t usage;
    int32_t colorSpace;
    bool pointFilter;
};

// Clears `known` for a kind without a case, 8 included, yet still returns a usable RGBA32 row, so
// the caller can report the kind and carry on.
KindRow RowOf(int32_t kind, bool& known)
{
    known = true;
    switch (kind)
    {
    case 0:
        return {" Charting", kTexFormatRGBA32, 0, 1, true};
    case 1:
        return {" Albedo", kTexFormatRGBA32, 0, 1, true};
    case 2:
        return {" Emissive fp16", kTexFormatRGBAHalf, 0, 0, true};
    case 3:
        // Both the suffix and the format depend on the device here, so code that writes the texels
        // must go by the texture's actual format.
        if (GetGfxCaps().SupportsTextureFormat(kTexFormatRGB9e5Float))
            return {" Irradiance RGB9e5", kTexFormatRGB9e5Float, 0, 0, false};
        return {" Irradiance RGBM", kTexFormatRGBA32, 2, 0, false};
    case 4:
        return {" Directionality RGBM", kTexFormatRGBA32, 2, 0, false};
    case 5:
        return {" Baked", kTexFormatRGBA32, 2, 1, false};
    case 6:
        return {" Baked Dir", kTexFormatRGBA32, 0, 1, false};
    case 7:
        return {" Input Workspace", kTexFormatRGBA32, 0, 1, true};
    case 9:
        return {" Baked Albedo", kTexFormatARGB32, 0, 1, true};
    case 10:
        return {" Baked Emissive fp16", kTexFormatRGBAHalf, 0, 0, true};
    case 11:
        return {" Baked Charting", kTexFormatRGBA32, 0, 1, true};
    case 12:
        return {" Baked Texel Validity", kTexFormatRGBA32, 0, 1, true};
    default:
        known = false;
        return {"", kTexFormatRGBA32, 0, 1, false};
    }
}
} // namespace

Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t kind)
{
    bool known = true;
    const KindRow row = RowOf(kind, known);
    if (!known)
        LogReport("Explicitly handle all the GI texture types in BuildSystemTexture.", 0, "", 0, kLogModeError);
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemBaseObject);
    texture->SetHideFlags(61);
    if (!texture->InitTexture(width, height, row.format, 0, 1, 1))
    {
        // The object already exists when its storage fails, so it is destroyed here rather than
        // left behind.
        DestroyObjectWithChecks(texture);
        return nullptr;
    }
    // A 64 by 32 texture of kind 1 is named "Orvex GI (64x32) Albedo".
    texture->SetName((FormatString("Orvex GI (%dx%d)", width, height) + row.suffix).c_str());
    texture->SetUsageMode(row.usage);
    texture->SetWrapMode(1);
    texture->SetStoredColorSpaceNoApply(row.colorSpace);
    texture->UnshareTextureData();
    if (SharedTextureData* data = texture->GetSharedData())
        std::memset(data->GetData(), 0, data->GetDataSize());
    if (GetGfxDevicePtr())
        texture->UploadToGPU();
    // Rows without the flag keep the filter mode the new texture came with.
    if (row.pointFilter)
        texture->SetFilterMode(0);
    return texture;
}
