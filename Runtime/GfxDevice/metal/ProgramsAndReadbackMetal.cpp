// The Metal device's programs (made from stored Metal sub-programs, bound
// per stage), pixel readback and the final blit into the shell's texture.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "engine/core/log/Console.h"
#include "platform/mtl/Texture.h"

#include <algorithm>
#include <cstring>

namespace mtl = plat::mtl;

// ---------------------------------------------------------------- programs

GpuProgram* GfxDeviceMetal::CreateGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output)
{
    if (programType != kShaderGpuProgramMetalVS && programType != kShaderGpuProgramMetalFS)
        return GfxDevice::CreateGpuProgram(programType, source, output);
    GpuProgramMetal* p = GpuProgramMetal::CreateFromBlob(
        *m_Device, programType, reinterpret_cast<const uint8_t*>(source.data()), source.size());
    if (output.shaderName)
        p->name = output.shaderName;
    if (p->IsSupported())
    {
        output.parameters = &p->Parameters();
        output.channelMask = int32_t(p->ChannelMask());
    }
    return p;
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (!program)
        return;
    // Pipelines made from the program (as either stage) go with it.
    auto uses = [&](const std::string& key)
    {
        for (size_t at : {size_t(0), sizeof(GpuProgram*)})
            if (key.compare(at, sizeof program, reinterpret_cast<const char*>(&program), sizeof program) == 0)
                return true;
        return false;
    };
    for (auto it = m_Pipelines.begin(); it != m_Pipelines.end();)
        it = uses(it->first) ? m_Pipelines.erase(it) : std::next(it);
    for (auto it = m_FailedPipelines.begin(); it != m_FailedPipelines.end();)
        it = uses(it->first) ? m_FailedPipelines.erase(it) : std::next(it);
    if (program == m_VertexProgram)
        m_VertexProgram = nullptr;
    if (program == m_FragmentProgram)
        m_FragmentProgram = nullptr;
    if (program == m_FragmentBuffersProgram)
        m_FragmentBuffersProgram = nullptr;
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceMetal::SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params,
                                          const uint8_t* valueStream, size_t valueStreamSize)
{
    (void)params;
    // A vertex program starts the set that its fragment program joins; an
    // unsupported program leaves its stage empty, and nothing draws.
    GpuProgramMetal* p = dynamic_cast<GpuProgramMetal*>(program);
    GpuProgramMetal* usable = p && p->IsSupported() ? p : nullptr;
    if (p && p->Stage() == 2)
    {
        m_FragmentProgram = usable;
        // Buffer properties belong to the fragment program they were set
        // for; the same program bound again (with a further sheet) keeps them.
        if (usable != m_FragmentBuffersProgram)
            std::fill(std::begin(m_FragmentBuffers), std::end(m_FragmentBuffers), 0u);
        m_FragmentBuffersProgram = usable;
    }
    else
    {
        m_VertexProgram = usable;
        m_FragmentProgram = nullptr;
    }
    if (usable && valueStream && valueStreamSize)
        usable->ApplyValues(valueStream, valueStreamSize);
}

// ---------------------------------------------------------------- readback and final blit

plat::mtl::Texture* GfxDeviceMetal::PassTargetTexture()
{
    auto t = TextureOf(m_Targets.color[0], true);
    if (!t)
        t = TextureOf(m_Targets.color[0]);
    return t.get();
}

bool GfxDeviceMetal::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba)
{
    GfxImageReference image;
    image.format = kTexFormatRGBA32;
    image.width = width;
    image.height = height;
    image.rowBytes = width * 4;
    image.data = rgba;
    return ReadbackImage(image, x, y, width, height, 0, 0);
}

bool GfxDeviceMetal::ReadbackImage(GfxImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    // Draws so far must land first.
    Encoder(); // a pending clear
    FinishCommands();
    mtl::Texture* t = PassTargetTexture();
    if (!t || !image.data || width <= 0 || height <= 0 || x < 0 || y < 0 || destX < 0 || destY < 0 ||
        x + width > int(t->width()) || y + height > int(t->height()) || destX + width > image.width ||
        destY + height > image.height)
        return false;
    const uint32_t bpp = mtl::BytesPerPixel(t->pixelFormat());
    if (bpp != 4)
        return false;
    // Rows are asked for from the bottom; Metal's row 0 is the top one.
    const uint32_t top = t->height() - uint32_t(y + height);
    std::vector<uint8_t> px(size_t(width) * height * 4);
    if (!t->getBytes(px.data(), size_t(width) * 4,
                     mtl::Region::Make2D(uint32_t(x), top, uint32_t(width), uint32_t(height)), 0))
        return false;
    const bool bgra =
        t->pixelFormat() == mtl::kPixelFormatBGRA8Unorm || t->pixelFormat() == mtl::kPixelFormatBGRA8Unorm_sRGB;
    const int outBpp = image.format == kTexFormatRGB24 ? 3 : image.format == kTexFormatAlpha8 ? 1 : 4;
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* s = &px[size_t(height - 1 - row) * size_t(width) * 4];
        uint8_t* d = image.data + size_t(destY + row) * size_t(image.rowBytes) + size_t(destX) * outBpp;
        for (int i = 0; i < width; ++i, s += 4, d += outBpp)
        {
            const uint8_t r = bgra ? s[2] : s[0], g = s[1], b = bgra ? s[0] : s[2], a = s[3];
            switch (image.format)
            {
            case kTexFormatARGB32:
                d[0] = a, d[1] = r, d[2] = g, d[3] = b;
                break;
            case kTexFormatBGRA32:
                d[0] = b, d[1] = g, d[2] = r, d[3] = a;
                break;
            case kTexFormatRGB24:
                d[0] = r, d[1] = g, d[2] = b;
                break;
            case kTexFormatAlpha8:
                d[0] = a;
                break;
            default:
                d[0] = r, d[1] = g, d[2] = b, d[3] = a;
                break;
            }
        }
    }
    return true;
}

void GfxDeviceMetal::BlitToTexture(RenderSurfaceBase* source, mtl::Texture* target)
{
    auto src = TextureOf(source, true);
    if (!src)
        src = TextureOf(source);
    if (!src || !target || !m_BuiltinLibrary)
        return;
    EndEncoder();
    if (!m_BlitPipeline || m_BlitPipeline->descriptor().colorAttachments[0].pixelFormat != target->pixelFormat())
    {
        mtl::RenderPipelineDescriptor d;
        d.label = "final blit";
        d.vertexFunction = m_BuiltinLibrary->newFunctionWithName("orvex_blit_vs");
        d.fragmentFunction = m_BuiltinLibrary->newFunctionWithName("orvex_blit_fs");
        d.colorAttachments[0].pixelFormat = target->pixelFormat();
        std::string error;
        m_BlitPipeline = m_Device->newRenderPipelineState(d, &error);
        if (!m_BlitPipeline)
        {
            ConsolePrintf("Metal: the final blit does not link: %s\n", error.c_str());
            return;
        }
    }
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = std::shared_ptr<mtl::Texture>(std::shared_ptr<mtl::Texture>(), target);
    pass.colorAttachments[0].loadAction = mtl::kLoadActionDontCare;
    auto e = m_CommandBuffer->renderCommandEncoder(pass);
    if (!e)
        return;
    e->setRenderPipelineState(m_BlitPipeline);
    const float flip[4] = {1, 0, 0, 0};
    e->setVertexBytes(flip, sizeof flip, 0);
    mtl::SamplerDescriptor linear;
    linear.minFilter = linear.magFilter = mtl::kFilterLinear;
    e->setFragmentTexture(src, 0);
    e->setFragmentSamplerState(src->width() == target->width() && src->height() == target->height()
                                   ? m_DefaultSampler
                                   : m_Device->newSamplerState(linear),
                               0);
    e->drawPrimitives(mtl::kPrimitiveTriangle, 0, 3);
    e->endEncoding();
    m_PassDirty = true;
}
