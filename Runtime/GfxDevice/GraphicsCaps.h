#pragma once
// The process-wide capabilities record: filled once by the back-end while the
// device is created and read-only afterwards. The common part comes first,
// then the OpenGL ES block the OpenGL ES back-end fills.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "engine/core/strings/CoreString.h"

// Format usage bits of `textureFormatCaps`.
constexpr uint32_t kFormatUsageSample = 2;
constexpr uint32_t kFormatUsageRandomWrite = 4;
constexpr uint32_t kFormatUsageRender = 8;
// Usage kinds 0..3 of the per-graphics-format word test bits 3..6 (kind 0:
// render target, the same bit as kFormatUsageRender).
constexpr uint32_t kFormatUsageKindBit0 = 3;

struct GraphicsCapsGLES
{
    int32_t apiLevel = 0;
    bool forceClamped = false;
    int32_t maxVertexAttributes = 0;
    int32_t maxSamples = 1;
    bool hasVertexTextureFetch = false;
    int32_t maxUniformBufferBindings = 0;
    // 0 on OpenGL ES 2.0, 1 on most levels, up to 4 from desktop 4.0.
    int32_t maxTransformFeedbackBuffers = 0;
    int32_t maxShaderStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t glesVersionFromString = 0;
    int32_t supportedProgramTypes[10] = {};
    int32_t supportedProgramTypeCount = 0;
    int32_t uploadBufferTarget = 1;
    // The smallest GL buffer the buffer pool makes, in bytes.
    uint64_t minBufferSize = 64;
    // 0, or 4 (RGB565) when the default framebuffer is 5-6-5.
    int32_t defaultRenderTextureFormat = 0;
    // Target used to bind framebuffers for drawing.
    uint32_t drawFramebufferTarget = 0x8D40; // GL_FRAMEBUFFER
    bool isVideoCore = false;
    bool isPowerVR = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isNvidia = false;
    bool isAmd = false;
    bool isVivante = false;
    bool invalidateDontCareAttachments = false;
    bool clearDontCareAttachments = false;
    bool hasTextureSRGBDecode = false;
    bool hasFramebufferSRGBSwitch = false;
    bool hasTextureView = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    bool hasDebugOutput = false;
    bool hasFramebufferBlit = false;
    bool hasScaledMultisampleBlit = false;
    bool desktopWithoutES2Compatibility = false;
    bool hasSeparateReadDrawFramebuffers = false;
    bool hasInvalidateFramebuffer = false;
    bool hasDebugLabel = false;
    bool hasMRT = false;
    bool hasDepth24 = false;
    bool hasTextureSwizzle = false;
    bool hasTextureStorage = false;
    bool hasTextureBuffer = false;
    bool isESProfile = true;
    bool isAtLeastES3 = false;
    bool isGLESLevel = true;
    bool hasDirectStateAccess = false;
    bool hasDesktopContext = false;
    bool hasES2TextureStorage = false;
    bool hasSamplerObjects = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasCopyBuffer = false;
    bool isAtLeastES31 = false;
    bool hasDrawIndirect = false;
    bool hasBaseVertex = false;
    bool hasPackedDepthStencil = false;
    bool hasFenceSync = false;
    bool needsProgramPointSize = false;
    bool hasOVRMultiview = false;
    bool hasClipDistance = false;
    bool hasDepthClamp = false;
    bool hasHighPrecisionFragment = false;
    bool hasShaderTextureLod = false;
    bool hasTextureMaxLevel = false;
    // Depth textures are avoided (render-texture depth goes to
    // renderbuffers) on drivers whose depth cube maps are missing.
    bool avoidDepthTextures = false;
    bool isDesktopLevel = false;
    bool hasDisjointTimerQuery = false;
    bool hasES2CompatibilityFeatures = false;
    bool hasInternalFormatQuery = false;
    bool hasNVDepthNonlinear = false;
    bool hasRenderToMipLevels = false;
    bool hasUniformBuffers = false;
    bool hasMultisampleBlit = false;
    bool hasMultisampleAutoResolve = false;
    bool useRequestedUploadTarget = false;
    bool hasClearDepthf = false;
    bool hasBlendMinMax = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasNVCoverageSample = false;
    int32_t glMajorVersion = 0;
    int32_t glMinorVersion = 0;
};

struct GraphicsCaps
{
    // The device strings, renderer name first.
    CoreString rendererString{kMemString};
    CoreString vendorString{kMemString};
    CoreString driverVersionString{kMemString};
    CoreString fixedVersionString{kMemString};
    CoreString driverLibraryString{kMemString};

    // The shader requirement bits the device meets; bit 0 before a device
    // says more.
    uint32_t shaderCaps = 1;
    // Tier of the graphics settings' per-tier table; a back-end names its own
    // (0 or 1), the last tier until then.
    int32_t activeTier = 2;
    int32_t maxTextureUnits = 8;
    int32_t maxTextureSize = 2048;
    int32_t maxCubeMapSize = 2048;
    int32_t max3DTextureSize = 1;
    int32_t maxRenderTextureSize = 2048;
    int32_t maxMRTs = 1;
    int32_t maxAnisotropy = 1;
    int32_t npotTextureSupport = 0; // 0 none, 1 restricted, 2 full
    int32_t npotRenderTextureSupport = 0;
    // Compressed textures need power-of-two sides where support is restricted.
    bool compressedTexturesNeedPOT = false;
    bool hasMirrorOnceWrap = true;
    bool allowsPartialMipChain = true;
    bool hasAnisoFilter = false;
    bool hasSRGBTextures = false;
    bool has3DTextures = false;
    bool has2DArrayTextures = false;
    int32_t maxTextureArraySlices = 0;
    bool hasDepthTextures = false;
    // Depth drawn into a buffer that already holds depth (a deferred path's
    // forward objects into its surfaces' depth) goes down with a depth bias
    // of 1, so that the same objects' later draws pass the depth test.
    bool needsDepthBiasIntoExistingDepth = false;
    // Opaque objects gain nothing from front-to-back order on this device
    // (it hides surfaces itself): the default opaque sort leaves distance out.
    bool prefersUnsortedOpaques = false;
    // Lightmaps are kept RGBM-encoded on this device: the vertex-lit path
    // draws a lightmapped object's "VERTEXLMRGBM" passes, not "VERTEXLM".
    bool usesRGBMLightmaps = false;
    bool hasHalfFloatLinearFiltering = false;
    bool hasFloatLinearFiltering = false;
    bool hasShadowSamplers = false;
    bool hasNativeShadowMaps = false;
    bool hasNativeShadowFiltering = false;
    // Two feature flags every back-end sets: the first is consulted where the
    // OpenGL ES framebuffer cache picks a store action, the second by the
    // render loops.
    bool hasStoreActions = false;
    bool hasRenderLoopFeatures = false;
    // Soft (filtered) shadows are off on this device whatever the quality
    // level asks; the soft-shadow capability itself is bit 7 of `shaderCaps`.
    bool disableSoftShadows = false;
    bool hasMipMaxLevel = false;
    bool hasMipLevelBias = false;
    bool hasStereo = false;
    bool hasDesktopTextureFeatures = false;
    bool hasMultiview = false;
    bool hasMultiviewMSAA = false;
    // Sparse (partially resident) textures: 0 none, 1 available.
    int32_t hasSparseTextures = 0;
    bool hasInstancing = false;
    // Draws whose counts the device reads from a buffer.
    bool hasDrawIndirect = false;
    bool usesOpenGLDepthRange = false;
    // Render textures: which shapes a render texture may take, whether it may
    // keep a mip chain, and whether its depth or shadow-map formats are made
    // as depth textures without colour storage. Render textures already have
    // the screen's orientation where the API stores both bottom-up.
    bool hasCubeArrayTextures = false;
    bool hasRenderToCubemap = false;
    // Point lights keep their shadow distances in 8-bit ARGB cube maps (the
    // only choice); without it they take the first float format the device
    // draws into.
    bool pointShadowsInARGB32 = false;
    bool hasRenderTo3D = false;
    bool hasMipMappedRenderTextures = false;
    // Volume render textures keep one level even where others may keep a chain.
    bool excludes3DRenderTextureMips = false;
    // 2D-array render textures may be multisampled; shaders may read
    // multisampled 2D or 2D-array textures directly (no resolve needed).
    bool hasMultisampled2DArrayRenderTextures = false;
    bool samplesMultisampled2DTextures = false;
    bool samplesMultisampled2DArrayTextures = false;
    bool hasNativeDepthTexture = false;
    bool hasNativeShadowMap = false;
    bool hasRandomWrite = false;
    bool renderTexturesHaveScreenOrientation = false;
    bool supportsWideColorGamut = false;
    // Rendering paths 2 (deferred lighting) and 3 (deferred shading) fall
    // back to forward rendering while these are false; derived once the
    // back-end filled the record (InitDeferredPathSupport).
    bool renderPath2Supported = false;
    bool renderPath3Supported = false;
    // Per texture format (0 to 63) and per render-texture format (the 28
    // values): whether it can be created; derived from the usage tables
    // below by InitDeferredPathSupport.
    static constexpr int kRenderTextureFormatValues = 28;
    bool supportsTextureFormat[kTexFormatCount] = {};
    bool supportsRenderTextureFormat[kRenderTextureFormatValues] = {};
    // Metal devices: feature set 1, which deferred shading also needs.
    bool hasMetalFeatureSet1 = false;
    // Usage bits (sample 2, random write 4, render 8) per texture format and
    // per render-texture format.
    uint32_t textureFormatCaps[kTexFormatCount] = {};
    uint32_t renderTextureFormatCaps[kRTFormatCount] = {};

    // The same usage bits per graphics format (bits 3..6: usage kinds 0..3),
    // filled by the back-end from what it can create.
    uint32_t formatUsage[kGraphicsFormatCount] = {};

    // Limits and features the Metal device reports (the OpenGL ES device
    // leaves them at these defaults).
    int32_t defaultStreamChannels = 0;
    float physicalMemoryValue = 0.0f;
    // Written as 0 by both back-ends; the device report reads it.
    uint64_t reservedValue = 0;
    // Written as 1 by both back-ends (and 1 from the start).
    int32_t reservedLimit = 1;
    // How far from 1 the sky's infinite projection keeps its depth, in
    // millionths.
    float projectionEpsilon = 1.0f;
    bool usesReverseZ = false;
    int32_t maxRandomWriteTargets = 0;
    bool hasMultisampleBlit = false;
    bool hasSeparateMRTBlend = false;
    bool hasTimerQuery = false;
    bool hasMemorylessSurfaces = false;
    // Memoryless multisampled surfaces may be asked for.
    bool metalOSFlag = false;
    bool hasVolumeTextureSampling = false;
    bool hasDepthStencilTextures = false;
    bool isDesktopFeatureLevel = false;
    bool isOpenGLES2 = false;
    // The threaded client records render passes for the device instead of
    // emulating them with render-target changes.
    bool hasNativeRenderPasses = false;
    int32_t singlePassStereoSupport = 0;
    int32_t copyImageSupport = 0;
    // Clears: the device's clear touches only the viewport anyway (so any
    // viewport counts as covering the target), or it must always draw its
    // clears. Neither holds on the OpenGL ES and Metal devices.
    bool clearsOnlyViewport = false;
    bool needsDrawnClears = false;
    // Whole-target clears are cheaper than keeping contents (both back-ends
    // here): a camera under a sky clears colour too.
    bool prefersFullClears = true;
    // The deferred paths read depth from their own surfaces, so their cameras
    // need no depth texture of their own. Not so on the OpenGL ES and Metal
    // devices: their deferred light passes read the camera's depth texture.
    bool hasDeferredPathDepth = false;
    // Bit n set: sample count n is supported (n = 1 .. 32). Colour masks by
    // render-texture format, linear and with sRGB conversion; depth masks by
    // depth format. A mask of 0: the device gave no answer for the format.
    uint64_t colorSampleCountMasks[28] = {};
    uint64_t colorSampleCountMasksSRGB[28] = {};
    uint64_t depthSampleCountMasks[28] = {};
    uint64_t extraSampleCountMasks[3] = {};
    // Per vertex format: bit n allows n + 1 components.
    uint32_t vertexFormatDimensionMasks[13] = {};

    // The Metal device's feature-set answers, as its code paths read them.
    bool metalGpuFamily3v2 = false;
    bool metalBelowGpuFamily3 = false;
    bool metalHasDepthResolve = false;
    bool metalHasIndirectArguments = false;
    bool metalOSBefore81 = false;
    bool metalHasTextureViewLevelsSlices = false;
    bool metalHasTextureUsage = false;

    GraphicsCapsGLES gles;

    // Empties the five device strings and releases their storage.
    void ResetDeviceStrings();

    // Empty when the player can run on the device of `renderer` (0 or 4: no
    // real device) with the player settings' active colour space (1 linear),
    // else the reason to refuse it.
    CoreString CheckGPURequirements(int renderer, int activeColorSpace) const;
    // Derives the deferred-path flags from the filled record and the
    // device's memory (0: unknown), then runs the engine's
    // graphicsCapsReady callbacks.
    void InitDeferredPathSupport(int renderer, int32_t physicalMemoryMB);

    // The format itself when it has the usage bit, else the first format of
    // its fallback chain that has it; 0 when none does.
    GraphicsFormat GetCompatibleFormat(GraphicsFormat format, uint32_t usageBit) const;
    // Mode 1 accepts a capable fallback format; any other mode asks for the
    // format itself.
    bool IsFormatSupported(GraphicsFormat format, int usageKind, int mode) const;
    bool IsFormatSampleSupported(GraphicsFormat format, int mode) const;
    bool IsFormatRandomWriteSupported(GraphicsFormat format, int mode) const;

    bool SupportsTextureFormat(int32_t format) const
    {
        return format > 0 && format < kTexFormatCount && (textureFormatCaps[format] & kFormatUsageSample) != 0;
    }
    bool SupportsRenderTextureFormat(int32_t format) const
    {
        return format >= 0 && format < kRTFormatCount && (renderTextureFormatCaps[format] & kFormatUsageRender) != 0;
    }
};

// The record; valid in every state (defaults before a device filled it).
GraphicsCaps& GetGfxCaps();
// Back to the defaults (the device's destruction calls it): the device
// strings through ResetDeviceStrings, then every other field, since the
// next back-end fills only its own.
void ResetGfxCaps();

// Whether texture data of `format` reaches the device decompressed: a format
// of the block-compressed families (DXT 10-12, BC 24-29, PVRTC, ETC, ATC, EAC
// and ETC2 30-36 and 41-47, ASTC 48-59) that the capabilities say the device
// cannot sample.
bool NeedsDecompressionOnDevice(int32_t format);
