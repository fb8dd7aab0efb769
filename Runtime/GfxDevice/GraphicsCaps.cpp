#include "Runtime/GfxDevice/GraphicsCaps.h"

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
    s_Caps = GraphicsCaps();
}

GraphicsFormat GraphicsCaps::GetCompatibleFormat(GraphicsFormat format, uint32_t usageBit) const
{
    if (format == kFormatNone || format >= kGraphicsFormatCount)
        return kFormatNone;
    // Every chain in the descriptor table ends at 0 within a few steps; the
    // bound only guards against a table edited into a loop.
    for (int step = 0; step < int(kGraphicsFormatCount) && format != kFormatNone; ++step)
    {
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
