#pragma once
// Small device-state helpers for code that draws outside a camera's own
// set-up (blits, cube-face filtering, full-screen quads): saving and
// restoring the device matrices, orthographic and pixel projections, and the
// camera clip planes that follow the device's matrices.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/textures/RenderTargets.h"

// The device's world, view and projection matrices as they were saved.
struct SavedDeviceMatrices
{
    GfxDevice* device = nullptr;
    Matrix4x4f world, view, projection;
};

void SaveDeviceMatrices(SavedDeviceMatrices& state, GfxDevice& device);
// Projection, then view, then world (setting the view resets the world on
// some devices), then the camera clip planes that follow them.
void RestoreDeviceMatrices(SavedDeviceMatrices& state);

// Saves at construction, restores at destruction.
class DeviceMatricesState
{
public:
    explicit DeviceMatricesState(GfxDevice& device) { SaveDeviceMatrices(m_Saved, device); }
    ~DeviceMatricesState() { RestoreDeviceMatrices(m_Saved); }
    DeviceMatricesState(const DeviceMatricesState&) = delete;
    DeviceMatricesState& operator=(const DeviceMatricesState&) = delete;

private:
    SavedDeviceMatrices m_Saved;
};

// The same for the view and projection matrices only.
class DeviceViewProjectionState
{
public:
    explicit DeviceViewProjectionState(GfxDevice& device);
    ~DeviceViewProjectionState();
    DeviceViewProjectionState(const DeviceViewProjectionState&) = delete;
    DeviceViewProjectionState& operator=(const DeviceViewProjectionState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};

// Projection orthographic over (0, 1) x (0, 1) with the given depth range,
// identity view.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane);
// Projection orthographic over the rectangle with depth -1 .. 100; identity
// view when `setView`.
void LoadPixelMatrix(const RectFloat& rect, GfxDevice& device, bool setView);
// The device viewport from a rectangle, edges rounded half up.
void SetViewportFromRect(const RectFloat& rect);
// Pixel coordinates over a display: the viewport and a pixel projection over
// (0, 0, width, height) of the main screen (display 0) or of the extra
// display's rendering size, with an identity view.
void SetupPixelCorrectCoordinates(int32_t display);
// The six planes of the device's projection x view go to the builtin
// "orvex_CameraWorldClipPlanes" vectors.
void SetCameraFrustumPlanesOnDevice(GfxDevice& device);

// Single-pass stereo is switched off for the scope's lifetime and its mode
// put back after; without it nothing happens.
class SinglePassStereoSuspendScope
{
public:
    explicit SinglePassStereoSuspendScope(GfxDevice& device);
    ~SinglePassStereoSuspendScope();
    SinglePassStereoSuspendScope(const SinglePassStereoSuspendScope&) = delete;
    SinglePassStereoSuspendScope& operator=(const SinglePassStereoSuspendScope&) = delete;

private:
    GfxDevice& m_Device;
    int m_SavedMode;
};
