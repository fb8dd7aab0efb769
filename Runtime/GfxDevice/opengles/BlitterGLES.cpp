/*
 * Shader text is assembled from a few macros so that one body serves old and new GLSL, then
 * compiled, linked and cached in the blitter together with a triangle and fixed render states.
 * Draws come down to one path: the full and region variants work out an offset and scale, and the
 * shared draw prepares on demand, takes over the GL bindings and issues three indices. A single
 * blitter for presenting is held in a file-level pointer until it is released.
 */
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"

#include <cstdio>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// Levels 2 to 4 get the ES 3.00 header and level 1 gets none, which GLSL ES reads as version 1.00.
// Any other value, such as 0 or 5, falls through to desktop GLSL 1.50.
const char* VersionLine(int level)
{
    return level >= 2 && level <= 4 ? "#version 300 es" : level == 1 ? "" : "#version 150";
}

// Level 1 leaves DECLARE_FRAG_COLOR undefined because gl_FragColor is built in. The fragment
// source tests that macro to decide whether to declare its own output.
const char* Defines(int level)
{
    return level == 1 ? "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
                        "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n"
                      : "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define "
                        "DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n#define "
                        "SAMPLE_TEXTURE_2D texture\n";
}

} // namespace

CoreString BlitterGLES::MakeVertexSource(int level)
{
    // snprintf cuts off text that does not fit, so a longer shader body or set of macros needs a
    // larger buffer.
    char text[1024];
    std::snprintf(text, sizeof text,
                  "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                  "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                  "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n",
                  VersionLine(level), Defines(level));
    return CoreString(text, kMemGfxDevice);
}

CoreString BlitterGLES::MakeFragmentSource(int level, bool keepAlpha, bool srgbConversion)
{
    // step() picks the branch per channel: 0.002 lies below 0.00313 and becomes 0.002 * 12.92 =
    // 0.026, while 0.5 takes the power curve and becomes about 0.735.
    const char* conversion =
        srgbConversion ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - "
                         "vec3(0.055), step(vec3(0.003130), c));\n}\n"
                       : "";
    const char* output = srgbConversion
                             ? (keepAlpha ? "vec4(LinearToSRGB(c.rgb), c.a)" : "vec4(LinearToSRGB(c.rgb), 1.0)")
                             : (keepAlpha ? "c" : "vec4(c.rgb, 1.0)");
    char text[2048];
    std::snprintf(text, sizeof text,
                  "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                  "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
                  "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n",
                  VersionLine(level), Defines(level), conversion, output);
    return CoreString(text, kMemGfxDevice);
}

bool BlitterGLES::Prepare(GfxDeviceGLES& device, bool keepAlpha, bool srgbConversion)
{
    GLESApi& api = device.GetApi();
    if (m_Program == 0)
    {
        const int level = device.GetAPILevel();
        GLuint vs = api.CompileShader(0, MakeVertexSource(level).c_str());
        GLuint fs = api.CompileShader(4, MakeFragmentSource(level, keepAlpha, srgbConversion).c_str());
        // Both results are stored first, so a vertex failure does not skip the check of the
        // fragment shader.
        const bool vertexCompiled = api.CheckShader(&vs);
        const bool fragmentCompiled = api.CheckShader(&fs);
        // A program that cannot be made is reported once and not tried again (name -1).
        m_Program = GLuint(-1);
        if (vertexCompiled && fragmentCompiled)
        {
            m_Program = api.CreateProgramWithShaders(vs, 0, 0, 0, fs);
            // An attribute binding takes effect only at link time, so this must come before
            // LinkProgram. Draw relies on "vertex" being at location 0.
            api.glBindAttribLocation(m_Program, 0, "vertex");
            api.LinkProgram(m_Program);
            api.CheckProgram(&m_Program);
        }
        api.DeleteShader(&vs);
        api.DeleteShader(&fs);
        if (m_Program != GLuint(-1))
        {
            m_TexLocation = api.glGetUniformLocation(m_Program, "tex");
            m_OffsetScaleLocation = api.glGetUniformLocation(m_Program, "uvOffsetAndScale");
            // One triangle covering the viewport, texture coordinates 0 to 1 over the visible part.
            static const float kVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
            // Texture coordinates run from 0 to 2 while positions run from -1 to 3, so at the
            // visible edge x = 1 the coordinate is exactly 1. The rest is clipped.
            static const uint16_t kIndices[3] = {0, 1, 2};
            m_VertexBuffer = api.CreateBuffer(kGLBindingArray, sizeof kVertices, kVertices, GL_STATIC_DRAW);
            m_IndexBuffer = api.CreateBuffer(kGLBindingElementArray, sizeof kIndices, kIndices, GL_STATIC_DRAW);
        }
        DepthStateDesc depth;
        depth.depthWrite = false;
        depth.depthFunc = kFuncDisabled;
        m_Depth = device.CreateDepthState(depth);
        m_Stencil = device.CreateStencilState(StencilStateDesc());
        m_Blend = device.CreateBlendState(BlendStateDesc());
        RasterStateDesc raster;
        raster.cullMode = kCullOff;
        m_Raster = device.CreateRasterState(raster);
    }
    return m_Program != 0 && m_Program != GLuint(-1);
}

void BlitterGLES::Draw(GfxDeviceGLES& device, TextureID source, const float offsetAndScale[4])
{
    // These flags matter only if nothing was prepared earlier. The present blitter already has its
    // program by now, so it keeps its opaque alpha and its conversion.
    if (!Prepare(device, true, false))
        return;
    GLESApi& api = device.GetApi();
    // Onto the target the device waits to bind, if any.
    device.GetContextTable().GetFramebufferManager().ApplyPending();
    // The device's program and attribute records no longer describe GL after this.
    device.ForgetBoundProgram();
    api.UseProgram(m_Program);
    // Its vertex stage writes no clip distances.
    api.SetClipDistances(0);
    api.BindBuffer(kGLBindingArray, m_VertexBuffer);
    api.EnableVertexAttrib(0);
    // Arrays left enabled by earlier draws are switched off, since this program reads attribute 0
    // alone.
    for (int i = 1; i < 16; ++i)
        if (api.GetEnabledVertexAttribs() & (1u << i))
            api.DisableVertexAttrib(i);
    // The null pointer means offset 0 in the bound array buffer, so m_VertexBuffer has to be bound
    // first. Each vertex is four floats: position in xy, texture coordinate in zw.
    api.VertexAttribPointer(0, 4, GL_FLOAT, false, false, 0, nullptr);
    // The entry point may be null. Where it exists, divisor 0 makes the attribute advance per
    // vertex, even if an instanced draw changed it.
    if (api.glVertexAttribDivisor)
        api.glVertexAttribDivisor(0, 0);
    api.BindBuffer(kGLBindingElementArray, m_IndexBuffer);
    const GfxTextureParam texture{0, source, kTexDim2D};
    device.SetTextures(kShaderFragment, 1, &texture);
    // Uniform calls write to the program in use, so they must follow UseProgram.
    api.glUniform1i(m_TexLocation, 0);
    api.glUniform4fv(m_OffsetScaleLocation, 1, offsetAndScale);
    device.SetBlendState(m_Blend);
    device.SetDepthState(m_Depth);
    device.SetStencilState(m_Stencil, 0);
    device.SetRasterState(m_Raster);
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api.BindBuffer(kGLBindingElementArray, 0);
}

void BlitterGLES::DrawFull(GfxDeviceGLES& device, TextureID source)
{
    static const float kFull[4] = {0, 0, 1, 1};
    Draw(device, source, kFull);
}

void BlitterGLES::DrawRegion(GfxDeviceGLES& device, int width, int height, TextureID source, const RectInt& sourceRect,
                             const RectInt& destination)
{
    // Also guards the divisions below against a zero size.
    if (width <= 0 || height <= 0)
        return;
    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    const RectInt viewport = device.GetViewport();
    device.SetViewport(destination);
    device.DisableScissor();
    // For a 256 x 128 texture and a source at (64, 32) sized 128 x 64, this gives offset 0.25,
    // 0.25 and scale 0.5, 0.5, so sampling runs from 0.25 to 0.75 on both axes.
    const float offsetAndScale[4] = {float(sourceRect.x) / float(width), float(sourceRect.y) / float(height),
                                     float(sourceRect.width) / float(width), float(sourceRect.height) / float(height)};
    Draw(device, source, offsetAndScale);
    device.SetViewport(viewport);
    if (scissor)
        device.SetScissorRect(scissorRect);
}

// Resetting the object sets m_Program back to 0, so a later Prepare builds everything again, even
// after a failed attempt.
void BlitterGLES::Release(GLESApi& api)
{
    api.DeleteProgram(&m_Program);
    api.DeleteBuffer(&m_VertexBuffer);
    api.DeleteBuffer(&m_IndexBuffer);
    *this = BlitterGLES();
}

namespace
{
BlitterGLES* s_PresentBlitter = nullptr;
}

BlitterGLES& GetPresentBlitterGLES(GfxDeviceGLES& device)
{
    if (!s_PresentBlitter)
    {
        s_PresentBlitter = NewWithLabel(BlitterGLES, kMemGfxDevice);
        const bool convert = QueryShaderColorSpace() == 1 && GetGfxCaps().hasSRGBTextures;
        // Preparing here, before any caller can draw, fixes the program variant, because Draw
        // itself would ask for kept alpha and no conversion.
        s_PresentBlitter->Prepare(device, false, convert);
    }
    return *s_PresentBlitter;
}

void ReleasePresentBlitterGLES(GLESApi& api)
{
    // Nothing to free if no image was ever presented. Clearing the pointer below lets the next
    // request create a new blitter.
    if (!s_PresentBlitter)
        return;
    s_PresentBlitter->Release(api);
    DeleteWithLabel(s_PresentBlitter, kMemGfxDevice);
    s_PresentBlitter = nullptr;
}
