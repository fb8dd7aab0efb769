#pragma once
// The transient renderers of command buffers' instanced and indirect mesh
// draws: one stands for the draw while its render node is built and goes
// back to its kind's pool at once (the node holds what it draws). The two
// pools live from runtime initialisation to clean-up.
#include <cstddef>

#include "engine/meshes/renderers/IntermediateRenderer.h"

class FixedSizePool;
class Mesh;

// The bubble size of the pools, a process-wide setting read when they are made.
size_t& GetCommandMeshRendererPoolBubbleSize();
// Null outside runtime initialisation and clean-up.
FixedSizePool* GetInstancedMeshIntermediateRendererPool();
FixedSizePool* GetIndirectMeshIntermediateRendererPool();
void CreateCommandMeshRendererPools();
void DestroyCommandMeshRendererPools();

// A mesh drawn by a command: its node draws the mesh's buffers under an
// identity world matrix with the command's material.
class CommandMeshIntermediateRenderer : public IntermediateRenderer
{
public:
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

protected:
    CommandMeshIntermediateRenderer(Mesh& mesh, InstanceID material);
    Mesh* m_Mesh;
};

class InstancedMeshIntermediateRenderer final : public CommandMeshIntermediateRenderer
{
public:
    // From the "InstancedMeshIntermediateRenderer" pool; null without it.
    static InstancedMeshIntermediateRenderer* Create(Mesh& mesh, InstanceID material);
    void Destroy() override;

private:
    InstancedMeshIntermediateRenderer(Mesh& mesh, InstanceID material) : CommandMeshIntermediateRenderer(mesh, material)
    {
    }
};

class IndirectMeshIntermediateRenderer final : public CommandMeshIntermediateRenderer
{
public:
    // From the "IndirectMeshIntermediateRenderer" pool; null without it.
    static IndirectMeshIntermediateRenderer* Create(Mesh& mesh, InstanceID material);
    void Destroy() override;

private:
    IndirectMeshIntermediateRenderer(Mesh& mesh, InstanceID material) : CommandMeshIntermediateRenderer(mesh, material)
    {
    }
};
