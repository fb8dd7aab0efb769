// Reads arbitrary bytes as a stored mesh and skins it: bone weights naming
// any bone, bind poses of any count and blend shapes of any frames and
// vertices, posed by a skinned renderer of one, two or four bones a vertex
// (the first byte chooses) with blend-shape weights on three channels; every
// vertex is posed, then a particle system's skinned-renderer shape samples
// the pose in all three placements. Nothing may read past the stored arrays.
// fuzz-libs: particles serialize
// fuzz-seeds
// fuzz-covers: engine/meshes engine/particles/modules engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log/Console.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/renderers/SkinnedMeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticlesModule.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
void Quiet(void*, const char*, size_t) {}

// Seeds: a skinned triangle with a blend shape of two frames, and one with
// a bone index past its bones.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    for (int variant = 0; variant < 2; ++variant)
    {
        ObjectPtr<Mesh> mesh = MakeObject<Mesh>();
        const Vector3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        mesh->SetVertices(corners, 3);
        mesh->SetNormals(normals, 3);
        const uint32_t tri[3] = {0, 1, 2};
        mesh->SetIndices(tri, 3, 0, kPrimitiveTriangles);
        BoneWeights4 w[3];
        w[1].weight[0] = w[2].weight[0] = 1.0f;
        w[0].weight[0] = w[0].weight[1] = 0.5f;
        w[0].boneIndex[1] = 1;
        w[2].boneIndex[0] = variant == 1 ? 9 : 1;
        mesh->SetBoneWeights(w, 3);
        const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
        mesh->SetBindPoses(poses, 2);
        BlendShapeData& shapes = mesh->GetBlendShapes();
        for (int f = 0; f < 2; ++f)
        {
            BlendShapeVertex v;
            v.vertex = Vector3f(0, 0, float(f + 1));
            v.index = uint32_t(f);
            shapes.vertices.push_back(v);
            MeshBlendShape s;
            s.firstVertex = uint32_t(f);
            s.vertexCount = 1;
            shapes.shapes.push_back(s);
            shapes.fullWeights.push_back(50.0f * float(f + 1));
        }
        MeshBlendShapeChannel c;
        c.frameCount = 2;
        shapes.channels.push_back(c);
        const std::vector<uint8_t> bytes = WriteObject(*mesh);
        WriteSeed(dir, variant + 1,
                  std::string(1, char(variant == 1 ? 1 : 4)) + std::string(bytes.begin(), bytes.end()));
    }
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterParticlesModule();
    RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    WriteSeedsIfAsked();
    SetConsolePrintHook(&Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const int32_t quality = data[0] % 5;
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    ReadObject(*mesh, std::vector<uint8_t>(data + 1, data + size));
    GameObject* bone0 = CreateGameObject("Bone 0", "Transform", nullptr);
    GameObject* bone1 = CreateGameObject("Bone 1", "Transform", nullptr);
    bone0->GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
    GameObject* body = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
    auto* skinned = body->QueryComponent<SkinnedMeshRenderer>();
    skinned->SetMeshInstanceID(mesh->GetInstanceID());
    const InstanceID bones[2] = {bone0->GetTransformPtr()->GetInstanceID(), bone1->GetTransformPtr()->GetInstanceID()};
    skinned->SetBones(bones, 2);
    skinned->SetQuality(quality);
    for (uint32_t c = 0; c < 3; ++c)
        skinned->SetBlendShapeWeight(c, 50.0f * float(c + 1));
    if (SkinningData* pose = skinned->PrepareSkinningData(Matrix4x4f::identity))
    {
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->GetVertices(positions.data());
        for (uint32_t v = 0; v < positions.size(); ++v)
        {
            Vector3f n(0, 0, 1);
            pose->PoseVertex(v, positions[v], n);
        }
        SkinningData::Release(pose);
    }
    GameObject* effect = CreateGameObject("Effect", "Transform", "ParticleSystem", nullptr);
    ParticleSystem& ps = *effect->QueryComponent<ParticleSystem>();
    ParticleModuleSet& m = ps.GetModules();
    m.shape.enabled = true;
    m.shape.type = kShapeSkinnedMeshRenderer;
    m.shape.m_SkinnedMeshRenderer = skinned->GetInstanceID();
    m.emission.rateOverTime.SetMode(kMinMaxCurveConstant, 200.0f);
    ParticleSystemState& st = ps.GetState();
    st.playState = kParticlePlaying;
    st.stopped = 0;
    st.emissionState.Reset(ps.GetSettings().randomSeed);
    for (int placement = 0; placement < 3; ++placement)
    {
        m.shape.placementMode = placement;
        m.shape.PrepareMesh(ps.GetEmitterWorldToLocal());
        ps.PrepareModulesForUpdate();
        ps.Update(0, 0, 0.05f);
    }
    DestroyObjectWithChecks(effect);
    DestroyObjectWithChecks(body);
    DestroyObjectWithChecks(bone1);
    DestroyObjectWithChecks(bone0);
    DestroyObjectWithChecks(mesh);
    return 0;
}
