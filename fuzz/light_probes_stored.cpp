// The light probes asset read from any bytes: damaged cells, neighbours or
// sets are refused by the consistency check, and the cell walk over what is
// kept stays inside its arrays and ends for points anywhere, near or far.
// fuzz-libs: gi objects serialize
// fuzz-seeds
// fuzz-covers: Runtime/GI/probes engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"
#include "tests/support/SerializeTestUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/GI/probes/LightProbes.h"

namespace
{
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    ObjectPtr<LightProbes> probes = MakeObject<LightProbes>();
    ProbeTetrahedralization& d = probes->GetWritableTetrahedralization();
    for (Vector3f p : {Vector3f{1, 0, 0}, Vector3f{0, 1, 0}, Vector3f{0, 0, 1}, Vector3f{0, 0, 0}})
    {
        d.positions.push_back(p);
        d.hullRays.push_back(Vector3f{0.5f, 0.5f, 0.5f});
        probes->GetWritableBakedCoefficients().push_back(SphericalHarmonicsL2());
    }
    ProbeTetrahedron inner;
    inner.indices[3] = 3;
    inner.indices[1] = 1;
    inner.indices[2] = 2;
    inner.neighbors[3] = 1;
    inner.matrix[0] = inner.matrix[4] = inner.matrix[8] = 1;
    ProbeTetrahedron outer;
    outer.indices[1] = 2;
    outer.indices[2] = 1;
    outer.indices[3] = -1;
    outer.neighbors[3] = 0;
    outer.matrix[10] = 1;
    d.tetrahedra.push_back(inner);
    d.tetrahedra.push_back(outer);
    d.probeSets.push_back({Hash128(1, 2), 0, 4});
    const std::vector<uint8_t> bytes = WriteObject(*probes);
    WriteSeed(dir, 1, std::string(12, '\0') + std::string(bytes.begin(), bytes.end()));
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

// The first 12 bytes are the point looked up, the rest the stored asset.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12 || size > (1u << 20))
        return 0;
    Vector3f point;
    std::memcpy(&point, data, 12);
    const std::vector<uint8_t> bytes(data + 12, data + size);
    ObjectPtr<LightProbes> probes = MakeObject<LightProbes>();
    ReadObject(*probes, bytes);
    probes->CheckConsistency();
    for (int32_t hint : {0, -1, 1 << 30})
    {
        SphericalHarmonicsL2 sh;
        probes->InterpolateAt(point, hint, sh);
    }
    ProbeSetIndex index;
    index.Build(probes->GetTetrahedralization());
    index.FindFirstProbe(Hash128(1, 2));
    return 0;
}
