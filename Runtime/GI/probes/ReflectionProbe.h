#pragma once
// ReflectionProbe (class 460, ours): a box in the scene whose surroundings
// are captured into a cube map, so that renderers inside the box reflect
// them. It holds the capture and blending settings the probe manager reads
// and joins the manager's list while it is enabled. Its capture state
// (pending requests, the real-time result texture) is the manager's to keep.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/persistence/TransferDeclarations.h"

class RenderTexture;
struct ProbeRenderData;

enum ProbeShape : int32_t
{
    kProbeCubeShape = 0,
    kProbeCardShape = 1,
};

enum ProbeSource : int32_t
{
    kProbeBakedSource = 0,
    kProbeRealtimeSource = 1,
    kProbeCustomSource = 2,
};

enum ProbeRefreshPolicy : int32_t
{
    kProbeRefreshOnStart = 0,
    kProbeRefreshEachFrame = 1,
    kProbeRefreshByRequest = 2,
};

enum ProbeSlicing : int32_t
{
    kProbeFacesTogether = 0,
    kProbeFacePerStep = 1,
    kProbeWholeInOneFrame = 2,
};

class ReflectionProbe : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_ReflectionProbe;
    static constexpr int32_t kTransferVersion = 1;
    ReflectionProbe(MemoryLabel label, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Values a file cannot be trusted with are brought back into range: a
    // value that is not finite takes its default, the enumerations and the
    // resolution their nearest valid value, the clip planes an order.
    void CheckConsistency() override;
    void CleanupBeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Vector3f GetPosition() const;

    // The stored settings.
    int32_t shape = kProbeCubeShape;
    int32_t source = kProbeBakedSource;
    int32_t refreshPolicy = kProbeRefreshOnStart;
    int32_t slicing = kProbeFacesTogether;
    int32_t resolution = 128;
    int32_t importance = 1;
    Vector3f boxSize = {10, 10, 10};
    Vector3f boxOffset = {0, 0, 0};
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t clearFlags = 1;
    ColorRGBAf background = {0.192f, 0.302f, 0.475f, 0.0f};
    InstanceID bakedTexture = 0;
    InstanceID customTexture = 0;
    float intensity = 1.0f;
    float fadeDistance = 1.0f;
    bool hdr = true;
    bool parallaxCorrection = false;
    bool captureDynamic = false;

    // The manager's capture state.
    bool capturePending = false;
    bool rendered = false;
    bool captureRequested = false;
    int32_t renderFrame = -1;
    int32_t requestId = -1;
    int32_t cullingIndex = -1;
    InstanceID realtimeTexture = 0;
    ProbeRenderData* renderData = nullptr;
    InstanceID targetOverride = 0;

private:
    bool m_Listed = false;
};

void RegisterReflectionProbeClass();
