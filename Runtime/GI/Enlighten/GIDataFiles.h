#pragma once
// A scene's precomputed real-time GI data: one file per hash and kind under
// the scene's GI folder, at <2 hex digits>/<32 hex digits>.<ext>[.<solver>],
// read through the GI stream by one reader per kind. Readers hand back a
// new object (or null); the caller owns it.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/Hash128.h"
#include "engine/core/math/Vector4f.h"
#include "engine/core/strings/CoreString.h"
#include "platform/gikit/GIKitFiles.h"

class FileAccessor;

// A float image of the GI data (a system's chart image): width x height
// texels of 4 bytes.
struct GIFloatImage
{
    int32_t width = 0;
    int32_t height = 0;
    dynamic_array<float> texels = dynamic_array<float>(kMemGI);
    // Reads int32 width, int32 height, then the texels (none when the product
    // is not positive); false on a short stream or a size past the largest
    // GI side.
    bool Read(Geo::IGeoInputStream& stream);
    bool Write(Geo::IGeoStream& stream) const;
};

// The positions of a probe set's probes, 16 bytes each.
struct ProbeSetPositions
{
    dynamic_array<Vector4f> positions = dynamic_array<Vector4f>(kMemDynamicArray);
    // A uint32 count n, then n entries; true only when all n were read.
    bool Read(Geo::IGeoInputStream& stream);
    bool Write(Geo::IGeoStream& stream) const;
};

enum GIFileKind
{
    kGIFileInputWorkspace, // "iws" + solver
    kGIFileVisibility,     // "vis"
    kGIFileMaterialData,   // "caw"
    kGIFileSystemCore,     // "rsc" + solver
    kGIFileRGBXTexture,    // "rgb"
    kGIFileChartImage,     // "ecm"
    kGIFileProbeSetCore,   // "rpc" + solver
    kGIFileProbePositions, // "pos"
};

// "ref" (0), "sse" (1), "nil" (2 to 4), "neo" (5 and -1), "nil" otherwise.
const char* GetGISolverName(int32_t solverType);
// The file's extension, with ".<solver>" for the three kinds that take one.
CoreString GetGIFileExtension(GIFileKind kind, int32_t solverType);
CoreString GetGIFileRelativePath(const Hash128& hash, GIFileKind kind, int32_t solverType);

// Writes one data file under the folder (making its hash folder), as the
// precompute stores its results; false when it cannot be written.
bool WriteGIDataFile(const CoreString& folder, const Hash128& hash, GIFileKind kind, int32_t solverType,
                     const uint8_t* bytes, size_t size);

// Opens base/relative for reading; a base under "archive:/" is retried under
// the "Lightmaps" folder two levels up. Reports (unless quiet) the last path
// tried.
bool OpenGIFile(FileAccessor& file, const CoreString& baseFolder, const CoreString& relativePath, bool quiet);

bool ReadInputWorkspaceFile(Enlighten::InputWorkspace*& out, const CoreString& folder, const Hash128& hash, bool quiet,
                            int32_t solverType);
bool ReadVisibilityDataFile(Enlighten::PrecomputedVisibilityData*& out, const CoreString& folder, const Hash128& hash,
                            bool quiet);
bool ReadClusterAlbedoFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const CoreString& folder,
                           const Hash128& hash, bool quiet);
bool ReadRadSystemCoreFile(Enlighten::RadSystemCore*& out, const CoreString& folder, const Hash128& hash, bool quiet,
                           int32_t solverType);
bool ReadRGBXTextureFile(Geo::GeoRGBXTexture*& out, const CoreString& folder, const Hash128& hash, bool quiet);
bool ReadFloatImageFile(GIFloatImage*& out, const CoreString& folder, const Hash128& hash, bool quiet);
bool ReadRadProbeSetCoreFile(Enlighten::RadProbeSetCore*& out, const CoreString& folder, const Hash128& hash,
                             bool quiet, int32_t solverType);
bool ReadProbeSetPositionsFile(ProbeSetPositions*& out, const CoreString& folder, const Hash128& hash, bool quiet);
