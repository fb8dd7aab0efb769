/*
 * Forwards the stored mesh's id to a renderer hook and then announces the change on the game
 * object. Loading, assignment, a joining component and destruction all end in PushMesh, so the
 * order of hook and message is kept in one place.
 */
#include "engine/meshes/MeshFilter.h"

#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/transfer/AllTransfers.h"

MessageDescriptor kMeshFilterChanged("OnMeshFilterChanged", 0);

ORVEX_DEFINE_OBJECT_CLASS(MeshFilter, "MeshFilter", "", kClassID_MeshFilter, false, false)

namespace
{
// One hook serves all filters, and setting it replaces the previous one. While it is null,
// PushMesh still sends the message.
MeshFilter::RendererHook s_RendererHook = nullptr;

// Covers a renderer added after the filter was loaded, which missed the earlier push.
void OnDidAddComponent(void* receiver, int32_t, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}
} // namespace

template <class TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}
ORVEX_IMPLEMENT_TRANSFERS(MeshFilter)

void MeshFilter::SetRendererHook(RendererHook hook)
{
    s_RendererHook = hook;
}

void MeshFilter::InitializeClass()
{
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    // The message carries the added component; a handler registered without
    // that parameter type is refused by the dispatcher.
    MessageDispatcher::RegisterMessageCallback(&MeshFilter::s_TypeRecord, kDidAddComponent, &OnDidAddComponent, nullptr,
                                               &Orvex::Component::s_TypeRecord);
}

void MeshFilter::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::PushMesh(InstanceID mesh)
{
    GameObject* go = GetGameObjectPtr();
    if (!go)
        return;
    // Runs before the message, so its handlers find the renderer already updated.
    if (s_RendererHook)
        s_RendererHook(*go, mesh);
    MessageData none;
    go->SendNativeMessage(kMeshFilterChanged, none);
}

void MeshFilter::AssignMeshToRenderer()
{
    PushMesh(m_Mesh.GetInstanceID());
}

void MeshFilter::WillDestroyGameObject()
{
    // Pushes id 0 but leaves m_Mesh unchanged.
    PushMesh(0);
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored first, because AssignMeshToRenderer reads the id from m_Mesh.
    m_Mesh = mesh;
    AssignMeshToRenderer();
}
