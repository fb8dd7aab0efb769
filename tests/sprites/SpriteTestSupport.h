/*
 * Builds live objects and textures for the sprite tests and copies mesh data out for comparison.
 * An object gets its instance ID right after creation and is destroyed through
 * Object::DeleteObject when its owning pointer goes. The two mesh readers return copies, so a
 * result stays usable after the mesh is rebuilt or released.
 */
#pragma once
// Live objects (in the id map, so references resolve) and small textures for the sprite tests.
#include <memory>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture2D.h"

template <typename T> struct LiveDeleter
{
    void operator()(T* o) const { Object::DeleteObject(o); }
};
template <typename T> using LivePtr = std::unique_ptr<T, LiveDeleter<T>>;
template <typename T> LivePtr<T> MakeLive()
{
    T* object = CreateObjectStorage<T>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(object);
    return LivePtr<T>(object);
}

// An RGBA32 texture whose pixels are solid (alpha 255) inside `solid`
// (x0, y0, x1, y1 exclusive) and transparent elsewhere.
inline LivePtr<Texture2D> MakeTexture(int w, int h, int sx0 = 0, int sy0 = 0, int sx1 = 0, int sy1 = 0)
{
    LivePtr<Texture2D> t = MakeLive<Texture2D>();
    t->Reset();
    t->InitTexture(w, h, kTexFormatRGBA32, 0, 1, 1);
    std::vector<ColorRGBA32> px(size_t(w) * h, ColorRGBA32(0, 0, 0, 0));
    // With the default bounds of 0 the outer loop never runs and the texture stays fully
    // transparent.
    for (int y = sy0; y < sy1; ++y)
        for (int x = sx0; x < sx1; ++x)
            px[size_t(y) * w + x] = ColorRGBA32(255, 255, 255, 255);
    t->SetPixels32(0, px.data(), int64_t(px.size()));
    return t;
}

// Field order matters: one 12-byte copy starting at x fills x, y and z, and one 8-byte copy
// starting at u fills u and v.
struct Vertex
{
    float x, y, z, u, v;
};
inline std::vector<Vertex> Vertices(const SharedMeshData& mesh)
{
    std::vector<Vertex> out;
    uint32_t ps = 0, us = 0;
    // Each channel reports its own stride, so interleaved and separate layouts are both read
    // correctly.
    const uint8_t* p = mesh.vertexData.GetChannelPointer(kShaderChannelVertex, 0, &ps);
    const uint8_t* u = mesh.vertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, &us);
    for (uint32_t i = 0; i < mesh.vertexData.GetVertexCount(); ++i)
    {
        Vertex v;
        memcpy(&v.x, p + i * ps, 12);
        memcpy(&v.u, u + i * us, 8);
        out.push_back(v);
    }
    return out;
}
inline std::vector<uint16_t> Indices(const SharedMeshData& mesh)
{
    return std::vector<uint16_t>(mesh.GetIndices(), mesh.GetIndices() + mesh.GetIndexCount());
}
