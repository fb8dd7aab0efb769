// Sections: initialisation, the device's stereo operations.
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/LogReport.h"

const char* const kStereoGlobalsName = "OrvexStereoGlobals";
const char* const kStereoGlobalsLeftRightName = "OrvexStereoGlobals_LeftRight";
const char* const kStereoEyeIndexName = "OrvexStereoEyeIndex";
const char* const kEyeIndexLeftName = "OrvexEyeIndex_Left";
const char* const kEyeIndexRightName = "OrvexEyeIndex_Right";

namespace
{
// Sets up the name table if nothing has done so yet, so the stereo names can be resolved however
// early a device initialises.
int NameId(const char* name)
{
    if (!AreFastPropertyNamesInitialized())
        InitFastPropertyNames();
    return FastPropertyName(name).index;
}

void Store(float out[16], const Matrix4x4f& m)
{
    std::memcpy(out, m.m_Data, sizeof(float) * 16);
}

Matrix4x4f Load(const float in[16])
{
    Matrix4x4f m;
    std::memcpy(m.m_Data, in, sizeof(float) * 16);
    return m;
}
} // namespace

// ---------------------------------------------------------------- initialisation

DefaultGfxDeviceImpl& DefaultGfxDeviceImpl::Get()
{
    static DefaultGfxDeviceImpl s_Impl;
    return s_Impl;
}

SinglePassStereoSupport::SinglePassStereoSupport()
{
    std::memset(block, 0, sizeof block);
    std::memset(&saved, 0, sizeof saved);
    for (int eye = 0; eye < 2; ++eye)
        for (Matrix4x4f* m :
             {&deviceProjection[eye], &view[eye], &viewProjection[eye], &cameraProjection[eye],
              &cameraInverseProjection[eye], &worldToCamera[eye], &cameraToWorld[eye], &projectionAsGiven[eye]})
            std::memset(m->m_Data, 0, sizeof(m->m_Data));
    // From here on impl is non-null, so the device operations can call it without a check, even
    // before Initialize.
    impl = &DefaultGfxDeviceImpl::Get();
}

// Passing null keeps the implementation already set. The scale/offsets are written before the
// buffers are created, since creation is handed the blocks as their data.
void SinglePassStereoSupport::Initialize(GfxDevice& owner, ISinglePassStereoImpl* implementation)
{
    if (implementation)
        impl = implementation;
    device = &owner;
    const float combined[4] = {1, 1, 0, 0};
    // Each eye takes half the width: with x scaled by 0.5, the left eye covers 0 to 0.5 and the
    // right, offset by 0.5, covers 0.5 to 1.
    const float left[4] = {0.5f, 1, 0, 0};
    const float right[4] = {0.5f, 1, 0.5f, 0};
    std::memcpy(block[0].eyeScaleOffset[0], combined, sizeof combined);
    std::memcpy(block[0].eyeScaleOffset[1], combined, sizeof combined);
    std::memcpy(block[1].eyeScaleOffset[0], left, sizeof left);
    std::memcpy(block[1].eyeScaleOffset[1], right, sizeof right);
    impl->CreateConstantBuffer(0, NameId(kStereoGlobalsName), sizeof(StereoGlobalsBlock), &block[0]);
    impl->CreateConstantBuffer(1, NameId(kStereoGlobalsLeftRightName), sizeof(StereoGlobalsBlock), &block[1]);
    const int32_t eye0[4] = {0, 0, 0, 0};
    const int32_t eye1[4] = {1, 0, 0, 0};
    owner.UpdateConstantBuffer(NameId(kStereoEyeIndexName), 16, eye0);
    owner.UpdateConstantBuffer(NameId(kEyeIndexLeftName), 16, eye0);
    owner.UpdateConstantBuffer(NameId(kEyeIndexRightName), 16, eye1);
    // Both per-eye names are the same here because block 1 holds the two eyes together; the eye
    // index has a separate buffer for each.
    owner.LinkStereoConstantBuffers(NameId(kStereoGlobalsLeftRightName), NameId(kStereoGlobalsLeftRightName),
                                    NameId(kStereoGlobalsName), sizeof(StereoGlobalsBlock));
    owner.LinkStereoConstantBuffers(NameId(kEyeIndexLeftName), NameId(kEyeIndexRightName), NameId(kStereoEyeIndexName),
                                    16);
    currentEye = 2;
    owner.SetStereoActiveEye(3);
    savedPending = 0;
}

// ---------------------------------------------------------------- the device's stereo operations

void GfxDevice::AdjustDeviceProjectionMatrix(Matrix4x4f& m, bool keepNativeDepthRange, bool invert) const
{
    // Elements are stored column by column, so index r + 4 * c is row r of column c, and each loop
    // below rewrites one row.
    const bool reversed = GetGfxCaps().usesReverseZ;
    if (keepNativeDepthRange)
    {
        // The depth range stays as it is, so reversing needs only a sign change; invert has no
        // effect on this path.
        if (reversed)
            for (int c = 0; c < 4; ++c)
                m.m_Data[2 + 4 * c] = -m.m_Data[2 + 4 * c];
        return;
    }
    if (invert)
        for (int c = 0; c < 4; ++c)
            m.m_Data[1 + 4 * c] = -m.m_Data[1 + 4 * c];
    // Clip-space depth from -1..1 to 0..1, or to 1..0 when depth is reversed.
    const float s = reversed ? -0.5f : 0.5f;
    // With w = 1, depth -1 gives -0.5 + 0.5 = 0 and depth 1 gives 1; reversed, they give 1 and 0.
    // Row 3 is only read, so the update can run in place.
    for (int c = 0; c < 4; ++c)
        m.m_Data[2 + 4 * c] = s * m.m_Data[2 + 4 * c] + 0.5f * m.m_Data[3 + 4 * c];
}

// Stores the matrix twice: in the cache that GetStereoMatrix reads, then in the eye's constant
// block, which is uploaded. Eye 2 is the combined eye: it has block 0 to itself, but in the cache
// it shares slot 0 with the left eye.
void GfxDevice::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    if (eye < 0 || eye > 2)
        return;
    SinglePassStereoSupport& s = m_Stereo;
    const int slot = eye == 2 ? 0 : eye;
    const bool nativeDepth = GetGfxCaps().usesOpenGLDepthRange;
    // The per-eye cache.
    switch (kind)
    {
    case kStereoMatrixProjection:
        // Kept unadjusted for GetStereoMatrix to return, while deviceProjection feeds the
        // view-projection product.
        s.projectionAsGiven[slot] = matrix;
        s.deviceProjection[slot] = matrix;
        AdjustDeviceProjectionMatrix(s.deviceProjection[slot], nativeDepth, m_InvertProjection);
        break;
    case kStereoMatrixView:
        s.view[slot] = matrix;
        // The product is refreshed here and not when the projection changes, so set an eye's
        // projection before its view.
        MultiplyMatrices4x4(s.deviceProjection[slot], s.view[slot], s.viewProjection[slot]);
        break;
    case kStereoMatrixWorldToCamera:
        s.worldToCamera[slot] = matrix;
        break;
    case kStereoMatrixCameraToWorld:
        s.cameraToWorld[slot] = matrix;
        break;
    case kStereoMatrixCameraProjection:
        s.cameraProjection[slot] = matrix;
        break;
    case kStereoMatrixCameraInverseProjection:
        s.cameraInverseProjection[slot] = matrix;
        break;
    default:
        LogReport("Trying to set an unsupported stereo matrix.", 0, __FILE__, __LINE__, kLogModeError);
        break;
    }
    // The stereo block of the eye.
    const int b = eye == 2 ? 0 : 1;
    StereoGlobalsBlock& block = s.block[b];
    // A matrix takes 64 bytes and a left/right pair 128, so the constants in the uploads below are
    // field offsets in StereoGlobalsBlock and must change with it: the right eye's inverse view
    // lies at 256 + 64 = 320.
    const uint32_t matrixOffset = uint32_t(64 * slot);
    switch (kind)
    {
    case kStereoMatrixProjection:
    {
        Matrix4x4f adjusted = matrix;
        AdjustDeviceProjectionMatrix(adjusted, nativeDepth, m_InvertProjection);
        Store(block.projection[slot], adjusted);
        s.impl->UploadMatrix(b, 0 + matrixOffset, block.projection[slot]);
        break;
    }
    case kStereoMatrixView:
    {
        Store(block.view[slot], matrix);
        Matrix4x4f inverse;
        InvertAffine3x4(matrix, inverse);
        Store(block.inverseView[slot], inverse);
        s.impl->UploadMatrix(b, 128 + matrixOffset, block.view[slot]);
        s.impl->UploadMatrix(b, 256 + matrixOffset, block.inverseView[slot]);
        // Has to follow the Store of the new view, because it reads projection and view back from
        // the block.
        UpdateStereoViewProjection(eye);
        break;
    }
    case kStereoMatrixWorldToCamera:
        Store(block.worldToCamera[slot], matrix);
        s.impl->UploadMatrix(b, 768 + matrixOffset, block.worldToCamera[slot]);
        break;
    case kStereoMatrixCameraProjection:
        Store(block.cameraProjection[slot], matrix);
        s.impl->UploadMatrix(b, 512 + matrixOffset, block.cameraProjection[slot]);
        break;
    case kStereoMatrixCameraInverseProjection:
        Store(block.cameraInverseProjection[slot], matrix);
        s.impl->UploadMatrix(b, 640 + matrixOffset, block.cameraInverseProjection[slot]);
        break;
    case kStereoMatrixCameraToWorld:
    {
        Store(block.cameraToWorld[slot], matrix);
        s.impl->UploadMatrix(b, 896 + matrixOffset, block.cameraToWorld[slot]);
        // Elements 12 to 14 are the translation column of camera-to-world, which is the camera's
        // position in world space. It goes behind the matrices, at 1024 for slot 0 and 1040 for
        // slot 1.
        const float position[4] = {matrix.m_Data[12], matrix.m_Data[13], matrix.m_Data[14], 1.0f};
        std::memcpy(block.cameraPosition[slot], position, sizeof position);
        s.impl->UploadVector(b, 1024 + uint32_t(16 * slot), block.cameraPosition[slot]);
        break;
    }
    default:
        LogReport("Invalid param to SetStereoMatrix()", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    // A monoscopic view set while enabled reaches both eyes.
    if (eye == 2 && s.enabled && kind == kStereoMatrixView)
        for (int e = 0; e < 2; ++e)
        {
            s.view[e] = matrix;
            UpdateStereoViewProjection(e);
        }
}

void GfxDevice::GetStereoMatrix(int eye, int kind, Matrix4x4f& out) const
{
    if (eye < 0 || eye > 2)
        return;
    const SinglePassStereoSupport& s = m_Stereo;
    const int slot = eye == 2 ? 0 : eye;
    switch (kind)
    {
    case kStereoMatrixProjection:
        // Comes back without the depth and y adjustment, unlike view-projection, whose product
        // includes it.
        out = s.projectionAsGiven[slot];
        break;
    case kStereoMatrixView:
        out = s.view[slot];
        break;
    case kStereoMatrixViewProjection:
        out = s.viewProjection[slot];
        break;
    case kStereoMatrixWorldToCamera:
        out = s.worldToCamera[slot];
        break;
    case kStereoMatrixCameraToWorld:
        out = s.cameraToWorld[slot];
        break;
    case kStereoMatrixCameraProjection:
        out = s.cameraProjection[slot];
        break;
    case kStereoMatrixCameraInverseProjection:
        out = s.cameraInverseProjection[slot];
        break;
    default:
        LogReport("Trying to get an unsupported stereo matrix.", 0, __FILE__, __LINE__, kLogModeError);
        break;
    }
}

// Computes the product twice, from the cache and from the block's own copies, and uploads the
// second. The two can differ, since the combined and left eyes share a cache slot but not a block.
void GfxDevice::UpdateStereoViewProjection(int eye)
{
    if (eye < 0 || eye > 2)
        return;
    SinglePassStereoSupport& s = m_Stereo;
    const int slot = eye == 2 ? 0 : eye;
    MultiplyMatrices4x4(s.deviceProjection[slot], s.view[slot], s.viewProjection[slot]);
    StereoGlobalsBlock& block = s.block[eye == 2 ? 0 : 1];
    Matrix4x4f vp;
    MultiplyMatrices4x4(Load(block.projection[slot]), Load(block.view[slot]), vp);
    Store(block.viewProjection[slot], vp);
    s.impl->UploadMatrix(eye == 2 ? 0 : 1, eye == 1 ? 448 : 384, block.viewProjection[slot]);
}

void GfxDevice::SetStereoViewport(int eye, const RectInt& rect)
{
    if (eye < 0 || eye > 1)
        return;
    m_Stereo.eyeViewport[eye] = rect;
    // Only mode 1 applies the rectangle at once, and only for the current eye; otherwise it is
    // just kept, and SetSinglePassStereo(1) applies the left one on entry.
    if (m_SinglePassStereo == 1 && eye == m_Stereo.currentEye)
        m_Stereo.impl->SetViewport(rect);
}

RectInt GfxDevice::GetStereoViewport(int eye) const
{
    return eye >= 0 && eye <= 1 ? m_Stereo.eyeViewport[eye] : RectInt{};
}

void GfxDevice::SetStereoScissorRects(const RectInt& left, const RectInt& right)
{
    m_Stereo.impl->SetScissorRects(left, right);
    m_Stereo.eyeScissor[0] = left;
    m_Stereo.eyeScissor[1] = right;
    if (m_Stereo.currentEye == 0 || m_Stereo.currentEye == 1)
        m_Stereo.impl->SetScissorRect(m_Stereo.eyeScissor[m_Stereo.currentEye]);
}

void GfxDevice::SetStereoActiveEye(int mask)
{
    m_StereoActiveEye = mask;
    m_StateDirty = true;
}

// There is one saved copy, so saves do not nest: a second one replaces the first. Block 0 is not
// saved.
void GfxDevice::SaveStereoConstants()
{
    m_Stereo.saved = m_Stereo.block[1];
    m_Stereo.savedPending = 1;
}

// Needs an earlier SaveStereoConstants, as the saved copy starts out all zeros. The cached
// matrices are not rolled back, so GetStereoMatrix still returns the latest ones set.
void GfxDevice::RestoreStereoConstants()
{
    m_Stereo.block[1] = m_Stereo.saved;
    m_Stereo.impl->UploadConstantBuffer(1, &m_Stereo.block[1]);
    m_Stereo.savedPending = 0;
}

void GfxDevice::SetSinglePassStereo(int mode)
{
    if (mode == m_SinglePassStereo)
        return;
    if (mode != 0)
    {
        if (mode == 1)
            m_Stereo.impl->SetViewport(m_Stereo.eyeViewport[0]);
        m_Stereo.currentEye = 0;
    }
    else
    {
        // m_SinglePassStereo still holds the old mode here. Entering mode 1 replaced the viewport,
        // so leaving it puts the normal one back.
        if (m_SinglePassStereo == 1)
            m_Stereo.impl->SetViewport(GetViewportForRendering());
        m_Stereo.currentEye = 2;
    }
    m_SinglePassStereo = mode;
    m_StateDirty = true;
}

// Separate from the single-pass mode: SetStereoMatrix reads it to decide whether a view set for
// the combined eye also goes to both eyes.
void GfxDevice::SetStereoEnabled(bool enabled)
{
    m_Stereo.enabled = enabled;
}
