/*
 * Builds a player bundle folder by filling a DataBuilder in memory and then writing its files one
 * by one. WriteBundle adds the data files, puts the global managers in place, lets the
 * description's callback fill the rest, and after that writes the property list, the boot
 * configuration, the script metadata and the data. A log watch is alive during the whole run and
 * is asked after the callback and after each data file, so a script exception stops the build.
 * MakeBundle wraps this in a fresh temporary folder whose owner deletes it again.
 */
#include "tools/datagen/Bundle.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/log/LogReport.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/transfer/AllTransfers.h"
#include "tools/datagen/GlobalMetadataWriter.h"

// WriteBundle adds and writes the files in this order, before the extra files. The last two belong
// to the first scene, so further scenes bring "level1" and "sharedassets1.assets" onwards through
// `extraFiles`.
const char* const kBundleDataFiles[4] = {"globalgamemanagers", "globalgamemanagers.assets", "level0",
                                         "sharedassets0.assets"};

namespace
{
bool WriteText(const std::string& path, const std::string& text)
{
    return WriteBytesToFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Managed code runs while a bundle is written (constructors, serialization
// callbacks); an exception it raises is reported as a log entry and the
// call carries on. The watch turns the first one into the build's failure,
// named by the object it was raised for and the file that object goes in.
class ScriptExceptionWatch
{
public:
    // The registration is the pair of function and `this`. A copied watch would be unregistered
    // without having been registered, so copying is deleted.
    ScriptExceptionWatch() { RegisterLogEntryCallback(&Seen, this); }
    ~ScriptExceptionWatch() { UnregisterLogEntryCallback(&Seen, this); }
    ScriptExceptionWatch(const ScriptExceptionWatch&) = delete;
    ScriptExceptionWatch& operator=(const ScriptExceptionWatch&) = delete;

    // False with the first exception in `error` when any was raised so far.
    bool Check(const DataBuilder& builder, std::string& error) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Count == 0)
            return true;
        std::string where = "no object of the bundle";
        int64_t localID = 0;
        // The exception is matched to its object only here, on the failing path. An id that
        // belongs to no file of the builder keeps the general wording.
        if (const DataFile* file = builder.FindFileOf(m_Object, &localID))
        {
            const Object* object = file->Find(localID);
            const char* name = object->GetName();
            where = "object \"" + std::string(name ? name : "") + "\" (" + object->GetTypeRecord()->className +
                    ", local id " + std::to_string(localID) + ") of file \"" + file->GetPath() + "\"";
        }
        error = "a script raised an exception while the bundle was written, for " + where + ": " + m_Message;
        if (m_Count > 1)
            error += " (and " + std::to_string(m_Count - 1) + " more)";
        return false;
    }

private:
    static void Seen(void* self, const LogEntry& entry, LogType type, bool)
    {
        if (type != kLogTypeException)
            return;
        auto& watch = *static_cast<ScriptExceptionWatch*>(self);
        std::lock_guard<std::mutex> lock(watch.m_Mutex);
        // Only the first exception keeps its text and object; later ones just raise the count.
        // Three exceptions give the first message followed by "(and 2 more)".
        if (watch.m_Count++ == 0)
        {
            watch.m_Message = entry.message;
            // The innermost script frame says which code raised.
            const std::string trace = entry.strippedStacktrace;
            // Without a line break find returns npos and substr keeps the whole trace; an empty
            // trace adds nothing to the message.
            const std::string frame = trace.substr(0, trace.find('\n'));
            if (!frame.empty())
                watch.m_Message += " (at " + frame + ")";
            watch.m_Object = entry.instanceID;
        }
    }

    mutable std::mutex m_Mutex;
    size_t m_Count = 0;
    std::string m_Message;
    InstanceID m_Object = 0;
};
} // namespace

// The player settings' record with "m_MTRendering" written each way: the
// first byte that differs is that field, and the byte after it the baked
// switch, which the binary write leaves 0.
static std::vector<uint8_t> WritePlayerSettings(Object& settings)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(writer);
    settings.TransferBinaryWrite(transfer);
    transfer.GetWriter().CompleteWriting();
    std::vector<uint8_t> bytes(writer.GetLength());
    MemoryCacheReaderOverWriter reader(writer);
    ReadFromCache(reader, bytes.data(), 0, bytes.size());
    return bytes;
}

// Finds the byte by comparison instead of by a fixed offset. If the two trial records first differ
// at byte 40, byte 41 of `bytes` becomes 1. Objects other than the player settings pass through
// untouched.
static void SetMTRenderingBakedByte(const Object& object, std::vector<uint8_t>& bytes)
{
    const TypeRecord* type = object.GetTypeRecord();
    if (!type || std::strcmp(type->className, "PlayerSettings") != 0)
        return;
    PlayerSettings& settings = static_cast<PlayerSettings&>(const_cast<Object&>(object));
    const bool kept = settings.m_MTRendering;
    settings.m_MTRendering = true;
    const std::vector<uint8_t> on = WritePlayerSettings(settings);
    settings.m_MTRendering = false;
    const std::vector<uint8_t> off = WritePlayerSettings(settings);
    // The trial writes changed the live object, so its own value goes back before any return.
    settings.m_MTRendering = kept;
    // An offset found in the trial records holds for `bytes` only if all three have the same
    // length.
    if (on.size() != off.size() || on.size() != bytes.size())
        return;
    for (size_t i = 0; i + 1 < on.size(); ++i)
        if (on[i] != off[i])
        {
            bytes[i + 1] = 1;
            return;
        }
}

bool WriteBundle(const std::string& bundleDir, const BundleDescription& description, std::string& error,
                 std::vector<std::string>* waiting)
{
    std::vector<std::string> left;
    // The watch is declared after the builder and so is destroyed first; what the builder's
    // objects log while they are destroyed no longer reaches it.
    DataBuilder builder;
    ScriptExceptionWatch exceptions;
    for (const char* name : kBundleDataFiles)
        builder.AddFile(name).options.typeTrees = description.typeTrees;
    for (const std::string& name : description.extraFiles)
        builder.AddFile(name).options.typeTrees = description.typeTrees;
    DataFile& managers = *builder.FindFile("globalgamemanagers");
    AddGlobalManagers(managers, description.managerOverrides, &left);
    // The hook is set on the managers' file alone, the one that holds the player settings.
    if (description.mobileMTRenderingBaked)
        managers.options.patchObject = SetMTRenderingBakedByte;
    if (description.describe && !description.describe(builder, left, error))
        return false;
    if (!exceptions.Check(builder, error))
        return false;
    if (description.fault == kBundleFaultHeaderVersion18)
        managers.options.headerVersion = 18;
    if (description.fault == kBundleFaultBuildTarget8)
        managers.options.buildTarget = 8;

    std::string data = bundleDir + "/Data";
    if (!WriteText(bundleDir + "/Info.plist", description.infoPlist) ||
        !WriteText(data + "/boot.config", description.bootConfig))
    {
        error = "cannot write into " + bundleDir;
        return false;
    }
    // The registry of the script classes this program links, which the
    // player compares with its own at start-up.
    if (!WriteGlobalMetadataFile(data + "/" + kGlobalMetadataBundlePath, error))
        return false;
    for (const char* name : kBundleDataFiles)
    {
        if (description.fault == kBundleFaultMissingGlobalGameManagers && name == managers.GetPath())
            continue;
        std::vector<uint8_t> bytes;
        // Writing runs the scripts' serialization callbacks.
        if (!builder.Write(*builder.FindFile(name), bytes, error) || !exceptions.Check(builder, error))
            return false;
        if (!WriteBytesToFile(data + "/" + name, bytes))
        {
            error = "cannot write " + data + "/" + name;
            return false;
        }
    }
    for (const std::string& name : description.extraFiles)
    {
        std::vector<uint8_t> bytes;
        // Writing runs the scripts' serialization callbacks.
        if (!builder.Write(*builder.FindFile(name), bytes, error) || !exceptions.Check(builder, error))
            return false;
        if (!WriteBytesToFile(data + "/" + name, bytes))
        {
            error = "cannot write " + data + "/" + name;
            return false;
        }
    }
    // Loose files are those the description's callback left in the builder, so they can be written
    // only after it has run.
    for (const auto& [name, bytes] : builder.looseFiles)
        if (!WriteBytesToFile(data + "/" + name, bytes))
        {
            error = "cannot write " + data + "/" + name;
            return false;
        }
    for (const auto& [name, bytes] : description.rawFiles)
        if (!WriteBytesToFile(data + "/" + name, bytes))
        {
            error = "cannot write " + data + "/" + name;
            return false;
        }
    // `waiting` is filled on success only; a failed build leaves the caller's list as it was.
    if (waiting)
        *waiting = left;
    return true;
}

TemporaryBundle::~TemporaryBundle()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

std::unique_ptr<TemporaryBundle> MakeBundle(const BundleDescription& description, std::string* error)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-bundle-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so `pattern` holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
    {
        if (error)
            *error = "cannot make a temporary folder";
        return nullptr;
    }
    // The owner exists before anything is written, so the early return below also deletes a
    // half-written folder.
    auto bundle = std::make_unique<TemporaryBundle>(pattern);
    std::string reason;
    if (!WriteBundle(bundle->Path(), description, reason))
    {
        if (error)
            *error = reason;
        return nullptr;
    }
    return bundle;
}
