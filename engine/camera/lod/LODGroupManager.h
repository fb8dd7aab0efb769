#pragma once
// Level-of-detail selection: per group a record with its world reference
// point and size, the relative distances at which each of up to eight levels
// ends and each level's fade setting; per camera the chosen level mask and
// fade value of every group, recomputed at most once per millisecond and
// advancing animated cross-fades by the time that passed.
#include <cstdint>

#include <unordered_map>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector3f.h"

class LODGroup;
class Transform;

constexpr int kMaximumLODLevels = 8;

// Fade flags of a level beside a positive fade band (as float bits).
constexpr uint32_t kLODFadeInBand = 0x80000000u;
constexpr uint32_t kLODCrossFadeFirst = 0x80000001u;
constexpr uint32_t kLODCrossFadeLater = 0x80000003u;

// What a group offers the manager: its levels and fade settings.
struct LODGroupDesc
{
    struct Level
    {
        float screenRelativeHeight = 1.0f;
        float fadeTransitionWidth = 0.0f;
        int32_t rendererCount = 1;
    };
    dynamic_array<Level> levels = dynamic_array<Level>(kMemRenderer);
    int32_t fadeMode = 0; // 0 none, 1 cross-fade, 2 fade only the last level
    bool animateCrossFading = false;
    int32_t instanceId = 0;
};

struct LODGroupRecord
{
    Vector3f referencePoint{0, 0, 0};
    float worldSize = 0.0f;
    float maximumDistance = 0.0f;
    int32_t levelCount = 0;
    float distances[kMaximumLODLevels] = {};
    uint32_t fadeFlags[kMaximumLODLevels] = {};
    uint8_t forcedMask = 0;
};

struct LODCameraParameters
{
    Vector3f position{0, 0, 0};
    bool orthographic = false;
    float orthographicSize = 5.0f;
    float fieldOfView = 60.0f; // degrees
};

struct SceneCullingParameters;

class LODGroupManager
{
public:
    LODGroupManager();
    ~LODGroupManager();

    // A new record (index from 1); removed records keep their index empty.
    int32_t AddLODGroup();
    void UpdateLODGroup(int32_t index, const LODGroupDesc& group, const Vector3f& referencePoint, float worldSize);

    // A group with a transform: its record follows the transform from then on
    // (UpdateTransforms), and its renderers' nodes carry its index.
    int32_t AddLODGroup(LODGroup& group);
    void RemoveLODGroup(LODGroup& group);
    // Rebuilds the group's record from its transform now.
    void UpdateLODGroup(LODGroup& group);
    // Once per frame before culling: groups whose transforms moved get their
    // reference point again, groups whose transforms changed otherwise (scale,
    // parent) their whole record.
    void UpdateTransforms();
    // The two change interests; InitializeLODGroupManager registers them.
    void RegisterTransformInterests();
    void UnregisterTransformInterests();
    LODGroupRecord& GetRecord(int32_t index) { return m_Records[size_t(index)]; }
    size_t GetRecordCount() const { return m_Records.size(); }

    float lodBias = 1.0f;
    int32_t maximumLODLevel = 0;
    // Its id in the managers' handle table (the slot index minus 1).
    uint32_t GetManagerID() const { return m_ManagerID; }
    void SetManagerID(uint32_t id) { m_ManagerID = id; }
    static constexpr float kFadeTime = 0.5f;

    // The camera's masks (one byte a record) and fade values, recomputed
    // when more than 0.001 s passed since their last computation at `now`.
    void CalculateLODMasks(int32_t cameraId, const LODCameraParameters& camera, float deltaTime, double now,
                           const uint8_t** masks, const float** fades, size_t* count);
    void RemoveCameraData(int32_t cameraId);
    // Frees the data of cameras not computed for more than the fade time.
    void RemoveStaleCameraData(double now);
    size_t GetCameraCount() const { return m_Cameras.size(); }

private:
    struct CameraData
    {
        int32_t cameraId;
        double lastTime;
        dynamic_array<uint8_t> masks = dynamic_array<uint8_t>(kMemRenderer);
        dynamic_array<float> fades = dynamic_array<float>(kMemRenderer);
    };
    void Select(const LODGroupRecord& record, float relativeDistance, float step, uint8_t& m, float& f) const;

    static void MovedTransformsJob(const struct TransformAccess* transforms, size_t count, int part, void* user);

    dynamic_array<LODGroupRecord> m_Records = dynamic_array<LODGroupRecord>(kMemRenderer);
    dynamic_array<LODGroup*> m_Groups = dynamic_array<LODGroup*>(kMemRenderer); // one per record
    std::unordered_map<const Transform*, int32_t> m_GroupByTransform;
    int32_t m_MoveSystem = -1;
    int32_t m_ChangeSystem = -1;
    dynamic_array<CameraData*> m_Cameras = dynamic_array<CameraData*>(kMemRenderer);
    uint32_t m_ManagerID = 0;
};

void InitializeLODGroupManager();
void CleanupLODGroupManager();
LODGroupManager* GetLODGroupManager();
// How many managers hold an id in the managers' handle table.
uint32_t GetLODGroupManagerCount();
// Once per frame before culling: every LOD group whose transform changed
// since the last call gets its world reference point and size again.
void UpdateLODGroupsForFrame();
// Sizes `list` to the number of managers with the manager at entry 0 and,
// unless bit 0 of `flags` is set, hands it to the culling parameters.
void FillCullingLODManagers(SceneCullingParameters& parameters, dynamic_array<LODGroupManager*>& list, uint32_t flags);

// The fade value a renderer's shaders read from its group's mask and fade
// and the levels the renderer belongs to.
float CalculateRendererLODFade(uint8_t groupMask, uint8_t rendererMask, float fade);
