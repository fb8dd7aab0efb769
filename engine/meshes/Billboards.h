#pragma once
// The viewer as billboard shaders read it: the tangent and normal of the
// plane facing the camera (kept upright), the camera position and the angle
// about the up axis, written into the device's builtin vectors, and the
// keyword that makes billboards face the camera position instead of its
// plane. A scope keeps and puts back the values around passes rendered from
// another viewpoint (shadow maps).
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"

class GfxDevice;
class ShaderKeywordSet;

// Tangent T and normal N from a world-to-camera matrix, and the angle of T
// about the up axis in [0, 2 pi).
void ComputeBillboardAxes(const Matrix4x4f& worldToCamera, Vector3f* tangent, Vector3f* normal, float* angle);
// Sets or clears the face-camera-position keyword, then writes the three
// builtin vectors; answers the angle.
float SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderValues& values, bool faceCameraPosition,
                               const Matrix4x4f& worldToCamera, const Vector3f& position);
// The same into the device's builtin vectors (the camera's per-render setup).
float SetBillboardCameraParams(ShaderKeywordSet& keywords, GfxDevice& device, bool faceCameraPosition,
                               const Matrix4x4f& worldToCamera, const Vector3f& position);
int32_t GetBillboardFaceCameraPositionKeyword();

class BillboardCameraParams
{
public:
    BillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderValues& values);
    ~BillboardCameraParams();
    BillboardCameraParams(const BillboardCameraParams&) = delete;
    BillboardCameraParams& operator=(const BillboardCameraParams&) = delete;
    float Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& position);

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderValues& m_Values;
    Vector4f m_Tangent;
    Vector4f m_Normal;
    Vector4f m_CameraParams;
    bool m_KeywordWasSet;
    bool m_Changed = false;
};
