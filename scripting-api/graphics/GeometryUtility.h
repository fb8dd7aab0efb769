#pragma once
// OrvexEngine.GeometryUtility (frustum planes of a camera or a matrix and the
// box test against them), Graphics (the instanced-draw limit) and Gizmos
// (debug lines, which the player does not draw).

#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/MathTypes.h"
#include "graphics/Camera.h"
#include "graphics/Material.h"

namespace OrvexEngine
{
class GeometryUtility : public System::Object
{
    ZALTRO_DECLARE(GeometryUtility)
public:
    // Always a new array of six planes: left, right, bottom, top, near, far.
    static Ref<zaltro::Array<Plane>> CalculateFrustumPlanes(Ref<Camera> camera);
    static Ref<zaltro::Array<Plane>> CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix);
    static bool TestPlanesAABB(Ref<zaltro::Array<Plane>> planes, Bounds bounds);
};

// What a texture draw hands to the engine; passed by reference only, since
// it holds object references (a by-value crossing to native code refuses).
struct Internal_DrawTextureArguments
{
    ZALTRO_DECLARE(Internal_DrawTextureArguments)
    Rect screenRect;
    Rect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    Color32 color;
    Vector4 borderWidths;
    float cornerRadius;
    int32_t pass;
    Ref<Texture> texture;
    Ref<Material> mat;
};

class Graphics : public System::Object
{
    ZALTRO_DECLARE(Graphics)
public:
    static void Internal_DrawTexture(Internal_DrawTextureArguments& args);
    struct Statics
    {
        int32_t kMaxDrawMeshInstanceCount;
    };
    ZALTRO_STATICS(Statics)
    static int32_t get_maxDrawMeshInstanceCount() { return S().kMaxDrawMeshInstanceCount; }
};

class Gizmos : public System::Object
{
    ZALTRO_DECLARE(Gizmos)
public:
    static void DrawLine(Vector3 from, Vector3 to);
    static void set_color(Color value);
};
} // namespace OrvexEngine
