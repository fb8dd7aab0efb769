/*
 * Derives an upright tangent, a normal and an angle from the camera matrix and publishes them with
 * the camera position as three builtin vectors, next to a shader keyword. The overload taking
 * BuiltinShaderValues does the work; the device overload and BillboardCameraParams::Set both go
 * through it. A BillboardCameraParams scope records the earlier state when constructed and its
 * destructor puts it back, so the keyword set and values it refers to must outlive it.
 */
#include "engine/meshes/Billboards.h"

#include <cmath>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/shaders/ShaderKeywords.h"

namespace
{
struct BillboardIndices
{
    int32_t normal = FindBuiltinVectorParam("orvex_BillboardNormal");
    int32_t tangent = FindBuiltinVectorParam("orvex_BillboardTangent");
    int32_t cameraParams = FindBuiltinVectorParam("orvex_BillboardCameraParams");
};

const BillboardIndices& Indices()
{
    // Looked up on first use and kept from then on, unlike the keyword index below.
    static const BillboardIndices s_Indices;
    return s_Indices;
}
} // namespace

int32_t GetBillboardFaceCameraPositionKeyword()
{
    // Asked each time: keyword indices hold for one registry's life only.
    return GetOrCreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS");
}

void ComputeBillboardAxes(const Matrix4x4f& m, Vector3f* tangent, Vector3f* normal, float* angle)
{
    // Rows 2 and 0 of the world-to-camera matrix: the camera's z and x axes in the world.
    const Vector3f forward(m.m_Data[2], m.m_Data[6], m.m_Data[10]);
    const Vector3f right(m.m_Data[0], m.m_Data[4], m.m_Data[8]);
    // forward x up, up = (0, 1, 0).
    Vector3f t(-forward.z, 0.0f, forward.x);
    // This is a squared length: at about 0.001 or less the horizontal direction is too short to
    // rely on, so the camera's x axis is taken instead.
    const float t2 = t.x * t.x + t.z * t.z;
    if (t2 <= 0.000001f)
        t = right; // looking straight up or down
    else
    {
        const float length = std::sqrt(t2);
        t = Vector3f(t.x / length, 0.0f, t.z / length);
    }
    // up x T.
    Vector3f n(t.z, 0.0f, -t.x);
    const float nLength = std::sqrt(n.x * n.x + n.z * n.z);
    if (nLength > 0.0f)
        n = Vector3f(n.x / nLength, 0.0f, n.z / nLength);
    // With forward (0, 0, 1), T is (-1, 0, 0), N is (0, 0, 1) and the angle is atan2(1, 0) = pi /
    // 2. With forward (0, 0, -1), atan2 gives -pi / 2, which becomes 3 pi / 2.
    float a = std::atan2(-t.x, t.z);
    if (a < 0.0f)
        a += 6.2831855f;
    *tangent = t;
    *normal = n;
    *angle = a;
}

float SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderValues& values, bool faceCameraPosition,
                               const Matrix4x4f& worldToCamera, const Vector3f& position)
{
    const int32_t keyword = GetBillboardFaceCameraPositionKeyword();
    // With a negative index there is no keyword to switch; the vectors are still written.
    if (keyword >= 0)
    {
        if (faceCameraPosition)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
    }
    Vector3f t, n;
    float angle = 0.0f;
    ComputeBillboardAxes(worldToCamera, &t, &n, &angle);
    const BillboardIndices& i = Indices();
    values.SetVector(i.normal, Vector4f(n.x, n.y, n.z, 0.0f));
    values.SetVector(i.tangent, Vector4f(t.x, t.y, t.z, 0.0f));
    // The angle shares this vector with the position, in w.
    values.SetVector(i.cameraParams, Vector4f(position.x, position.y, position.z, angle));
    return angle;
}

float SetBillboardCameraParams(ShaderKeywordSet& keywords, GfxDevice& device, bool faceCameraPosition,
                               const Matrix4x4f& worldToCamera, const Vector3f& position)
{
    BuiltinShaderValues values = device.GetBuiltinValues();
    const float angle = SetBillboardCameraParams(keywords, values, faceCameraPosition, worldToCamera, position);
    const BillboardIndices& i = Indices();
    // The call above wrote into the local values; these three vectors are then handed to the
    // device.
    for (int32_t index : {i.normal, i.tangent, i.cameraParams})
        device.SetBuiltinVectorParam(index, values.GetVector(index));
    return angle;
}

// The old state is read here, before any Set, so several Set calls in one scope still restore what
// stood before the first.
BillboardCameraParams::BillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderValues& values)
    : m_Keywords(keywords), m_Values(values), m_Tangent(values.GetVector(Indices().tangent)),
      m_Normal(values.GetVector(Indices().normal)), m_CameraParams(values.GetVector(Indices().cameraParams)),
      m_KeywordWasSet(GetBillboardFaceCameraPositionKeyword() >= 0 &&
                      keywords.IsEnabled(GetBillboardFaceCameraPositionKeyword()))
{
}

BillboardCameraParams::~BillboardCameraParams()
{
    // Without a Set there is nothing to undo, and changes made by others during the scope are left
    // alone.
    if (!m_Changed)
        return;
    const int32_t keyword = GetBillboardFaceCameraPositionKeyword();
    if (keyword >= 0)
    {
        if (m_KeywordWasSet)
            m_Keywords.Enable(keyword);
        else
            m_Keywords.Disable(keyword);
    }
    m_Values.SetVector(Indices().tangent, m_Tangent);
    m_Values.SetVector(Indices().normal, m_Normal);
    m_Values.SetVector(Indices().cameraParams, m_CameraParams);
}

float BillboardCameraParams::Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& position)
{
    m_Changed = true;
    return SetBillboardCameraParams(m_Keywords, m_Values, faceCameraPosition, worldToCamera, position);
}
