/*
 * Places renderers in systems and systems in one square atlas, runs the GI precompute for each
 * system and puts the serialized results into the file map. World-space triangles of the scene's
 * mesh renderers are gathered once and shared by the systems and the probe set. The mapping in
 * LightmapSettings and the renderers' atlas placement are filled while the systems are processed,
 * so after a false return `level` and `files` may already hold part of the output. The first
 * system's result is kept past the loop, because the probe set gathers from it.
 */
#include "tools/datagen/RealtimeGIDescriptions.h"

#include <algorithm>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/GIPrecompute.h"

namespace
{
// The same scene path, name and role give the same hash on every run, which keeps file names
// stable. `what` separates ids that share a name, such as a system's input and radiosity hashes.
// System names must differ within a scene, since the name is all that tells two systems' hashes
// apart.
Hash128 NamedHash(const std::string& scenePath, const std::string& name, const char* what)
{
    const std::string text = scenePath + "\n" + name + "\n" + what;
    return SpookyHash128(text.data(), text.size());
}

// Carries the 128 bits over unchanged, so a GUID inside the GI data matches the hash the scene
// mapping stores for the same thing.
Geo::GeoGuid ToGuid(const Hash128& h)
{
    return Geo::GeoGuid{h.hashData.u64[0], h.hashData.u64[1]};
}

// Even when it returns false, `out` holds vertex count times `dimension` zeros. WorldMeshOf relies
// on this: it ignores the result for normals and indexes the array anyway.
bool ReadChannel(const Mesh& mesh, int channel, int dimension, std::vector<float>& out)
{
    out.assign(size_t(mesh.GetVertexCount()) * size_t(dimension), 0.0f);
    if ((mesh.GetChannelMask() & (1u << channel)) == 0 || mesh.GetVertexCount() == 0)
        return false;
    // The view describes `out`'s own memory as a float channel, so the copy lands straight in the
    // vector. The vector must keep its size until the copy is done.
    VertexData view;
    view.InitExternalChannel(out.data(), mesh.GetVertexCount(), channel,
                             MakeFormatDimension(kVertexFormatFloat, uint8_t(dimension)));
    VertexData::CopyChannels(mesh.GetVertexCount(), 1u << channel, mesh.GetVertexData(), view);
    return true;
}

// Positions and normals run parallel, one per vertex, and `uv` holds two floats per vertex.
// Indices come in threes and refer to those vertices.
struct WorldMesh
{
    std::vector<GIVector3> positions, normals;
    std::vector<float> uv;
    std::vector<uint32_t> indices;
    bool hasLightmapUVs = false;
};

// The mesh of the game object's filter in world space (no mesh: false).
bool WorldMeshOf(GameObject& go, WorldMesh& out)
{
    auto* filter = go.QueryComponent<MeshFilter>();
    Mesh* mesh = filter ? filter->GetSharedMesh() : nullptr;
    Transform* transform = go.QueryComponent<Transform>();
    if (mesh == nullptr || transform == nullptr)
        return false;
    std::vector<Vector3f> positions(mesh->GetVertexCount());
    std::vector<float> normals;
    mesh->GetVertices(positions.data());
    ReadChannel(*mesh, kShaderChannelNormal, 3, normals);
    out.hasLightmapUVs = ReadChannel(*mesh, kShaderChannelTexCoord2, 2, out.uv);
    const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const Vector3f p = transform->TransformPoint(positions[i]);
        out.positions.push_back({p.x, p.y, p.z});
        // Normals go by the inverse transpose.
        const Vector3f n(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]);
        // The transpose shows in the index order: each component sums over the matrix's first
        // index. With a scale of 2 along x, the normal (0.707, 0.707, 0) becomes (0.354, 0.707, 0)
        // and after scaling to length 1 (0.447, 0.894, 0), still perpendicular to the stretched
        // surface.
        Vector3f m(worldToLocal.Get(0, 0) * n.x + worldToLocal.Get(1, 0) * n.y + worldToLocal.Get(2, 0) * n.z,
                   worldToLocal.Get(0, 1) * n.x + worldToLocal.Get(1, 1) * n.y + worldToLocal.Get(2, 1) * n.z,
                   worldToLocal.Get(0, 2) * n.x + worldToLocal.Get(1, 2) * n.y + worldToLocal.Get(2, 2) * n.z);
        // A mesh without normals arrives here with zeros; the length test keeps them zero instead
        // of dividing by zero.
        const float length = Magnitude(m);
        out.normals.push_back(length > 0 ? GIVector3{m.x / length, m.y / length, m.z / length} : GIVector3{});
    }
    // Sub-meshes of other topologies are left out, because the users of `indices` read it three at
    // a time as triangles.
    for (uint32_t s = 0; s < mesh->GetSubMeshCount(); ++s)
    {
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        if (mesh->GetIndices(s, indices) && mesh->GetSubMesh(s).topology == kPrimitiveTriangles)
            out.indices.insert(out.indices.end(), indices.begin(), indices.end());
    }
    return true;
}

// Leaves `out` untouched on failure and sets no error; the caller words the message for the whole
// renderer entry.
bool Positive(const JsonNode& node, int32_t& out)
{
    if (node.kind != JsonNode::Kind::Number || !node.integral || node.integer <= 0 || node.integer > 1024)
        return false;
    out = int32_t(node.integer);
    return true;
}

// Tries local ids upward from 1 and goes 16 past the object count, so a few gaps in the numbering
// do no harm: with 10 objects, ids 1 to 26 are tried. The settings object must have an id within
// that range.
LightmapSettings* FindLightmapSettings(DataFile& level)
{
    for (int64_t id = 1; id <= int64_t(level.GetObjectCount()) + 16; ++id)
        if (auto* settings = dynamic_object_cast<LightmapSettings>(level.Find(id)))
            return settings;
    return nullptr;
}

// The path is built from the hash and the kind, so a second stream with the same pair replaces the
// first in the map.
bool AddFile(std::map<std::string, std::vector<uint8_t>>& files, const CoreString& folder, const Hash128& hash,
             GIFileKind kind, const Geo::GeoMemoryStream& stream)
{
    files[std::string(folder.c_str()) + "/" + GetGIFileRelativePath(hash, kind, -1).c_str()] = stream.Bytes();
    return true;
}

// A system's `x` is its column in the atlas, while a member's `x` is its column inside the system;
// the sum gives the member's atlas column. With members 4 and 8 texels wide, they sit at 0 and 4,
// the system is 12 wide, and the next system starts at 12.
struct SystemLayout
{
    std::string name;
    Hash128 input, radiosity;
    int32_t x = 0, width = 0, height = 0;
    struct Member
    {
        // Both pointers are borrowed from the description and the scene's object list, which must
        // outlive the layout.
        GameObject* go = nullptr;
        const JsonNode* node = nullptr;
        int32_t x = 0, width = 1, height = 1;
    };
    std::vector<Member> members;
};
} // namespace

bool PrecomputeSceneGI(const JsonNode& description, const std::string& scenePath,
                       const std::vector<std::pair<const JsonNode*, GameObject*>>& objects, DataFile& level,
                       std::map<std::string, std::vector<uint8_t>>& files, std::string& error)
{
    const std::string at = SourceAt(description);
    if (description.kind != JsonNode::Kind::Object)
        return error = at + "\"realtimeGI\" must be an object", false;
    for (const auto& m : description.members)
        if (m.first != "systems" && m.first != "probeSet")
            return error = SourceAt(m.second) + "\"realtimeGI\" has no entry \"" + m.first + "\"", false;
    const JsonNode* systems = description.Find("systems");
    if (systems == nullptr || systems->kind != JsonNode::Kind::Array || systems->items.empty())
        return error = at + "\"realtimeGI\" needs its \"systems\"", false;
    const JsonNode* probeSetNode = description.Find("probeSet");
    if (probeSetNode && probeSetNode->kind != JsonNode::Kind::Bool)
        return error = SourceAt(*probeSetNode) + "\"probeSet\" is true or false", false;
    LightmapSettings* settings = FindLightmapSettings(level);
    if (settings == nullptr)
        return error = at + "a scene with \"realtimeGI\" needs its \"LightmapSettings\" among its managers", false;

    // When several game objects share a name, the first in the list is taken.
    auto find = [&](const std::string& name) -> GameObject*
    {
        for (const auto& [node, go] : objects)
            if (name == go->GetName())
                return go;
        return nullptr;
    };

    // Layout: renderers side by side in their system, systems side by side in the atlas.
    std::vector<SystemLayout> layouts;
    // Systems stand in one row at y 0, so widths add up while the height is the largest of them.
    // The same holds for the members inside a system.
    int32_t atlasWidth = 0, atlasHeight = 0;
    for (const JsonNode& s : systems->items)
    {
        const JsonNode* name = s.Find("name");
        const JsonNode* renderers = s.Find("renderers");
        if (s.kind != JsonNode::Kind::Object || name == nullptr || name->kind != JsonNode::Kind::String ||
            renderers == nullptr || renderers->kind != JsonNode::Kind::Array || renderers->items.empty())
            return error = SourceAt(s) + "a GI system needs a \"name\" and its \"renderers\"", false;
        SystemLayout layout;
        layout.name = name->text;
        layout.input = NamedHash(scenePath, name->text, "input system");
        layout.radiosity = NamedHash(scenePath, name->text, "radiosity system");
        layout.x = atlasWidth;
        for (const JsonNode& r : renderers->items)
        {
            const JsonNode* goName = r.Find("gameObject");
            const JsonNode* texels = r.Find("texels");
            SystemLayout::Member member;
            member.node = &r;
            if (goName == nullptr || goName->kind != JsonNode::Kind::String || texels == nullptr ||
                texels->kind != JsonNode::Kind::Array || texels->items.size() != 2 ||
                !Positive(texels->items[0], member.width) || !Positive(texels->items[1], member.height))
                return error = SourceAt(r) + "a GI renderer is {\"gameObject\": name, \"texels\": [1-1024, 1-1024]}",
                       false;
            member.go = find(goName->text);
            if (member.go == nullptr || member.go->QueryComponent<MeshRenderer>() == nullptr)
                return error = SourceAt(*goName) + "no game object \"" + goName->text + "\" with a mesh renderer",
                       false;
            // The column is taken before the width grows, so the member starts where the previous
            // one ended.
            member.x = layout.width;
            layout.width += member.width;
            layout.height = std::max(layout.height, member.height);
            layout.members.push_back(member);
        }
        atlasWidth += layout.width;
        atlasHeight = std::max(atlasHeight, layout.height);
        layouts.push_back(layout);
    }
    // Doubles from 1 until the longer side fits: a row 12 wide and 8 high gives 16, and one
    // exactly 16 wide stays at 16.
    int32_t atlasSize = 1;
    while (atlasSize < std::max(atlasWidth, atlasHeight))
        atlasSize *= 2;

    // Every mesh renderer of the scene occludes.
    std::vector<GIPrecomputeTriangle> occluders;
    for (const auto& [node, go] : objects)
    {
        // A renderer without a mesh is simply passed over here, whereas one listed in a system
        // makes the whole precompute fail further down.
        WorldMesh mesh;
        if (go->QueryComponent<MeshRenderer>() == nullptr || !WorldMeshOf(*go, mesh))
            continue;
        // Steps in whole triangles, so one or two leftover indices are dropped, and a triangle
        // that names a vertex beyond the mesh is skipped before its positions are read.
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
            if (mesh.indices[i] < mesh.positions.size() && mesh.indices[i + 1] < mesh.positions.size() &&
                mesh.indices[i + 2] < mesh.positions.size())
                occluders.push_back({mesh.positions[mesh.indices[i]], mesh.positions[mesh.indices[i + 1]],
                                     mesh.positions[mesh.indices[i + 2]]});
    }

    const CoreString folder = EnlightenRuntimeManager::GetGIFolderOfScenePath(CoreString(scenePath.c_str()));
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    // Old entries have to go first, since the indices stored below are taken from the sizes of
    // these lists as they grow.
    mapping.Clear();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = atlasSize;
    atlas.atlasHash = NamedHash(scenePath, "", "atlas");
    atlas.firstSystemId = 0;
    mapping.m_SystemAtlases.push_back(atlas);
    GIPrecomputeResult first;
    for (size_t si = 0; si < layouts.size(); ++si)
    {
        const SystemLayout& layout = layouts[si];
        GIPrecomputeSystem system;
        system.guid = ToGuid(layout.input);
        system.outputWidth = layout.width;
        system.outputHeight = layout.height;
        EnlightenSystemInformation info;
        // Taken before this system's members are appended, so they form one unbroken run in
        // m_Renderers. If the first system has 3 renderers, the second one's run starts at 3.
        info.rendererIndex = uint32_t(mapping.m_Renderers.size());
        info.rendererSize = uint32_t(layout.members.size());
        info.atlasIndex = 0;
        info.atlasOffsetX = layout.x;
        info.atlasOffsetY = 0;
        info.inputSystemHash = layout.input;
        info.radiositySystemHash = layout.radiosity;
        for (const SystemLayout::Member& member : layout.members)
        {
            WorldMesh mesh;
            if (!WorldMeshOf(*member.go, mesh) || !mesh.hasLightmapUVs)
                return error = SourceAt(*member.node) + "the mesh of \"" + member.go->GetName() +
                               "\" has no real-time lightmap coordinates (\"lightmapUVs\" on its shape)",
                       false;
            auto* renderer = member.go->QueryComponent<MeshRenderer>();
            // The game object's name is part of the material's name, so two objects using one
            // material still get separate instance hashes. A renderer without materials counts as
            // material 0.
            const std::string materialName =
                std::string(member.go->GetName()) + "/" +
                std::to_string(renderer->GetMaterialCount() > 0 ? renderer->GetMaterial(0) : 0);
            GIPrecomputeSurface surface;
            surface.positions = mesh.positions;
            surface.normals = mesh.normals;
            surface.uv = mesh.uv;
            surface.indices = mesh.indices;
            surface.rectX = member.x;
            surface.rectY = 0;
            surface.rectWidth = member.width;
            surface.rectHeight = member.height;
            // This one hash goes into both the surface handed to the precompute and the renderer's
            // mapping entry. The two must stay equal for the baked material data to be matched
            // with the renderer.
            const Hash128 instance = NamedHash(scenePath, materialName, "material instance");
            surface.material = ToGuid(instance);
            system.surfaces.push_back(surface);

            EnlightenRendererInformation r;
            r.renderer = renderer->GetInstanceID();
            // Scale in the first two components, offset in the last two, relative to the system's
            // output. A member 8 wide at column 4 of a system 12 wide gets an x scale of 0.667 and
            // an x offset of 0.333.
            r.dynamicLightmapSTInSystem =
                Vector4f(float(member.width) / float(layout.width), float(member.height) / float(layout.height),
                         float(member.x) / float(layout.width), 0.0f);
            r.systemId = int32_t(si);
            r.instanceHash = instance;
            mapping.m_Renderers.push_back(r);
            renderer->SetLightmapIndexDynamic(0);
            // The same rectangle relative to the whole atlas, hence the added system column. In an
            // atlas of 16, the member 8 wide at column 4 of a system at column 0 gets an x scale
            // of 0.5 and an x offset of 0.25.
            renderer->SetLightmapSTDynamic(Vector4f(float(member.width) / float(atlasSize),
                                                    float(member.height) / float(atlasSize),
                                                    float(layout.x + member.x) / float(atlasSize), 0.0f));
        }
        mapping.m_Systems.push_back(info);

        GIPrecomputeResult result;
        // The precompute's own reason is kept and prefixed with the system's name: the right side
        // is built from the old `error` before the assignment replaces it.
        if (!PrecomputeGISystem(system, occluders, result, error))
            return error = at + "system \"" + layout.name + "\": " + error, false;
        Geo::GeoMemoryStream iws, vis, caw, rsc, rgb, ecm;
        GIFloatImage charts;
        charts.width = layout.width;
        charts.height = layout.height;
        for (float c : result.charts)
            charts.texels.push_back(c);
        // All six streams are written before the first is filed, so a system that cannot be
        // serialized adds none of its files.
        if (!Enlighten::WriteInputWorkspace(iws, result.input) ||
            !Enlighten::WritePrecomputedVisibilityData(vis, result.visibility) ||
            !Enlighten::WriteClusterAlbedoWorkspaceMaterialData(caw, result.materials) ||
            !Enlighten::WriteRadSystemCore(rsc, result.core) || !result.rgbx.Write(rgb) || !charts.Write(ecm))
            return error = at + "system \"" + layout.name + "\": its GI data cannot be written", false;
        AddFile(files, folder, layout.radiosity, kGIFileInputWorkspace, iws);
        AddFile(files, folder, layout.radiosity, kGIFileVisibility, vis);
        AddFile(files, folder, layout.radiosity, kGIFileMaterialData, caw);
        AddFile(files, folder, layout.radiosity, kGIFileSystemCore, rsc);
        AddFile(files, folder, layout.radiosity, kGIFileRGBXTexture, rgb);
        AddFile(files, folder, layout.radiosity, kGIFileChartImage, ecm);
        // The move is allowed only here, after the last use of `result` in this pass. `first` has
        // to match layouts[0], which the probe set core names as its system.
        if (si == 0)
            first = std::move(result);
    }
    mapping.RebuildRendererIndex();

    if (probeSetNode && probeSetNode->boolean)
    {
        auto* probes = dynamic_object_cast<LightProbes>(settings->GetLightProbes());
        if (probes == nullptr || probes->GetProbeCount() == 0)
            return error = SourceAt(*probeSetNode) + "a probe set needs the LightmapSettings' light probes", false;
        // The precompute reads its positions from here, and the entry added at the end goes back
        // into the same object.
        ProbeTetrahedralization& cells = probes->GetWritableTetrahedralization();
        std::vector<GIVector3> positions;
        ProbeSetPositions stored;
        // Both lists are filled in the probes' own order, so an index means the same probe in the
        // core, in the stored positions and in the scene.
        for (const Vector3f& p : cells.positions)
        {
            positions.push_back({p.x, p.y, p.z});
            stored.positions.push_back(Vector4f(p.x, p.y, p.z, 0.0f));
        }
        // One hash serves as the core's GUID, the files' name, the mapping's entry and the id in
        // the probes' cells. They have to agree for the runtime to get from one to the other.
        const Hash128 hash = NamedHash(scenePath, "", "probe set");
        Enlighten::RadProbeSetCore core;
        core.guid = ToGuid(hash);
        core.system = ToGuid(layouts[0].input);
        PrecomputeGIProbeSet(first.input, first.pointAreas, positions, occluders, core);
        Geo::GeoMemoryStream rpc, pos;
        if (!Enlighten::WriteRadProbeSetCore(rpc, core) || !stored.Write(pos))
            return error = at + "the probe set's GI data cannot be written", false;
        AddFile(files, folder, hash, kGIFileProbeSetCore, rpc);
        AddFile(files, folder, hash, kGIFileProbePositions, pos);
        mapping.m_Probesets.push_back(hash);
        // Older entries are dropped because the single new one spans all probes from 0.
        cells.probeSets.clear();
        ProbeSetEntry entry;
        entry.id = hash;
        entry.firstProbe = 0;
        entry.probeCount = probes->GetProbeCount();
        cells.probeSets.push_back(entry);
    }
    return true;
}
