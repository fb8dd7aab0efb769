/*
 * Stores precomputed GI data in files named by hash and loads it back as new objects. Writing and
 * reading both build the path with GetGIFileRelativePath, so a file is found again only with the
 * hash and kind it was written with, plus the solver where the kind uses one. The Read...File
 * functions all go through ReadGIFile, which opens the file by way of OpenGIFile, wraps it in a
 * stream and runs a small parse callback. Float images and probe positions are parsed here; the
 * other kinds are left to the kit's own readers.
 */
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <cmath>

#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/PathText.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/VirtualFileSystem.h"

namespace
{
// Texels read per step while an image grows, so that a stated size beyond
// the file costs no more than the file holds.
constexpr size_t kReadStepTexels = 1u << 14;

// Reads count raw elements in steps of at most 16384, so 40000 elements arrive as 16384, 16384 and
// 7232. Memory thus grows only as data really turns up. A short read empties the output; a count
// of 0 succeeds with an empty array. The bytes go straight into the elements, so T must be a plain
// data type.
template <class T> bool ReadGrowing(Geo::IGeoInputStream& stream, dynamic_array<T>& out, size_t count)
{
    out.clear();
    for (size_t done = 0; done < count;)
    {
        const size_t step = std::min(kReadStepTexels, count - done);
        // The new tail may stay uninitialised because the read below fills it at once or the whole
        // array is dropped.
        out.resize_uninitialized(done + step);
        if (stream.Read(out.data() + done, sizeof(T), step) != step)
        {
            out.clear();
            return false;
        }
        done += step;
    }
    return true;
}

void ReportError(const CoreString& message)
{
    LogReport(message.c_str(), 0, "", 0, kLogModeError);
}

CoreString ResolveGIPath(const CoreString& base, const CoreString& relative)
{
    // Only a relative base goes through ResolvePath. An absolute base, or a run without a virtual
    // file system, keeps the plainly joined path.
    CoreString path = JoinPath(base, relative);
    VirtualFileSystem* vfs = GetVirtualFileSystemIfExists();
    if (vfs && !vfs->IsAbsolutePath(base.c_str()))
        path = ResolvePath(path.c_str());
    return path;
}

// Opens, wraps the file in a GI stream and hands it to `read`, which answers
// the new object or null; reports a null result unless quiet.
template <class T, class ReadFn>
bool ReadGIFile(T*& out, const CoreString& folder, const Hash128& hash, GIFileKind kind, int32_t solverType, bool quiet,
                ReadFn read)
{
    // Cleared first so that a failed open leaves null rather than a stale pointer. Whatever the
    // caller's pointer held before is not freed here.
    out = nullptr;
    const CoreString relative = GetGIFileRelativePath(hash, kind, solverType);
    FileAccessor file;
    if (!OpenGIFile(file, folder, relative, quiet))
        return false;
    {
        // The inner scope ends the stream's life before the file it was built on is closed.
        OrvexGeoStream stream(file);
        out = read(stream);
    }
    file.Close();
    if (out == nullptr && !quiet)
    {
        ReportError(FormatString("Failed reading from: '%s'.\n", relative.c_str()));
        return false;
    }
    return true;
}
} // namespace

bool GIFloatImage::Read(Geo::IGeoInputStream& stream)
{
    int32_t size[2];
    // The sides stay 0 until the texels have been read, so a bad header or a short file leaves a 0
    // x 0 image without texels.
    width = height = 0;
    texels.clear();
    if (stream.Read(size, 4, 2) != 2)
        return false;
    // A negative side is damage, not an empty image.
    if (size[0] < 0 || size[1] < 0 || size[0] > Enlighten::kMaxStoredSide || size[1] > Enlighten::kMaxStoredSide)
        return false;
    // Widened before the multiplication so that the product is not formed in 32 bits.
    const int64_t count = int64_t(size[0]) * int64_t(size[1]);
    // A zero side is valid: 0 x 5 reads no texels and still keeps its height of 5.
    if (size[0] > 0 && size[1] > 0 && !ReadGrowing(stream, texels, size_t(count)))
        return false;
    width = size[0];
    height = size[1];
    return stream.IsOk();
}

bool GIFloatImage::Write(Geo::IGeoStream& stream) const
{
    // The sides are written as they stand, so texels must hold exactly width * height floats for
    // Read to get the same image back. A 2 x 3 image takes 8 + 24 = 32 bytes.
    const int32_t size[2] = {width, height};
    return stream.Write(size, 4, 2) == 2 &&
           (texels.empty() || stream.Write(texels.data(), sizeof(float), texels.size()) == texels.size());
}

bool ProbeSetPositions::Read(Geo::IGeoInputStream& stream)
{
    uint32_t count = 0;
    positions.clear();
    if (stream.Read(&count, 4, 1) != 1 || !ReadGrowing(stream, positions, count))
        return false;
    // One NaN or infinite coordinate rejects the whole set and empties it. The fourth component is
    // not tested.
    for (const Vector4f& p : positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return positions.clear(), false;
    return stream.IsOk();
}

bool ProbeSetPositions::Write(Geo::IGeoStream& stream) const
{
    const uint32_t count = uint32_t(positions.size());
    return stream.Write(&count, 4, 1) == 1 &&
           (positions.empty() || stream.Write(positions.data(), sizeof(Vector4f), count) == count);
}

const char* GetGISolverName(int32_t solverType)
{
    switch (solverType)
    {
    case 0:
        return "ref";
    case 1:
        return "sse";
    case 5:
    // The readers of kinds without a solver pass -1, and the name is then never asked for.
    case -1:
        return "neo";
    default:
        return "nil";
    }
}

CoreString GetGIFileExtension(GIFileKind kind, int32_t solverType)
{
    // Indexed by GIFileKind, so the order must follow the enum and a new kind needs its entry at
    // the same place.
    static const char* const kExtensions[] = {"iws", "vis", "caw", "rsc", "rgb", "ecm", "rpc", "pos"};
    CoreString extension = kExtensions[kind];
    // Input workspaces, system cores and probe set cores differ by solver, so solver 5 turns "iws"
    // into "iws.neo". For the other kinds solverType has no effect.
    if (kind == kGIFileInputWorkspace || kind == kGIFileSystemCore || kind == kGIFileProbeSetCore)
        extension = AddPathExtension(extension, GetGISolverName(solverType));
    return extension;
}

CoreString GetGIFileRelativePath(const Hash128& hash, GIFileKind kind, int32_t solverType)
{
    const CoreString digits = Hash128ToString(hash);
    // The first two digits name the folder, which spreads the files over at most 256 folders: a
    // hash starting with "3f" lands in "3f/3f...".
    return AddPathExtension(JoinPath(digits.substr(0, 2), digits), GetGIFileExtension(kind, solverType));
}

bool WriteGIDataFile(const CoreString& folder, const Hash128& hash, GIFileKind kind, int32_t solverType,
                     const uint8_t* bytes, size_t size)
{
    const CoreString path = JoinPath(folder, GetGIFileRelativePath(hash, kind, solverType));
    // The hash folder may not exist yet, and the file could not be created without it.
    if (!CreateDirectoryRecursive(ParentDirectory(path).c_str()))
        return false;
    File file;
    // The result of Close counts too, so an error that shows up only on closing is still returned.
    // With size 0 the bytes are not touched and an empty file is made.
    return file.Open(path.c_str(), kFileWrite) && (size == 0 || file.Write(bytes, size)) && file.Close();
}

bool OpenGIFile(FileAccessor& file, const CoreString& baseFolder, const CoreString& relativePath, bool quiet)
{
    CoreString path = ResolveGIPath(baseFolder, relativePath);
    if (file.Open(path.c_str(), kFileRead))
        return true;
    // The 9 is the length of "archive:/", which makes this a prefix test.
    if (baseFolder.compare(0, 9, "archive:/") == 0)
    {
        // For a base of "archive:/a/b/c" this tries "archive:/a/Lightmaps" with the same relative
        // path.
        path = ResolveGIPath(JoinPath(ParentDirectory(ParentDirectory(baseFolder)), "Lightmaps"), relativePath);
        if (file.Open(path.c_str(), kFileRead))
            return true;
    }
    if (!quiet)
        ReportError(FormatString("Failed opening GI file at relative path: '%s'. Absolute path: '%s'.\n",
                                 relativePath.c_str(), path.c_str()));
    return false;
}

bool ReadInputWorkspaceFile(Enlighten::InputWorkspace*& out, const CoreString& folder, const Hash128& hash, bool quiet,
                            int32_t solverType)
{
    return ReadGIFile(out, folder, hash, kGIFileInputWorkspace, solverType, quiet,
                      [](Geo::IGeoInputStream& s) { return Enlighten::ReadInputWorkspace(s); });
}

bool ReadVisibilityDataFile(Enlighten::PrecomputedVisibilityData*& out, const CoreString& folder, const Hash128& hash,
                            bool quiet)
{
    return ReadGIFile(out, folder, hash, kGIFileVisibility, -1, quiet,
                      [](Geo::IGeoInputStream& s) { return Enlighten::ReadPrecomputedVisibilityData(s); });
}

bool ReadClusterAlbedoFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const CoreString& folder,
                           const Hash128& hash, bool quiet)
{
    return ReadGIFile(out, folder, hash, kGIFileMaterialData, -1, quiet,
                      [](Geo::IGeoInputStream& s) { return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s); });
}

bool ReadRadSystemCoreFile(Enlighten::RadSystemCore*& out, const CoreString& folder, const Hash128& hash, bool quiet,
                           int32_t solverType)
{
    return ReadGIFile(out, folder, hash, kGIFileSystemCore, solverType, quiet,
                      [](Geo::IGeoInputStream& s) { return Enlighten::ReadRadSystemCore(s); });
}

bool ReadRGBXTextureFile(Geo::GeoRGBXTexture*& out, const CoreString& folder, const Hash128& hash, bool quiet)
{
    return ReadGIFile(out, folder, hash, kGIFileRGBXTexture, -1, quiet,
                      [](Geo::IGeoInputStream& s)
                      {
                          // The texture is given up through Release, not delete, and a failed read
                          // must do so here because the caller gets only null.
                          auto* texture = new Geo::GeoRGBXTexture;
                          if (!texture->Read(s, -1))
                          {
                              texture->Release();
                              // The cast gives both returns one type, which the lambda's deduced
                              // return type needs.
                              return static_cast<Geo::GeoRGBXTexture*>(nullptr);
                          }
                          return texture;
                      });
}

bool ReadFloatImageFile(GIFloatImage*& out, const CoreString& folder, const Hash128& hash, bool quiet)
{
    return ReadGIFile(out, folder, hash, kGIFileChartImage, -1, quiet,
                      [](Geo::IGeoInputStream& s)
                      {
                          // Allocated under kMemGI, so the owner must free it with DeleteWithLabel
                          // and that same label.
                          GIFloatImage* image = NewWithLabel(GIFloatImage, kMemGI);
                          if (!image->Read(s))
                          {
                              DeleteWithLabel(image, kMemGI);
                              return static_cast<GIFloatImage*>(nullptr);
                          }
                          return image;
                      });
}

bool ReadRadProbeSetCoreFile(Enlighten::RadProbeSetCore*& out, const CoreString& folder, const Hash128& hash,
                             bool quiet, int32_t solverType)
{
    return ReadGIFile(out, folder, hash, kGIFileProbeSetCore, solverType, quiet,
                      [](Geo::IGeoInputStream& s) { return Enlighten::ReadRadProbeSetCore(s); });
}

bool ReadProbeSetPositionsFile(ProbeSetPositions*& out, const CoreString& folder, const Hash128& hash, bool quiet)
{
    return ReadGIFile(out, folder, hash, kGIFileProbePositions, -1, quiet,
                      [](Geo::IGeoInputStream& s)
                      {
                          // The object carries the kMemGI label, although its array is allocated
                          // under kMemDynamicArray.
                          ProbeSetPositions* positions = NewWithLabel(ProbeSetPositions, kMemGI);
                          if (!positions->Read(s))
                          {
                              DeleteWithLabel(positions, kMemGI);
                              return static_cast<ProbeSetPositions*>(nullptr);
                          }
                          return positions;
                      });
}
