#pragma once
// A renderer of a test type for the suite: the renderer base calls need a
// concrete renderer on a game object, and this one takes its local box from
// the test.
#include "engine/meshes/renderers/Renderer.h"

namespace graphicsapitest
{
constexpr uint32_t kTestRendererType = 2;

class TestRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(TestRenderer, Renderer)
public:
    TestRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kTestRendererType, label, mode) {}
    void SetLocalBounds(const AABB& box)
    {
        GetWritableTransformInfo().localAABB = box;
        SetTransformDirty();
    }
    // Registers the class and its renderer type (before the type indices are built).
    static void Register();
};
} // namespace graphicsapitest
