/*
 * Passes frustum, texture drawing and gizmo requests to the engine, sending structures by address.
 * For culling, CalculateFrustumPlanes turns a camera or a matrix into six planes, which
 * TestPlanesAABB then checks against a box. The registrations also attach a class constructor that
 * fills the Graphics statics from the engine.
 */
#include "graphics/GeometryUtility.h"

#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
// The caller's structure is passed on by address without a copy, so anything the engine writes to
// it is visible to the caller.
void Graphics::Internal_DrawTexture(Internal_DrawTextureArguments& args)
{
    ZALTRO_ICALL("OrvexEngine.Graphics::Internal_DrawTexture(OrvexEngine.Internal_DrawTextureArguments&)",
                 void (*)(Internal_DrawTextureArguments*))
    (&args);
}
Ref<zaltro::Array<Plane>> GeometryUtility::CalculateFrustumPlanes(Ref<Camera> camera)
{
    // The null-reference exception comes from the first read of a null camera.
    const Matrix4x4 projection = camera->get_projectionMatrix();
    const Matrix4x4 view = camera->get_worldToCameraMatrix();
    // The view matrix stands on the right so that it applies first to a column vector: world to
    // camera, then camera to projection. Swapping the factors would give planes that do not match
    // the camera.
    return CalculateFrustumPlanes(projection * view);
}

Ref<zaltro::Array<Plane>> GeometryUtility::CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
{
    // The engine fills an existing array, so it is allocated here with one slot for each side of
    // the frustum. Every call makes a new array.
    Ref<zaltro::Array<Plane>> planes = zaltro::Array<Plane>::New(6);
    ZALTRO_ICALL("OrvexEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes(OrvexEngine.Plane[],"
                 "OrvexEngine.Matrix4x4&)",
                 void (*)(zaltro::Array<Plane>*, Matrix4x4*))
    (planes.get(), &worldToProjectionMatrix);
    return planes;
}

bool GeometryUtility::TestPlanesAABB(Ref<zaltro::Array<Plane>> planes, Bounds bounds)
{
    return ZALTRO_ICALL(
        "OrvexEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB(OrvexEngine.Plane[],OrvexEngine.Bounds&)",
        bool (*)(zaltro::Array<Plane>*, Bounds*))(planes.get(), &bounds);
}

Graphics::Statics Graphics::s_statics;

namespace
{
// Runs as the class constructor of Graphics, registered below, and copies the engine's instance
// limit into the statics; code reading the field before that does not see the limit.
void InitialiseGraphics()
{
    Graphics::s_statics.kMaxDrawMeshInstanceCount =
        ZALTRO_ICALL("OrvexEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()", int32_t(*)())();
}
} // namespace

void Gizmos::DrawLine(Vector3 from, Vector3 to)
{
    ZALTRO_ICALL("OrvexEngine.Gizmos::INTERNAL_CALL_DrawLine(OrvexEngine.Vector3&,OrvexEngine.Vector3&)",
                 void (*)(Vector3*, Vector3*))
    (&from, &to);
}
void Gizmos::set_color(Color value)
{
    ZALTRO_ICALL("OrvexEngine.Gizmos::INTERNAL_set_color(OrvexEngine.Color&)", void (*)(Color*))(&value);
}
} // namespace OrvexEngine

using namespace OrvexEngine;

namespace
{
// The pieces join into one message. It has to be a named array with static storage because its
// address serves as a template argument below.
constexpr char16_t kDrawTextureArgumentsRefusal[] = u"Cannot marshal field 'texture' of type "
                                                    u"'Internal_DrawTextureArguments': Reference type field "
                                                    u"marshaling is not supported.";
}

ZALTRO_VALUE(OrvexEngine::Internal_DrawTextureArguments, "OrvexEngine", "Internal_DrawTextureArguments",
             "OrvexEngine.CoreModule.dll", 0)
{
    using A = OrvexEngine::Internal_DrawTextureArguments;
    c.Field("screenRect", &A::screenRect);
    c.Field("sourceRect", &A::sourceRect);
    c.Field("leftBorder", &A::leftBorder);
    c.Field("rightBorder", &A::rightBorder);
    c.Field("topBorder", &A::topBorder);
    c.Field("bottomBorder", &A::bottomBorder);
    c.Field("color", &A::color);
    c.Field("borderWidths", &A::borderWidths);
    c.Field("cornerRadius", &A::cornerRadius);
    c.Field("pass", &A::pass);
    c.Field("texture", &A::texture);
    c.Field("mat", &A::mat);
    // Marshalling this structure is refused with the message above, which names the texture field.
    // Internal_DrawTexture does not depend on it, since it passes the structure's address
    // directly.
    c.Marshal(zaltro::RefusedMarshal<kDrawTextureArgumentsRefusal>());
}

ZALTRO_CLASS_NAMED(OrvexEngine::GeometryUtility, "OrvexEngine", "GeometryUtility", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
ZALTRO_CLASS_NAMED(OrvexEngine::Graphics, "OrvexEngine", "Graphics", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    // Ties the statics object to the class, whose constructor on the next line fills it.
    c.Statics(&Graphics::s_statics);
    c.Cctor(&InitialiseGraphics);
}
ZALTRO_CLASS_NAMED(OrvexEngine::Gizmos, "OrvexEngine", "Gizmos", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
}
