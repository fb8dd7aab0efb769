/*
 * Turns closed contours into a flat list of triangle coordinates with the GLU tessellator.
 * TriangulateNonZero feeds the points in, and GLU answers through the callbacks, which reach the
 * output and the failure flag through the Context passed as polygon data. Callbacks only record a
 * failure; the result is judged once the polygon has ended.
 */
#include "platform/tess/Tess.h"

#include <GL/glu.h>

#include <array>
#include <deque>

namespace tess
{
namespace
{
struct Context
{
    std::vector<float>* out;
    std::deque<std::array<GLdouble, 3>> vertices; // stable addresses for the tessellator
    bool failed = false;
};

void GLAPIENTRY OnBegin(GLenum type, void* data)
{
    // With an edge-flag callback the tessellator only emits independent triangles.
    if (type != GL_TRIANGLES)
        static_cast<Context*>(data)->failed = true;
}

// Does nothing, but must stay registered: its presence is what makes GLU emit separate triangles
// instead of fans and strips.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    Context* ctx = static_cast<Context*>(data);
    ctx->out->push_back(static_cast<float>(v[0]));
    ctx->out->push_back(static_cast<float>(v[1]));
}

// Called where edges cross or points coincide. The new point is stored in the context, and its
// address is what OnVertex later receives; the blend weights are ignored because a vertex carries
// only its position.
void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** outData, void* data)
{
    Context* ctx = static_cast<Context*>(data);
    ctx->vertices.push_back({coords[0], coords[1], coords[2]});
    *outData = ctx->vertices.back().data();
}

void GLAPIENTRY OnError(GLenum, void* data)
{
    static_cast<Context*>(data)->failed = true;
}
} // namespace

bool TriangulateNonZero(const Contour* contours, size_t contourCount, std::vector<float>& triangles)
{
    triangles.clear();
    GLUtesselator* t = gluNewTess();
    if (t == nullptr)
        return false;
    Context ctx;
    ctx.out = &triangles;
    gluTessCallback(t, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&OnBegin));
    gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&OnEdgeFlag));
    gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
    gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&OnCombine));
    gluTessCallback(t, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&OnError));
    gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // Fixes the projection to the xy plane, so GLU need not work out a normal from the points.
    gluTessNormal(t, 0.0, 0.0, 1.0);

    gluTessBeginPolygon(t, &ctx);
    for (size_t c = 0; c < contourCount; ++c)
    {
        const Contour& contour = contours[c];
        if (contour.xy == nullptr || contour.pointCount < 3)
            continue;
        gluTessBeginContour(t);
        for (size_t i = 0; i < contour.pointCount; ++i)
        {
            // GLU keeps these pointers until gluTessEndPolygon, so the points must not move as
            // more are added.
            ctx.vertices.push_back({contour.xy[2 * i], contour.xy[2 * i + 1], 0.0});
            gluTessVertex(t, ctx.vertices.back().data(), ctx.vertices.back().data());
        }
        gluTessEndContour(t);
    }
    gluTessEndPolygon(t);
    gluDeleteTess(t);

    // Each triangle takes six floats, three points of x and y.
    if (ctx.failed || triangles.size() % 6 != 0)
    {
        triangles.clear();
        return false;
    }
    return true;
}
} // namespace tess
