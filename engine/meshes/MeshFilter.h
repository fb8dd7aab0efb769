#pragma once
// The component that names the mesh a game object draws. It does not draw:
// it hands its mesh to the game object's mesh renderer whenever it loads,
// whenever a component joins the game object, and when the game object is
// about to be destroyed (then with no mesh).
#include "engine/meshes/Mesh.h"
#include "engine/objects/Component.h"
#include "engine/objects/persistence/PPtr.h"

class MessageDescriptor;
extern MessageDescriptor kMeshFilterChanged; // "OnMeshFilterChanged"

class MeshFilter : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshFilter, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void WillDestroyGameObject() override;

    InstanceID GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh and hands it to the renderer.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void AssignMeshToRenderer();

    // The renderer half: given the game object and the mesh to draw (0 for
    // none), it finds the game object's mesh renderer and updates it. Set by
    // the module that owns mesh renderers; none until then.
    typedef void (*RendererHook)(GameObject& gameObject, InstanceID mesh);
    static void SetRendererHook(RendererHook hook);

    // The stored-field rename of older data and the handler that reassigns
    // the mesh when a component joins the game object.
    static void InitializeClass();

private:
    void PushMesh(InstanceID mesh);

    PPtr<Mesh> m_Mesh;
};
