/*
 * Stores, checks and hands out a scene's probe lighting. Loading goes through Transfer, and
 * CheckConsistency then either accepts the arrays as they are or empties them together, which is
 * what lets the later readers index one array with numbers found in another. Those readers take
 * their lighting from GetCoefficients, the one place that chooses between the installed real-time
 * array and the baked one. Cell searches are passed on to FindProbeCell, with the caller's last
 * cell as the starting point. Registration at the end hooks these functions into the render nodes
 * and the lightmap settings.
 */
#include "Runtime/GI/probes/LightProbes.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/GI/probes/LightProbeContext.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/StoredHarmonics.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/NodeLightProbes.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/text/FormatString.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(LightProbes, "LightProbes", "", LightProbes::kClassID, false, true)

// ---------------------------------------------------------------------------
// Stored form: the records are our own, one field per member.
template <> struct SerializeTraits<ProbeTetrahedron>
{
    // The strings here, not the C++ member names, name the type and its fields in the stored form,
    // so a member can be renamed freely while a string cannot.
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "Tetrahedron"; }
    template <class TransferFunction> static void Transfer(ProbeTetrahedron& data, TransferFunction& transfer)
    {
        static const char* const kIndex[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbor[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
        static const char* const kMatrix[12] = {"matrix[0]", "matrix[1]", "matrix[2]",  "matrix[3]",
                                                "matrix[4]", "matrix[5]", "matrix[6]",  "matrix[7]",
                                                "matrix[8]", "matrix[9]", "matrix[10]", "matrix[11]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.indices[i], kIndex[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.neighbors[i], kNeighbor[i]);
        // For an inner cell the search uses only the first nine floats. An outer cell uses all
        // twelve, the last three being the constant terms.
        for (int i = 0; i < 12; ++i)
            transfer.Transfer(data.matrix[i], kMatrix[i]);
    }
};

template <> struct SerializeTraits<ProbeSetEntry>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template <class TransferFunction> static void Transfer(ProbeSetEntry& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.id, "m_Hash");
        transfer.Transfer(data.firstProbe, "m_Offset");
        transfer.Transfer(data.probeCount, "m_Size");
    }
};

template <> struct SerializeTraits<ProbeOcclusionRecord>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    template <class TransferFunction> static void Transfer(ProbeOcclusionRecord& data, TransferFunction& transfer)
    {
        static const char* const kLight[4] = {"m_ProbeOcclusionLightIndex[0]", "m_ProbeOcclusionLightIndex[1]",
                                              "m_ProbeOcclusionLightIndex[2]", "m_ProbeOcclusionLightIndex[3]"};
        static const char* const kOcclusion[4] = {"m_Occlusion[0]", "m_Occlusion[1]", "m_Occlusion[2]",
                                                  "m_Occlusion[3]"};
        static const char* const kChannel[4] = {"m_OcclusionMaskChannel[0]", "m_OcclusionMaskChannel[1]",
                                                "m_OcclusionMaskChannel[2]", "m_OcclusionMaskChannel[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.lightIds[i], kLight[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.occlusion[i], kOcclusion[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.channels[i], kChannel[i]);
        // Pads after the last channel, so that the next record starts aligned whatever the size of
        // the channel values.
        transfer.Align();
    }
};

// Files written before the occlusion records and the second coefficients
// were stored lack both fields: they read as empty arrays.
template <class TransferFunction> void LightProbes::Transfer(TransferFunction& transfer)
{
    // The base class goes first and the order of the calls is the order of the stored fields.
    // m_Realtime is left out because it only points at an array owned elsewhere.
    Super::Transfer(transfer);
    transfer.Transfer(m_Data.positions, "m_Positions", kAlignAfter);
    transfer.Transfer(m_Data.tetrahedra, "m_Tetrahedra", kAlignAfter);
    transfer.Transfer(m_Data.hullRays, "m_HullRays", kAlignAfter);
    transfer.Transfer(m_Data.probeSets, "m_ProbeSets", kAlignAfter);
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients", kAlignAfter);
    transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion", kAlignAfter);
    transfer.Transfer(m_SecondCoefficients, "m_SecondCoefficients", kAlignAfter);
}
ORVEX_IMPLEMENT_TRANSFERS(LightProbes)

namespace
{
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The first thing in the probes that points outside its arrays or is not a
// number, or null.
const char* FindDamage(const ProbeTetrahedralization& d, const dynamic_array<SphericalHarmonicsL2>& baked,
                       const dynamic_array<ProbeOcclusionRecord>& occlusion,
                       const dynamic_array<SphericalHarmonicsL2>& second)
{
    // Counts are widened to signed 64 bits: negative indices then compare correctly with them, and
    // the sum of a set's start and size below cannot overflow.
    const int64_t probes = int64_t(d.positions.size());
    const int64_t cells = int64_t(d.tetrahedra.size());
    for (const Vector3f& p : d.positions)
        if (!Finite(p))
            return "a probe position is not finite";
    for (const Vector3f& r : d.hullRays)
        if (!Finite(r))
            return "a hull ray is not finite";
    // Hull rays are looked up by probe index, so there must be one for each probe. None at all is
    // accepted here and refused further down only if an outer cell needs them.
    if (!d.hullRays.empty() && int64_t(d.hullRays.size()) != probes)
        return "the hull rays do not match the probes";
    if (!baked.empty() && int64_t(baked.size()) != probes)
        return "the baked coefficients do not match the probes";
    for (const SphericalHarmonicsL2& sh : baked)
        for (float f : sh.sh)
            if (!std::isfinite(f))
                return "a baked coefficient is not finite";
    if (!occlusion.empty() && int64_t(occlusion.size()) != probes)
        return "the occlusion records do not match the probes";
    // A channel is -1 or one of 0 to 3.
    for (const ProbeOcclusionRecord& r : occlusion)
        for (int k = 0; k < 4; ++k)
            if (!std::isfinite(r.occlusion[k]) || r.channels[k] < -1 || r.channels[k] > 3)
                return "an occlusion record is not valid";
    // Fewer second coefficients than probes is a valid state, so only a surplus is refused, unlike
    // the arrays above.
    if (int64_t(second.size()) > probes)
        return "the second coefficients outnumber the probes";
    for (const SphericalHarmonicsL2& sh : second)
        for (float f : sh.sh)
            if (!std::isfinite(f))
                return "a second coefficient is not finite";
    for (const ProbeTetrahedron& t : d.tetrahedra)
    {
        // A negative fourth index marks an outer cell, and its exact value is not checked:
        // SolveOuterCell tells -1 from the other negative values. With three probes, {0, 1, 2, -2}
        // passes, while {0, 1, 3, -1} is refused for its third index.
        const bool outer = t.indices[3] < 0;
        for (int k = 0; k < 4; ++k)
        {
            if (k == 3 && outer)
                continue;
            if (t.indices[k] < 0 || t.indices[k] >= probes)
                return "a cell's probe index is out of range";
        }
        if (outer && d.hullRays.empty())
            return "an outer cell has no hull rays";
        // -1 stands for a face without a neighbour. With five cells, -1 to 4 pass and 5 is
        // refused.
        for (int32_t n : t.neighbors)
            if (n < -1 || n >= cells)
                return "a cell's neighbour is out of range";
        for (float f : t.matrix)
            if (!std::isfinite(f))
                return "a cell's matrix is not finite";
    }
    // With ten probes, a set starting at 8 may hold two (8 + 2 = 10) but not three. An empty set
    // starting at 10 passes as well.
    for (const ProbeSetEntry& s : d.probeSets)
        if (s.firstProbe < 0 || s.probeCount < 0 || int64_t(s.firstProbe) + s.probeCount > probes)
            return "a probe set's probes are out of range";
    return nullptr;
}
} // namespace

// Acceptance is all or nothing: one bad value empties every array, since dropping a single probe
// would shift the indices that cells and sets hold. Afterwards the probe count is 0, HoldsData is
// false and GetCoefficients answers null.
void LightProbes::CheckConsistency()
{
    NamedObject::CheckConsistency();
    const char* damage = FindDamage(m_Data, m_BakedCoefficients, m_BakedLightOcclusion, m_SecondCoefficients);
    if (damage == nullptr)
        return;
    LogReport(FormatString("The light probes '%s' are damaged (%s) and hold no probes.", GetName(), damage).c_str(), 0,
              "", 0, kLogModeError);
    m_Data = ProbeTetrahedralization();
    m_BakedCoefficients.clear();
    m_BakedLightOcclusion.clear();
    m_SecondCoefficients.clear();
    // The installed array was sized for the probes just dropped, so it must go with them.
    m_Realtime = nullptr;
}

// The answer is a bare pointer that callers index by probe, so it must cover them all. The
// real-time array had its size checked on installation; the baked one is compared here, and null
// is given when it is empty or its size differs.
const SphericalHarmonicsL2* LightProbes::GetCoefficients() const
{
    if (m_Realtime != nullptr && !m_Realtime->empty())
        return m_Realtime->data();
    return m_BakedCoefficients.size() == m_Data.positions.size() && !m_BakedCoefficients.empty()
               ? m_BakedCoefficients.data()
               : nullptr;
}

// Keeps the pointer and copies nothing, so the caller's array must stay alive and in place until
// it is replaced or cleared.
bool LightProbes::SetRealtimeProbeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    // With four probes, an array of four is taken, while null or an array of three is refused.
    // Without probes, null and an empty array are both taken.
    if (coefficients == nullptr ? GetProbeCount() != 0 : int64_t(coefficients->size()) != int64_t(GetProbeCount()))
        return false;
    // Render jobs may still read the coefficients they were given.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SyncAsyncCommands();
    m_Realtime = coefficients;
    // Told only after the pointer is set, so that a listener asking for the coefficients gets the
    // new ones.
    GetEngineEventCallbacks().lightProbesChanged().Invoke<>();
    return true;
}

// Needed beside the setter, which refuses null as long as there are probes. A second call in a row
// does nothing and tells nobody.
void LightProbes::ClearRealtimeProbeCoefficients()
{
    if (m_Realtime == nullptr)
        return;
    m_Realtime = nullptr;
    GetEngineEventCallbacks().lightProbesChanged().Invoke<>();
}

// The output is zeroed before anything can fail, so a false answer leaves black lighting, with the
// hint and the weights untouched.
bool LightProbes::InterpolateAt(const Vector3f& position, int32_t& hint, SphericalHarmonicsL2& out,
                                Vector4f* weightsOut) const
{
    out.SetZero();
    const SphericalHarmonicsL2* coefficients = GetCoefficients();
    if (coefficients == nullptr || m_Data.tetrahedra.empty())
        return false;
    Vector4f weights;
    float t = 0.0f;
    FindProbeCell(m_Data, position, hint, weights, t);
    // The hint can index the cells directly: the array is not empty, and the search replaces a
    // hint outside it with cell 0.
    const ProbeTetrahedron& cell = m_Data.tetrahedra[hint];
    const float w[4] = {weights.x, weights.y, weights.z, weights.w};
    for (int k = 0; k < 4; ++k)
    {
        // The fourth index of an outer cell is negative and has no coefficients to read, so it
        // must be skipped. Weights of 0.75 and 0.25 on two corners add three quarters of one
        // probe's harmonics and a quarter of the other's.
        const int32_t probe = cell.indices[k];
        if (probe < 0 || probe >= GetProbeCount() || w[k] == 0.0f)
            continue;
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            out.sh[i] += w[k] * coefficients[probe].sh[i];
    }
    if (weightsOut)
        *weightsOut = weights;
    return true;
}

// Nothing is copied: the view borrows the arrays, and each empty one gives a null pointer with a
// count of 0.
void FillLightProbeDataView(const LightProbes& probes, LightProbeDataView& view)
{
    const ProbeTetrahedralization& cells = probes.GetTetrahedralization();
    // The view sees the cells as a flat run of ints, the indices of cell i starting at i times the
    // stride. That holds only if the indices come first and the record is a whole number of ints;
    // a record of 80 bytes would give a stride of 20.
    static_assert(sizeof(ProbeTetrahedron) % sizeof(int32_t) == 0 && offsetof(ProbeTetrahedron, indices) == 0);
    view.tetrahedra = cells.tetrahedra.empty() ? nullptr : cells.tetrahedra.data()->indices;
    view.tetrahedronStride = sizeof(ProbeTetrahedron) / sizeof(int32_t);
    view.tetrahedronCount = cells.tetrahedra.size();
    const SphericalHarmonicsL2* coefficients = probes.GetCoefficients();
    view.coefficients = coefficients ? coefficients->sh : nullptr;
    // GetCoefficients gives no size, but a pointer from it covers every probe, so the probe count
    // serves.
    view.coefficientCount = coefficients ? size_t(probes.GetProbeCount()) : 0;
    const dynamic_array<ProbeOcclusionRecord>& occlusion = probes.GetBakedLightOcclusion();
    view.occlusion = occlusion.empty() ? nullptr : occlusion.data();
    view.occlusionCount = occlusion.size();
    const dynamic_array<SphericalHarmonicsL2>& second = probes.GetSecondCoefficients();
    view.secondCoefficients = second.empty() ? nullptr : second.data()->sh;
    view.secondCoefficientCount = second.size();
}

// The hint is taken by value, so the caller has to keep the answer to use as its next hint. An
// answer of -1 can be passed back too, as the search then starts at cell 0. Without cells the
// weights are not written.
int32_t FindLightProbeTetrahedron(const LightProbes& probes, const Vector3f& position, int32_t hint, Vector4f& weights)
{
    if (probes.GetTetrahedralization().tetrahedra.empty())
        return -1;
    int32_t cell = hint;
    float t = 0.0f;
    FindProbeCell(probes.GetTetrahedralization(), position, cell, weights, t);
    return cell;
}

LightProbes* GetSceneLightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? dynamic_object_cast<LightProbes>(settings->GetLightProbes()) : nullptr;
}

namespace
{
// Gives the member function the plain function form that the services table takes.
void InitSceneLightProbeContext(LightProbeContext& context)
{
    context.Init();
}
} // namespace

// Besides the type, this fills the table through which render nodes reach the probe code, so it
// has to run before they use those two entries.
void RegisterLightProbesClass()
{
    TypeRegistrationDesc desc{&LightProbes::s_TypeRecord};
    TypeRegistry::RegisterType(desc);
    RenderNodeLightProbeServices& nodeProbes = GetRenderNodeLightProbeServices();
    nodeProbes.initContext = &InitSceneLightProbeContext;
    nodeProbes.interpolate = &InterpolateLightProbes;
    LightmapSettings::SetLightProbesHoldDataQuery(
        [](Object* object)
        {
            // An object of another class counts as holding no data.
            const LightProbes* probes = dynamic_object_cast<LightProbes>(object);
            return probes != nullptr && probes->HoldsData();
        });
}
