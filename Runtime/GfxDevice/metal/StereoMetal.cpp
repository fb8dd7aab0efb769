// The Metal device's matrices and single-pass stereo: its own copies of the
// monoscopic and per-eye stereo blocks, filled by the transform and stereo
// operations, the eye switching of mode 1 and the upload of the draw's block
// into the programs that read it.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "engine/core/log/LogReport.h"

#include <cstring>

namespace mtl = plat::mtl;

namespace
{
void StoreMatrix(float out[16], const Matrix4x4f& m)
{
    std::memcpy(out, m.m_Data, 64);
}

Matrix4x4f LoadMatrix(const float in[16])
{
    Matrix4x4f m;
    std::memcpy(m.m_Data, in, 64);
    return m;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    std::memset(m.m_Data, 0, sizeof m.m_Data);
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = m.m_Data[15] = 1.0f;
    return m;
}
} // namespace

// The monoscopic block's left slots follow the transforms as they are set.
void GfxDeviceMetal::SetViewMatrix(const Matrix4x4f& m)
{
    GfxDevice::SetViewMatrix(m);
    StereoGlobalsBlock& b = m_StereoBlocks[0];
    StoreMatrix(b.view[0], m);
    Matrix4x4f inverse;
    InvertAffine3x4(m, inverse);
    StoreMatrix(b.inverseView[0], inverse);
    Matrix4x4f vp;
    MultiplyMatrices4x4(GetDeviceProjectionMatrix(), m, vp);
    StoreMatrix(b.viewProjection[0], vp);
}

void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& m)
{
    GfxDevice::SetProjectionMatrix(m);
    StereoGlobalsBlock& b = m_StereoBlocks[0];
    const Matrix4x4f projection = GetDeviceProjectionMatrix();
    StoreMatrix(b.projection[0], projection);
    Matrix4x4f vp;
    MultiplyMatrices4x4(projection, m_ViewMatrix, vp);
    StoreMatrix(b.viewProjection[0], vp);
}

void GfxDeviceMetal::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    GfxDevice::SetStereoMatrix(eye, kind, matrix);
    if (eye < 0 || eye > 2)
        return;
    StereoGlobalsBlock& b = m_StereoBlocks[eye == 2 ? 0 : 1];
    const int s = eye == 2 ? 0 : eye;
    switch (kind)
    {
    case kStereoMatrixProjection:
    {
        Matrix4x4f adjusted = matrix;
        AdjustDeviceProjectionMatrix(adjusted, GetGfxCaps().usesOpenGLDepthRange, m_InvertProjection);
        StoreMatrix(b.projection[s], adjusted);
        break;
    }
    case kStereoMatrixView:
    {
        // The view-projection is the block's projection times the new view;
        // the inverse view stays as it was.
        StoreMatrix(b.view[s], matrix);
        Matrix4x4f vp;
        MultiplyMatrices4x4(LoadMatrix(b.projection[s]), matrix, vp);
        StoreMatrix(b.viewProjection[s], vp);
        break;
    }
    case kStereoMatrixCameraProjection:
        StoreMatrix(b.cameraProjection[s], matrix);
        break;
    case kStereoMatrixCameraInverseProjection:
        StoreMatrix(b.cameraInverseProjection[s], matrix);
        break;
    case kStereoMatrixWorldToCamera:
        StoreMatrix(b.worldToCamera[s], matrix);
        break;
    case kStereoMatrixCameraToWorld:
    {
        StoreMatrix(b.cameraToWorld[s], matrix);
        const float position[4] = {matrix.m_Data[12], matrix.m_Data[13], matrix.m_Data[14], 1.0f};
        std::memcpy(b.cameraPosition[s], position, sizeof position);
        break;
    }
    default:
        LogReport("Invalid param to SetStereoMatrix()", 0, __FILE__, __LINE__, kLogModeError);
        break;
    }
}

void GfxDeviceMetal::SetStereoViewport(int eye, const RectInt& rect)
{
    GfxDevice::SetStereoViewport(eye, rect);
    if (m_SinglePassStereo != 0)
        ApplySinglePassStereo(m_SinglePassStereo);
}

void GfxDeviceMetal::SetStereoScissorRects(const RectInt& left, const RectInt& right)
{
    GfxDevice::SetStereoScissorRects(left, right);
    m_StereoScissor[0] = left;
    m_StereoScissor[1] = right;
    m_ScissorEnabled = true;
    // Outside a single-pass mode (eye 2) the left rectangle stands.
    m_Scissor = m_StereoScissor[m_Stereo.currentEye == 1 ? 1 : 0];
}

void GfxDeviceMetal::SetStereoActiveEye(int mask)
{
    m_StereoEyeMask = mask;
    m_StereoActiveEye = mask;
}

void GfxDeviceMetal::SaveStereoConstants()
{
    m_SavedStereoBlock = m_StereoBlocks[1];
    m_StereoSaved = true;
}

void GfxDeviceMetal::RestoreStereoConstants()
{
    // Every draw copies the block anew: nothing is uploaded here.
    m_StereoBlocks[1] = m_SavedStereoBlock;
    m_StereoSaved = false;
}

void GfxDeviceMetal::SetSinglePassStereo(int mode)
{
    if (mode == m_SinglePassStereo)
        return;
    ApplySinglePassStereo(mode);
}

void GfxDeviceMetal::ApplySinglePassStereo(int mode)
{
    if (mode != 0)
    {
        if (mode == 1)
            m_AppliedViewport = GetStereoViewport(0);
        m_Stereo.currentEye = 0;
    }
    else
    {
        // Leaving side-by-side eyes restores the viewport last set; leaving
        // the instanced mode leaves it alone.
        if (m_SinglePassStereo == 1)
            m_AppliedViewport = m_Viewport;
        m_Stereo.currentEye = 2;
    }
    m_SinglePassStereo = mode;
    m_StateDirty = true;
}

void GfxDeviceMetal::SwitchEye()
{
    m_Stereo.currentEye = 1 - m_Stereo.currentEye;
    m_AppliedViewport = GetStereoViewport(m_Stereo.currentEye);
    if (m_ScissorEnabled)
        m_Scissor = m_StereoScissor[m_Stereo.currentEye];
    if (mtl::RenderCommandEncoder* e = m_Encoder.get())
    {
        UploadStereoConstants(e);
        ApplyViewportAndScissor(e);
    }
}

void GfxDeviceMetal::UploadStereoConstants(mtl::RenderCommandEncoder* e)
{
    // The eye that is not drawn sees identity matrices.
    if ((m_SinglePassStereo == 2 || m_SinglePassStereo == 3) && m_StereoEyeMask != 3)
    {
        const int hidden = m_StereoEyeMask & 1;
        StoreMatrix(m_StereoBlocks[1].projection[hidden], Identity());
        StoreMatrix(m_StereoBlocks[1].viewProjection[hidden], Identity());
    }
    const int eye = m_Stereo.currentEye;
    const StereoGlobalsBlock& block = m_StereoBlocks[eye == 2 ? 0 : 1];
    const int32_t eyeIndex[4] = {eye == 2 ? 0 : eye, 0, 0, 0};
    // Into the stereo buffers' places in the draw's block, bound there; the
    // block is then copied forward, so the other eye's values go into a copy.
    GpuProgramMetal* const programs[2] = {m_VertexProgram, m_FragmentProgram};
    bool written = false;
    auto put = [&](int stage, int slot, const void* bytes, size_t size)
    {
        if (slot < 0 || !m_ConstantStream.IsReserved(stage, slot))
            return;
        if (uint8_t* at = m_ConstantStream.SlotAddress(stage, slot))
        {
            std::memcpy(at, bytes, size);
            m_ConstantStream.Bind(*this, e, stage, slot);
            written = true;
        }
    };
    for (int stage = 1; stage <= 2; ++stage)
        if (GpuProgramMetal* p = programs[stage - 1])
        {
            put(stage, p->StereoGlobalsIndex(), &block, sizeof block);
            put(stage, p->StereoEyeIndexIndex(), eyeIndex, sizeof eyeIndex);
        }
    if (written)
        m_ConstantStream.CopyForward();
}
