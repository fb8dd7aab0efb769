/*
 * Reads, sets and restores the graphics device's matrices for drawing that brings its own
 * projection. The usual path is to save the matrices, load an orthographic or pixel projection,
 * draw, and restore. The order of the setters matters, since setting the view can disturb the
 * world matrix. The camera clip planes are derived from whatever projection and view the device
 * then holds, so the restoring paths send them last; the loading functions do not refresh them.
 */
#include "engine/camera/DeviceMatrices.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/camera/Camera.h"

void SaveDeviceMatrices(SavedDeviceMatrices& state, GfxDevice& device)
{
    state.device = &device;
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
}

void RestoreDeviceMatrices(SavedDeviceMatrices& state)
{
    if (!state.device)
        return;
    GfxDevice& device = *state.device;
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    SetCameraFrustumPlanesOnDevice(device);
}

DeviceViewProjectionState::DeviceViewProjectionState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjectionState::~DeviceViewProjectionState()
{
    // The view starts from the identity world: the world the scope left is put back after it.
    const Matrix4x4f world = m_Device.GetWorldMatrix();
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(world);
    SetCameraFrustumPlanesOnDevice(m_Device);
}

void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f projection, identity;
    projection.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    identity.MakeIdentity();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
}

// A rectangle at (10, 20) sized 100 by 50 maps x from 10 to 110 and y from 20 to 70. When the view
// is kept, the device is asked to update its combined matrix, as no view setter follows the new
// projection.
void LoadPixelMatrix(const RectFloat& rect, GfxDevice& device, bool setView)
{
    Matrix4x4f projection;
    projection.MakeOrthographic(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    if (setView)
    {
        Matrix4x4f identity;
        identity.MakeIdentity();
        device.SetViewMatrix(identity);
    }
    else
        device.UpdateViewProjectionMatrix();
}

void SetViewportFromRect(const RectFloat& rect)
{
    GetGfxDevice().SetViewport(RoundRectToViewport(rect));
}

void SetupPixelCorrectCoordinates(int32_t display)
{
    const CameraHostServices& host = GetCameraHostServices();
    int32_t width = 0, height = 0;
    // The size stays 0 by 0 unless the host supplies both functions of the pair.
    if (display == 0)
    {
        if (host.screenWidth && host.screenHeight)
        {
            width = host.screenWidth();
            height = host.screenHeight();
        }
    }
    else if (host.displayWidth && host.displayHeight)
    {
        width = host.displayWidth(display);
        height = host.displayHeight(display);
    }
    const RectFloat rect{0.0f, 0.0f, float(width), float(height)};
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RoundRectToViewport(rect));
    LoadPixelMatrix(rect, device, true);
}

void SetCameraFrustumPlanesOnDevice(GfxDevice& device)
{
    // Looked up once and kept for the whole run, a failed lookup included. The six planes go to
    // consecutive indices from here, so a first index of 12 fills 12 to 17.
    static const int32_t first = FindBuiltinVectorParam("orvex_CameraWorldClipPlanes0");
    if (first < 0)
        return;
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(device.GetDeviceProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    Plane planes[6];
    ExtractFrustumPlanesFromMatrix(viewProjection, planes);
    for (int32_t i = 0; i < 6; ++i)
        device.SetBuiltinVectorParam(first + i,
                                     Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].d));
}

// Scopes can nest: the inner one finds mode 0, does nothing, and leaves the restoring to the outer
// one.
SinglePassStereoSuspendScope::SinglePassStereoSuspendScope(GfxDevice& device)
    : m_Device(device), m_SavedMode(device.GetSinglePassStereo())
{
    if (m_SavedMode != 0)
        m_Device.SetSinglePassStereo(0);
}

SinglePassStereoSuspendScope::~SinglePassStereoSuspendScope()
{
    if (m_SavedMode != 0)
        m_Device.SetSinglePassStereo(m_SavedMode);
}
