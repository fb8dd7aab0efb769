#pragma once
// Projector (class 470, ours): throws a material onto the renderers inside
// its frustum (decals, blob shadows). While a camera builds its node queue,
// each enabled projector whose layer the camera draws culls the queue's
// renderer nodes against its frustum and adds one callback node that draws
// those renderers again with its material, the projector matrices set for
// each of them. Renderers on its ignored layers, and sub-meshes whose shader
// is tagged to ignore projectors, are left alone.
//
// Sections: the component, its matrices, its render nodes.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/persistence/TransferDeclarations.h"

class Camera;
class Shader;
class SharedMaterialData;
struct RenderNodeQueue;
struct ShaderPassContext;

// ---------------------------------------------------------------- the component

class Projector : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Projector, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_Projector;
    static constexpr int32_t kTransferVersion = 1;
    Projector(MemoryLabel label, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Stored values a file cannot be trusted with are brought back into
    // range: what is not finite takes its default, the clip planes an order
    // (near above 0, far past near), the field of view 0.01..179 degrees, the
    // aspect and the orthographic size above 0.
    void CheckConsistency() override;
    void CleanupBeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    uint32_t ignoreLayers = 0;
    InstanceID material = 0;
    float nearClip = 0.1f;
    float farClip = 100.0f;
    float fieldOfView = 60.0f;
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;

private:
    bool m_Listed = false;
};

void RegisterProjectorClass();
// The enabled projectors, in the order they were enabled.
const dynamic_array<Projector*>& GetEnabledProjectors();

// ---------------------------------------------------------------- its matrices

struct ProjectorMatrices
{
    // Object space (after the receiver's local-to-world) to the texture's
    // 0..1 square (projective: divide by w).
    Matrix4x4f texture;
    // x: the distance along the projector's axis over the far distance.
    Matrix4x4f distance;
    // x: 0 at the near plane, 1 at the far plane.
    Matrix4x4f clip;
    // World to the projector's clip space: its frustum planes.
    Matrix4x4f culling;
};

// The projection: orthographic over +-aspect x size by +-size, or
// perspective by field of view and aspect, between the clip planes.
Matrix4x4f ComputeProjectorProjection(const Projector& projector);
void ComputeProjectorMatrices(const Projector& projector, ProjectorMatrices& out);

// ---------------------------------------------------------------- its render nodes

// What a projector's callback node draws with (in the queue's pages).
struct ProjectorDrawData
{
    SharedMaterialData* material; // a counted reference
    ProjectorMatrices matrices;
    Shader* shader;
    int32_t subShader;
    int32_t passCount;
    uint32_t receiverCount;
    const uint32_t* receivers; // node indices
};

// Adds the projector's callback node to the queue at the render queue of its
// material when its material resolves, the current camera draws its layer
// and a renderer node of a layer it does not ignore lies in its frustum; 1
// when a node was added, else 0.
int32_t AddProjectorRenderNode(const Projector& projector, const Camera& camera, RenderNodeQueue& queue);
// The callbacks of the node.
void DrawProjectorNode(const RenderNodeQueue& queue, int32_t nodeIndex, ShaderPassContext& passContext);
void ReleaseProjectorNode(RenderNodeQueue& queue, int32_t nodeIndex);
// Registers the projectors' part of a camera's node preparation.
void RegisterProjectorRendering();
