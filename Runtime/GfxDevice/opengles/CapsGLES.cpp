// Sections: level clamping, strings and families, features, limits, formats.
#include "Runtime/GfxDevice/opengles/CapsGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/TextureFormatsGLES.h"
#include "engine/core/log/Console.h"
#include "engine/core/time/CommandLine.h"

namespace
{
// Desktop-only queries the OpenGL ES headers do not define.
constexpr GLenum kGLStereo = 0x0C33;
constexpr GLenum kGLMaxTransformFeedbackBuffers = 0x8E70;

// Starting feature bits, indexed by the clamped level. Levels 3, 4 and 10 to 12 already carry
// 0x4000 and 0x8000, the bits for compute and for random-write targets. FillGraphicsCapsGLES adds
// to these bits from extensions and limits, and can also take 0x8000 and 0x800 away again.
const uint32_t kBaseShaderCaps[13] = {0,        0xE3,     0xFF7,    0xCFF7,   0xCFF7,   0x201FFF, 0x201FFF,
                                      0x201FFF, 0x233FFF, 0x233FFF, 0x23FFFF, 0x23FFFF, 0x23FFFF};

bool Contains(const CoreString& text, const char* part)
{
    return text.find(part) != CoreString::npos;
}

// The level after clamping to the driver's version.
int ClampLevel(GLESApi& api, int requested, GraphicsCapsGLES& gles)
{
    gles.glMajorVersion = 0;
    gles.glMinorVersion = 0;
    int cap = 12;
    // GL_MAJOR_VERSION and GL_MINOR_VERSION do not exist in OpenGL ES 2.0, so a request for that
    // level records 2.0 without asking the driver and can only come out as level 1 or lower.
    if (requested == kGLESApiLevelES20)
    {
        gles.glMajorVersion = 2;
        cap = 1;
    }
    else
    {
        const int major = api.GetInteger(GL_MAJOR_VERSION);
        const int minor = api.GetInteger(GL_MINOR_VERSION);
        gles.glMajorVersion = major;
        gles.glMinorVersion = minor;
        // An OpenGL ES request is capped at 1 by a 2.x driver and at 2 by a 3.0 driver; a 3.1 or
        // later driver leaves it as asked. A desktop request maps 3.0 to 3.2 to level 5, 3.3 to 6
        // and 4.x to 7 + x.
        if (requested <= kGLESApiLevelES31AEP)
            cap = major == 2 ? 1 : major == 3 && minor == 0 ? 2 : 12;
        else
            cap = major == 4 ? 7 + minor : major == 3 ? (minor < 3 ? 5 : 6) : 12;
    }
    // The result is never above the request. Asking for level 12 on a 4.1 driver gives cap 7 + 1 =
    // 8 and returns 8; asking for 3 on a 3.0 driver returns 2.
    return requested < cap ? requested : cap;
}

// Fills the identity strings that the later rules match against, so it has to run before
// ReadFamilies and before each test of the renderer string or of glesVersionFromString.
void ReadStrings(GLESApi& api, GraphicsCaps& caps)
{
    caps.vendorString = api.GetDriverString(0);
    caps.rendererString = api.GetDriverString(1);
    caps.driverVersionString = api.GetDriverString(2);
    caps.driverLibraryString = "n/a";
    // Stays 0 unless the version string starts with the words "OpenGL ES" followed by a third
    // word, so a desktop driver reads as version 0 here.
    caps.gles.glesVersionFromString = 0;
    // At most four words: "OpenGL ES <version> <rest of the string>".
    const CoreString& v = caps.driverVersionString;
    CoreString words[4];
    int count = 0;
    size_t p = 0;
    while (count < 4)
    {
        // After the last word p is npos, and a search that starts there finds nothing, so the loop
        // also ends on strings of fewer than four words. Runs of spaces between words are skipped.
        p = v.find_first_not_of(" ", p);
        if (p == CoreString::npos)
            break;
        // The fourth entry takes everything that is left, spaces included. "OpenGL ES 3.2 build 7
        // beta" splits into "OpenGL", "ES", "3.2" and "build 7 beta".
        if (count == 3)
        {
            words[count++] = v.substr(p);
            break;
        }
        const size_t e = v.find(' ', p);
        words[count++] = v.substr(p, e == CoreString::npos ? CoreString::npos : e - p);
        p = e;
    }
    if (count >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        // atoi stops at the dot, so "3.2" is stored as 3. Only the major version survives.
        caps.gles.glesVersionFromString = std::atoi(words[2].c_str());
        if (count == 4)
            caps.driverLibraryString = words[3];
    }
    // A string that already starts with "OpenGL" is kept; any other gets the word in front, so
    // "4.1 Core" becomes "OpenGL 4.1 Core". An empty string becomes the bare prefix.
    if (count > 0 && words[0] == "OpenGL")
        caps.fixedVersionString = v;
    else
    {
        caps.fixedVersionString = CoreString("OpenGL ", kMemGfxDevice);
        caps.fixedVersionString += v;
    }
    caps.usesOpenGLDepthRange = true;
    caps.reservedValue = 0;
    caps.reservedLimit = 1;
}

// Sets the GPU family flags by substring search. Later workarounds read them (texture swizzle,
// depth textures, timer queries, compressed formats), so this comes before all feature rules.
void ReadFamilies(GLESApi& api, GraphicsCaps& caps)
{
    GraphicsCapsGLES& g = caps.gles;
    const CoreString& r = caps.rendererString;
    g.isVideoCore = Contains(r, "VideoCore");
    g.isPowerVR = Contains(r, "PowerVR");
    g.isMali = Contains(r, "Mali");
    g.isAdreno = Contains(r, "Adreno");
    g.isTegra = Contains(r, "Tegra");
    g.isIntel = Contains(r, "Intel");
    g.isNvidia = Contains(r, "NVIDIA");
    g.isAmd = Contains(r, "AMD") || Contains(r, "ATI");
    // Vivante is the one family looked up in the vendor string; the others are looked up in the
    // renderer string.
    g.isVivante = Contains(caps.vendorString, "Vivante");
    // Every device this system runs on is treated as a tile-based PowerVR GPU.
    g.isPowerVR = true;
    g.invalidateDontCareAttachments = g.isAdreno;
    g.clearDontCareAttachments = g.isPowerVR || g.isMali;
}

// What the per-row rules of the graphics-format usage table read (the
// helper names of the table: ES2, D, C, RG, N16, HF, F, PF, the render
// rules, SN, U16, the swizzle and BGRA flags, and the row-only extensions).
struct FormatRules
{
    // FillFormats initialises this struct by position. Since each member is a bool, a swapped or
    // inserted one still compiles and silently shifts the rules, so the order here and in that
    // initialiser must change together.
    bool es2, desktop, compute, rg, norm16, halfFloat, fullFloat, packedFloat;
    bool renderRGHalf, renderHalf4, renderFloat, renderFloat4, render9e5, renderPackedFloat;
    bool renderSNorm, renderUNorm16, swizzle, bgra, sR8, sRG8, sRGB, type2101010;
};

// Usage bits of the uncompressed rows (1 to 92) and the automatic rows (141
// to 144); the compressed rows have their own rules below.
void FillFormatUsageRows(uint32_t* u, int level, const GraphicsCaps& caps, const FormatRules& r)
{
    const uint32_t S = kFormatUsageSample, W = kFormatUsageRandomWrite, R = kFormatUsageRender, SR = S | R;
    const uint32_t C = r.compute ? W : 0;              // load/store on every format the row names
    // OpenGL ES 3.1 allows image load/store on a short list of formats, mainly four-channel ones
    // and single-channel 32-bit ones. Those rows use C; the rest use L, which is zero outside the
    // desktop levels.
    const uint32_t L = r.compute && r.desktop ? W : 0; // and on one- and two-channel ones
    const uint32_t notES2 = r.es2 ? 0 : SR;
    auto on = [](bool c, uint32_t bits) { return c ? bits : 0u; };
    u[1] = on(r.sR8, S);
    u[2] = on(r.sRG8, S);
    u[3] = u[4] = on((level >= 2 && level <= 12) || r.sRGB, SR);
    u[5] = u[6] = on(r.rg, SR) | L;
    u[7] = SR;
    u[8] = SR | C;
    u[9] = u[10] = on(r.renderSNorm, R) | on(!r.es2, S) | L;
    u[11] = on(r.desktop, R) | on(!r.es2, S);
    u[12] = on(r.renderSNorm, R) | on(!r.es2, S) | C;
    // Integer rows: 8-bit 13 to 20, 16-bit 29 to 36 (R, RG, RGB, RGBA, unsigned then signed).
    for (int first : {13, 17, 29, 33})
    {
        // For first = 13, rows 13 and 14 (one and two channels) take L, row 15 (three channels)
        // never gets random write, and row 16 (four channels) takes C. On level 3 with compute
        // only row 16 of these can be written by shaders.
        u[first] = u[first + 1] = notES2 | (r.es2 ? 0 : L);
        u[first + 2] = notES2;
        u[first + 3] = notES2 | (r.es2 ? 0 : C);
    }
    // 32-bit integer rows 37 to 44: R32 takes the four-channel rule.
    for (int first : {37, 41})
    {
        // Here the one-channel row takes C, unlike in the 8-bit and 16-bit groups, because 32-bit
        // single-channel integers are on the OpenGL ES 3.1 load/store list. The two-channel row
        // still needs a desktop level.
        u[first] = notES2 | (r.es2 ? 0 : C);
        u[first + 1] = notES2 | (r.es2 ? 0 : L);
        u[first + 2] = notES2;
        u[first + 3] = notES2 | (r.es2 ? 0 : C);
    }
    // Even the four-channel row takes L here, since OpenGL ES 3.1 has no load/store format for
    // 16-bit normalized data. The three-channel rows, 23 and 27, render on desktop only and get no
    // random write.
    u[21] = u[22] = u[24] = on(r.renderUNorm16, R) | on(r.norm16, S) | L;
    u[23] = u[27] = on(r.desktop, R) | on(r.norm16, S);
    u[25] = u[26] = u[28] = on(r.renderSNorm, R) | on(r.norm16, S) | L;
    u[45] = u[46] = on(r.halfFloat && r.rg, S) | on(r.renderRGHalf, R) | L;
    u[47] = on(r.desktop, R) | on(r.halfFloat, S);
    u[48] = on(r.halfFloat, S) | on(r.renderHalf4, R) | C;
    u[49] = on(r.fullFloat && r.rg, S) | on(r.renderFloat, R) | C;
    u[50] = on(r.fullFloat && r.rg, S) | on(r.renderFloat, R) | L;
    u[51] = on(r.desktop, R) | on(r.fullFloat, S);
    u[52] = on(r.fullFloat, S) | on(r.renderFloat4, R) | C;
    u[53] = u[54] = u[55] = SR;
    u[56] = u[57] = on(level != 1 || r.type2101010, SR) | L;
    u[59] = on(r.packedFloat, S) | on(r.render9e5, R);
    u[60] = on(r.packedFloat, S) | on(r.renderPackedFloat, R) | L;
    u[61] = on(level == 1 || r.swizzle, S);
    u[62] = on(r.swizzle && r.norm16, S);
    u[63] = u[65] = on(r.swizzle, S);
    u[64] = u[66] = on(r.bgra, S);
    // Rows 58, 75 and 78 to 86 have no rule in this function. They keep the zero FillFormats wrote
    // before the call, unless its later merge of texture formats adds bits.
    for (int f : {67, 68, 69, 70, 71, 72, 73, 74, 76, 77})
        u[f] = on(!r.es2, S);
    u[87] = SR;
    // The depth rows read flags from caps rather than from FormatRules, so hasDepth24,
    // hasPackedDepthStencil, hasDepthTextures and hasShadowSamplers must be settled before this
    // runs.
    u[88] = on(caps.gles.hasDepth24, SR);
    u[89] = on(caps.gles.hasPackedDepthStencil, SR);
    u[90] = u[91] = u[92] = notES2;
    u[141] = u[142] = R;
    u[143] = on(caps.hasDepthTextures, R);
    u[144] = on(caps.hasShadowSamplers, R);
}

// Builds three tables that depend on each other: texture formats first, then render-texture
// formats derived from them, then the per-graphics-format words that merge both sources.
// Block-compressed formats go the other way, from the words back into the texture table. It relies
// on shaderCaps, the swizzle flag and the depth flags being final.
void FillFormats(GLESApi& api, int level, GraphicsCaps& caps)
{
    const bool es2 = level == kGLESApiLevelES20;
    const bool clamped = caps.gles.forceClamped;
    auto E = [&](const char* name) { return api.QueryExtension(name); };
    const bool es3 = level >= kGLESApiLevelES30 && level <= kGLESApiLevelES31AEP;
    const bool desktop = level >= kGLESApiLevelGL32;
    // Float texture support: the level's guarantee when clamped, else the
    // level or its extension.
    const bool halfFloat = clamped ? !es2 : !es2 || E("GL_OES_texture_half_float");
    const bool fullFloat = clamped ? !es2 : !es2 || E("GL_OES_texture_float");
    const bool packedFloat = clamped ? !es2 : !es2 || E("GL_APPLE_texture_packed_float") || E("GL_NV_packed_float");
    const bool rg = !es2 || E("GL_EXT_texture_rg");
    const bool norm16 = es3 ? E("GL_EXT_texture_norm16") : true;
    // Render support: always on desktop and on 3.1 AEP, never else when clamped.
    const bool renderAlways = desktop || level == kGLESApiLevelES31AEP;
    const bool colorBufferFloat = E("GL_EXT_color_buffer_float");
    const bool colorBufferHalf = E("GL_EXT_color_buffer_half_float");
    // Desktop levels and level 4 pass whatever the rule says. On level 2 with
    // GL_EXT_color_buffer_float, float targets are on for an unclamped device and off for a
    // clamped one.
    auto renderRule = [&](bool rule) { return renderAlways || (!clamped && rule); };
    const bool renderFloat = renderRule(colorBufferFloat);
    const bool renderFloat4 = renderRule(E("WEBGL_color_buffer_float") || colorBufferFloat);
    // Adreno 3xx parts cannot render to one- and two-channel half floats.
    const bool renderRGHalf = renderRule(
        colorBufferFloat ? !(!desktop && caps.gles.isAdreno && Contains(caps.rendererString, "Adreno (TM) 3"))
                         : colorBufferHalf && (es3 || (es2 && rg && halfFloat)));
    const bool renderHalf4 = renderRule(colorBufferFloat || colorBufferHalf);
    // This one does not go through renderRule, so desktop levels and level 4 also need the
    // colour-buffer extension, and clamping turns it off everywhere.
    const bool renderShared9e5 =
        !clamped && (es3 || E("GL_APPLE_texture_packed_float")) && E("GL_APPLE_color_buffer_packed_float");
    uint32_t* t = caps.textureFormatCaps;
    std::memset(caps.textureFormatCaps, 0, sizeof(caps.textureFormatCaps));
    const bool compute = (caps.shaderCaps & 0x4000) != 0;
    const bool swizzle = caps.gles.hasTextureSwizzle;
    const bool bgra = desktop || swizzle || E("GL_APPLE_texture_format_BGRA8888") ||
                      E("GL_EXT_texture_format_BGRA8888") || E("GL_IMG_texture_format_BGRA8888");
    // Single-channel alpha samples natively on level 1, else through a swizzle.
    t[kTexFormatAlpha8] = es2 || swizzle ? kFormatUsageSample : 0;
    t[kTexFormatRGB24] = kFormatUsageSample | kFormatUsageRender;
    t[kTexFormatRGBA32] = kFormatUsageSample | kFormatUsageRender | (compute ? kFormatUsageRandomWrite : 0);
    t[kTexFormatARGB32] = kFormatUsageSample;
    t[kTexFormatBGRA32] = bgra ? kFormatUsageSample : 0;
    t[kTexFormatRGB565] = kFormatUsageSample | kFormatUsageRender;
    t[kTexFormatARGB4444] = kFormatUsageSample;
    t[kTexFormatRGBA4444] = kFormatUsageSample | kFormatUsageRender;
    t[kTexFormatR16] = (norm16 ? kFormatUsageSample : 0) |
                       (desktop || E("GL_EXT_texture_norm16") ? kFormatUsageRender : 0) |
                       (compute && desktop ? kFormatUsageRandomWrite : 0);
    // Image load/store: four-channel and 32-bit single-channel formats with
    // compute, the one- and two-channel others only on desktop levels.
    const uint32_t writeC = compute ? kFormatUsageRandomWrite : 0;
    const uint32_t writeL = compute && desktop ? kFormatUsageRandomWrite : 0;
    // Sampling, rendering and shader writes are decided separately and may differ. A level 3
    // device without a colour-buffer extension can sample this format, but can neither render to
    // it nor, lacking a desktop level, write it from a shader.
    t[kTexFormatRHalf] = (halfFloat && rg ? kFormatUsageSample : 0) | (renderRGHalf ? kFormatUsageRender : 0) | writeL;
    t[kTexFormatRGHalf] = t[kTexFormatRHalf];
    t[kTexFormatRGBAHalf] = (halfFloat ? kFormatUsageSample : 0) | (renderHalf4 ? kFormatUsageRender : 0) | writeC;
    t[kTexFormatRFloat] = (fullFloat && rg ? kFormatUsageSample : 0) | (renderFloat ? kFormatUsageRender : 0) | writeC;
    t[kTexFormatRGFloat] = (fullFloat && rg ? kFormatUsageSample : 0) | (renderFloat ? kFormatUsageRender : 0) | writeL;
    t[kTexFormatRGBAFloat] = (fullFloat ? kFormatUsageSample : 0) | (renderFloat4 ? kFormatUsageRender : 0) | writeC;
    t[kTexFormatRGB9e5Float] = (packedFloat ? kFormatUsageSample : 0) | (renderShared9e5 ? kFormatUsageRender : 0);

    uint32_t* rt = caps.renderTextureFormatCaps;
    std::memset(caps.renderTextureFormatCaps, 0, sizeof(caps.renderTextureFormatCaps));
    rt[kRTFormatARGB32] = kFormatUsageRender | (t[kTexFormatRGBA32] & kFormatUsageRandomWrite);
    rt[kRTFormatDefault] = rt[kRTFormatARGB32];
    rt[kRTFormatRGB565] = kFormatUsageRender;
    rt[kRTFormatARGB4444] = kFormatUsageRender;
    rt[kRTFormatARGB1555] = kFormatUsageRender;
    rt[kRTFormatDepth] = caps.hasDepthTextures ? kFormatUsageRender : 0;
    // A shadow map is a depth texture that compares for itself.
    rt[kRTFormatShadowMap] = caps.hasDepthTextures && !es2 ? kFormatUsageRender : 0;
    // A render-texture format writes randomly where its texture format does,
    // provided it renders at all.
    auto target = [&](int format)
    {
        const uint32_t bits = t[format];
        // A format that cannot render yields 0 even if shaders may write it. On level 3 without a
        // colour-buffer extension, the RGBA half format has sample and random-write bits but gives
        // 0 here; with the extension it gives render plus random write.
        return (bits & kFormatUsageRender) ? bits & (kFormatUsageRender | kFormatUsageRandomWrite) : 0u;
    };
    rt[kRTFormatARGBHalf] = target(kTexFormatRGBAHalf);
    rt[kRTFormatDefaultHDR] = rt[kRTFormatARGBHalf];
    rt[kRTFormatARGBFloat] = target(kTexFormatRGBAFloat);
    rt[kRTFormatRGFloat] = target(kTexFormatRGFloat);
    rt[kRTFormatRFloat] = target(kTexFormatRFloat);
    rt[kRTFormatRGHalf] = target(kTexFormatRGHalf);
    rt[kRTFormatRHalf] = target(kTexFormatRHalf);
    rt[kRTFormatR8] = rg ? kFormatUsageRender : 0;
    rt[kRTFormatARGB2101010] = es2 ? 0 : kFormatUsageRender;

    // The per-graphics-format words: each row by its own rule, plus what the
    // texture formats that upload as it can do, so fallback walks see the
    // same device.
    std::memset(caps.formatUsage, 0, sizeof(caps.formatUsage));
    // The arguments must follow the member order of FormatRules exactly. The only check the
    // compiler makes is that there are not too many of them.
    FillFormatUsageRows(
        caps.formatUsage, level, caps,
        FormatRules{es2,
                    desktop,
                    compute,
                    rg,
                    norm16,
                    halfFloat,
                    fullFloat,
                    packedFloat,
                    renderRGHalf,
                    renderHalf4,
                    renderFloat,
                    renderFloat4,
                    renderShared9e5,
                    renderRule(es2 ? (E("GL_APPLE_texture_packed_float") && E("GL_APPLE_color_buffer_packed_float")) ||
                                         E("GL_NV_packed_float")
                                   : colorBufferFloat || E("GL_APPLE_color_buffer_packed_float")),
                    desktop || E("GL_EXT_render_snorm"),
                    desktop || E("GL_EXT_texture_norm16"),
                    swizzle,
                    bgra,
                    E("GL_EXT_texture_sRGB_R8"),
                    E("GL_EXT_texture_sRGB_RG8"),
                    E("GL_EXT_sRGB"),
                    E("GL_EXT_texture_type_2_10_10_10_REV")});
    // Bits are OR-ed in, so a texture format can add to what its row already allows but never
    // remove anything. The compressed rows further down are assigned instead, so their own rules
    // have the last word.
    for (int format = 1; format < kTexFormatCount; ++format)
        if (t[format])
            caps.formatUsage[GetGraphicsFormat(format, false)] |= t[format];

    // Block-compressed formats the driver samples as they are; the others
    // are decoded on the CPU before upload.
    const GraphicsCapsGLES& g = caps.gles;
    // ETC2 and EAC blocks are core in OpenGL ES 3.0 and in desktop 4.3, which is level 10. AMD
    // devices are excluded at every level, so there these formats take the CPU decoding path.
    const bool p3 = !g.isAmd && (level >= 10 || es3 ||
                                 (!clamped && (E("GL_ARB_ES3_compatibility") || E("WEBGL_compressed_texture_es3"))));
    const bool s3tc =
        desktop || (!clamped && (E("GL_EXT_texture_compression_s3tc") || E("WEBGL_compressed_texture_s3tc") ||
                                 E("WEBKIT_WEBGL_compressed_texture_s3tc")));
    // The sRGB forms are gated apart from the linear ones. An unclamped Intel device counts as
    // having them without any extension being reported.
    const bool s3tcSRGB = desktop || (!clamped && (E("GL_EXT_sRGB") || E("GL_NV_sRGB_formats") || g.isIntel ||
                                                   E("WEBGL_compressed_texture_s3tc_srgb")));
    const bool rgtc =
        desktop || (!clamped && (E("GL_ARB_texture_compression_rgtc") || E("GL_EXT_texture_compression_rgtc")));
    // BPTC became core in desktop 4.2, which is level 9. Below that, an unclamped device needs the
    // extension.
    const bool bptc = (level >= 9 && level <= 12) || (!clamped && E("GL_ARB_texture_compression_bptc"));
    const bool pvrtc = !clamped && (E("GL_IMG_texture_compression_pvrtc") || E("WEBGL_compressed_texture_pvrtc"));
    const bool pvrtcSRGB = !clamped && E("GL_EXT_pvrtc_sRGB");
    const bool atc = !clamped && (E("GL_AMD_compressed_ATC_texture") || E("GL_ATI_texture_compression_atitc") ||
                                  E("WEBGL_compressed_texture_atc"));
    // An ETC2 decoder also reads ETC1 blocks, so p3 alone is enough. The ETC1 extensions matter
    // only where p3 is false.
    const bool etc1 =
        p3 || (!clamped && (E("GL_OES_compressed_ETC1_RGB8_texture") || E("WEBGL_compressed_texture_etc1")));
    // Clamping normally drops ASTC, but level 4 may keep it. Even there, and on desktop, the
    // driver must still report one of the extensions.
    const bool astc = (!clamped || level == kGLESApiLevelES31AEP) &&
                      (E("GL_KHR_texture_compression_astc_ldr") || E("WEBGL_compressed_texture_astc_ldr"));
    uint32_t* u = caps.formatUsage;
    // Writes zero as well as the sample bit, so a range that is switched off also loses anything
    // the merge loop above put there. Both ends are included.
    auto sampleIf = [&](int first, int last, bool on)
    {
        for (int f = first; f <= last; ++f)
            u[f] = on ? kFormatUsageSample : 0;
    };
    // Linear and sRGB forms alternate in rows 93 to 98, which is why the rows are listed one by
    // one instead of as a range. Rows 107 to 114 follow the same pattern.
    for (int f : {94, 96, 98})
        u[f] = s3tc ? kFormatUsageSample : 0;
    for (int f : {93, 95, 97})
        u[f] = s3tcSRGB ? kFormatUsageSample : 0;
    sampleIf(99, 102, rgtc);
    sampleIf(103, 106, bptc);
    for (int f : {108, 110, 112, 114})
        u[f] = pvrtc ? kFormatUsageSample : 0;
    for (int f : {107, 109, 111, 113})
        u[f] = pvrtcSRGB ? kFormatUsageSample : 0;
    sampleIf(115, 116, atc);
    sampleIf(117, 117, etc1);
    sampleIf(118, 127, p3);
    sampleIf(128, 139, astc);
    // Texture formats that hold plain blocks of those formats; the crunched
    // ones need the CPU whatever the driver samples.
    for (int format : {10, 11, 12, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 41, 42, 43,
                       44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59})
        t[format] = u[GetGraphicsFormat(format, false)] & kFormatUsageSample;
}
} // namespace

namespace
{
// Sample counts per render-texture and depth format: what the driver answers
// for the renderbuffer format the device makes, up to its maximum (1 always;
// without a per-format query every power of two up to the maximum).
void FillSampleCountMasks(GLESApi& api, int level, GraphicsCaps& caps)
{
    // Each mask has bit n set when n samples are supported. The renderbuffer formats chosen here
    // must match what the device really allocates, or it would pick a sample count the driver
    // rejects for that format.
    const GraphicsCapsGLES& g = caps.gles;
    const int maximum = std::max(1, g.maxSamples);
    uint64_t powers = 0;
    // With a maximum of 4 this sets bits 1, 2 and 4, giving 22. Counts go up to 32, and bit 32
    // does not fit a 32-bit integer, hence the 64-bit shift.
    for (int n = 1; n <= maximum && n <= 32; n *= 2)
        powers |= uint64_t(1) << n;
    const bool query = level >= kGLESApiLevelES30 && api.glGetInternalformativ != nullptr;
    auto maskOf = [&](GLenum internalFormat) -> uint64_t
    {
        // A format of 0 stands for one that does not render. Its mask is empty, so not even a
        // single sample is offered.
        if (internalFormat == 0)
            return 0;
        if (!query || maximum <= 1)
            return powers;
        // Both the count and the array start at zero, so a query that fails without writing
        // anything leaves only the single-sample bit. The clamp keeps the second query within the
        // 32 entries.
        GLint count = 0;
        api.glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &count);
        GLint counts[32] = {};
        count = std::clamp(count, 0, 32);
        if (count > 0)
            api.glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES, count, counts);
        uint64_t mask = uint64_t(1) << 1;
        // Counts above the device maximum are dropped. If the driver lists 8, 4 and 2 while the
        // maximum is 4, the mask holds bits 1, 2 and 4.
        for (int i = 0; i < count; ++i)
            if (counts[i] > 1 && counts[i] <= maximum && counts[i] <= 32)
                mask |= uint64_t(1) << counts[i];
        return mask;
    };
    for (int format = 0; format < 28; ++format)
    {
        const bool renders = caps.SupportsRenderTextureFormat(format);
        const GLenum internalFormat = renders ? GetRenderTextureFormatGLES(format, level).internalFormat : 0;
        caps.colorSampleCountMasks[format] = maskOf(internalFormat);
        // The sRGB mask starts as a copy of the linear one. Only the two 8-bit colour entries are
        // replaced after the loop, so that replacement has to stay below it.
        caps.colorSampleCountMasksSRGB[format] = caps.colorSampleCountMasks[format];
    }
    // The 8-bit colour formats convert to sRGB through their sRGB renderbuffer form.
    if (caps.hasSRGBTextures && level >= kGLESApiLevelES30)
        caps.colorSampleCountMasksSRGB[kRTFormatARGB32] = caps.colorSampleCountMasksSRGB[kRTFormatDefault] =
            maskOf(GL_SRGB8_ALPHA8);
    // Without a depth buffer nothing narrows the choice, so every power of two up to the maximum
    // is allowed.
    caps.depthSampleCountMasks[kDepthFormatNone] = powers;
    // A request for at least 16 bits is answered with a 24-bit buffer where one is available from
    // level 2 up, so the query has to name the 24-bit format as well.
    caps.depthSampleCountMasks[kDepthFormatMin16bits_NoStencil] =
        maskOf(g.hasDepth24 && level >= kGLESApiLevelES30 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16);
    caps.depthSampleCountMasks[kDepthFormatMin24bits_Stencil] =
        maskOf(g.hasPackedDepthStencil                      ? GL_DEPTH24_STENCIL8
               : g.hasDepth24 && level >= kGLESApiLevelES30 ? GL_DEPTH_COMPONENT24
                                                            : GL_DEPTH_COMPONENT16);
}
} // namespace

// Turns the requested level into the full capability record and writes the clamped level back
// through levelInOut. The order of the statements matters, because later rules read earlier
// results. Some fields, such as the uniform block limits and the multiview flags, are written only
// on certain paths and otherwise keep what caps held on entry.
void FillGraphicsCapsGLES(GLESApi& api, int* levelInOut, GraphicsCaps& caps)
{
    GraphicsCapsGLES& g = caps.gles;
    const int level = ClampLevel(api, *levelInOut, g);
    *levelInOut = level;
    api.SetLevel(level);
    g.apiLevel = level;
    const bool desktop = level >= kGLESApiLevelGL32;
    const bool es = !desktop;
    const bool es3 = level >= kGLESApiLevelES30 && level <= kGLESApiLevelES31AEP;
    const bool es2 = level == kGLESApiLevelES20;
    const bool clamped = HasCommandLineArgument("force-clamped");
    g.forceClamped = clamped;
    // E reports the driver's answer in clamped mode too, so a rule built on E alone survives
    // force-clamped, while one built on O does not. Swapping the two changes what clamped devices
    // offer.
    auto E = [&](const char* name) { return api.QueryExtension(name); };
    // An optional extension: only unclamped devices use it.
    auto O = [&](const char* name) { return !clamped && api.QueryExtension(name); };
    caps.defaultStreamChannels = 134;
    caps.shaderCaps = level >= 0 && level <= 12 ? kBaseShaderCaps[level] : 0;

    ReadStrings(api, caps);
    ReadFamilies(api, caps);
    const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
    caps.physicalMemoryValue = float(hooks.physicalMemoryRoundedMB ? hooks.physicalMemoryRoundedMB() : 0);
    caps.hasStereo = desktop && api.GetInteger(kGLStereo) == 1;
    g.hasDebugOutput = false;
    g.hasDebugLabel = E("GL_EXT_debug_label");
    g.hasNVDepthNonlinear = O("GL_NV_depth_nonlinear");
    g.hasNVCoverageSample = O("GL_NV_coverage_sample");
    caps.maxRandomWriteTargets = 0;
    g.hasRenderToMipLevels = true;
    caps.hasStoreActions = true;
    caps.hasRenderLoopFeatures = true;

    // Features in evaluation order; later rules read earlier results.
    bool compute;
    // Compute is core in OpenGL ES 3.1 (levels 3 and 4) and desktop 4.3 (level 10). Elsewhere all
    // three extensions are needed, and the leading O turns the whole test off for clamped devices.
    if (level >= 10 || level == 3 || level == 4)
        compute = true;
    else
        compute = O("GL_ARB_compute_shader") && E("GL_ARB_shader_image_load_store") &&
                  E("GL_ARB_shader_storage_buffer_object");
    if (compute)
        caps.shaderCaps |= 0x4000;
    if (caps.shaderCaps & 0x4000)
    {
        g.maxShaderStorageBufferBindings = std::min(api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        g.maxAtomicCounterBufferBindings = std::min(api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        // A random-write target may be a buffer or an image, so the smaller limit counts. With 36
        // storage bindings and 8 image units, the first is cut to 24 and the result is 8. If
        // either limit is 0, the 0x8000 bit is cleared while compute stays on.
        caps.maxRandomWriteTargets = std::min(g.maxShaderStorageBufferBindings, api.GetInteger(GL_MAX_IMAGE_UNITS));
        if (caps.maxRandomWriteTargets >= 1)
            caps.shaderCaps |= 0x8000;
        else
            caps.shaderCaps &= ~0x8000u;
    }
    caps.hasRandomWrite = caps.maxRandomWriteTargets > 0;
    g.hasDrawIndirect = level >= 7 || level == 3 || level == 4 || O("GL_ARB_draw_indirect");
    caps.hasDrawIndirect = g.hasDrawIndirect;
    g.hasBaseVertex = desktop || O("GL_EXT_draw_elements_base_vertex") || O("GL_OES_draw_elements_base_vertex") ||
                      O("GL_ARB_draw_elements_base_vertex");
    ConsolePrintf("Renderer: %s\n", caps.rendererString.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorString.c_str());
    ConsolePrintf("Version:  %s\n", caps.driverVersionString.c_str());
    ConsolePrintf("GLES:     %d\n", g.glesVersionFromString);
    const CoreString extensions = api.GetExtensionsString();
    if (extensions.empty())
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
    else
        PrintLongTextInLines(extensions.c_str(), ptrdiff_t(extensions.size()));

    g.uploadBufferTarget = level >= 2 || O("GL_ARB_copy_buffer") ? 2 : 1;
    g.hasMultisampleAutoResolve =
        O("GL_EXT_multisampled_render_to_texture") || O("GL_IMG_multisampled_render_to_texture");
    // Multisample blits are core from level 2. Below that, a clamped device ends with both flags
    // false, because hasMultisampleAutoResolve was read through O, and so falls to one sample
    // further down.
    if (level >= 2)
        g.hasMultisampleBlit = true;
    else if (clamped || g.hasMultisampleAutoResolve)
        g.hasMultisampleBlit = g.hasMultisampleAutoResolve;
    else if (E("GL_ARB_framebuffer_object") || E("GL_APPLE_framebuffer_multisample"))
        g.hasMultisampleBlit = true;
    else if (E("GL_NV_framebuffer_multisample"))
        g.hasMultisampleBlit = E("GL_NV_framebuffer_blit");
    else
        g.hasMultisampleBlit = false;
    if (!g.hasMultisampleBlit && !g.hasMultisampleAutoResolve)
        g.maxSamples = 1;
    else
    {
        // The IMG extension defines its own enum for the sample limit. If the driver answers 0 or
        // less, both resolve paths are switched off and the device is treated as single-sampled.
        g.maxSamples = api.GetInteger(E("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        if (g.maxSamples <= 0)
        {
            g.hasMultisampleBlit = g.hasMultisampleAutoResolve = false;
            g.maxSamples = 1;
        }
    }
    // Copied only after the fallback above, which may have cleared the flag.
    caps.hasMultisampleBlit = g.hasMultisampleBlit;
    g.hasTextureSRGBDecode = O("GL_EXT_texture_sRGB_decode");
    g.hasFramebufferSRGBSwitch = false;
    caps.hasSRGBTextures = level != 1 || (E("GL_EXT_sRGB") && E("GL_EXT_pvrtc_sRGB"));
    g.hasTextureView = level >= 10 || O("GL_ARB_texture_view") || O("GL_OES_texture_view") || O("GL_EXT_texture_view");
    caps.hasMipLevelBias = desktop;
    caps.hasMipMaxLevel = level != 1 || O("GL_APPLE_texture_max_level");
    g.isAtLeastES3 = level != 1;
    // OpenGL ES 2.0 limits non-power-of-two textures to clamped wrapping without mipmaps, and
    // GL_OES_texture_npot lifts that. Clamped devices and VideoCore parts stay at 1 even if the
    // extension is reported.
    if (level != 1)
        caps.npotTextureSupport = 2;
    else
        caps.npotTextureSupport = clamped || g.isVideoCore ? 1 : E("GL_OES_texture_npot") ? 2 : 1;
    caps.hasMirrorOnceWrap = level >= 11 || O("GL_ARB_texture_mirror_clamp_to_edge") ||
                             O("GL_EXT_texture_mirror_clamp") || O("GL_ATI_texture_mirror_once");
    // Immutable storage without the level's guarantee: only unclamped.
    const bool storageByExtension =
        E("GL_ARB_texture_storage") ||
        (E("GL_EXT_texture_storage") && (level != 1 || E("GL_APPLE_texture_max_level") || g.glesVersionFromString > 2));
    if (level >= 9 || es3)
        g.hasTextureStorage = true;
    else
        g.hasTextureStorage = !clamped && storageByExtension;
    if (clamped)
    {
        caps.hasSparseTextures = 0;
        g.hasTextureBuffer = level >= 10;
        g.hasES2TextureStorage = false;
    }
    else
    {
        caps.hasSparseTextures = E("GL_ARB_sparse_texture") || E("GL_EXT_sparse_texture") ? 1 : 0;
        g.hasTextureBuffer = level >= 10 || ((level == 3 || level == 4) && E("GL_EXT_texture_buffer"));
        g.hasES2TextureStorage = es2 && storageByExtension;
    }
    const CoreString& r = caps.rendererString;
    // These renderers lose swizzle even at levels that guarantee it. FillFormats then drops
    // sampling for the formats that depend on it, such as Alpha8 above level 1.
    if (Contains(r, "Radeon HD 2") || Contains(r, "Radeon HD 3") || Contains(r, "Radeon HD 4"))
        g.hasTextureSwizzle = false;
    else
        g.hasTextureSwizzle = level >= 6 || es3 || O("GL_ARB_texture_swizzle") || O("GL_EXT_texture_swizzle");
    g.isESProfile = es;
    caps.has3DTextures = level == 1 ? E("GL_OES_texture_3D") : true;
    if (level != 1 && !g.isVivante)
        caps.shaderCaps |= 0x400;
    if (level >= 7 || O("GL_ARB_texture_cube_map_array"))
        caps.shaderCaps |= 0x2000;
    g.hasDirectStateAccess = level == 12 || O("GL_EXT_direct_state_access") || O("GL_ARB_direct_state_access");
    caps.copyImageSupport =
        level >= 10 || level == 4 || O("GL_ARB_copy_image") || O("GL_OES_copy_image") || O("GL_EXT_copy_image") ? 31
                                                                                                                : 0;
    caps.hasHalfFloatLinearFiltering = level != 1 || E("GL_OES_texture_half_float_linear") || E("GL_ARB_texture_float");
    caps.hasFloatLinearFiltering = desktop || E("GL_OES_texture_float_linear") || E("GL_ARB_texture_float");
    caps.hasDesktopTextureFeatures = desktop;
    g.hasDesktopContext = desktop || HasCommandLineArgument("force-desktop-glcontext");
    g.hasSamplerObjects = level >= 2 || O("GL_ARB_sampler_objects");
    g.hasInternalFormatQuery = level >= 10 || O("GL_ARB_internalformat_query2");

    // Limits.
    caps.maxTextureUnits = std::min(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    g.hasVertexTextureFetch = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.max3DTextureSize = (caps.shaderCaps & 0x400) ? api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    // Array textures are core from OpenGL ES 3.0.
    caps.has2DArrayTextures = (caps.shaderCaps & 0x400) != 0;
    caps.maxTextureArraySlices = caps.has2DArrayTextures ? api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 0;
    // The anisotropy limit is a valid query only where the extension exists, so other devices get
    // 1, which also makes hasAnisoFilter false.
    caps.maxAnisotropy = O("GL_EXT_texture_filter_anisotropic") || O("WEBKIT_EXT_texture_filter_anisotropic")
                             ? api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)
                             : 1;
    caps.hasAnisoFilter = caps.maxAnisotropy > 1;
    g.defaultRenderTextureFormat = 0;
    if (es)
    {
        // caps is only partly filled when it is passed here. Only an exact 5-6-5 framebuffer
        // changes the default format; any other layout keeps 0.
        const GLESFramebufferInfo fb = api.GetFramebufferInfo(caps);
        if (fb.redBits == 5 && fb.greenBits == 6 && fb.blueBits == 5)
            g.defaultRenderTextureFormat = 4;
    }
    caps.hasVolumeTextureSampling = caps.has3DTextures && (caps.shaderCaps & 0x400) != 0;
    g.avoidDepthTextures = es2 && g.isAdreno && !E("GL_OES_depth_texture_cube_map");
    caps.hasDepthTextures = level != 1 || E("GL_OES_depth_texture") || E("GL_GOOGLE_depth_texture") ||
                            E("WEBGL_depth_texture") || E("GL_WEBGL_depth_texture") || E("GL_ARB_depth_texture");
    g.hasPackedDepthStencil = level >= 2 || E("GL_OES_packed_depth_stencil") || E("GL_EXT_packed_depth_stencil");
    // Combines the three results just above, so it must follow them. An Adreno on level 1 without
    // cube-map depth textures may keep plain depth textures but loses combined depth-stencil ones.
    caps.hasDepthStencilTextures = caps.hasDepthTextures && !g.avoidDepthTextures && g.hasPackedDepthStencil;
    g.hasInvalidateFramebuffer =
        level >= 10 || es3 || O("GL_ARB_invalidate_subdata") || O("GL_EXT_discard_framebuffer");
    if (desktop)
        g.hasFramebufferBlit = g.hasSeparateReadDrawFramebuffers = true;
    else if (es3 || clamped)
    {
        // On a clamped level 1 device blitting is off, yet separate read and draw framebuffers may
        // still come from the Apple extension, which is asked through E.
        g.hasFramebufferBlit = es3;
        g.hasSeparateReadDrawFramebuffers = es3 || E("GL_APPLE_framebuffer_multisample");
    }
    else if (E("GL_NV_framebuffer_blit") && E("GL_NV_read_buffer"))
        g.hasFramebufferBlit = g.hasSeparateReadDrawFramebuffers = true;
    else
    {
        g.hasFramebufferBlit = E("GL_ARB_framebuffer_blit");
        g.hasSeparateReadDrawFramebuffers = g.hasFramebufferBlit || E("GL_APPLE_framebuffer_multisample");
    }
    g.hasScaledMultisampleBlit = O("GL_EXT_framebuffer_multisample_blit_scaled");
    // Intel and AMD desktop drivers are treated as lacking the compatibility extension even when
    // they report it.
    g.desktopWithoutES2Compatibility = desktop && (!E("GL_ARB_ES2_compatibility") || g.isIntel || g.isAmd);
    g.hasMRT = level >= 2 || E("WEBGL_draw_buffers") || (E("GL_NV_draw_buffers") && E("GL_NV_fbo_color_attachments"));
    g.hasDepth24 = level != 1 || E("GL_OES_depth24");
    if (!g.hasMRT)
        caps.maxMRTs = 1;
    else
    {
        // The count is held between 1 and 8, so a driver reporting 16 yields 8. The two shader
        // bits below follow the clamped number: 4 targets set only 0x10, and 8 set both.
        const int n = api.GetInteger(GL_MAX_COLOR_ATTACHMENTS);
        caps.maxMRTs = n < 1 ? 1 : n > 8 ? 8 : n;
    }
    if (caps.maxMRTs > 3)
        caps.shaderCaps |= 0x10;
    if (caps.maxMRTs > 7)
        caps.shaderCaps |= 0x200000;
    caps.npotRenderTextureSupport = caps.npotTextureSupport;
    caps.isOpenGLES2 = es2;
    caps.isDesktopFeatureLevel = desktop;
    g.hasES2CompatibilityFeatures = es || ((level >= 8 || O("GL_ARB_ES2_compatibility")) && !g.isIntel);
    // Binding to GL_FRAMEBUFFER replaces both the read and the draw binding, while
    // GL_DRAW_FRAMEBUFFER leaves the read binding alone. Only Vivante devices with separate
    // bindings use the latter.
    g.drawFramebufferTarget = g.hasSeparateReadDrawFramebuffers && g.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    g.hasClearDepthf = level >= 8 || level <= 4 || O("GL_ARB_ES2_compatibility");
    caps.maxRenderTextureSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasShadowSamplers = E("GL_EXT_shadow_samplers");
    caps.hasNativeShadowMaps = caps.hasShadowSamplers;
    caps.hasNativeShadowFiltering = caps.hasShadowSamplers;
    for (int format = 0; format < 13; ++format)
        caps.vertexFormatDimensionMasks[format] = 15;
    caps.vertexFormatDimensionMasks[kVertexFormatFloat16] = level >= 2 || O("GL_OES_vertex_half_float") ? 15 : 0;
    // Both the framebuffer and textures are stored bottom-up: nothing to flip.
    caps.renderTexturesHaveScreenOrientation = true;
    caps.hasMipMappedRenderTextures = level != 1 || E("GL_OES_fbo_render_mipmap");
    caps.hasRenderToCubemap = true;
    // OpenGL ES 2 has no float render targets to spare for point shadows.
    caps.pointShadowsInARGB32 = caps.isOpenGLES2;
    caps.hasRenderTo3D = level != 1 && caps.has3DTextures;
    caps.hasCubeArrayTextures = level >= 4 || E("GL_EXT_texture_cube_map_array") || E("GL_OES_texture_cube_map_array");
    caps.hasNativeDepthTexture = caps.hasDepthTextures && level != 1;
    caps.hasNativeShadowMap = caps.hasNativeDepthTexture;
    // glMapBuffer was never core in OpenGL ES, so ES levels need an extension for it, whereas
    // glMapBufferRange is core from level 2.
    g.hasMapBuffer = desktop || O("GL_OES_mapbuffer") || O("GL_ARB_vertex_buffer_object");
    g.hasMapBufferRange = level >= 2 || O("GL_EXT_map_buffer_range") || O("GL_ARB_map_buffer_range");
    g.hasCopyBuffer = level >= 2 || O("GL_ARB_copy_buffer");
    g.isAtLeastES31 = level >= 3;
    const int32_t generation = hooks.deviceGeneration ? hooks.deviceGeneration() : 0;
    // Without a deviceGeneration hook the generation is 0 and the tier is 0. Generation 17 still
    // gives tier 0; 18 is the first to give tier 1.
    caps.activeTier = generation > 17 ? 1 : 0;
    g.hasES3Compatibility = desktop && E("GL_ARB_ES3_compatibility");
    g.hasES31Compatibility = desktop && E("GL_ARB_ES3_1_compatibility");
    g.hasHighPrecisionFragment = true;
    // High precision in fragment shaders is optional in OpenGL ES 2.0, and a driver without it
    // reports zero for the range and the precision. The locals start at zero, so a missing entry
    // point also counts as unsupported.
    if (es2)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        if (api.glGetShaderPrecisionFormat)
            api.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        g.hasHighPrecisionFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    g.isGLESLevel = level >= 1 && level <= 4;
    g.hasShaderTextureLod = level != 1 || E("GL_EXT_shader_texture_lod");
    g.hasFenceSync = level >= 2;
    if (!clamped && es3)
    {
        g.hasOVRMultiview = E("GL_OVR_multiview");
        caps.hasMultiviewMSAA = E("GL_OVR_multiview_multisampled_render_to_texture");
    }
    if (level >= 4 || caps.hasMultiviewMSAA)
        caps.hasMultiview = true;
    g.hasTextureMaxLevel = level != 1 || O("GL_APPLE_texture_max_level");

    // addType appends at the current count, so the reset must come first. Types run from the
    // lowest level's to the highest: level 3 gives 4, 3; level 9 gives 6, 7; level 12 gives 6, 7,
    // 8.
    g.supportedProgramTypeCount = 0;
    auto addType = [&](int type) { g.supportedProgramTypes[g.supportedProgramTypeCount++] = type; };
    if (desktop)
    {
        addType(6);
        if (level >= 8)
            addType(7);
        if (level >= 10)
            addType(8);
    }
    else if (level == 1)
        addType(5);
    else if (es3)
    {
        addType(4);
        if (level >= 3)
            addType(3);
        if (level == 4)
            addType(2);
    }
    // Geometry and tessellation extensions count on unclamped devices, and on level 4 even when
    // clamped. The extensions themselves are asked through E, so this flag is what applies the
    // clamping.
    const bool optionalStages = level == 4 || !clamped;
    if (desktop || (optionalStages &&
                    (E("GL_ARB_geometry_shader4") || E("GL_OES_geometry_shader") || E("GL_EXT_geometry_shader"))))
        caps.shaderCaps |= 0x1000;
    g.needsProgramPointSize = level >= 2;
    if (level >= 7 || (optionalStages && (E("GL_ARB_tessellation_shader") || E("GL_OES_tessellation_shader") ||
                                          E("GL_EXT_tessellation_shader"))))
        caps.shaderCaps |= 0x30000;
    if (level == 1)
        g.maxTransformFeedbackBuffers = 0;
    else if (level >= 7)
        g.maxTransformFeedbackBuffers = std::min(api.GetInteger(kGLMaxTransformFeedbackBuffers), 4);
    else
        g.maxTransformFeedbackBuffers = 1;
    g.minBufferSize = 64;
    // OpenGL ES 2.0 reports this limit in four-component vectors and the other levels in single
    // components. A level 1 driver that answers 256 is stored as 1024.
    g.maxVertexUniformComponents =
        es2 ? api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);

    g.hasUniformBuffers = desktop || es3 || O("GL_ARB_uniform_buffer_object");
    if (g.hasUniformBuffers)
    {
        g.maxUniformBlockSize = api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        g.maxUniformBufferBindings = std::min(api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    // The level table may already contain this bit, so it is cleared and decided again. Instancing
    // here requires uniform buffers: a level 1 device with ANGLE_instanced_arrays but no uniform
    // buffers ends up without it.
    caps.shaderCaps &= ~0x800u;
    if (g.hasUniformBuffers && (desktop || es3 || O("GL_NV_draw_instanced") || O("GL_EXT_draw_instanced") ||
                                O("GL_ARB_draw_instanced") || O("ANGLE_instanced_arrays")))
        caps.shaderCaps |= 0x800;
    caps.hasInstancing = (caps.shaderCaps & 0x800) != 0;
    // At most 15 attributes are used, so a driver that reports 16 yields 15.
    g.maxVertexAttributes = std::min(api.GetInteger(GL_MAX_VERTEX_ATTRIBS), 15);
    g.useRequestedUploadTarget = g.isMali;
    caps.hasSeparateMRTBlend = level >= 7 || ((level == 5 || level == 6) && E("GL_ARB_draw_buffers_blend"));
    g.hasBlendMinMax = level != 1 || E("GL_EXT_blend_minmax");
    g.hasBlendAdvanced =
        (clamped && level != 4) ? false : E("GL_KHR_blend_equation_advanced") || E("GL_NV_blend_equation_advanced");
    g.hasBlendAdvancedCoherent =
        O("GL_KHR_blend_equation_advanced_coherent") || O("GL_NV_blend_equation_advanced_coherent");
    g.isDesktopLevel = desktop;
    // NVIDIA, Tegra and Adreno devices do not use this extension even when they report it. They
    // can still have timer queries through the level or the other two extensions tested next.
    g.hasDisjointTimerQuery = !(g.isNvidia || g.isTegra || g.isAdreno || clamped) && E("GL_EXT_disjoint_timer_query");
    caps.hasTimerQuery = level >= 6 || O("GL_ARB_timer_query") || O("GL_NV_timer_query") || g.hasDisjointTimerQuery;
    g.hasClipDistance = desktop || O("GL_EXT_clip_cull_distance");
    g.hasDepthClamp = desktop || O("GL_ARB_depth_clamp");
    // Both fills come after the rules because they read their results. The sample-count masks come
    // second, since they depend on which render-texture formats are supported, and they also need
    // the final maxSamples.
    FillFormats(api, level, caps);
    FillSampleCountMasks(api, level, caps);
    caps.singlePassStereoSupport = desktop ? 1 : level == 3 && g.hasOVRMultiview ? 1 : 0;
}
