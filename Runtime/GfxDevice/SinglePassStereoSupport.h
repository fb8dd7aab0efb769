#pragma once
// What a device keeps to render two eyes: per-eye matrices, viewports and
// scissor rectangles, and the CPU copies of the two stereo constant blocks
// (the combined eye's and the per-eye pair's), with one saved copy. The
// implementation object receives viewports, scissors and uploads; the
// default one ignores them and the back-ends mirror the blocks themselves.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/math/Matrix4x4.h"

class GfxDevice;

// Matrix kinds of the stereo operations (builtin matrix indices).
enum StereoMatrixKind : int32_t
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
    kStereoMatrixViewProjection = 3,
    kStereoMatrixWorldToCamera = 4,
    kStereoMatrixCameraToWorld = 5,
    kStereoMatrixCameraProjection = 16,
    kStereoMatrixCameraInverseProjection = 17,
};

// The 1088-byte layout of both stereo blocks; each pair is left eye, right eye.
struct StereoGlobalsBlock
{
    float projection[2][16];
    float view[2][16];
    float inverseView[2][16];
    float viewProjection[2][16];
    float cameraProjection[2][16];
    float cameraInverseProjection[2][16];
    float worldToCamera[2][16];
    float cameraToWorld[2][16];
    float cameraPosition[2][4];
    float eyeScaleOffset[2][4];
};
static_assert(sizeof(StereoGlobalsBlock) == 1088, "the stereo block is a GPU layout");

class ISinglePassStereoImpl
{
public:
    virtual ~ISinglePassStereoImpl() = default;
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual void SetScissorRects(const RectInt& left, const RectInt& right) = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void CreateConstantBuffer(int block, int nameId, uint32_t size, const void* data) = 0;
    virtual void UploadConstantBuffer(int block, const void* data) = 0;
    virtual void UploadMatrix(int block, uint32_t offset, const float matrix[16]) = 0;
    virtual void UploadVector(int block, uint32_t offset, const float vector[4]) = 0;
};

// Every operation does nothing; one shared instance serves every device.
class DefaultGfxDeviceImpl final : public ISinglePassStereoImpl
{
public:
    static DefaultGfxDeviceImpl& Get();
    void SetViewport(const RectInt&) override {}
    void SetScissorRects(const RectInt&, const RectInt&) override {}
    void SetScissorRect(const RectInt&) override {}
    void CreateConstantBuffer(int, int, uint32_t, const void*) override {}
    void UploadConstantBuffer(int, const void*) override {}
    void UploadMatrix(int, uint32_t, const float*) override {}
    void UploadVector(int, uint32_t, const float*) override {}
};

// The names of the stereo constant blocks.
extern const char* const kStereoGlobalsName;          // block 0, the combined eye
extern const char* const kStereoGlobalsLeftRightName; // block 1, both eyes
extern const char* const kStereoEyeIndexName;
extern const char* const kEyeIndexLeftName;
extern const char* const kEyeIndexRightName;

struct SinglePassStereoSupport
{
    StereoGlobalsBlock block[2];
    StereoGlobalsBlock saved;
    int32_t savedPending = 0;
    RectInt eyeViewport[2] = {};
    RectInt eyeScissor[2] = {};
    Matrix4x4f deviceProjection[2];
    Matrix4x4f view[2];
    Matrix4x4f viewProjection[2];
    Matrix4x4f cameraProjection[2];
    Matrix4x4f cameraInverseProjection[2];
    Matrix4x4f worldToCamera[2];
    Matrix4x4f cameraToWorld[2];
    Matrix4x4f projectionAsGiven[2];
    bool enabled = false;
    int32_t currentEye = 2;
    ISinglePassStereoImpl* impl = nullptr;
    GfxDevice* device = nullptr;

    SinglePassStereoSupport();
    // Scale/offsets, the blocks' and eye-index buffers' creation and their links.
    void Initialize(GfxDevice& device, ISinglePassStereoImpl* implementation = nullptr);
};
