#include "engine/transfer/ConvertingReadTransfer.h"

#include "engine/core/log/LogReport.h"

// --- registries ----------------------------------------------------------------------
namespace
{
struct ConverterEntry
{
    const char* stored;
    const char* requested;
    ConversionFunction function;
};
struct RenameEntry
{
    const char* type;
    const char* current;
    const char* old;
};

// Filled during start-up before any loading, read only afterwards.
dynamic_array<ConverterEntry>& Converters()
{
    static dynamic_array<ConverterEntry> s(kMemSerialization);
    return s;
}
dynamic_array<RenameEntry>& Renames()
{
    static dynamic_array<RenameEntry> s(kMemSerialization);
    return s;
}

template <typename S, typename R> void ConvertValue(void* data, ConvertingReadTransfer& transfer)
{
    S stored{};
    transfer.ReadBasicData(stored);
    R out;
    if constexpr (std::is_same_v<R, bool>)
        out = stored != 0;
    else
        out = static_cast<R>(stored);
    memcpy(data, &out, sizeof(R));
}

template <typename S> void ConvertClassID(void* data, ConvertingReadTransfer& transfer)
{
    S stored{};
    transfer.ReadBasicData(stored);
    const void* record = nullptr;
    bool none = std::is_same_v<S, uint16_t> ? stored == static_cast<S>(0xFFFF)
                                            : static_cast<int64_t>(static_cast<int32_t>(stored)) == -1;
    if (!none)
        record = ResolveStoredClassID(static_cast<int32_t>(stored));
    memcpy(data, &record, sizeof(record));
}

template <typename S> void RegisterIntegerRow(const char* storedName)
{
    ConverterRegistry::Register(storedName, "UInt64", &ConvertValue<S, uint64_t>);
    ConverterRegistry::Register(storedName, "SInt64", &ConvertValue<S, int64_t>);
    ConverterRegistry::Register(storedName, "int", &ConvertValue<S, int32_t>);
    ConverterRegistry::Register(storedName, "unsigned int", &ConvertValue<S, uint32_t>);
    ConverterRegistry::Register(storedName, "UInt16", &ConvertValue<S, uint16_t>);
    ConverterRegistry::Register(storedName, "SInt16", &ConvertValue<S, int16_t>);
    ConverterRegistry::Register(storedName, "UInt8", &ConvertValue<S, uint8_t>);
    ConverterRegistry::Register(storedName, "SInt8", &ConvertValue<S, int8_t>);
    ConverterRegistry::Register(storedName, "bool", &ConvertValue<S, bool>);
}
} // namespace

void ConverterRegistry::Register(const char* storedType, const char* requestedType, ConversionFunction converter)
{
    for (ConverterEntry& e : Converters())
    {
        if (strcmp(e.stored, storedType) == 0 && strcmp(e.requested, requestedType) == 0)
        {
            e.function = converter;
            return;
        }
    }
    Converters().push_back({storedType, requestedType, converter});
}

ConversionFunction ConverterRegistry::Find(const char* storedType, const char* requestedType)
{
    for (const ConverterEntry& e : Converters())
        if (strcmp(e.stored, storedType) == 0 && strcmp(e.requested, requestedType) == 0)
            return e.function;
    return nullptr;
}

void ConverterRegistry::RegisterBuiltinConverters()
{
    // "bool" is stored as one byte and read zero-extended like the unsigned types.
    RegisterIntegerRow<uint64_t>("UInt64");
    RegisterIntegerRow<int32_t>("int");
    RegisterIntegerRow<uint32_t>("unsigned int");
    RegisterIntegerRow<uint16_t>("UInt16");
    RegisterIntegerRow<int16_t>("SInt16");
    RegisterIntegerRow<uint8_t>("UInt8");
    RegisterIntegerRow<int8_t>("SInt8");
    RegisterIntegerRow<uint8_t>("bool");
    Register("float", "double", &ConvertValue<float, double>);
    Register("double", "float", &ConvertValue<double, float>);
    Register("int", "float", &ConvertValue<int32_t, float>);
    Register("SInt16", "Type*", &ConvertClassID<int16_t>);
    Register("UInt16", "Type*", &ConvertClassID<uint16_t>);
    Register("int", "Type*", &ConvertClassID<int32_t>);
    Register("unsigned int", "Type*", &ConvertClassID<uint32_t>);
}

void ConverterRegistry::Clear()
{
    Converters().clear();
}

void RegisterFieldRename(const char* typeName, const char* oldName, const char* currentName)
{
    Renames().push_back({typeName, currentName, oldName});
}

bool IsRenamedField(const char* typeName, const char* currentName, const char* storedName)
{
    if (typeName == nullptr)
        return false;
    for (const RenameEntry& e : Renames())
        if (strcmp(e.current, currentName) == 0 && strcmp(e.old, storedName) == 0 && strcmp(e.type, typeName) == 0)
            return true;
    return false;
}

void ClearFieldRenames()
{
    Renames().clear();
}

// --- the transfer ----------------------------------------------------------------------

ConvertingReadTransfer::ConvertingReadTransfer(TransferFlags flags, MemoryLabel label, const TypeTree& storedTree,
                                               MemoryLabel stackLabel)
    : m_Flags(flags), m_Label(label), m_Tree(&storedTree), m_Nodes(stackLabel), m_Arrays(stackLabel)
{
    m_Nodes.reserve(64);
    m_Arrays.reserve(64);
}

void ConvertingReadTransfer::Rebind(TransferFlags flags, MemoryLabel label, const TypeTree& storedTree)
{
    m_Flags = flags;
    m_Label = label;
    m_Tree = &storedTree;
    m_TypelessPosition = UINT64_MAX;
    m_Nodes.clear();
    m_Arrays.clear();
    m_DidReadLastField = false;
    m_Corrupt = false;
}

void ConvertingReadTransfer::SetupRead(CacheReaderBase& cacher, uint64_t position, uint64_t size)
{
    m_RootPosition = position;
    m_ObjectSize = size;
    m_RangeEnd = position + size;
    m_Corrupt = false;
    m_Reader.InitRead(cacher, position, size);
}

void ConvertingReadTransfer::MarkCorrupt()
{
    m_Corrupt = true;
    m_Reader.Fail();
}

uint64_t ConvertingReadTransfer::SkipNode(const TypeTreeIterator& node, uint64_t position)
{
    if (m_Corrupt)
        return position;
    const TypeTreeNode& n = node.GetNode();
    if (n.byteSize < 0 || (n.metaFlags & kHasAlignedChild))
    {
        if (n.typeFlags)
        {
            int32_t count = 0;
            if (position + 4 > m_RangeEnd)
            {
                MarkCorrupt();
                return position;
            }
            m_Reader.ReadValueAt(count, position);
            if (ConvertEndianess())
                SwapBytes(count);
            position += 4;
            TypeTreeIterator size = node.FirstChild();
            TypeTreeIterator element = size ? size.NextSibling() : TypeTreeIterator();
            // Stored counts are untrusted: no count may reach past the object.
            if (count < 0 || static_cast<uint64_t>(count) > m_RangeEnd - position)
            {
                MarkCorrupt();
                return position;
            }
            if (element && count > 0)
            {
                const TypeTreeNode& e = element.GetNode();
                if (IsFixedSize(e))
                    position += static_cast<uint64_t>(count) * static_cast<uint64_t>(e.byteSize);
                else
                {
                    for (int32_t i = 0; i < count && !m_Corrupt; ++i)
                    {
                        uint64_t next = SkipNode(element, position);
                        // An element that takes no bytes holds no arrays, so
                        // neither do the others: no need to walk them.
                        if (next == position)
                            break;
                        position = next;
                    }
                }
            }
        }
        else
        {
            for (TypeTreeIterator child = node.FirstChild(); child && !m_Corrupt; child = child.NextSibling())
                position = SkipNode(child, position);
        }
    }
    else
        position += static_cast<uint64_t>(n.byteSize);
    if (n.metaFlags & kAlignAfter)
        position = (position + 3) & ~uint64_t(3);
    if (position > m_RangeEnd)
        MarkCorrupt();
    return position;
}

int ConvertingReadTransfer::BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter,
                                          bool callerReadsChildren)
{
    m_DidReadLastField = false;
    if (converter)
        *converter = nullptr;
    if (m_Corrupt)
        return kNotFound;

    if (m_Nodes.empty())
    {
        TypeTreeIterator root = m_Tree->Root();
        if (root.IsNull())
            return kNotFound;
        if (!TypeTreeNamesEqual(root.Name(), name))
            LogReport("name != m_OldBaseType.Name()", 0, __FILE__, __LINE__, kLogModeError);
        m_Nodes.push_back({root, typeName, m_RootPosition, 1, root.FirstChild(), m_RootPosition});
        return kFound;
    }

    NodeEntry& current = m_Nodes.back();
    TypeTreeIterator found;
    uint64_t foundPosition = 0;
    {
        TypeTreeIterator it = current.cursor;
        uint64_t pos = current.cursorPosition;
        while (it && !m_Corrupt)
        {
            if (TypeTreeNamesEqual(it.Name(), name))
            {
                found = it;
                foundPosition = pos;
                break;
            }
            pos = SkipNode(it, pos);
            it = it.NextSibling();
        }
    }
    if (found.IsNull())
    {
        TypeTreeIterator it = current.node.FirstChild();
        uint64_t pos = current.position;
        while (it && !m_Corrupt)
        {
            if (TypeTreeNamesEqual(it.Name(), name) || IsRenamedField(current.requestedType, name, it.Name()))
            {
                found = it;
                foundPosition = pos;
                break;
            }
            pos = SkipNode(it, pos);
            it = it.NextSibling();
        }
    }
    if (found.IsNull() || m_Corrupt)
        return kNotFound;

    current.cursor = found;
    current.cursorPosition = foundPosition;

    uint64_t position = foundPosition;
    if (current.node.GetNode().typeFlags && !(found == current.node.FirstChild()) && !m_Arrays.empty())
    {
        ArrayEntry& array = m_Arrays.back();
        if (array.index >= array.count)
            return kNotFound;
        const TypeTreeNode& e = found.GetNode();
        if (IsFixedSize(e))
            position = foundPosition + static_cast<uint64_t>(array.index) * static_cast<uint64_t>(e.byteSize);
        else
        {
            int32_t index = 0;
            position = foundPosition;
            if (array.cachedPosition >= 0 && array.cachedIndex <= array.index)
            {
                index = array.cachedIndex;
                position = static_cast<uint64_t>(array.cachedPosition);
            }
            while (index < array.index && !m_Corrupt)
            {
                position = SkipNode(found, position);
                ++index;
            }
            array.cachedIndex = array.index;
            array.cachedPosition = static_cast<int64_t>(position);
        }
        ++array.index;
        if (m_Corrupt || position > m_RangeEnd)
        {
            MarkCorrupt();
            return kNotFound;
        }
    }

    m_Nodes.push_back({found, typeName, position, 1, found.FirstChild(), position});
    const TypeTreeNode& n = found.GetNode();
    if (callerReadsChildren || TypeTreeNamesEqual(found.Type(), typeName))
    {
        if (n.byteSize < 0)
            return kFound;
        return (n.metaFlags & (kAlignAfter | kHasAlignedChild)) ? kFound : kFoundFixedSize;
    }
    if (converter)
        *converter = ConverterRegistry::Find(found.Type(), typeName);
    return kFoundOtherType;
}

void ConvertingReadTransfer::EndTransfer()
{
    if (!m_Nodes.empty())
        m_Nodes.pop_back();
    m_DidReadLastField = true;
}

int ConvertingReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    if (BeginTransfer(name, typeName, nullptr, false) == kNotFound)
        return kNotFound;
    uint64_t arrayPosition = m_Nodes.back().position;
    ConversionFunction converter = nullptr;
    int32_t stored = count;
    int r = BeginTransfer("size", "int", &converter, false);
    if (r > 0)
        ReadBasicData(stored);
    else if (r == kFoundOtherType && converter)
        converter(&stored, *this);
    if (r != kNotFound)
        EndTransfer();
    if (stored < 0 ||
        static_cast<uint64_t>(stored) > m_RangeEnd - (arrayPosition < m_RangeEnd ? arrayPosition : m_RangeEnd))
    {
        MarkCorrupt();
        stored = 0;
    }
    count = stored;
    m_Arrays.push_back({0, -1, 0x7FFFFFFF, stored});
    return kFound;
}

void ConvertingReadTransfer::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

void ConvertingReadTransfer::SetVersion(int version)
{
    if (!m_Nodes.empty())
        m_Nodes.back().expectedVersion = version;
}

bool ConvertingReadTransfer::IsStoredVersion(int version) const
{
    return !m_Nodes.empty() && m_Nodes.back().node.GetNode().version == version;
}

bool ConvertingReadTransfer::IsStoredVersionAtMost(int version) const
{
    return !m_Nodes.empty() && m_Nodes.back().node.GetNode().version <= version;
}

bool ConvertingReadTransfer::IsCurrentVersion() const
{
    return !m_Nodes.empty() && m_Nodes.back().node.GetNode().version == m_Nodes.back().expectedVersion;
}

void ConvertingReadTransfer::TransferPPtr(InstanceID& id)
{
    if (m_Flags & kTransferFileReferences)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
        id = FileReferenceToInstanceID(fileID, pathID);
    }
    else
    {
        int32_t fileID = id;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
        id = fileID;
    }
}

void ConvertingReadTransfer::BeginTypelessData(const char* name, int32_t& count)
{
    m_TypelessPosition = UINT64_MAX;
    count = 0;
    if (BeginArrayTransfer(name, "TypelessData", count) == kNotFound)
    {
        count = 0;
        return;
    }
    if (count > 0 && BeginTransfer("data", "UInt8", nullptr, true) != kNotFound)
    {
        m_TypelessPosition = m_Nodes.back().position;
        EndTransfer();
    }
    else if (count == 0)
        m_TypelessPosition = 0;
    else
        count = 0;
    EndArrayTransfer();
}

void ConvertingReadTransfer::ReadTypelessData(int32_t count, void* destination)
{
    if (count <= 0 || destination == nullptr || m_TypelessPosition == UINT64_MAX)
        return;
    m_Reader.ReadAt(destination, m_TypelessPosition, static_cast<uint64_t>(count));
}
