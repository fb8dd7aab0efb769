#pragma once
// LightProbes: the scene's light probes, an asset of this program's own
// (class 430). It holds the probe positions with their baked lighting, the
// cells the tetrahedron search walks (tetrahedra and outer cells with their
// neighbours and matrices), the hull rays, the probe sets real-time GI
// updates, and the real-time coefficients GI installs. It holds data when it
// has at least one probe.
#include "Runtime/GI/probes/ProbeTetrahedra.h"
#include "engine/camera/renderloops/NodeLightProbes.h"
#include "engine/core/math/SphericalHarmonics.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/NamedObject.h"

class LightProbes : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_LightProbes;
    LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Probes whose cells, neighbours or sets point outside their arrays, or
    // whose values are not finite, are refused: a message, and no probes.
    void CheckConsistency() override;

    int32_t GetProbeCount() const { return static_cast<int32_t>(m_Data.positions.size()); }
    bool HoldsData() const { return GetProbeCount() > 0; }
    const ProbeTetrahedralization& GetTetrahedralization() const { return m_Data; }
    ProbeTetrahedralization& GetWritableTetrahedralization() { return m_Data; }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    dynamic_array<SphericalHarmonicsL2>& GetWritableBakedCoefficients() { return m_BakedCoefficients; }
    // The coefficients lighting reads: the real-time ones while GI installed
    // them, else the baked ones.
    const SphericalHarmonicsL2* GetCoefficients() const;
    // Per probe, the baked occlusion of up to four lights (empty, or one
    // record per probe).
    const dynamic_array<ProbeOcclusionRecord>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }
    dynamic_array<ProbeOcclusionRecord>& GetWritableBakedLightOcclusion() { return m_BakedLightOcclusion; }
    // A second coefficient array, added to the first scaled by the GI
    // settings' indirect output scale where it covers a probe (it may be
    // shorter than the probes, or empty).
    const dynamic_array<SphericalHarmonicsL2>& GetSecondCoefficients() const { return m_SecondCoefficients; }
    dynamic_array<SphericalHarmonicsL2>& GetWritableSecondCoefficients() { return m_SecondCoefficients; }
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_Realtime; }

    // Installs (or with null removes) the coefficients real-time GI computes:
    // null only while there are no probes, otherwise one per probe. Answers
    // whether the call was taken; an accepted one tells everything that keeps
    // probe results (the light-probes-changed list).
    bool SetRealtimeProbeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);
    // Lets go of the real-time coefficients (lighting reads the baked ones
    // again), as real-time GI does when it goes; tells the list when it held some.
    void ClearRealtimeProbeCoefficients();

    // Interpolates the probes' lighting at a point: the cell found from the
    // hint (updated) and the SH mix of its corners. False without probes.
    bool InterpolateAt(const Vector3f& position, int32_t& hint, SphericalHarmonicsL2& out,
                       Vector4f* weights = nullptr) const;

private:
    ProbeTetrahedralization m_Data;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    dynamic_array<ProbeOcclusionRecord> m_BakedLightOcclusion;
    dynamic_array<SphericalHarmonicsL2> m_SecondCoefficients;
    const dynamic_array<SphericalHarmonicsL2>* m_Realtime = nullptr;
};

struct LightProbeDataView;
// The probes' cells, coefficients, second coefficients and occlusion
// records as the render loops read them (the
// view stays valid while the probes and their coefficients do not change).
void FillLightProbeDataView(const LightProbes& probes, LightProbeDataView& view);
// The cell around `position`, walked from `hint`, with its corners' weights;
// -1 when the probes have no cells.
int32_t FindLightProbeTetrahedron(const LightProbes& probes, const Vector3f& position, int32_t hint, Vector4f& weights);

// The light probes the active scene's lightmap settings name, or null.
LightProbes* GetSceneLightProbes();
void RegisterLightProbesClass();
