#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/log/LogReport.h"

namespace
{
bool IsWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

void AppendStream(dynamic_array<uint8_t>& stream, const void* bytes, size_t size)
{
    const size_t at = stream.size();
    stream.resize_uninitialized(at + size);
    std::memcpy(&stream[at], bytes, size);
}
} // namespace

void GpuProgramParameters::PrepareBuffers(const ShaderPropertySheet* sheet, dynamic_array<GfxBufferParam>& buffers,
                                          ValuePatchNotes* notes) const
{
    if (!sheet)
        return;
    for (const BufferParameter& p : m_Buffers)
    {
        FastPropertyName name;
        name.index = p.nameId;
        const int32_t index = sheet->FindPropertyIndex(name, ShaderPropertySheet::kBuffer);
        if (index < 0)
            continue;
        GfxBufferParam b;
        b.binding = p.binding;
        std::memcpy(&b.buffer, sheet->GetValueBytesAt(index), sizeof b.buffer);
        if (notes)
            notes->buffers.push_back(ValuePatchNote{uint32_t(buffers.size()), 0, uint32_t(p.nameId),
                                                    sheet->GetDescriptorAt(index) & ShaderPropertySheet::kOffsetMask, 0,
                                                    0, 1, 1});
        buffers.push_back(b);
    }
}

int32_t GpuProgramParameters::ConstantBufferKindOf(const char* blockName)
{
    static const char kPrefix[] = "OrvexInstancing";
    return blockName && std::strncmp(blockName, kPrefix, sizeof kPrefix - 1) == 0 ? kConstantBufferPerInstance
                                                                                  : kConstantBufferOther;
}

void GpuProgramParameters::PrepareValues(const ShaderPropertySheet* sheet,
                                         const float builtinMatrices[kBuiltinMatrixSlotCount][16],
                                         dynamic_array<uint8_t>& stream, dynamic_array<GfxTextureParam>* textures,
                                         const BuiltinShaderValues* builtins, ValuePatchNotes* notes) const
{
    for (size_t i = 0; i < m_Values.size(); ++i)
    {
        const ValueParameter& p = m_Values[i];
        const float* values = nullptr;
        int32_t floats = 0;
        if (p.builtinSlot >= 0 && p.builtinSlot < kBuiltinMatrixSlotCount)
        {
            if (builtinMatrices)
            {
                values = builtinMatrices[p.builtinSlot];
                floats = 16;
            }
        }
        else if (int32_t found = 0, perElement = 0;
                 builtins && (values = builtins->FindValues(p.nameId, p.arraySize, &found, &perElement)) != nullptr)
        {
            // The builtin block answers only for entries written into it.
            floats = found * perElement;
            if (notes && floats > 0)
                notes->values.push_back(ValuePatchNote{uint32_t(stream.size() + 8), perElement == 16 ? 2 : 1,
                                                       uint32_t(p.nameId), 0, 0, 0, uint16_t(found), uint16_t(found)});
        }
        else if (sheet)
        {
            const ShaderPropertySheet::Kind kind =
                p.rows >= 3 ? ShaderPropertySheet::kMatrix : ShaderPropertySheet::kVector;
            int32_t count = 0;
            FastPropertyName name;
            name.index = p.nameId;
            values = sheet->GetValues(name, kind, &count);
            int32_t perElement = kind == ShaderPropertySheet::kMatrix ? 16 : 4;
            if (!values && kind == ShaderPropertySheet::kVector)
            {
                // A scalar parameter may be given as a float.
                values = sheet->GetValues(name, ShaderPropertySheet::kFloat, &count);
                perElement = 1;
            }
            if (values)
            {
                // Vectors are stored with four floats; a parameter with fewer
                // components reads the first ones of each element, so only the
                // element count is clipped here and the back-end strides by four.
                const int32_t elements = count < p.arraySize ? count : p.arraySize;
                floats = elements * perElement;
                // Where the values sit in the sheet, for a recording's patches.
                const uint32_t place = notes ? sheet->GetDescriptorAt(sheet->FindPropertyIndex(
                                                   name, perElement == 1 ? ShaderPropertySheet::kFloat : kind)) &
                                                   ShaderPropertySheet::kOffsetMask
                                             : 0;
                if (perElement == 1)
                {
                    // Widen scalars to four-float elements: one float patch each.
                    const int32_t header[2] = {int32_t(i), elements * 4};
                    AppendStream(stream, header, sizeof(header));
                    if (notes)
                        for (int32_t e = 0; e < elements; ++e)
                            notes->values.push_back(ValuePatchNote{uint32_t(stream.size()) + uint32_t(e) * 16, 0,
                                                                   uint32_t(p.nameId), place + uint32_t(e) * 4, 0, 0, 1,
                                                                   1});
                    for (int32_t e = 0; e < elements; ++e)
                    {
                        const float v[4] = {values[e], 0.0f, 0.0f, 0.0f};
                        AppendStream(stream, v, sizeof(v));
                    }
                    continue;
                }
                if (notes && floats > 0)
                    notes->values.push_back(
                        ValuePatchNote{uint32_t(stream.size() + 8), kind == ShaderPropertySheet::kMatrix ? 2 : 1,
                                       uint32_t(p.nameId), place, 0, 0, uint16_t(count), uint16_t(elements)});
            }
        }
        if (!values || floats <= 0)
            continue;
        const int32_t header[2] = {int32_t(i), floats};
        AppendStream(stream, header, sizeof(header));
        AppendStream(stream, values, size_t(floats) * sizeof(float));
    }
    if (textures && (sheet || builtins))
        for (const TextureParameter& t : m_Textures)
        {
            FastPropertyName name;
            name.index = t.nameId;
            GfxTextureParam param;
            param.samplerUnit = t.unit;
            int32_t dimension = kTexDim2D;
            BuiltinTextureValue builtin;
            if (builtins && builtins->FindTexture(t.nameId, &builtin))
            {
                param.textureID = builtin.texture;
                param.dimension = builtin.dimension;
                if (notes)
                    notes->textures.push_back(ValuePatchNote{uint32_t(textures->size()), 0, uint32_t(t.nameId),
                                                             uint32_t(t.nameId) & ~kPropertyNameTextureBits, t.unit,
                                                             int16_t(param.dimension), 1, 1});
                textures->push_back(param);
            }
            else if (sheet && sheet->GetTextureForDrawing(name, &param.textureID, &dimension))
            {
                param.dimension = dimension;
                // A texture found in the sheet is patched from the same place;
                // a default texture has no place and is not patched.
                const int32_t place = notes ? sheet->FindTextureProperty(name) : -1;
                if (place >= 0)
                    notes->textures.push_back(ValuePatchNote{uint32_t(textures->size()), 0, uint32_t(t.nameId),
                                                             uint32_t(place), t.unit, int16_t(param.dimension), 1, 1});
                textures->push_back(param);
            }
        }
}

GpuProgram* CreateGpuProgramForType(GfxDevice& device, int32_t programType, const CoreString& source,
                                    CreateGpuProgramOutput& output)
{
    const int renderer = device.GetRenderer();
    if (programType == kShaderGpuProgramNone)
        return nullptr;
    if (programType >= kShaderGpuProgramGLES31AEP && programType <= kShaderGpuProgramGLCore43)
    {
        if (renderer != 8 && renderer != 11 && renderer != 17)
            return nullptr;
        const GraphicsCapsGLES& gles = GetGfxCaps().gles;
        for (int i = 0; i < gles.supportedProgramTypeCount && i < 10; ++i)
            if (gles.supportedProgramTypes[i] == programType)
                // Returned whether or not it built: its support flag tells.
                return device.CreateApiGpuProgram(programType, source, output);
        return nullptr;
    }
    if ((programType >= 9 && programType <= 22) || programType == 25)
        return nullptr;
    if (programType == kShaderGpuProgramMetalVS || programType == kShaderGpuProgramMetalFS)
    {
        if (renderer != 16)
            return nullptr;
        GpuProgram* program = device.CreateApiGpuProgram(programType, source, output);
        if (program)
            program->SetBindingGroups(output.bindingGroupA, output.bindingGroupB);
        return program;
    }
    LogReport("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
              "asset from an old Orvex version.",
              0, __FILE__, __LINE__, 0x200);
    return nullptr;
}

int32_t GetGpuProgramSupport(int32_t programType)
{
    const GfxDevice* device = GetRealGfxDevicePtr();
    const int renderer = device ? device->GetRenderer() : 0;
    if (renderer == 0 || renderer == 4)
        return 0;
    if (programType == kShaderGpuProgramNone)
        return 1;
    if (programType >= kShaderGpuProgramGLES31AEP && programType <= kShaderGpuProgramGLCore43)
    {
        if (renderer != 8 && renderer != 11 && renderer != 17)
            return 1;
        const GraphicsCapsGLES& gles = GetGfxCaps().gles;
        for (int i = 0; i < gles.supportedProgramTypeCount && i < 10; ++i)
            if (gles.supportedProgramTypes[i] == programType)
                return 0;
        return 1;
    }
    if (programType >= 9 && programType <= 22)
        return 1;
    if (programType == kShaderGpuProgramMetalVS || programType == kShaderGpuProgramMetalFS)
        return renderer == 16 ? 0 : 1;
    if (programType == 25)
        return 1;
    return 0;
}

CoreString ExtractShaderStageBlock(const CoreString& stageName, const CoreString& source, CoreString* rest)
{
    CoreString directive("#ifdef ", kMemGfxDevice);
    directive += stageName;
    CoreString result(source.get_memory_label());
    if (rest)
        *rest = CoreString(source.get_memory_label());
    const char* text = source.c_str();
    const size_t length = source.size();
    size_t search = 0;
    size_t previousEnd = 0; // just after the previous block's "#endif"
    bool anyBlock = false;
    while (true)
    {
        const size_t start = source.find(directive.c_str(), search, directive.size());
        if (start == CoreString::npos)
            break;
        const size_t body = start + directive.size();
        if (body >= length || !IsWhitespace(text[body]))
        {
            search = start + 1;
            continue;
        }
        int depth = 1;
        size_t p = body;
        size_t endif = CoreString::npos;
        while (depth > 0)
        {
            const size_t l = source.find("#endif", p, 6);
            if (l == CoreString::npos)
                break;
            const size_t m = source.find("#if", p, 3);
            if (m != CoreString::npos && m < l)
            {
                ++depth;
                p = m + 1;
            }
            else
            {
                --depth;
                p = l + 1;
                if (depth == 0)
                    endif = l;
            }
        }
        if (endif == CoreString::npos)
            break; // unterminated: neither taken nor removed
        result.append(text + body, endif - body);
        if (rest)
        {
            const size_t from = anyBlock ? previousEnd + 6 : 0;
            if (from < start)
                rest->append(text + from, start - from);
        }
        anyBlock = true;
        previousEnd = endif + 1;
        search = previousEnd;
    }
    if (rest)
    {
        if (!anyBlock)
            *rest = source;
        else if (previousEnd + 6 < length)
            rest->append(text + previousEnd + 6, length - (previousEnd + 6));
    }
    return result;
}

void GpuProgram::SetBindingGroups(const int32_t groupA[4], const int32_t groupB[4])
{
    for (int i = 0; i < 4; ++i)
    {
        m_BindingSlots[0][i] = groupA[i];
        m_BindingSlots[1][i] = groupB[i];
    }
}
