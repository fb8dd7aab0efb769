/*
 * Holds the single capabilities record of the process and answers questions from it: whether a
 * graphics format can serve a usage, whether a device meets the player's minimum, and whether
 * texture data must be decompressed first. A back-end writes the raw fields through GetGfxCaps.
 * InitDeferredPathSupport then derives the cached tables and deferred flags from them and tells
 * the listeners, so it has to run after the filling. ResetGfxCaps puts the defaults back.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstdio>

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/GlobalCallbacks.h"

namespace
{
GraphicsCaps s_Caps;
}

GraphicsCaps& GetGfxCaps()
{
    return s_Caps;
}

void ResetGfxCaps()
{
    s_Caps.ResetDeviceStrings();
    // The object is overwritten in place, so references handed out by GetGfxCaps stay valid and
    // read the defaults from here on.
    s_Caps = GraphicsCaps();
}

void GraphicsCaps::ResetDeviceStrings()
{
    // The list holds pointers because an initializer list of values would copy the strings, and
    // only the copies would be released.
    for (CoreString* text :
         {&rendererString, &vendorString, &driverVersionString, &fixedVersionString, &driverLibraryString})
        text->release_storage();
}

GraphicsFormat GraphicsCaps::GetCompatibleFormat(GraphicsFormat format, uint32_t usageBit) const
{
    if (format == kFormatNone || format >= kGraphicsFormatCount)
        return kFormatNone;
    // Every chain in the descriptor table ends at 0 within a few steps; the
    // bound only guards against a table edited into a loop.
    for (int step = 0; step < int(kGraphicsFormatCount) && format != kFormatNone; ++step)
    {
        // A usageBit with several bits set is met by any one of them.
        if (formatUsage[format] & usageBit)
            return format;
        format = GraphicsFormat(GetGraphicsFormatDesc(format).fallbackFormat);
    }
    return kFormatNone;
}

namespace
{
bool FormatHasUsage(const GraphicsCaps& caps, GraphicsFormat format, uint32_t bit, int mode)
{
    // Only the upper bound is tested, to keep the table index in range; kFormatNone is answered by
    // its own table entry.
    if (format >= kGraphicsFormatCount)
        return false;
    if (caps.formatUsage[format] & bit)
        return true;
    return mode == 1 && caps.GetCompatibleFormat(format, bit) != kFormatNone;
}
} // namespace

bool GraphicsCaps::IsFormatSupported(GraphicsFormat format, int usageKind, int mode) const
{
    if (usageKind < 0 || usageKind > 3)
        return false;
    // Kind 0 tests bit 3 (value 8) and kind 3 tests bit 6 (value 64).
    return FormatHasUsage(*this, format, 1u << (kFormatUsageKindBit0 + uint32_t(usageKind)), mode);
}

bool GraphicsCaps::IsFormatSampleSupported(GraphicsFormat format, int mode) const
{
    return FormatHasUsage(*this, format, kFormatUsageSample, mode);
}

bool GraphicsCaps::IsFormatRandomWriteSupported(GraphicsFormat format, int mode) const
{
    return FormatHasUsage(*this, format, kFormatUsageRandomWrite, mode);
}

namespace
{
CoreString FormatCapsMessage(const char* format, const CoreString& renderer, int major, int minor)
{
    char text[512];
    // A format that names only the renderer leaves the two version numbers unused, and text beyond
    // 511 characters is cut off.
    std::snprintf(text, sizeof(text), format, renderer.c_str(), major, minor);
    return CoreString(text, kMemGfxDevice);
}
} // namespace

CoreString GraphicsCaps::CheckGPURequirements(int renderer, int activeColorSpace) const
{
    const bool nullDevice = renderer == 0 || renderer == 4;
    if (!hasSRGBTextures && !nullDevice && activeColorSpace == 1)
        return FormatCapsMessage("Your GPU (%s) or driver doesn't support linear rendering", rendererString, 0, 0);
    // Other renderers have no version minimum, and the empty string accepts them.
    if (renderer != 8 && renderer != 11 && renderer != 17)
        return CoreString(kMemGfxDevice);
    const int major = gles.glMajorVersion;
    const int minor = gles.glMinorVersion;
    // One number makes versions comparable: 3.1 becomes 31, which fails the desktop minimum of 32
    // but passes the ES 3.1 test. This relies on minor versions below 10.
    const int version = 10 * major + minor;
    const char* failure = nullptr;
    if (renderer == 17)
    {
        if (version < 32)
            failure = "OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i";
    }
    else
    {
        switch (gles.apiLevel)
        {
        case 3:
        case 4:
            if (version <= 30)
                failure = "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i";
            break;
        case 1:
            if (version <= 19)
                failure = "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i";
            break;
        case 2:
            // Version 0 means no version was recorded, so this message leaves the numbers out.
            if (version == 0)
                failure = "Your GPU (%s) or driver doesn't support OpenGL ES 3";
            else if (version <= 29)
                failure = "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i";
            break;
        default:
            break;
        }
    }
    if (failure == nullptr)
        return CoreString(kMemGfxDevice);
    return FormatCapsMessage(failure, rendererString, major, minor);
}

void GraphicsCaps::InitDeferredPathSupport(int renderer, int32_t physicalMemoryMB)
{
    for (int format = 0; format < kTexFormatCount; ++format)
        supportsTextureFormat[format] = SupportsTextureFormat(format);
    for (int format = 0; format < kRenderTextureFormatValues; ++format)
        supportsRenderTextureFormat[format] = SupportsRenderTextureFormat(format);
    // Any shader capability from bit 7 upward is enough on the shader side;
    // the low bits alone describe too small a shader level.
    renderPath2Supported = (shaderCaps & ~0x7Fu) != 0 && SupportsRenderTextureFormat(kRTFormatDepth) &&
                           (physicalMemoryMB == 0 || physicalMemoryMB >= 450);
    // Path 3 needs at least four render targets and everything path 2 needs, so 449 MB of known
    // memory rules out both.
    renderPath3Supported = renderPath2Supported && maxMRTs > 3;
    if (renderer == 16)
        renderPath3Supported = renderPath3Supported && hasMetalFeatureSet1;
    // Callbacks run after the tables and flags are set, so listeners read finished values.
    GetGlobalCallbacks().graphicsCapsReady.Invoke();
    // The engine's own listeners (the crash report's renderer copy among
    // them) hear it too.
    GetEngineEventCallbacks().graphicsCapabilitiesKnown().Invoke();
    // The record is final: whether the device draws instanced is decided.
    GetGlobalCallbacks().instancingSupportChanged.Invoke();
}

bool NeedsDecompressionOnDevice(int32_t format)
{
    const bool family =
        (format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59);
    // While the record still has its defaults no format can be sampled, so every format in these
    // ranges reports true; formats outside them, such as 13, always report false.
    return family && !GetGfxCaps().SupportsTextureFormat(format);
}
