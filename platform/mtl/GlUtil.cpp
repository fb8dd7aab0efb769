/*
 * Converts floats to and from compact pixel encodings, builds GL programs, and copies regions of
 * textures into plain memory in the texture's own layout. A colour read attaches the image to a
 * framebuffer, resolves multiple samples if there are any, reads wide pixels and repacks them one
 * by one. A depth or stencil read first draws the image into a float texture with a cached program
 * and reads that. The GL functions need a current context and do not put back the bindings and
 * state they change.
 */
#include "platform/mtl/GlUtil.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::mtl
{
// Moves the exponent bias from 127 to 15 and cuts the mantissa from 23 bits to 10, rounding halves
// away from zero. For 1.0 the exponent field 127 becomes 15 and the result is 0x3C00. Infinity
// stays infinity, and a NaN keeps a nonzero mantissa so that it does not turn into infinity.
uint16_t FloatToHalf(float f)
{
    uint32_t x;
    std::memcpy(&x, &f, 4);
    const uint32_t sign = (x >> 16) & 0x8000u;
    int32_t exp = int32_t((x >> 23) & 0xFF) - 127 + 15;
    uint32_t mant = x & 0x7FFFFFu;
    if (((x >> 23) & 0xFF) == 0xFF)
        return uint16_t(sign | 0x7C00u | (mant ? 0x200u : 0u));
    // Magnitudes from 65536 upwards have no finite half and become infinity with the sign kept.
    if (exp >= 31)
        return uint16_t(sign | 0x7C00u);
    if (exp <= 0)
    {
        // Anything below 2^-25 is less than half the smallest subnormal and becomes a signed zero.
        // The test also keeps the shift below at 24 or less.
        if (exp < -10)
            return uint16_t(sign);
        // Subnormals have no implied leading one, so it is made explicit before shifting. For
        // 2^-24, exp is -9, the shift is 23 and the result is code 1. Rounding up from 0x3FF gives
        // 0x400, which is correctly the smallest normal half.
        mant |= 0x800000u;
        const uint32_t shift = uint32_t(14 - exp);
        uint32_t h = mant >> shift;
        if ((mant >> (shift - 1)) & 1u)
            ++h;
        return uint16_t(sign | h);
    }
    // The rounding step can also carry into infinity: 65520 gives 0x7BFF here and then 0x7C00.
    uint32_t h = sign | (uint32_t(exp) << 10) | (mant >> 13);
    if (mant & 0x1000u)
        ++h; // round half up; carries into the exponent correctly
    return uint16_t(h);
}

// Scales the integer mantissa by a power of two, which is exact because a float holds any half.
// For 0x3C00 the exponent is 15, so 1024 * 2^-10 gives 1.0. The sign bit is put in last, through
// the raw bits, so that negative zero keeps it.
float HalfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    const uint32_t exp = (h >> 10) & 0x1F, mant = h & 0x3FFu;
    float v;
    if (exp == 0)
        v = std::ldexp(float(mant), -24);
    else if (exp == 31)
        v = mant ? NAN : INFINITY;
    else
        v = std::ldexp(float(mant | 0x400u), int(exp) - 25);
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    bits |= sign;
    std::memcpy(&v, &bits, 4);
    return v;
}

// The extended range maps 10-bit codes 0..1023 onto -0.752941..1.25098:
// value = (code - 384) / 510.
namespace
{
// An unsigned small float of 5 exponent bits and `mantissaBits` mantissa bits
// (negatives and NaN 0, beyond the largest finite value that value).
uint32_t FloatToSmallFloat(float f, int mantissaBits)
{
    // Exponent 31 is kept for infinity and NaN, so the largest finite code has exponent 30 and a
    // full mantissa. With six mantissa bits that is 30 * 64 + 63 = 1983, which stands for 65024.
    const uint32_t maxFinite = (30u << mantissaBits) | ((1u << mantissaBits) - 1);
    // The comparison is negated so that NaN, which fails it, takes this branch too.
    if (!(f > 0.0f))
        return 0;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const int exponent = int((bits >> 23) & 0xFF) - 127 + 15;
    if (exponent >= 31)
        return maxFinite;
    if (exponent <= 0)
    {
        // Denormal: the value in units of 2^-14 / 2^mantissaBits.
        const float units = std::ldexp(f, 14 + mantissaBits);
        // Rounding could reach 2^mantissaBits, which would spill into the exponent field, so the
        // result is held at the largest denormal code.
        return std::min<uint32_t>(uint32_t(std::lround(units)), (1u << mantissaBits) - 1);
    }
    // The low mantissa bits are dropped rather than rounded, so a normal value goes towards zero
    // and cannot carry past maxFinite.
    const uint32_t mantissa = (bits & 0x7FFFFF) >> (23 - mantissaBits);
    return (uint32_t(exponent) << mantissaBits) | mantissa;
}
} // namespace

// Red takes bits 0 to 10, green 11 to 21 and blue 22 to 31; blue has one mantissa bit fewer. For
// 1.0 the red and green codes are 15 << 6 = 960 and the blue code is 15 << 5 = 480.
uint32_t PackRG11B10(const float rgb[3])
{
    return FloatToSmallFloat(rgb[0], 6) | (FloatToSmallFloat(rgb[1], 6) << 11) | (FloatToSmallFloat(rgb[2], 5) << 22);
}

// Zero maps to code 384 and 1.0 to 894, and results outside 0..1023 are clamped. The code sits in
// the top ten bits of the 16-bit channel, so 1.0 is stored as 894 << 6 = 57216.
uint16_t FloatToXr(float f)
{
    const float code = std::round(f * 510.0f + 384.0f);
    const uint32_t c = code < 0 ? 0u : code > 1023 ? 1023u : uint32_t(code);
    return uint16_t(c << 6);
}

// Takes eight bytes a pixel in and out, undoing FloatToXr for each channel: 57216 >> 6 is 894, and
// (894 - 384) / 510 is 1.0. An incomplete pixel at the end is not converted and leaves zero bytes
// in the output.
std::vector<uint8_t> XrToHalfRGBA(const std::vector<uint8_t>& xr)
{
    std::vector<uint8_t> out(xr.size());
    for (size_t i = 0; i + 7 < xr.size(); i += 8)
    {
        uint16_t in[4], o[4];
        std::memcpy(in, xr.data() + i, 8);
        const int order[4] = {2, 1, 0, 3}; // BGRA in, RGBA out
        for (int c = 0; c < 4; ++c)
            o[c] = FloatToHalf((float(in[order[c]] >> 6) - 384.0f) / 510.0f);
        std::memcpy(out.data() + i, o, 8);
    }
    return out;
}

// Array, cube array and 3D textures take the slice as a layer; for a cube array that counts faces,
// six to a cube. A plain cube map has a separate target for each face, in consecutive order, so
// slice 2 selects positive Y. For other targets the slice is ignored. The framebuffer must already
// be bound to fbTarget.
void AttachTexture(uint32_t fbTarget, uint32_t attachment, Texture& t, uint32_t level, uint32_t slice)
{
    const GLenum target = t.glTarget();
    const GLuint name = t.glName();
    if (target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY || target == GL_TEXTURE_3D)
        glFramebufferTextureLayer(fbTarget, attachment, name, GLint(level), GLint(slice));
    else if (target == GL_TEXTURE_CUBE_MAP)
        glFramebufferTexture2D(fbTarget, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice, name, GLint(level));
    else
        glFramebufferTexture2D(fbTarget, attachment, target, name, GLint(level));
}

// Returns the program name, or 0 on failure with the GL messages appended to the log if one is
// given. The caller owns the program.
uint32_t LinkProgram(const std::string& vertex, const std::string& fragment, std::string* log)
{
    auto compile = [&](GLenum kind, const std::string& text) -> GLuint
    {
        GLuint s = glCreateShader(kind);
        const char* src = text.c_str();
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok)
        {
            char buf[4096] = {};
            glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
            if (log)
                *log += std::string(kind == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + buf;
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    // Both stages are compiled before either is checked, so the log can hold the errors of both.
    GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs)
    {
        // GL ignores deletion of name 0, so the stage that failed needs no test of its own.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // The shaders are still attached, so GL only marks them here and frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char buf[4096] = {};
        glGetProgramInfoLog(p, sizeof buf - 1, nullptr, buf);
        if (log)
            *log += std::string("link: ") + buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

namespace
{
// Depth and stencil images are read by drawing them into a float target.
GLuint DepthReadProgram(bool stencil)
{
    // One program for depth and one for stencil, since their sampler types differ. They are kept
    // for later calls and belong to the context that was current when they were built. A failed
    // build leaves 0, so the next call tries again.
    static GLuint programs[2] = {0, 0};
    GLuint& p = programs[stencil ? 1 : 0];
    if (p)
        return p;
    // Needs no vertex buffer: vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3), one triangle
    // that covers the whole viewport.
    const std::string vs = "#version 300 es\nvoid main(){ vec2 p = vec2(float((gl_VertexID << 1) & 2), "
                           "float(gl_VertexID & 2)); gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }\n";
    // Fetches the exact texel without filtering. Converting the fragment position to integers
    // drops its half-pixel centre, so fragment (0,0) reads the texel at the region's origin; o.z
    // is the mip level.
    const std::string fs = std::string("#version 300 es\nprecision highp float; precision highp int;\n") +
                           (stencil ? "uniform highp usampler2D t;\n" : "uniform highp sampler2D t;\n") +
                           "uniform ivec3 o; out highp vec4 c;\n"
                           "void main(){ c = vec4(float(texelFetch(t, ivec2(gl_FragCoord.xy) + o.xy, o.z).r)); }\n";
    p = LinkProgram(vs, fs, nullptr);
    return p;
}

// Draws the region one to one into a temporary float texture and returns its red channel, row by
// row with no padding. Stencil values arrive as whole numbers in floats, which hold 0 to 255
// exactly. On failure it writes to why, which must not be null.
bool ReadDepthOrStencil(Texture& t, const FormatInfo& f, const Region& r, uint32_t level, bool stencil,
                        std::vector<float>* values, std::string* why)
{
    if (t.glTarget() != GL_TEXTURE_2D)
    {
        *why = "depth and stencil read back from plain 2D textures only";
        return false;
    }
    GLuint program = DepthReadProgram(stencil);
    if (!program)
    {
        *why = "no depth read program";
        return false;
    }
    const GLsizei w = GLsizei(r.size.width), h = GLsizei(r.size.height);
    GLuint target = 0, fb = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_R32F, w, h);
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
    // State left by earlier drawing could discard or alter the fragments, so all of it that
    // matters here is set explicitly.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, w, h);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    // A bound sampler object would override the texture's own parameters, including the compare
    // mode set below.
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, t.glName());
    const bool both = f.depth && f.stencil;
    // A combined image shows one of its two aspects at a time to a shader, so the wanted one is
    // selected first.
    if (both || (f.depth && f.glInternal == GL_DEPTH32F_STENCIL8))
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_STENCIL_TEXTURE_MODE, stencil ? GL_STENCIL_INDEX : GL_DEPTH_COMPONENT);
    // With comparison on, a depth texture read through a plain sampler gives undefined values.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glUniform1i(glGetUniformLocation(program, "t"), 0);
    glUniform3i(glGetUniformLocation(program, "o"), GLint(r.origin.x), GLint(r.origin.y), GLint(level));
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    // Puts the texture back to the default, depth, for whoever samples it next.
    if (both || f.glInternal == GL_DEPTH32F_STENCIL8)
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_DEPTH_COMPONENT);
    // Reading as RGBA floats is the format GL accepts for a float target, so the buffer has four
    // floats a pixel though just the first is used.
    std::vector<float> rgba(size_t(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, rgba.data());
    values->resize(size_t(w) * h);
    for (size_t i = 0; i < values->size(); ++i)
        (*values)[i] = rgba[i * 4];
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    glDeleteTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    return glGetError() == GL_NO_ERROR || (*why = "GL error reading depth", false);
}
} // namespace

// Writes h rows starting at out, bytesPerRow apart; bytes between the end of a row and the next
// are left alone. The first row is the one at the region's origin, with no vertical flip. Returns
// false with a message in why, which must not be null.
bool ReadTextureRegion(Texture& t, const FormatInfo& f, const Region& r, uint32_t level, uint32_t slice, void* out,
                       size_t bytesPerRow, std::string* why)
{
    uint8_t* dst = static_cast<uint8_t*>(out);
    const size_t w = r.size.width, h = r.size.height;
    if (f.depth || f.stencil)
    {
        if (t.sampleCount() > 1)
        {
            *why = "multisampled depth is not read back";
            return false;
        }
        // A combined format takes two passes, one for each aspect, and the loop below merges them.
        std::vector<float> depth, stencil;
        if (f.depth && !ReadDepthOrStencil(t, f, r, level, false, &depth, why))
            return false;
        if (f.stencil && !ReadDepthOrStencil(t, f, r, level, true, &stencil, why))
            return false;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
            {
                uint8_t* p = dst + y * bytesPerRow + x * f.blockBytes;
                const size_t i = y * w + x;
                switch (t.pixelFormat())
                {
                case kPixelFormatDepth16Unorm:
                {
                    // Depth 0.5 gives 32767.5, which rounds to 32768.
                    const uint16_t v = uint16_t(std::lround(depth[i] * 65535.0f));
                    std::memcpy(p, &v, 2);
                    break;
                }
                case kPixelFormatDepth32Float:
                    std::memcpy(p, &depth[i], 4);
                    break;
                case kPixelFormatStencil8:
                    p[0] = uint8_t(stencil[i]);
                    break;
                case kPixelFormatDepth24Unorm_Stencil8:
                {
                    // Depth fills the upper 24 bits and stencil the low 8, so depth 1.0 with
                    // stencil 5 becomes 0xFFFFFF05.
                    const uint32_t v = (uint32_t(std::lround(depth[i] * 16777215.0f)) << 8) | uint32_t(stencil[i]);
                    std::memcpy(p, &v, 4);
                    break;
                }
                default: // Depth32Float_Stencil8: the float, then the stencil byte
                    std::memcpy(p, &depth[i], 4);
                    // Clears the padding after the stencil byte so that the output does not depend
                    // on what the buffer held.
                    std::memset(p + 4, 0, 4);
                    p[4] = uint8_t(stencil[i]);
                    break;
                }
            }
        return true;
    }
    GLuint fb = 0, resolved = 0, resolveFb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    AttachTexture(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t, level, slice);
    if (t.sampleCount() > 1)
    {
        // Multisampled images resolve into a temporary first.
        glGenTextures(1, &resolved);
        glBindTexture(GL_TEXTURE_2D, resolved);
        glTexStorage2D(GL_TEXTURE_2D, 1, f.glInternal, GLsizei(t.width()), GLsizei(t.height()));
        glGenFramebuffers(1, &resolveFb);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFb);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolved, 0);
        // The scissor box clips blits as well and would leave part of the temporary unfilled.
        glDisable(GL_SCISSOR_TEST);
        // GL ES demands identical source and destination rectangles when resolving, so the whole
        // image is copied and the region is picked out in the later read.
        glBlitFramebuffer(0, 0, GLint(t.width()), GLint(t.height()), 0, 0, GLint(t.width()), GLint(t.height()),
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFb);
    }
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows must follow each other without padding, because the loops below index pixels as y * w +
    // x.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const bool isFloat = f.glType == GL_FLOAT || f.glType == GL_HALF_FLOAT;
    const bool packed1010102 = f.glType == GL_UNSIGNED_INT_2_10_10_10_REV;
    const bool integer = f.glFormat == GL_RED_INTEGER || f.glFormat == GL_RG_INTEGER || f.glFormat == GL_RGBA_INTEGER;
    const uint32_t plainChannels = f.glFormat == GL_RED || f.glFormat == GL_RED_INTEGER ? 1
                                   : f.glFormat == GL_RG || f.glFormat == GL_RG_INTEGER ? 2
                                                                                        : 4;
    bool ok = true;
    if (f.glType == GL_UNSIGNED_INT_10F_11F_11F_REV)
    {
        // Read as floats and packed again in the texture's own layout.
        std::vector<float> px(w * h * 4);
        glReadPixels(GLint(r.origin.x), GLint(r.origin.y), GLsizei(w), GLsizei(h), GL_RGBA, GL_FLOAT, px.data());
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
            {
                const uint32_t v = PackRG11B10(&px[(y * w + x) * 4]);
                std::memcpy(dst + y * bytesPerRow + x * 4, &v, 4);
            }
    }
    else if (integer)
    {
        // Integer attachments read as four 32-bit integers a pixel.
        std::vector<uint32_t> px(w * h * 4);
        glReadPixels(GLint(r.origin.x), GLint(r.origin.y), GLsizei(w), GLsizei(h), GL_RGBA_INTEGER,
                     f.glType == GL_INT ? GL_INT : GL_UNSIGNED_INT, px.data());
        // The size of one stored channel: a 4-byte pixel with two channels has 2 bytes in each,
        // and the 32-bit value read is cut to its low half.
        const uint32_t channelBytes = f.blockBytes / plainChannels;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                for (uint32_t c = 0; c < plainChannels; ++c)
                {
                    uint8_t* p = dst + y * bytesPerRow + x * f.blockBytes + c * channelBytes;
                    const uint32_t v = px[(y * w + x) * 4 + c];
                    if (channelBytes == 2)
                    {
                        const uint16_t s = uint16_t(v);
                        std::memcpy(p, &s, 2);
                    }
                    else
                        std::memcpy(p, &v, 4);
                }
    }
    else if (f.glType == GL_UNSIGNED_SHORT && !f.depth)
    {
        // 16-bit normalised channels read as 16-bit values.
        std::vector<uint16_t> px(w * h * 4);
        glReadPixels(GLint(r.origin.x), GLint(r.origin.y), GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_SHORT,
                     px.data());
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                std::memcpy(dst + y * bytesPerRow + x * f.blockBytes, &px[(y * w + x) * 4], plainChannels * 2);
    }
    else if (packed1010102)
    {
        std::vector<uint32_t> px(w * h);
        glReadPixels(GLint(r.origin.x), GLint(r.origin.y), GLsizei(w), GLsizei(h), GL_RGBA,
                     GL_UNSIGNED_INT_2_10_10_10_REV, px.data());
        // The pixels arrive already packed in four bytes, so whole rows are copied and just the
        // row spacing changes.
        for (size_t y = 0; y < h; ++y)
            std::memcpy(dst + y * bytesPerRow, px.data() + y * w, w * 4);
    }
    else if (isFloat)
    {
        std::vector<float> px(w * h * 4);
        glReadPixels(GLint(r.origin.x), GLint(r.origin.y), GLsizei(w), GLsizei(h), GL_RGBA, GL_FLOAT, px.data());
        const uint32_t pf = t.pixelFormat();
        const bool xr = pf == kPixelFormatBGRA10_XR || pf == kPixelFormatBGRA10_XR_sRGB || pf == kPixelFormatBGR10_XR ||
                        pf == kPixelFormatBGR10_XR_sRGB;
        const uint32_t channels = xr ? 4 : f.glFormat == GL_RED ? 1 : f.glFormat == GL_RG ? 2 : 4;
        // The extended-range formats are kept out of this path because they need their ten-bit
        // codes back, not half floats.
        const bool half = f.glType == GL_HALF_FLOAT && !xr;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
            {
                uint8_t* p = dst + y * bytesPerRow + x * f.blockBytes;
                const float* s = &px[(y * w + x) * 4];
                for (uint32_t c = 0; c < channels; ++c)
                {
                    if (xr)
                    {
                        // Stored order is blue, green, red, alpha, so channels 0, 1, 2 and 3 take
                        // s[2], s[1], s[0] and s[3].
                        const uint16_t v = FloatToXr(s[c == 3 ? 3 : 2 - c]);
                        std::memcpy(p + c * 2, &v, 2);
                    }
                    else if (half)
                    {
                        // Finite halves were widened to floats by the read and come back here with
                        // the same bits.
                        const uint16_t v = FloatToHalf(s[c]);
                        std::memcpy(p + c * 2, &v, 2);
                    }
                    else
                        std::memcpy(p + c * 4, &s[c], 4);
                }
            }
    }
    else
    {
        std::vector<uint8_t> px(w * h * 4);
        glReadPixels(GLint(r.origin.x), GLint(r.origin.y), GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE,
                     px.data());
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
            {
                uint8_t* p = dst + y * bytesPerRow + x * f.blockBytes;
                const uint8_t* s = &px[(y * w + x) * 4];
                switch (f.glInternal)
                {
                case GL_R8:
                    p[0] = s[0];
                    break;
                case GL_RG8:
                    p[0] = s[0];
                    p[1] = s[1];
                    break;
                case GL_RGB565:
                {
                    // Shifting down recovers the stored codes from the widened bytes: a 5-bit 3
                    // reads as about 25, and 25 >> 3 is 3 again. The 5551 and 4444 cases below
                    // work the same way.
                    const uint16_t v = uint16_t(((s[0] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[2] >> 3));
                    std::memcpy(p, &v, 2);
                    break;
                }
                case GL_RGB5_A1:
                {
                    const uint16_t v =
                        uint16_t(((s[0] >> 3) << 11) | ((s[1] >> 3) << 6) | ((s[2] >> 3) << 1) | (s[3] >> 7));
                    std::memcpy(p, &v, 2);
                    break;
                }
                case GL_RGBA4:
                {
                    const uint16_t v =
                        uint16_t(((s[0] >> 4) << 12) | ((s[1] >> 4) << 8) | ((s[2] >> 4) << 4) | (s[3] >> 4));
                    std::memcpy(p, &v, 2);
                    break;
                }
                default:
                    // GL delivers red first, so formats that keep blue first get the two
                    // exchanged.
                    if (f.swapRB)
                    {
                        p[0] = s[2];
                        p[1] = s[1];
                        p[2] = s[0];
                        p[3] = s[3];
                    }
                    else
                        std::memcpy(p, s, 4);
                    break;
                }
            }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    if (resolveFb)
        glDeleteFramebuffers(1, &resolveFb);
    if (resolved)
        glDeleteTextures(1, &resolved);
    // Checked after the cleanup, so the temporaries are freed on failure too. An error still
    // pending from an earlier GL call is reported here as well.
    if (ok && glGetError() != GL_NO_ERROR)
    {
        *why = "GL error reading the texture";
        ok = false;
    }
    return ok;
}
} // namespace plat::mtl
