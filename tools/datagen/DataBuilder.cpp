/*
 * Builds engine objects in memory, grouped into files, and turns each file into serialized bytes.
 * Creating an object enters it in its file's id map and in the builder's table from instance id to
 * location, and that table later resolves references. Writing a file serializes its objects one by
 * one, replaces the instance ids in the bytes with file index and local id, and gathers the type,
 * script and external tables as it goes. Objects and external references must therefore be
 * registered before a file that refers to them is written. The objects live as long as the
 * builder, which destroys them.
 */
#include "tools/datagen/DataBuilder.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/hash/SpookyHash.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/persistence/GenerateTypeTree.h"
#include "engine/transfer/AllTransfers.h"
#include "tools/datagen/StoredValueWalk.h"
#include "tools/serialize/SerializedFileBuilder.h"

// --- DataFile ------------------------------------------------------------------

Object* DataFile::Create(const TypeRecord* type, int64_t localID)
{
    if (type == nullptr || type->factory == nullptr)
    {
        ErrorString((std::string("Data builder: class '") + (type ? type->className : "(none)") + "' cannot be created")
                        .c_str());
        return nullptr;
    }
    // Zero asks for the next free id, one above the highest in use: a file holding ids 1 and 5
    // gives 6, and an empty file gives 1.
    if (localID == 0)
        localID = m_Objects.empty() ? 1 : m_Objects.rbegin()->first + 1;
    if (localID < 0 || m_Objects.count(localID))
    {
        ErrorString(
            ("Data builder: local id " + std::to_string(localID) + " of '" + m_Path + "' is taken or invalid").c_str());
        return nullptr;
    }
    Object* object = Object::ProduceFromFactory(&Object::s_TypeRecord, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    // Registers the object in both the file's map and the builder's location table; without the
    // second, references to it could not be written.
    m_Owner.Adopt(*this, object, localID);
    return object;
}

Object* DataFile::Create(const char* className, int64_t localID)
{
    const TypeRecord* type = TypeRegistry::FindByName(className, false);
    if (type == nullptr)
    {
        ErrorString((std::string("Data builder: class '") + className + "' is not registered").c_str());
        return nullptr;
    }
    return Create(type, localID);
}

Object* DataFile::Find(int64_t localID) const
{
    auto it = m_Objects.find(localID);
    return it == m_Objects.end() ? nullptr : it->second;
}

// Searches linearly by pointer. The result 0 means the object is not in this file, which is
// unambiguous because Create never stores an object under 0.
int64_t DataFile::GetLocalID(const Object* object) const
{
    for (const auto& entry : m_Objects)
        if (entry.second == object)
            return entry.first;
    return 0;
}

// --- DataBuilder ---------------------------------------------------------------

void (*DataBuilder::afterObjectsDestroyed)() = nullptr;

DataBuilder::DataBuilder() = default;

DataBuilder::~DataBuilder()
{
    // Last created first, so owners go after what they own.
    for (auto file = m_Files.rbegin(); file != m_Files.rend(); ++file)
        for (auto entry = (*file)->m_Objects.rbegin(); entry != (*file)->m_Objects.rend(); ++entry)
            Object::DeleteObject(entry->second);
    // The hook is static, so it is shared by all builders, and it runs once per destroyed builder,
    // after that builder's last object is gone.
    if (afterObjectsDestroyed != nullptr)
        afterObjectsDestroyed();
}

// Asking twice for one path gives the same file. Each file is allocated on its own, so a returned
// reference stays valid when later calls grow the list.
DataFile& DataBuilder::AddFile(const std::string& path)
{
    if (DataFile* existing = FindFile(path))
        return *existing;
    m_Files.emplace_back(new DataFile(*this, path));
    return *m_Files.back();
}

DataFile* DataBuilder::FindFile(const std::string& path)
{
    for (auto& file : m_Files)
        if (file->m_Path == path)
            return file.get();
    return nullptr;
}

// Gives a stand-alone instance id for an object that need not exist in this builder. Only its
// location is recorded, which is all Write needs to resolve the reference. The same path and local
// id always return the same instance id, and nothing checks that the target exists.
InstanceID DataBuilder::ExternalReference(const std::string& path, int64_t localID)
{
    auto key = std::make_pair(path, localID);
    auto it = m_ExternalIDs.find(key);
    if (it != m_ExternalIDs.end())
        return it->second;
    // A fresh id no live object uses, so it cannot be mistaken for one.
    InstanceID id = AllocateNextInstanceID();
    m_ExternalIDs.emplace(key, id);
    m_Locations[id] = {path, localID};
    return id;
}

void DataBuilder::Adopt(DataFile& file, Object* object, int64_t localID)
{
    file.m_Objects[localID] = object;
    m_Locations[object->GetInstanceID()] = {file.m_Path, localID};
}

bool DataBuilder::Locate(InstanceID id, Location& out) const
{
    auto it = m_Locations.find(id);
    if (it == m_Locations.end())
        return false;
    out = it->second;
    return true;
}

const DataFile* DataBuilder::FindFileOf(InstanceID id, int64_t* localID) const
{
    Location location;
    if (id == 0 || !Locate(id, location))
        return nullptr;
    // A location may come from ExternalReference, so having one is not enough: the file must
    // belong to this builder and really hold an object under that id, otherwise the result is
    // null.
    for (const auto& file : m_Files)
        if (file->GetPath() == location.path && file->Find(location.localID) != nullptr)
        {
            if (localID)
                *localID = location.localID;
            return file.get();
        }
    return nullptr;
}

namespace
{
// Rewrites every reference of one object, written as (instance id, 0), into
// (file index, local id).
class ReferenceRewriter : public StoredValueVisitor
{
public:
    struct Found
    {
        size_t position;
        InstanceID id;
        bool script; // the object's own "m_Script", a field of its root
    };
    std::vector<Found> references;
    void Reference(const TypeTreeIterator& node, int32_t fileID, int64_t, size_t position) override
    {
        // Only a direct child of the root counts: its parent exists and has no parent itself. A
        // field of the same name deeper in the object is still rewritten as a reference but does
        // not choose the script.
        const bool script = strcmp(node.Name(), "m_Script") == 0 && node.Parent() && !node.Parent().Parent();
        references.push_back({position, fileID, script});
    }
};

// Script behaviours (and the script objects of that class) keep one type
// entry per script: the stored form of each follows its script's fields.
constexpr int32_t kScriptHostClassID = 114;
} // namespace

// Works in two passes: the objects first, which fills the type, script and external tables in
// order of first use, then the tables themselves. Any failure returns false with `error` set and
// leaves `out` unchanged.
bool DataBuilder::Write(const DataFile& file, std::vector<uint8_t>& out, std::string& error)
{
    struct TypeSlot
    {
        int32_t classID;
        int16_t scriptTypeIndex;
        std::unique_ptr<TypeTree> tree;
        dynamic_array<uint8_t> blob;
    };
    std::vector<TypeSlot> types;
    std::vector<std::pair<int32_t, int64_t>> scriptTypes;
    std::vector<Hash128> scriptHashes;
    std::vector<std::string> externals;
    SerializedFileBuilder b;
    b.version = 17;
    b.typeTreesPresent = file.options.typeTrees;
    b.engineVersion = file.options.engineVersion;
    b.buildTarget = file.options.buildTarget;

    for (const auto& entry : file.m_Objects)
    {
        Object& object = *entry.second;
        const TypeRecord* record = object.GetTypeRecord();
        auto tree = std::make_unique<TypeTree>(kMemTypeTree);
        GenerateTypeTree(object, *tree, 0);
        if (tree->Root().IsNull() || tree->Root().Type()[0] == 0)
        {
            error = std::string("class '") + record->className + "' has no stored form (object " +
                    std::to_string(entry.first) + " of '" + file.m_Path + "')";
            return false;
        }

        BlockMemoryCacheWriter writer(kMemTempAlloc);
        BinaryWriteTransfer transfer(0);
        transfer.GetWriter().InitWrite(writer);
        object.TransferBinaryWrite(transfer);
        transfer.GetWriter().CompleteWriting();
        // The cache writer stores its data in blocks, so it is copied into one contiguous buffer
        // that the walk and the in-place rewriting can index by position.
        std::vector<uint8_t> bytes(writer.GetLength());
        {
            MemoryCacheReaderOverWriter reader(writer);
            ReadFromCache(reader, bytes.data(), 0, bytes.size());
        }
        // The hook runs before the walk, so it sees references still holding instance ids, and
        // whatever it changes must still match the type tree or the check below fails.
        if (file.options.patchObject)
            file.options.patchObject(object, bytes);

        ReferenceRewriter rewriter;
        size_t position = 0;
        std::string walkError;
        // The tree must account for exactly the bytes written. If it described 20 bytes of a
        // 24-byte object, the walk could succeed and the leftover 4 would still be an error.
        if (!WalkStoredValue(tree->Root(), bytes.data(), bytes.size(), position, rewriter, &walkError) ||
            position != bytes.size())
        {
            error = std::string("the stored form of '") + record->className +
                    "' does not match its bytes: " + (walkError.empty() ? "bytes left over" : walkError);
            return false;
        }
        int16_t scriptTypeIndex = -1;
        for (const auto& ref : rewriter.references)
        {
            // A null reference keeps both zeros. Index 0 with a nonzero local id means an object
            // in this same file.
            int32_t fileIndex = 0;
            int64_t localID = 0;
            if (ref.id != 0)
            {
                Location where;
                if (!Locate(ref.id, where))
                {
                    error = std::string("object ") + std::to_string(entry.first) + " of '" + file.m_Path +
                            "' refers to an object that belongs to no file";
                    return false;
                }
                localID = where.localID;
                if (where.path != file.m_Path)
                {
                    size_t i = 0;
                    while (i < externals.size() && externals[i] != where.path)
                        ++i;
                    if (i == externals.size())
                        externals.push_back(where.path);
                    // Indices of other files start at 1 because 0 is this file. The first foreign
                    // path met gets 1, the next new one 2, and meeting the first again gives 1.
                    fileIndex = static_cast<int32_t>(i + 1);
                }
            }
            // The 4-byte index and 8-byte id overwrite the 12 bytes in place, so the object keeps
            // its size and the positions collected for later references stay right.
            memcpy(&bytes[ref.position], &fileIndex, 4);
            memcpy(&bytes[ref.position + 4], &localID, 8);
            if (ref.script && ref.id != 0 && record->classID == kScriptHostClassID)
            {
                const std::pair<int32_t, int64_t> script(fileIndex, localID);
                size_t s = 0;
                while (s < scriptTypes.size() && scriptTypes[s] != script)
                    ++s;
                if (s == scriptTypes.size())
                {
                    // The index is stored as a signed 16-bit number in which -1 means no script,
                    // so the highest one handed out is 32766.
                    if (s >= 0x7FFF)
                    {
                        error = "too many scripts in '" + file.m_Path + "'";
                        return false;
                    }
                    scriptTypes.push_back(script);
                    // The script's identity: the file it lives in and its id there.
                    Location where;
                    Locate(ref.id, where);
                    const std::string identity = where.path + ":" + std::to_string(where.localID);
                    // Kept parallel to `scriptTypes`: both grow together, so one script index
                    // serves for both lists.
                    scriptHashes.push_back(SpookyHash128(identity.data(), identity.size()));
                }
                scriptTypeIndex = static_cast<int16_t>(s);
            }
        }

        // One type entry per class and script, as readers key them.
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        tree->WriteBlob(blob);
        uint32_t typeIndex = 0;
        while (typeIndex < types.size() &&
               (types[typeIndex].classID != record->classID || types[typeIndex].scriptTypeIndex != scriptTypeIndex))
            ++typeIndex;
        if (typeIndex == types.size())
            types.push_back({record->classID, scriptTypeIndex, std::move(tree), std::move(blob)});
        else if (types[typeIndex].blob.size() != blob.size() ||
                 memcmp(types[typeIndex].blob.data(), blob.data(), blob.size()) != 0)
        {
            // A reader would read this object with another object's layout.
            error = std::string("object ") + std::to_string(entry.first) + " of '" + file.m_Path + "' (class '" +
                    record->className + "') has another stored form than the earlier objects of its type";
            return false;
        }

        SerializedFileBuilder::ObjectEntry o;
        o.localID = entry.first;
        o.typeIndex = typeIndex;
        o.bytes = std::move(bytes);
        b.objects.push_back(std::move(o));
    }

    // Types are added in slot order, because the object entries already hold indices into this
    // list.
    for (const TypeSlot& slot : types)
    {
        SerializedFileBuilder::Type t;
        t.classID = slot.classID;
        t.scriptTypeIndex = slot.scriptTypeIndex;
        // A borrowed pointer: `types` owns the tree and must stay alive until Build has run.
        t.tree = slot.tree.get();
        Hash128 hash = SpookyHash128(slot.blob.data(), slot.blob.size());
        memcpy(t.typeHash, hash.hashData.u32, sizeof(t.typeHash));
        if (slot.scriptTypeIndex >= 0)
            memcpy(t.scriptIDHash, scriptHashes[slot.scriptTypeIndex].hashData.u32, sizeof(t.scriptIDHash));
        b.types.push_back(t);
    }
    b.scriptTypes = scriptTypes;
    for (const std::string& path : externals)
    {
        SerializedFileBuilder::External e;
        e.path = path;
        b.externals.push_back(e);
    }
    out = b.Build();
    // Only the version word at byte 8 is replaced, most significant byte first, so 18 becomes 00
    // 00 00 12 in hexadecimal. Everything else keeps the version 17 layout.
    if (file.options.headerVersion != 17)
    {
        uint32_t v = static_cast<uint32_t>(file.options.headerVersion);
        uint8_t word[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        memcpy(&out[8], word, 4);
    }
    return true;
}

// Stops at the first failure; files written before it stay in the directory.
bool DataBuilder::WriteAll(const std::string& directory, std::string& error)
{
    for (const auto& file : m_Files)
    {
        std::vector<uint8_t> bytes;
        if (!Write(*file, bytes, error))
            return false;
        std::string path = directory + "/" + file->m_Path;
        if (!WriteBytesToFile(path, bytes))
        {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::path p(path);
    // An error from creating the folders is not examined here, since opening the file then fails
    // and reports it.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), ec);
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the close is checked too, because buffered
    // data may fail only when it is flushed.
    return fclose(f) == 0 && ok;
}
