/*
 * Opens a serialized file, turns its header and metadata into tables of types, objects, scripts
 * and external files, and then fills objects from their stored bytes. InitializeRead has to
 * succeed first: ReadHeader locates the metadata, ReadMetadata builds the tables and
 * PostProcessTypes replaces some classes. ReadObject then chooses by type between a plain binary
 * read, a converting read and a compiled layout program. Reads share the kept transfers, the hint
 * for the next entry and the read depth, so a read nested in another one uses transfers of its
 * own.
 */
#include "engine/serialize/SerializedFile.h"

#include <algorithm>
#include <map>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/files/FileHelpers.h"
#include "engine/objects/Object.h"
#include "engine/objects/persistence/GenerateTypeTree.h"
#include "engine/serialize/FileCacherRead.h"
#include "engine/transfer/BinaryTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"
#include "engine/transfer/StoredLayoutProgram.h"
#include "engine/transfer/TypeTreeBuildTransfer.h"

namespace
{
void LogError(const CoreString& message)
{
    LogReport(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

// A bounds-checked cursor over the metadata in the file's byte order; every
// read past the end fails the cursor instead of touching memory.
class MetaReader
{
public:
    // The bytes are borrowed: ReadHeader owns the buffer and frees it once ReadMetadata has
    // returned.
    MetaReader(const uint8_t* data, uint32_t size, bool bigEndian)
        : m_Begin(data), m_Cursor(data), m_End(data + size), m_BigEndian(bigEndian)
    {
    }

    template <typename T> bool Read(T& value)
    {
        // Compares the bytes left instead of forming a pointer past the end. With 3 bytes left, a
        // four-byte read fails and the cursor stays where it is.
        if (static_cast<size_t>(m_End - m_Cursor) < sizeof(T))
            return m_Ok = false;
        // Copied byte-wise because strings in the metadata can leave the numbers after them
        // unaligned.
        memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if (m_BigEndian)
            ConvertingReadTransfer::SwapBytes(value);
        return true;
    }
    // Reads up to the terminating zero and steps over it. A null out skips the string; a string
    // without its zero inside the block fails.
    bool ReadString(CoreString* out)
    {
        const void* nul = memchr(m_Cursor, 0, static_cast<size_t>(m_End - m_Cursor));
        if (nul == nullptr)
            return m_Ok = false;
        if (out)
            out->assign(reinterpret_cast<const char*>(m_Cursor), static_cast<const uint8_t*>(nul) - m_Cursor);
        m_Cursor = static_cast<const uint8_t*>(nul) + 1;
        return true;
    }
    bool ReadHash(Hash128& hash)
    {
        // Read as four separate words, so a big-endian file swaps the bytes within each word and
        // the words keep their order.
        for (int i = 0; i < 4; ++i)
            if (!Read(hash.hashData.u32[i]))
                return false;
        return true;
    }
    bool Skip(size_t n)
    {
        if (static_cast<size_t>(m_End - m_Cursor) < n)
            return m_Ok = false;
        m_Cursor += n;
        return true;
    }
    // Rounds the offset from the start of the metadata up to four, not the address: at offset 6 it
    // skips (4 - 2) & 3 = 2 bytes, at offset 8 it skips none.
    bool Align() { return Skip(static_cast<size_t>((4 - ((m_Cursor - m_Begin) & 3)) & 3)); }
    size_t Remaining() const { return static_cast<size_t>(m_End - m_Cursor); }
    // Hands out the cursor itself, so that TypeTree::ReadStored can move it past the tree it
    // parsed.
    const uint8_t*& Cursor() { return m_Cursor; }
    const uint8_t* End() const { return m_End; }
    bool AtEnd() const { return m_Cursor == m_End; }

private:
    const uint8_t* m_Begin;
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_BigEndian;
    bool m_Ok = true;
};

uint32_t ReadBigEndian32(const uint8_t* p)
{
    // Built from single bytes, so the result does not depend on the host's byte order: 00 00 01 02
    // gives 258.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Class id -1 stands for no type and gives null. An id the registry does not know gets a
// placeholder record, so its number is still there for messages and comparisons.
const TypeRecord* TypeForClassID(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    const TypeRecord* t = TypeRegistry::FindByClassID(classID);
    return t ? t : TypeRegistry::FindOrPlaceholderByClassID(classID);
}
// The inverse of TypeForClassID: a null type compares as -1, so entries without a type can be
// matched like the others.
int32_t ClassIDOf(const TypeRecord* t)
{
    return t ? t->classID : -1;
}
} // namespace

// --- resource images ---------------------------------------------------------------------

ResourceImage* LoadResourceImage(const char* path)
{
    File file;
    if (!file.Open(path, kFileRead))
        return nullptr;
    uint64_t length = file.GetLength();
    // The size is kept in 32 bits, so a longer file is refused before anything is allocated.
    if (length >= 0xFFFFFFFFull)
        return nullptr;
    ResourceImage* image = NewWithLabel(ResourceImage, kMemFile);
    image->size = static_cast<uint32_t>(length);
    // An empty file still gets one byte, so the allocation is not asked for a size of zero.
    image->data = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemResource, length ? length : 1, 16));
    // A short read is logged but the image is still returned, with its full size; null is for
    // files that cannot be opened or are too long.
    if (file.Read(0, image->data, length) != length)
        LogError(CoreString("Resource image couldn't be loaded completely"));
    return image;
}

void FreeResourceImage(ResourceImage* image)
{
    if (!image)
        return;
    ORVEX_FREE(kMemResource, image->data);
    DeleteWithLabel(image, kMemFile);
}

// --- life cycle -------------------------------------------------------------------------------

SerializedFile::SerializedFile(MemoryLabel label)
    : m_Label(label), m_Types(label), m_Objects(label), m_EngineVersion(label), m_ScriptTypes(label),
      m_Externals(label), m_ProgramOutput(label), m_ProgramSource(label)
{
}

SerializedFile::~SerializedFile()
{
    // The kept readers unlock their block in the cacher before it goes.
    ReleaseRunBlocks();
    DeleteWithLabel(m_BinaryRun, m_Label);
    DeleteWithLabel(m_ConvertingRun, m_Label);
    // The program run reads through m_ProgramCacher, and the other two runs through m_Cacher, so
    // the runs are deleted before the cachers.
    DeleteWithLabel(m_ProgramRun, m_Label);
    DeleteWithLabel(m_ProgramCacher, m_Label);
    DeleteWithLabel(m_Cacher, m_Label);
    for (ResourceImage*& image : m_ResourceImages)
        FreeResourceImage(image);
    for (SerializedType& t : m_Types)
    {
        // The read plan is built from the stored tree, so it goes before the tree does. Each entry
        // owns its own three objects, as FindOrAddType copies a tree instead of sharing it.
        DeleteWithLabel(t.plan, kMemTypeTree);
        DeleteWithLabel(t.program, kMemTypeTree);
        DeleteWithLabel(t.tree, kMemTypeTree);
    }
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // The label is a member and is gone once the destructor has run, but freeing the memory
        // still needs it.
        MemoryLabel label = m_Label;
        this->~SerializedFile();
        FreeWithLabel(this, label);
    }
}

// Sets up the cacher and reads the tables; the result is one of the kSerializedFile codes. The
// images belong to the file from here on, also when a later check fails, and the destructor frees
// them. A negative size takes the length of the whole file as the range.
int32_t SerializedFile::InitializeRead(const char* path, ResourceImage* images[3], uint64_t blockSize, bool prefetch,
                                       uint32_t options, uint32_t baseOffset, int64_t size)
{
    m_Cacher = NewWithLabel(FileCacherRead, m_Label, m_Label, path, blockSize, prefetch);
    for (int i = 0; i < 3; ++i)
        m_ResourceImages[i] = images ? images[i] : nullptr;
    uint64_t fileSize = m_Cacher->GetFileSize();
    if (fileSize >= (1ull << 32))
    {
        CoreString message = FormatString(
            "Serialized file size of %s (%llu bytes) exceeds maximum. File name: %s.  Serialized files over %s (%llu "
            "bytes) cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, "
            "re-balancing asset locations, or limiting their serialized size e.g. limiting the maximum texture sizes.",
            FormatBytes(static_cast<int64_t>(fileSize)).c_str(), static_cast<unsigned long long>(fileSize), path,
            FormatBytes(4294967295ll).c_str(), 4294967295ull);
        LogError(message);
        return kSerializedFileTooLarge;
    }
    m_RangeSize = size < 0 ? fileSize : static_cast<uint64_t>(size);
    m_BaseOffset = baseOffset;
    m_Options = options | kSerializedFileOptionAlways;
    // The flags ReadDirect starts from, combined once here so that the short path does not have to
    // build them for each object.
    m_DirectFlags = m_Options | kTransferFileReferences;
    return ReadHeader();
}

int32_t SerializedFile::ReadHeader()
{
    uint64_t actualSize = m_Cacher->GetFileSize();
    // The range must lie in the file and hold the header.
    if (m_RangeSize < 20 || uint64_t(m_BaseOffset) + m_RangeSize > actualSize)
        return kSerializedFileInvalid;
    uint8_t header[20];
    ReadFromCache(*m_Cacher, header, m_BaseOffset, 20);
    // The header's numbers are big-endian whatever the order of the rest; the byte that tells the
    // order of the metadata and the objects is read further down.
    uint32_t metadataSize = ReadBigEndian32(header);
    uint32_t fileSize = ReadBigEndian32(header + 4);
    uint32_t version = ReadBigEndian32(header + 8);
    uint32_t dataOffset = ReadBigEndian32(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return kSerializedFileInvalid;
    if (version > static_cast<uint32_t>(kSerializedFileHighestVersion))
        return kSerializedFileTooNew;
    m_Version = static_cast<int32_t>(version);

    uint64_t metadataPosition;
    uint32_t metadataLength;
    uint8_t byteOrder;
    uint64_t objectBound;
    // Before version 9 the metadata stands at the end of the file and begins with the byte-order
    // byte. From version 9 on it follows the 20-byte header, which holds that byte at position 16.
    if (version < 9)
    {
        if (metadataSize == 0)
            return kSerializedFileInvalid;
        uint32_t metadataStart = fileSize - metadataSize;
        // The subtraction is unsigned, so a metadata size above the file size wraps and is caught
        // here: 100 - 120 gives 4294967276, which is greater than 100.
        if (metadataStart > fileSize || uint64_t(m_BaseOffset) + fileSize > m_RangeSize)
            return kSerializedFileInvalid;
        ReadFromCache(*m_Cacher, &byteOrder, uint64_t(m_BaseOffset) + metadataStart, 1);
        metadataPosition = uint64_t(m_BaseOffset) + metadataStart + 1;
        metadataLength = metadataSize - 1;
        // In these versions object positions count from the start of the file, and the objects
        // have to end before the metadata begins.
        dataOffset = 0;
        objectBound = metadataStart;
    }
    else
    {
        if (dataOffset > fileSize || uint64_t(m_BaseOffset) + fileSize > m_RangeSize || fileSize == 0 ||
            fileSize == 0xFFFFFFFFu)
            return kSerializedFileInvalid;
        // Added: the metadata must lie inside the file, so its size can never
        // ask for more memory than the file has bytes.
        if (uint64_t(metadataSize) + 20 > fileSize)
            return kSerializedFileInvalid;
        byteOrder = header[16];
        metadataPosition = uint64_t(m_BaseOffset) + 20;
        metadataLength = metadataSize;
        objectBound = fileSize;
    }
    if (byteOrder > 1)
        return kSerializedFileInvalid;
    m_BigEndian = byteOrder;

    uint8_t* metadata = static_cast<uint8_t*>(ORVEX_MALLOC(kMemSerialization, metadataLength ? metadataLength : 1));
    ReadFromCache(*m_Cacher, metadata, metadataPosition, metadataLength);
    bool ok = ReadMetadata(metadata, metadataLength, dataOffset, objectBound);
    // Freed before the result is looked at, so a failed parse does not leak the buffer.
    ORVEX_FREE(kMemSerialization, metadata);
    if (!ok)
        return kSerializedFileInvalid;
    // Needs the complete script and external lists, which stand after the objects in the metadata,
    // so it cannot be done while the objects are read.
    PostProcessTypes();
    return kSerializedFileOK;
}

// Returns the index of an entry with this class, stripped flag and script index, adding one if
// needed. The source, if not negative, is the entry the object had so far; a new entry takes over
// its hash and a copy of its tree, because the object's bytes are still laid out that way.
uint32_t SerializedFile::FindOrAddType(const TypeRecord* type, uint8_t stripped, int16_t scriptTypeIndex,
                                       int32_t source)
{
    int32_t wanted = ClassIDOf(type);
    // When the class changes, the search is skipped and a new entry is added: an existing entry of
    // the wanted class may describe another stored layout than the source's tree does.
    bool sourceMatches = source < 0 || ClassIDOf(m_Types[source].type) == wanted;
    if (sourceMatches)
    {
        for (uint32_t i = 0; i < m_Types.size(); ++i)
        {
            const SerializedType& t = m_Types[i];
            if (ClassIDOf(t.type) == wanted && t.stripped == stripped && t.scriptTypeIndex == scriptTypeIndex)
                return i;
        }
    }
    SerializedType entry;
    entry.type = type;
    entry.stripped = stripped;
    entry.scriptTypeIndex = scriptTypeIndex;
    if (source >= 0 && m_Types[source].typeHash.IsValid())
    {
        entry.typeHash = m_Types[source].typeHash;
        // Copied rather than shared, since the destructor deletes the tree of each entry.
        if (m_Types[source].tree)
            entry.tree = NewWithLabel(TypeTree, kMemTypeTree, *m_Types[source].tree);
    }
    // This can move the table, so references into m_Types taken before a call must not be used
    // after it.
    m_Types.push_back(entry);
    return static_cast<uint32_t>(m_Types.size() - 1);
}

// Finds an object's script reference in its raw bytes, by adding up the sizes of the top-level
// fields that stand before m_Script. It fails without a tree, without that field, or when a field
// of variable size comes first.
bool SerializedFile::ExtractScriptReference(uint32_t typeIndex, uint64_t objectStart,
                                            LocalSerializedObjectIdentifier& out)
{
    const TypeTree* tree = m_Types[typeIndex].tree;
    if (tree == nullptr || tree->Root().IsNull())
        return false;
    uint64_t position = objectStart;
    for (TypeTreeIterator child = tree->Root().FirstChild(); child; child = child.NextSibling())
    {
        const TypeTreeNode& n = child.GetNode();
        if (strcmp(child.Name(), "m_Script") == 0)
        {
            // The position is the sum of sizes taken from the file, so it is checked before the
            // cacher is asked for the eight bytes.
            if (position + 8 > m_Cacher->GetFileSize())
                return false;
            uint8_t bytes[8];
            ReadFromCache(*m_Cacher, bytes, position, 8);
            int32_t fileIndex, localID;
            memcpy(&fileIndex, bytes, 4);
            memcpy(&localID, bytes + 4, 4);
            if (m_BigEndian)
            {
                ConvertingReadTransfer::SwapBytes(fileIndex);
                ConvertingReadTransfer::SwapBytes(localID);
            }
            out = {fileIndex, localID};
            return true;
        }
        // A negative size marks a field whose length is known only from its data, so the positions
        // of the fields after it cannot be computed.
        if (n.byteSize < 0)
            return false;
        position += static_cast<uint64_t>(n.byteSize);
        // Fields with this flag are followed by padding up to a multiple of four: position 13
        // becomes 16.
        if (n.metaFlags & kAlignAfter)
            position = (position + 3) & ~uint64_t(3);
    }
    return false;
}

// Parses the metadata in stored order: engine version, build target, types, objects, scripts,
// externals. Many fields exist only in a range of versions, so leaving one out or reading one too
// many shifts everything after it. On false the tables may be half filled and the file must not be
// read from; the destructor still frees what was built.
bool SerializedFile::ReadMetadata(const uint8_t* data, uint32_t size, uint32_t dataOffset, uint64_t objectBound)
{
    MetaReader in(data, size, m_BigEndian != 0);
    const int32_t version = m_Version;
    CoreString path = m_Cacher->GetPathName();

    if (version >= 7 && !in.ReadString(&m_EngineVersion))
        return false;
    if (version >= 8)
    {
        if (!in.Read(m_BuildTarget))
            return false;
        if (m_BuildTarget != 9)
        {
            LogError(FormatString("The file can not be loaded because it was created for another build target that is "
                                  "not compatible with this platform.\nPlease make sure to build AssetBundles using "
                                  "the build target platform that it is used by.\nFile's Build target is: %d\n",
                                  m_BuildTarget));
            return false;
        }
    }
    // Versions before 13 have no such byte and are taken to hold a tree for each type.
    m_TypeTreesPresent = 1;
    if (version >= 13 && !in.Read(m_TypeTreesPresent))
        return false;

    // Types. Counts are checked against the bytes left (each entry takes at
    // least four), so no count can ask for more memory than the file holds.
    int32_t typeCount = 0;
    // With 1000 bytes left, a count above 250 is refused before the table is resized.
    if (!in.Read(typeCount) || typeCount < 0 || static_cast<size_t>(typeCount) > in.Remaining() / 4)
        return false;
    m_Types.resize(static_cast<size_t>(typeCount));
    // Before version 16 objects name their type by key instead of by index; this map leads from
    // the key to the entry.
    std::map<int32_t, uint32_t> keyMap;
    for (int32_t i = 0; i < typeCount; ++i)
    {
        SerializedType& t = m_Types[i];
        int32_t classID = 0;
        if (!in.Read(classID))
            return false;
        if (version >= 16)
        {
            if (!in.Read(t.stripped))
                return false;
        }
        else
        {
            // The key keeps the stored number, which may be any negative value, while the class
            // becomes -1. Several types without a class can thus still be told apart by their
            // keys.
            t.key = classID;
            if (classID < 0)
                classID = -1;
        }
        t.type = TypeForClassID(classID);
        if (version >= 17 && !in.Read(t.scriptTypeIndex))
            return false;
        if (version >= 13)
        {
            // The extra hash is present just for these entries; the test has to match the stored
            // format exactly, or the type hash after it would be read from the wrong place.
            if ((t.key < 0 && version < 16) || classID == 114 || classID == -1)
                if (!in.ReadHash(t.scriptIDHash))
                    return false;
            if (!in.ReadHash(t.typeHash))
                return false;
        }
        if (m_TypeTreesPresent)
        {
            // Attached to the entry before it is parsed, so when parsing fails the destructor
            // finds and frees it.
            t.tree = NewWithLabel(TypeTree, kMemTypeTree, kMemTypeTree);
            if (!TypeTree::ReadStored(*t.tree, in.Cursor(), in.End(), version, m_BigEndian != 0))
                return false;
        }
        // emplace keeps the first entry when a key is repeated.
        if (version < 16)
            keyMap.emplace(t.key, static_cast<uint32_t>(i));
    }

    if (version >= 7 && version <= 13 && !in.Skip(4))
        return false;
    int32_t objectCount = 0;
    if (!in.Read(objectCount) || objectCount < 0 || static_cast<size_t>(objectCount) > in.Remaining() / 4)
        return false;
    m_Objects.reserve(static_cast<size_t>(objectCount));
    bool sorted = true;

    // One mark per type that tells whether its stripped flag and script index are settled. From
    // version 17 on the type entries carry them; before that, the first object of a type supplies
    // them.
    dynamic_array<uint8_t> described(kMemTempAlloc);
    described.resize_initialized(m_Types.size(), version >= 17 ? 1 : 0);

    for (int32_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectInfo info = {};
        // Local ids have 32 bits before version 14. From then on they have 64 bits and start at a
        // multiple of four, hence the Align.
        if (version < 14)
        {
            int32_t id32;
            if (!in.Read(id32))
                return false;
            info.localID = id32;
        }
        else if (!in.Align() || !in.Read(info.localID))
            return false;
        uint32_t typeField = 0;
        if (!in.Read(info.byteStart) || !in.Read(info.byteSize) || !in.Read(typeField))
            return false;
        uint16_t objectClassID = 0;
        int16_t scriptTypeIndex = -1;
        uint8_t stripped = 0;
        if (version < 16 && !in.Read(objectClassID))
            return false;
        if (version < 11 && !in.Skip(2))
            return false;
        if (version >= 11 && version <= 16 && !in.Read(scriptTypeIndex))
            return false;
        if ((version == 15 || version == 16) && !in.Read(stripped))
            return false;

        uint32_t typeIndex = typeField;
        if (version < 16)
        {
            auto it = keyMap.find(static_cast<int32_t>(typeField));
            // An unknown key falls back to entry 0. If the object's class differs from that
            // entry's, the comparison below moves the object to an entry of its own class.
            typeIndex = it == keyMap.end() ? 0 : it->second;
            // Added: an object needs a type entry to name its class.
            if (m_Types.empty())
                return false;
            SerializedType& entry = m_Types[typeIndex];
            // The class is stored in 16 bits, and values with the top bit set mean no class:
            // 0xFFFF gives -1, while 114 stays 114.
            int32_t objectClass = static_cast<int16_t>(objectClassID) < 0 ? -1 : objectClassID;
            if (entry.type == nullptr || entry.type->classID == -1)
            {
                entry.type = TypeForClassID(objectClass);
                // The entry got its class from an object, not from the type table, so
                // ReadObjectOther does not compare its tree with the running class. If it has a
                // tree, the converting read is used.
                entry.mayCompare = 0;
            }
            if (ClassIDOf(entry.type) != objectClass)
            {
                typeIndex = FindOrAddType(TypeForClassID(objectClass), stripped, scriptTypeIndex,
                                          static_cast<int32_t>(typeIndex));
                m_Types[typeIndex].mayCompare = 0;
                // FindOrAddType may have added an entry, so the marks have to grow along with the
                // types.
                described.resize_initialized(m_Types.size(), 0);
            }
        }
        else if (typeIndex >= m_Types.size()) // added: the index must name an entry
            return false;

        if (version < 17)
        {
            // Before version 11 the script index is not stored with the object, so for class 114
            // it is taken from the object's own bytes and the list of scripts is built up here.
            if (version < 11 && ClassIDOf(m_Types[typeIndex].type) == 114)
            {
                LocalSerializedObjectIdentifier script;
                uint64_t start = uint64_t(dataOffset) + info.byteStart + m_BaseOffset;
                if (!ExtractScriptReference(typeIndex, start, script))
                {
                    LogError(CoreString("Script extraction failure"));
                    return false;
                }
                scriptTypeIndex = -1;
                // An entry is added only when this search fails, so in these versions the list
                // holds no duplicates and at most one entry matches.
                for (uint32_t s = 0; s < m_ScriptTypes.size(); ++s)
                    if (m_ScriptTypes[s].fileIndex == script.fileIndex && m_ScriptTypes[s].localID == script.localID)
                        scriptTypeIndex = static_cast<int16_t>(s);
                if (scriptTypeIndex < 0)
                {
                    // The index has to fit a signed 16-bit field in which negative values mean no
                    // script; the last one handed out is 32766.
                    if (m_ScriptTypes.size() >= 0x7FFF)
                        return false;
                    m_ScriptTypes.push_back(script);
                    scriptTypeIndex = static_cast<int16_t>(m_ScriptTypes.size() - 1);
                }
            }
            // The first object settles the entry and later ones are checked against it. If the
            // first object of a type has script index 2 and the second has 3, the second moves to
            // another entry that differs in its script index.
            if (!described[typeIndex])
            {
                m_Types[typeIndex].stripped = stripped;
                m_Types[typeIndex].scriptTypeIndex = scriptTypeIndex;
                described[typeIndex] = 1;
            }
            // A differing script index gets its own entry below, but a differing stripped flag
            // within one type makes the file invalid.
            if (stripped != m_Types[typeIndex].stripped)
            {
                LogError(FormatString("Invalid serialized file. File: \"%s\"", path.c_str()));
                return false;
            }
            if (scriptTypeIndex != m_Types[typeIndex].scriptTypeIndex)
            {
                typeIndex =
                    FindOrAddType(m_Types[typeIndex].type, stripped, scriptTypeIndex, static_cast<int32_t>(typeIndex));
                described.resize_initialized(m_Types.size(), 1);
            }
        }

        // Added in 64 bits, so a huge start or size cannot wrap around and pass the bound.
        uint64_t start = uint64_t(info.byteStart) + dataOffset;
        if (start > 0xFFFFFFFFull || start + info.byteSize > 0xFFFFFFFFull || start + info.byteSize > objectBound)
            return false;
        // From here on the start counts from the beginning of this file's range, with the data
        // offset included: 64 with a data offset of 4096 becomes 4160. The reads add only
        // m_BaseOffset.
        info.byteStart = static_cast<uint32_t>(start);
        info.typeIndex = typeIndex;
        if (!m_Objects.empty())
        {
            // Comparing neighbours finds repeats only in a sorted list. For ids 5, 9, 5 it sees
            // the disorder but not the repeat, so the flag is computed again after the sort.
            if (info.localID < m_Objects.back().localID)
                sorted = false;
            else if (info.localID == m_Objects.back().localID)
                m_RepeatedIDs = 1;
        }
        m_Objects.push_back(info);
    }
    // Lookups are binary searches: keep the table sorted whatever the file
    // says. Files mostly list their objects in order already, and then the
    // sort (a stable one, so repeated ids keep their order) is skipped.
    if (!sorted)
    {
        std::stable_sort(m_Objects.begin(), m_Objects.end(),
                         [](const SerializedObjectInfo& a, const SerializedObjectInfo& b)
                         { return a.localID < b.localID; });
        m_RepeatedIDs = std::adjacent_find(m_Objects.begin(), m_Objects.end(),
                                           [](const SerializedObjectInfo& a, const SerializedObjectInfo& b)
                                           { return a.localID == b.localID; }) != m_Objects.end();
    }
    // A repeated id needs the look at the entry before; such files take
    // their hint through FindObjectToRead.
    m_InOrderEntries = m_RepeatedIDs ? 0 : m_Objects.size();

    // Without stored trees there is nothing to compare or convert with, so the bytes have to come
    // from a matching engine version. Files opened as builtin resources skip this check, and so do
    // files without objects.
    if (!m_Objects.empty() && !m_TypeTreesPresent && !(m_Options & kSerializedFileBuiltinResources))
    {
        const char* v = m_EngineVersion.c_str();
        const char* newline = strchr(v, '\n');
        bool accepted = strcmp(v, kSerializedFileEngineVersion) == 0 || (newline && strcmp(newline + 1, "2") == 0);
        if (!accepted)
        {
            LogError(FormatString("Invalid serialized file version. File: \"%s\". Expected version: 7.3.0f1. Actual "
                                  "version: %s.",
                                  path.c_str(), v));
            return false;
        }
    }

    if (version >= 11)
    {
        // From version 11 on the scripts are listed here, after the objects that refer to them by
        // index, so those indices cannot be checked while the objects are read; their users check
        // the range.
        int32_t scriptCount = 0;
        if (!in.Read(scriptCount) || scriptCount < 0 || static_cast<size_t>(scriptCount) > in.Remaining() / 4)
            return false;
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            LocalSerializedObjectIdentifier s = {};
            if (!in.Read(s.fileIndex))
                return false;
            if (version < 14)
            {
                int32_t id32;
                if (!in.Read(id32))
                    return false;
                s.localID = id32;
            }
            else if (!in.Align() || !in.Read(s.localID))
                return false;
            m_ScriptTypes.push_back(s);
        }
    }
    int32_t externalCount = 0;
    // Each entry takes at least one byte, the zero that ends its path, so the count may go up to
    // the number of bytes left.
    if (!in.Read(externalCount) || externalCount < 0 || static_cast<size_t>(externalCount) > in.Remaining())
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier id;
        // This string and the one after the list are stepped over without being kept.
        if (version >= 6 && !in.ReadString(nullptr))
            return false;
        if (version >= 5)
        {
            for (uint32_t& w : id.guid.data)
                if (!in.Read(w))
                    return false;
            if (!in.Read(id.type))
                return false;
        }
        if (!in.ReadString(&id.path))
            return false;
        m_Externals.push_back(id);
    }
    if (version >= 5 && !in.ReadString(nullptr))
        return false;
    // Bytes left over mean that the layout was not the one expected, so the file is refused rather
    // than half understood.
    return in.AtEnd();
}

// Moves objects of certain class ids to entries of the class that stands for them here; an object
// of class 1011, for example, ends up with class 319. The new entry takes the old one's tree
// along, so the bytes can still be read by their stored layout. Objects without a type are left
// alone.
void SerializedFile::PostProcessTypes()
{
    for (SerializedObjectInfo& info : m_Objects)
    {
        SerializedType& entry = m_Types[info.typeIndex];
        if (entry.type == nullptr)
            continue;
        int32_t c = entry.type->classID;
        int32_t retyped = c;
        if (c == 114)
        {
            int16_t s = entry.scriptTypeIndex;
            if (s >= 0 && static_cast<uint32_t>(s) < m_ScriptTypes.size())
            {
                const LocalSerializedObjectIdentifier& script = m_ScriptTypes[s];
                int32_t d = script.fileIndex;
                // External files are numbered from 1, so file index 1 is m_Externals[0]; 0 and
                // below name none of them.
                if (d >= 1 && static_cast<uint32_t>(d) <= m_Externals.size())
                {
                    const FileIdentifier& ext = m_Externals[d - 1];
                    bool builtin = ext.path == "library/orvex default resources" ||
                                   (ext.guid.data[0] == 0 && ext.guid.data[1] == 0 && ext.guid.data[2] == 14 &&
                                    ext.guid.data[3] == 0);
                    // Just this one script of the builtin resource file turns a class 114 object
                    // into class 218; other script behaviours keep their class.
                    if (builtin && script.localID == 12000)
                        retyped = 218;
                }
            }
        }
        else if (c < -1)
            retyped = -1;
        else if (c == 241)
            retyped = 240;
        else if (c == 243)
            retyped = 273;
        else if (c == 245)
            retyped = 272;
        else if (c == 1011 || c == 1012)
            retyped = 319;
        else if (c == 1046 || c == 1052 || c == 1053 || c == 1054)
            retyped = 1055;
        // FindOrAddType may move m_Types, so entry must not be used after the call. The script
        // index is dropped, because the replaced class is not tied to that script.
        if (retyped != c)
            info.typeIndex =
                FindOrAddType(TypeForClassID(retyped), entry.stripped, -1, static_cast<int32_t>(info.typeIndex));
    }
}

// --- queries ----------------------------------------------------------------------------------

const SerializedObjectInfo* SerializedFile::FindObject(int64_t localID) const
{
    // Relies on the table being sorted by local id, which ReadMetadata ensures. lower_bound gives
    // the first of several equal ids.
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), localID,
                               [](const SerializedObjectInfo& o, int64_t id) { return o.localID < id; });
    return (it != m_Objects.end() && it->localID == localID) ? it : nullptr;
}

// Like FindObject, but tries the entry after the last one read first and remembers where the next
// read should look. ReadSearched uses it for reads out of order and for files with repeated ids.
const SerializedObjectInfo* SerializedFile::FindObjectToRead(int64_t localID)
{
    const SerializedObjectInfo* info = nullptr;
    // The table is sorted; a repeated id resolves to its first entry, as the
    // search gives it, so the hint only stands when the previous entry differs.
    if (m_NextReadIndex < m_Objects.size() && m_Objects[m_NextReadIndex].localID == localID &&
        (m_NextReadIndex == 0 || m_Objects[m_NextReadIndex - 1].localID != localID))
        info = &m_Objects[m_NextReadIndex];
    else
        info = FindObject(localID);
    if (info != nullptr)
        m_NextReadIndex = static_cast<size_t>(info - m_Objects.begin()) + 1;
    return info;
}

// Null means that the file has no such object or that the object has no type; callers that need
// the difference use GetObjectInfo.
const TypeRecord* SerializedFile::GetTypeRecord(int64_t localID) const
{
    const SerializedObjectInfo* info = FindObject(localID);
    return info ? m_Types[info->typeIndex].type : nullptr;
}

// Each output pointer may be null. True means that the entry exists, but its type can still be
// null, so callers have to test that too.
bool SerializedFile::GetObjectInfo(int64_t localID, const TypeRecord** type, LocalSerializedObjectIdentifier* script,
                                   MemoryLabel* label) const
{
    const SerializedObjectInfo* info = FindObject(localID);
    if (!info)
        return false;
    const SerializedType& t = m_Types[info->typeIndex];
    if (type)
        *type = t.type;
    if (script)
    {
        *script = {-1, 0};
        // The script index comes from the file, and from version 17 on nothing has checked it
        // before this point; an index outside the list counts as no script.
        if (t.scriptTypeIndex >= 0 && static_cast<uint32_t>(t.scriptTypeIndex) < m_ScriptTypes.size())
            *script = m_ScriptTypes[t.scriptTypeIndex];
    }
    if (label)
        *label = m_Label;
    return true;
}

void SerializedFile::CollectProducibleLocalIDs(dynamic_array<int64_t>& out) const
{
    for (const SerializedObjectInfo& info : m_Objects)
    {
        // Placeholder types for unknown classes and entries without a type have no factory to make
        // an object with, so their ids are left out.
        const TypeRecord* t = m_Types[info.typeIndex].type;
        if (t && t->factory)
            out.push_back(info.localID);
    }
}

// --- reading objects ------------------------------------------------------------------------

namespace
{
// Optional: while it is null, ReportSizeMismatch names the script as unknown.
BehaviourScriptNameFunction s_BehaviourScriptName = nullptr;
}

void SetBehaviourScriptNameFunction(BehaviourScriptNameFunction function)
{
    s_BehaviourScriptName = function;
}

// Logs the mismatch and changes nothing: the object keeps whatever the read gave it and counts as
// loaded. The text depends on the type, which may be null or have no factory.
void SerializedFile::ReportSizeMismatch(const TypeRecord* type, Object& object, uint64_t read, uint64_t expected)
{
    CoreString message;
    int r = static_cast<int>(read), e = static_cast<int>(expected);
    if (type && type->classID == 114)
    {
        CoreString script("script unknown or not yet loaded");
        if (s_BehaviourScriptName)
        {
            CoreString name = s_BehaviourScriptName(object);
            if (!name.empty())
                script = FormatString("probably %s?", name.c_str());
        }
        message = FormatString("A script behaviour (%s) has a different serialization layout when loading. (Read %d "
                               "bytes but expected %d bytes)\nDid you #ifdef ORVEX_EDITOR a section of your serialized "
                               "properties in any of your scripts?",
                               script.c_str(), r, e);
    }
    else if (type == nullptr)
        message =
            FormatString("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", r, e);
    else if (type->factory)
        message =
            FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                         type->className, r, e);
    else
        message = FormatString("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but "
                               "expected %d bytes)",
                               type->classID, r, e);
    LogError(message);
}

namespace
{
// About a quarter of a kilobyte of table ahead of the read.
constexpr size_t kTablePrefetchAhead = 12;
} // namespace

// The whole read of an object is a few tail calls deep: the table's hint
// and the type's test, then the binary-direct read or everything else. Only
// the read that calls the object's transfer keeps values across a call, so
// only it saves registers; the search and the release of the converting
// run's block stay out of line so as not to bring calls back into
// ReadObject.
const TypeTree* SerializedFile::ReadObject(int64_t localID, int mode, bool persistent, Object& object, bool* converted)
{
    // Cleared first because the direct read and a failed search do not touch it again;
    // ReadObjectOther sets it after a converting read.
    if (converted)
        *converted = false;
    // Loads walk the table in order: the entry after the last one read is
    // taken without a search when it is the object asked for.
    const size_t next = m_NextReadIndex;
    // m_InOrderEntries is 0 in files with repeated ids, so they take the search. After entry 4 is
    // read the hint is 5, and asking for that entry's id costs one compare.
    if (next < m_InOrderEntries && m_Objects[next].localID == localID)
    {
        m_NextReadIndex = next + 1;
        // The table is walked in order but its entries stream in among the
        // objects' bytes: ask for the entries a few reads ahead now, so the
        // walk does not stall on each new line of the table.
        // A prefetch never faults, so the last entries ask for lines past
        // the table's end without a test.
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(m_Objects.data()) +
                                                         (next + kTablePrefetchAhead) * sizeof(SerializedObjectInfo)));
        return ReadEntry(m_Objects[next], mode, persistent, object, converted);
    }
    return ReadSearched(localID, mode, persistent, object, converted);
}

[[gnu::noinline]] const TypeTree* SerializedFile::ReadSearched(int64_t localID, int mode, bool persistent,
                                                               Object& object, bool* converted)
{
    // A missing object gives null, but so does an object without a stored tree. LoadFromFile
    // therefore asks HasObject first instead of judging by the result.
    const SerializedObjectInfo* info = FindObjectToRead(localID);
    if (info == nullptr)
        return nullptr;
    return ReadEntry(*info, mode, persistent, object, converted);
}

inline const TypeTree* SerializedFile::ReadEntry(const SerializedObjectInfo& info, int mode, bool persistent,
                                                 Object& object, bool* converted)
{
    // The common case, an outermost read of a type already known to read
    // with the kept binary run (its stored layout is the class's, or it has
    // no stored tree and needs no comparison): per object it costs the
    // object's own decoding and a few checks, no search, no lock, no
    // allocation.
    SerializedType& type = m_Types[info.typeIndex];
    // binaryDirect is set only after an outermost read through m_BinaryRun, so the run exists
    // whenever the flag is up. A nested read must not take this path, since the outer read is
    // still using the run.
    if (type.binaryDirect && m_ReadDepth == 0)
    {
        // One run holds a block at a time, leaving the cacher's other buffer
        // to any other reader.
        if (m_ConvertingRun == nullptr)
            return ReadDirect(info, type, mode, persistent, object);
        return ReadDirectAfterConverting(info, type, mode, persistent, object);
    }
    return ReadObjectOther(info, mode, persistent, object, converted);
}

[[gnu::noinline]] const TypeTree* SerializedFile::ReadDirectAfterConverting(const SerializedObjectInfo& info,
                                                                            SerializedType& type, int mode,
                                                                            bool persistent, Object& object)
{
    // The binary run may be about to take a block, so the converting run gives up its own first.
    m_ConvertingRun->GetReader().Release();
    return ReadDirect(info, type, mode, persistent, object);
}

// The short path: expects m_BinaryRun to exist, no read in progress, and a type whose stored bytes
// are in the running class's own layout.
const TypeTree* SerializedFile::ReadDirect(const SerializedObjectInfo& info, SerializedType& type, int mode,
                                           bool persistent, Object& object)
{
    object.SetIsPersistent(persistent);
    BinaryReadTransfer& run = *m_BinaryRun;
    // The run is kept from object to object, so the flags and the memory label of the last one
    // have to be replaced.
    run.Rebind(m_DirectFlags | (mode == 1 ? kTransferLoadOnlyLoadedReferences : 0), object.GetMemoryLabel());
    const uint64_t start = uint64_t(m_BaseOffset) + info.byteStart;
    // Raised before the transfer runs, so a read started from within it sees a depth above 0 and
    // goes through ReadObjectOther with a transfer of its own.
    m_ReadDepth = 1;
    // Mostly the whole object lies in the block the last one was read
    // from: then a read that stops exactly where the object ends, without
    // failing, is known whole by one compare.
    // The run's reader only ever reads this file's cacher.
    const uint8_t* end = run.GetReader().InitReadInHeldBlock(start, info.byteSize);
    // The object is not wholly inside the held block. end stays null, which also sends the check
    // after the transfer to FinishDirectRead.
    if (end == nullptr)
        run.GetReader().InitRead(*m_Cacher, start, info.byteSize);
    object.TransferBinaryRead(run);
    // Only this, the type, the object and the end are kept across the
    // call: the run and the reader's range are read again after it.
    m_ReadDepth = 0;
    // An object of 100 bytes whose transfer stops after 96 does not end at the expected address,
    // so FinishDirectRead measures it and reports 96 of 100.
    if (end == nullptr || !m_BinaryRun->GetReader().EndedAt(end))
        FinishDirectRead(type.type, object);
    if (m_Options & kSerializedFileBuiltinResources)
        object.SetHideFlags(63);
    // A binary-direct type with a tree has a non-empty one.
    return type.tree;
}

// Everything else: the first object of a type (comparison, layout program),
// converting reads, big-endian data and nested reads. Kept out of line so
// that its transfers and bookkeeping do not weigh on the common case.
const TypeTree* SerializedFile::ReadObjectOther(const SerializedObjectInfo& objectInfo, int mode, bool persistent,
                                                Object& object, bool* converted)
{
    const SerializedObjectInfo* info = &objectInfo;
    SerializedType& type = m_Types[info->typeIndex];
    // A comparison of -1 means not compared yet; the result is kept with the type, so the work is
    // done for one object and serves the later ones. Entries with mayCompare 0 stay at -1.
    if (m_TypeTreesPresent && type.mayCompare && type.comparison == -1)
    {
        // An entry without a usable tree is settled as well, so it is not looked at again.
        // haveTree below is then false, and the value does not lead to a converting read.
        if (type.tree == nullptr || type.tree->Root().IsNull())
            type.comparison = 1;
        else
        {
            // The running class's layout is taken from the object at hand, so the comparison has
            // to wait until there is one.
            TypeTree current(kMemTypeTree);
            GenerateTypeTree(object, current, m_Options | kTransferBuildingForComparison);
            type.comparison = TypeTree::Equals(*type.tree, current) ? 0 : 1;
            // Big-endian bytes are read by name only; classes whose routine
            // reads differently under the converting read keep it.
            if (type.comparison == 1 && !m_BigEndian && type.program == nullptr &&
                !(type.type && type.type->FindAttribute(kTypeAttributeReadsByKind)))
            {
                StoredLayoutProgram* program = NewWithLabel(StoredLayoutProgram, kMemTypeTree, kMemTypeTree);
                // Not every pair of layouts can be compiled. On failure the program stays null,
                // and objects of this type go through the converting read.
                if (program->Compile(*type.tree, current))
                    type.program = program;
                else
                    DeleteWithLabel(program, kMemTypeTree);
            }
        }
    }
    TransferFlags flags = m_Options | kTransferFileReferences | (m_BigEndian ? kTransferSwapEndianness : 0) |
                          (mode == 1 ? kTransferLoadOnlyLoadedReferences : 0);
    object.SetIsPersistent(persistent);
    uint64_t start = uint64_t(m_BaseOffset) + info->byteStart;
    bool haveTree = type.tree != nullptr && !type.tree->Root().IsNull();
    // Only the outermost read may use the kept runs. A read started from inside another object's
    // transfer would otherwise rebind a run that is still in use.
    bool outermost = m_ReadDepth == 0;
    ++m_ReadDepth;
    // Big-endian data can only be read by name: it goes through the converting
    // read even when its stored tree equals the running class's.
    if (haveTree && (type.comparison != 0 || m_BigEndian))
    {
        // Built on the first converting read of the type and kept with it, so nested and outermost
        // reads share one plan.
        if (type.plan == nullptr)
            type.plan = NewWithLabel(TypeTreeReadPlan, kMemTypeTree, *type.tree, kMemTypeTree);
        if (outermost)
        {
            // The binary run lets go of its block before the converting run takes one, so this
            // file holds a single block of the cacher between reads.
            if (m_BinaryRun)
                m_BinaryRun->GetReader().Release();
            if (m_ConvertingRun == nullptr)
                m_ConvertingRun = NewWithLabel(ConvertingReadTransfer, m_Label, flags, object.GetMemoryLabel(),
                                               *type.tree, m_Label, type.plan);
            m_ConvertingRun->Rebind(flags, object.GetMemoryLabel(), *type.plan);
            // ReadThroughProgram returns false before it touches the object, so the converting
            // read can start afresh from the same bytes.
            if (type.program == nullptr ||
                !ReadThroughProgram(*type.program, object, start, info->byteSize, flags, type.type))
                ReadConverting(*m_ConvertingRun, object, start, info->byteSize, type.type, true);
        }
        else
        {
            // Lives for this one object, and its read gives the block back at the end, since
            // nothing will use the transfer again.
            ConvertingReadTransfer local(flags, object.GetMemoryLabel(), *type.tree, kMemTempAlloc, type.plan);
            ReadConverting(local, object, start, info->byteSize, type.type, false);
        }
        // Also set when the layout program did the work: what counts for the caller is that the
        // stored layout was not read directly.
        if (converted)
            *converted = true;
    }
    else if (!m_BigEndian)
    {
        if (outermost)
        {
            if (m_ConvertingRun)
                m_ConvertingRun->GetReader().Release();
            if (m_BinaryRun == nullptr)
            {
                m_BinaryRun = NewWithLabel(BinaryReadTransfer, m_Label, flags, object.GetMemoryLabel());
                // The run gets the pointers to the resource images; the file still owns them and
                // frees them after the runs are gone.
                for (int i = 0; i < 3; ++i)
                    m_BinaryRun->GetReader().m_ResourceImages[i] = m_ResourceImages[i];
            }
            m_BinaryRun->Rebind(flags, object.GetMemoryLabel());
            ReadBinary(*m_BinaryRun, object, start, info->byteSize, type.type, true);
            // From now on objects of this type take the short path: the
            // stored layout is the class's (a settled equal comparison means
            // a non-empty stored tree), or there is no tree to compare.
            const bool settled = type.comparison != -1 || !m_TypeTreesPresent || !type.mayCompare;
            // Reached only for an outermost read, so a type first met in a nested read gets its
            // flag later. An equal comparison qualifies, and so does a missing tree once there is
            // nothing left to compare. A tree that is present but empty does not.
            if (type.comparison == 0 || (type.tree == nullptr && settled))
                type.binaryDirect = 1;
        }
        else
        {
            BinaryReadTransfer local(flags, object.GetMemoryLabel());
            for (int i = 0; i < 3; ++i)
                local.GetReader().m_ResourceImages[i] = m_ResourceImages[i];
            ReadBinary(local, object, start, info->byteSize, type.type, false);
        }
    }
    --m_ReadDepth;
    if (m_Options & kSerializedFileBuiltinResources)
        object.SetHideFlags(63);
    // An empty tree is reported as none, so a tree the caller gets has a root.
    return haveTree ? type.tree : nullptr;
}

// Closes a direct read that was not proven whole by the quick compare, which includes reads that
// began outside the held block; many of these turn out to be right and nothing is logged.
void SerializedFile::FinishDirectRead(const TypeRecord* type, Object& object)
{
    // The reader's range is the object's: reads nested in this one use
    // transfers of their own and leave the run's reader alone.
    BlockCacheReader& reader = m_BinaryRun->GetReader();
    const uint64_t start = reader.GetRangeBegin();
    const uint64_t size = reader.GetRangeEnd() - start;
    const uint64_t end = reader.FinishRead();
    // An end at or before the start is reported as 0 bytes read, which keeps the unsigned
    // difference from wrapping to a huge number.
    if (end != start + size)
        ReportSizeMismatch(type, object, end > start ? end - start : 0, size);
}

// Reads an object whose bytes are in the running class's layout. Such a read has to use exactly
// the stored size, so both 36 and 44 bytes out of 40 are reported.
void SerializedFile::ReadBinary(BinaryReadTransfer& transfer, Object& object, uint64_t start, uint32_t size,
                                const TypeRecord* type, bool keepBlock)
{
    BlockCacheReader& reader = transfer.GetReader();
    reader.InitRead(*m_Cacher, start, size);
    object.TransferBinaryRead(transfer);
    // FinishRead leaves the block with the reader for the next object, as suits a kept run;
    // EndRead is for a transfer that is about to go away.
    uint64_t end = keepBlock ? reader.FinishRead() : reader.EndRead();
    uint64_t consumed = end > start ? end - start : 0;
    if (consumed != size)
        ReportSizeMismatch(type, object, consumed, size);
}

// Reads an object by the names in its stored tree. Using fewer bytes than stored is accepted here,
// since stored fields may have no counterpart in the class; only reading past the object's size is
// reported.
void SerializedFile::ReadConverting(ConvertingReadTransfer& transfer, Object& object, uint64_t start, uint32_t size,
                                    const TypeRecord* type, bool keepBlock)
{
    transfer.SetupRead(*m_Cacher, start, size);
    // Fields the stored layout lacks are not written by the transfer, so the object is reset first
    // to give them defined values.
    object.Reset();
    object.TransferConvertingRead(transfer);
    uint64_t end = keepBlock ? transfer.GetReader().FinishRead() : transfer.EndRead();
    uint64_t consumed = end > start ? end - start : 0;
    if (consumed > size)
        ReportSizeMismatch(type, object, consumed, size);
}

// Rewrites the stored bytes into the running class's layout in m_ProgramOutput and reads the
// object from there with a plain binary transfer. Needs m_ConvertingRun, which ReadObjectOther
// creates first. False means that nothing was done to the object.
bool SerializedFile::ReadThroughProgram(const StoredLayoutProgram& program, Object& object, uint64_t start,
                                        uint32_t size, TransferFlags flags, const TypeRecord* type)
{
    // The stored bytes come through the converting run's reader, which keeps
    // its block for the next object as the converting read does.
    BlockCacheReader& reader = m_ConvertingRun->GetReader();
    reader.InitRead(*m_Cacher, start, size);
    // Null when the object's bytes cannot be had as one piece, for instance when they cross a
    // block border; they are then gathered in m_ProgramSource.
    const uint8_t* stored = reader.MappedBytes(size);
    if (stored == nullptr)
    {
        m_ProgramSource.resize_uninitialized(size, true);
        reader.Read(m_ProgramSource.data(), size);
        if (reader.HasFailed())
        {
            // The failed reader lets go of its block, and the converting read tried next sets up
            // the same reader again.
            reader.Release();
            return false;
        }
        stored = m_ProgramSource.data();
    }
    // The block stays held after this, so stored is still good when it points into the block.
    // Releasing here would pull the bytes away from under Run.
    reader.FinishRead();
    if (!program.Run(stored, size, start, m_ProgramOutput))
        return false;

    // A third kept run of its own: its reader works on the output buffer, while the binary run
    // stays with the file's cacher.
    if (m_ProgramRun == nullptr)
    {
        m_ProgramRun = NewWithLabel(BinaryReadTransfer, m_Label, flags, object.GetMemoryLabel());
        for (int i = 0; i < 3; ++i)
            m_ProgramRun->GetReader().m_ResourceImages[i] = m_ResourceImages[i];
    }
    m_ProgramRun->Rebind(flags, object.GetMemoryLabel());
    BlockCacheReader& out = m_ProgramRun->GetReader();
    uint64_t length = m_ProgramOutput.size();
    // The cacher is built over the address and capacity of the output buffer, so it has to be
    // rebuilt when either changes. With a capacity of 4096, objects of 300 and then 900 bytes use
    // the same one.
    if (m_ProgramCacher == nullptr || m_ProgramBlock != m_ProgramOutput.data() ||
        m_ProgramCapacity != m_ProgramOutput.capacity())
    {
        // The whole buffer is one block, mapped to its capacity; each object's
        // range ends the window at its own length.
        out.Release();
        // The reader gave up its block in the line above, because that block belongs to the cacher
        // deleted here.
        DeleteWithLabel(m_ProgramCacher, m_Label);
        m_ProgramBlock = m_ProgramOutput.data();
        m_ProgramCapacity = m_ProgramOutput.capacity();
        // An empty buffer has a capacity of 0; a block size of 1 keeps the cacher from being built
        // with blocks of no length.
        uint64_t blockSize = m_ProgramCapacity ? m_ProgramCapacity : 1;
        m_ProgramCacher = NewWithLabel(MemoryCacherReadBlocks, m_Label, &m_ProgramBlock, m_ProgramCapacity, blockSize);
    }
    // Positions here count within the output buffer, so the read starts at 0 wherever the object
    // stands in the file.
    out.InitRead(*m_ProgramCacher, 0, length);
    object.Reset();
    object.TransferBinaryRead(*m_ProgramRun);
    uint64_t consumed = out.FinishRead();
    // Compared with the length the program wrote, not with the stored size; the two layouts may
    // differ in size. The output is in the class's own layout, so an exact match is expected.
    if (consumed != length)
        ReportSizeMismatch(type, object, consumed, length);
    return true;
}

// Gives back the blocks of m_Cacher that the kept runs hold. m_ProgramRun is left out because it
// reads from its own memory cacher. The next read takes its block again, as both paths set up
// their reader for each object.
void SerializedFile::ReleaseRunBlocks()
{
    if (m_BinaryRun)
        m_BinaryRun->GetReader().Release();
    if (m_ConvertingRun)
        m_ConvertingRun->GetReader().Release();
}
