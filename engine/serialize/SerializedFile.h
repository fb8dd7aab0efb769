#pragma once
// One opened serialized file: the header and metadata checked and parsed into
// tables of types, objects, script references and external files, and single
// objects read into engine objects on request with the binary read (stored
// layout equals the running class's) or the converting read (it differs).
//
// Sections: 1. records  2. SerializedFile
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/Hash128.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/text/Guid.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/TransferFlags.h"
#include "engine/transfer/TypeTree.h"

class Object;
class FileCacherRead;
class CacheReaderBase;
class BinaryReadTransfer;
class ConvertingReadTransfer;
class TypeTreeReadPlan;
class StoredLayoutProgram;

// ---------------------------------------------------------------------------
// 1. Records
struct ResourceImage
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
};
// The whole companion file read into one buffer (null when it cannot be opened).
ResourceImage* LoadResourceImage(const char* path);
void FreeResourceImage(ResourceImage* image);

struct SerializedType
{
    const TypeRecord* type = nullptr;
    Hash128 scriptIDHash;
    Hash128 typeHash;
    uint8_t stripped = 0;
    uint8_t mayCompare = 1;
    int16_t scriptTypeIndex = -1;
    TypeTree* tree = nullptr;
    // The stored tree prepared for the converting read, on its first use.
    TypeTreeReadPlan* plan = nullptr;
    // The stored layout rewritten into the class's, compiled with the
    // comparison (null where the two differ in more than placement).
    StoredLayoutProgram* program = nullptr;
    int32_t comparison = -1;
    // Set once objects of this type read straight with the file's kept
    // binary run (little-endian, layout equal to the class's or no tree).
    uint8_t binaryDirect = 0;
    int32_t key = 0; // the raw stored class id (versions below 16)
};

struct SerializedObjectInfo
{
    int64_t localID;
    uint32_t byteStart; // absolute within the file (data offset added)
    uint32_t byteSize;
    uint32_t typeIndex;
};

struct LocalSerializedObjectIdentifier
{
    int32_t fileIndex;
    int64_t localID;
};

struct FileIdentifier
{
    CoreString path;
    int32_t type = 0;
    Guid guid;
};

enum SerializedFileOpenResult : int32_t
{
    kSerializedFileOK = 0,
    kSerializedFileTooNew = 1,
    kSerializedFileTooLarge = 2,
    kSerializedFileInvalid = -1,
};

constexpr uint32_t kSerializedFileOptionAlways = 0x100;
constexpr uint32_t kSerializedFileBuiltinResources = 0x1000000;
constexpr int32_t kSerializedFileHighestVersion = 17;
constexpr const char* kSerializedFileEngineVersion = "7.3.0f1";

// ---------------------------------------------------------------------------
// The name of the script a script behaviour refers to, when that script is
// loaded (empty otherwise): the scripting side installs it, so that a layout
// mismatch of a behaviour can say which script it probably is.
typedef CoreString (*BehaviourScriptNameFunction)(Object& behaviour);
void SetBehaviourScriptNameFunction(BehaviourScriptNameFunction function);

// 2. SerializedFile
class SerializedFile
{
public:
    explicit SerializedFile(MemoryLabel label = kMemSerialization);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Takes ownership of the three resource images. size -1: the whole file.
    int32_t InitializeRead(const char* path, ResourceImage* images[3], uint64_t blockSize, bool prefetch,
                           uint32_t options, uint32_t baseOffset = 0, int64_t size = -1);
    // Fills an already produced object from the file. Returns the stored type
    // tree the object was read with (or null); `converted` tells whether the
    // converting read ran.
    const TypeTree* ReadObject(int64_t localID, int mode, bool persistent, Object& object, bool* converted);

    bool HasObject(int64_t localID) const { return FindObject(localID) != nullptr; }
    const TypeRecord* GetTypeRecord(int64_t localID) const;
    bool GetObjectInfo(int64_t localID, const TypeRecord** type, LocalSerializedObjectIdentifier* script,
                       MemoryLabel* label) const;
    void CollectProducibleLocalIDs(dynamic_array<int64_t>& out) const;
    int64_t GetHighestLocalID() const { return m_Objects.empty() ? 0 : m_Objects.back().localID; }
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    const dynamic_array<FileIdentifier>& GetExternals() const { return m_Externals; }
    dynamic_array<FileIdentifier>& GetExternals() { return m_Externals; }
    const dynamic_array<SerializedType>& GetTypes() const { return m_Types; }
    const dynamic_array<SerializedObjectInfo>& GetObjects() const { return m_Objects; }
    const dynamic_array<LocalSerializedObjectIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
    bool IsBigEndian() const { return m_BigEndian != 0; }
    bool HasTypeTrees() const { return m_TypeTreesPresent != 0; }
    int32_t GetBuildTarget() const { return m_BuildTarget; }
    uint32_t GetOptions() const { return m_Options; }
    int32_t GetVersion() const { return m_Version; }
    const CoreString& GetEngineVersion() const { return m_EngineVersion; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

private:
    ~SerializedFile();
    int32_t ReadHeader();
    bool ReadMetadata(const uint8_t* data, uint32_t size, uint32_t dataOffset, uint64_t objectBound);
    void PostProcessTypes();
    uint32_t FindOrAddType(const TypeRecord* type, uint8_t stripped, int16_t scriptTypeIndex, int32_t source);
    bool ExtractScriptReference(uint32_t typeIndex, uint64_t objectStart, LocalSerializedObjectIdentifier& out);
    const SerializedObjectInfo* FindObject(int64_t localID) const;
    // Loads walk the table in order: the entry after the last one read is
    // tried before the search.
    const SerializedObjectInfo* FindObjectToRead(int64_t localID);
    // ReadObject's parts: the read after a search of the table, the choice
    // of read for a table entry, the binary-direct read and everything else.
    const TypeTree* ReadSearched(int64_t localID, int mode, bool persistent, Object& object, bool* converted);
    const TypeTree* ReadEntry(const SerializedObjectInfo& info, int mode, bool persistent, Object& object,
                              bool* converted);
    const TypeTree* ReadDirect(const SerializedObjectInfo& info, SerializedType& type, int mode, bool persistent,
                               Object& object);
    // The converting run's block released first.
    const TypeTree* ReadDirectAfterConverting(const SerializedObjectInfo& info, SerializedType& type, int mode,
                                              bool persistent, Object& object);
    const TypeTree* ReadObjectOther(const SerializedObjectInfo& info, int mode, bool persistent, Object& object,
                                    bool* converted);
    void ReportSizeMismatch(const TypeRecord* type, Object& object, uint64_t read, uint64_t expected);

    MemoryLabel m_Label;
    dynamic_array<SerializedType> m_Types;
    uint32_t m_BaseOffset = 0;
    uint64_t m_RangeSize = 0;
    dynamic_array<SerializedObjectInfo> m_Objects;
    uint8_t m_BigEndian = 0;
    uint32_t m_Options = 0;
    uint8_t m_TypeTreesPresent = 0;
    int32_t m_BuildTarget = -2;
    int32_t m_Version = 0;
    CoreString m_EngineVersion;
    dynamic_array<LocalSerializedObjectIdentifier> m_ScriptTypes;
    dynamic_array<FileIdentifier> m_Externals;
    FileCacherRead* m_Cacher = nullptr;
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
    std::atomic<int32_t> m_RefCount{1};
    // Index of the entry after the last object read; only ReadObject uses it,
    // and reads of one file are serialized by its owner.
    size_t m_NextReadIndex = 0;
    // Whether some id has more than one entry (the first one is the object).
    uint8_t m_RepeatedIDs = 0;
    // How far the in-order hint is taken without a look at the entry before:
    // the whole table, or none of it when an id repeats.
    size_t m_InOrderEntries = 0;
    // The flags of every binary-direct read but the mode's.
    TransferFlags m_DirectFlags = 0;
    // The two transfers of ReadObject, kept from one object to the next: their
    // readers keep the block of the last object locked, so a run of objects in
    // one block locks it once. At most one of them holds a block at a time,
    // which leaves the cacher's other buffer to any other reader. A read
    // nested inside another (an object loading during its own read) uses
    // transfers of its own.
    void ReleaseRunBlocks();
    void ReadConverting(ConvertingReadTransfer& transfer, Object& object, uint64_t start, uint32_t size,
                        const TypeRecord* type, bool keepBlock);
    void ReadBinary(BinaryReadTransfer& transfer, Object& object, uint64_t start, uint32_t size, const TypeRecord* type,
                    bool keepBlock);
    // The end of a binary-direct read that did not stop exactly at its
    // range's end within the block it began in: the checked finish.
    void FinishDirectRead(const TypeRecord* type, Object& object);
    // Reads an object of a type with a layout program: the stored bytes are
    // rewritten into the class's layout and read with the binary read. False
    // (the object untouched) when the stored bytes do not fit their tree.
    bool ReadThroughProgram(const StoredLayoutProgram& program, Object& object, uint64_t start, uint32_t size,
                            TransferFlags flags, const TypeRecord* type);
    BinaryReadTransfer* m_BinaryRun = nullptr;
    ConvertingReadTransfer* m_ConvertingRun = nullptr;
    // The rewritten object, the stored bytes where they span two blocks, and
    // the binary read over the rewritten bytes.
    dynamic_array<uint8_t> m_ProgramOutput;
    dynamic_array<uint8_t> m_ProgramSource;
    BinaryReadTransfer* m_ProgramRun = nullptr;
    // The output buffer as one block, kept locked by the program run's
    // reader until the buffer moves.
    CacheReaderBase* m_ProgramCacher = nullptr;
    uint8_t* m_ProgramBlock = nullptr;
    uint64_t m_ProgramCapacity = 0;
    int32_t m_ReadDepth = 0;
};
