// A camera's stereo side: its eyes' matrices and the temporary pool's
// stereo mode for its render.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/textures/TempRenderTexturePool.h"

Matrix4x4f Camera::GetStereoViewMatrix(int32_t eye) const
{
    const int32_t e = eye == 1 ? 1 : 0;
    if (m_ExplicitStereoView[e])
        return m_StereoView[e];
    // The left eye sits half the separation to the camera's left, so the
    // world moves that much to the right in its view.
    Matrix4x4f offset;
    offset.MakeTranslation(Vector3f{e == 0 ? 0.5f * m_StereoSeparation : -0.5f * m_StereoSeparation, 0.0f, 0.0f});
    Matrix4x4f view;
    MultiplyMatrices4x4(offset, GetWorldToCameraMatrixOnly(), view);
    return view;
}

Matrix4x4f Camera::GetStereoProjectionMatrix(int32_t eye) const
{
    const int32_t e = eye == 1 ? 1 : 0;
    return m_ExplicitStereoProjection[e] ? m_StereoProjection[e] : GetProjectionMatrix();
}

void Camera::SetStereoViewMatrix(int32_t eye, const Matrix4x4f& m)
{
    const int32_t e = eye == 1 ? 1 : 0;
    m_StereoView[e] = m;
    m_ExplicitStereoView[e] = 1;
}

void Camera::SetStereoProjectionMatrix(int32_t eye, const Matrix4x4f& m)
{
    const int32_t e = eye == 1 ? 1 : 0;
    m_StereoProjection[e] = m;
    m_ExplicitStereoProjection[e] = 1;
}

void Camera::SetTemporaryStereoMode() const
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!pool)
        return;
    if (!IsStereoEnabled())
        pool->SetCameraStereoMode(0);
    else
        pool->SetCameraStereoMode(IsGfxDeviceCreated() && GetGfxDevice().GetSinglePassStereo() != 0 ? 2 : 1);
}

bool CameraIsStereo(const Camera& camera)
{
    return camera.IsStereoEnabled();
}
