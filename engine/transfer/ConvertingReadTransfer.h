#pragma once
// Reads an object whose stored layout (its stored type tree) differs from the
// class's current one: fields are found by name among the stored children,
// their bytes located from the stored sizes, byte-swapped for big-endian
// files, converted between basic types through a registry, accepted under
// registered old names, and left untouched when not stored at all.
#include <type_traits>

#include "engine/core/containers/dynamic_array.h"
#include "engine/transfer/CacheReader.h"
#include "engine/transfer/FileReferences.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/TransferFlags.h"
#include "engine/transfer/TypeTree.h"

class ConvertingReadTransfer;
typedef void (*ConversionFunction)(void* data, ConvertingReadTransfer& transfer);

class ConverterRegistry
{
public:
    static void Register(const char* storedType, const char* requestedType, ConversionFunction converter);
    static ConversionFunction Find(const char* storedType, const char* requestedType);
    // The 79 built-in pairs; a second call changes nothing.
    static void RegisterBuiltinConverters();
    static void Clear();
};

// Accepts `oldName` for the field `currentName` of `typeName`. The names are
// kept as given (static strings).
void RegisterFieldRename(const char* typeName, const char* oldName, const char* currentName);
bool IsRenamedField(const char* typeName, const char* currentName, const char* storedName);
void ClearFieldRenames();

// A stored tree prepared for reading: names resolved, each node's first child
// and next sibling found, and, for each node whose earlier siblings all have a
// fixed size, its offset from its parent's start. Built once per stored type
// and shared by the reads of all its objects, one reading thread at a time
// (the reads of one file).
//
// Each node also remembers the reading code's field name and type name it was
// found to equal, so the next object of the type is matched by comparing two
// addresses instead of two texts. Only names in the program's own read-only
// image are remembered: their text lives as long as the program and never
// changes, so an equal address always means an equal name. Names built at run
// time (held in memory that may be freed and reused) are compared as text on
// every read.
class TypeTreeReadPlan
{
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    struct Node
    {
        const char* name;
        const char* type;
        uint32_t firstChild;
        uint32_t nextSibling;
        int32_t byteSize;
        uint32_t metaFlags;
        uint8_t isArray;
        uint8_t fixedSize; // a fixed byte size and no alignment inside or after
        // The next sibling's name differs from this node's: a request that
        // matches the next sibling cannot match this one.
        uint8_t nextNameDiffers;
        // The next sibling (or, for a last child, its parent's next sibling)
        // has no fixed offset: the read learns where this node ends so the
        // next one is placed without a walk over this one.
        uint8_t wantsEnd;
        // Bytes from the parent's start, or -1 where an earlier sibling's
        // size is known only from the data.
        int64_t offset;
        // The reading code's name last found equal to `name` (or null).
        mutable const char* matchedName;
        // The reading code's type name last compared with `type` (or null),
        // and whether the two were equal.
        mutable const char* comparedType;
        mutable uint8_t typeEqual;
    };
    explicit TypeTreeReadPlan(const TypeTree& tree, MemoryLabel label = kMemTypeTree);
    const Node& operator[](uint32_t index) const { return m_Nodes[index]; }
    // Whether the reading code's `name` equals the stored name of `node`.
    bool NameMatches(uint32_t node, const char* name) const
    {
        const Node& n = m_Nodes[node];
        return n.matchedName == name || MatchNameSlow(n, name);
    }
    // Whether the reading code's `typeName` equals the stored type of `node`.
    bool TypeMatches(uint32_t node, const char* typeName) const
    {
        const Node& n = m_Nodes[node];
        if (n.comparedType == typeName)
            return n.typeEqual != 0;
        return MatchTypeSlow(n, typeName);
    }
    // Whether `text` lies in the program's read-only image (text that lives
    // and stays unchanged as long as the program runs).
    static bool IsProgramImageText(const char* text);
    bool empty() const { return m_Nodes.empty(); }
    const TypeTree& GetTree() const { return *m_Tree; }

private:
    static bool MatchNameSlow(const Node& n, const char* name);
    static bool MatchTypeSlow(const Node& n, const char* typeName);

    const TypeTree* m_Tree;
    dynamic_array<Node> m_Nodes;
};

// The transfer's stacks: plain entries, pushed and popped inline, growing
// only past the depth reached before (a kept transfer stops allocating).
template <typename T> class ConvertingReadStack
{
public:
    explicit ConvertingReadStack(MemoryLabel label) : m_Storage(label) {}
    void reserve(size_t count)
    {
        if (count <= m_Capacity)
            return;
        m_Storage.resize_uninitialized(count, true);
        m_Data = m_Storage.data();
        m_Capacity = count;
    }
    bool empty() const { return m_Size == 0; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    __attribute__((always_inline)) void push_back(const T& value)
    {
        if (m_Size == m_Capacity)
            reserve(m_Capacity ? m_Capacity * 2 : 16);
        m_Data[m_Size++] = value;
    }
    void pop_back() { --m_Size; }
    void clear() { m_Size = 0; }

private:
    dynamic_array<T> m_Storage;
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

class ConvertingReadTransfer
{
public:
    static constexpr int kKindID = kTransferKindConvertingRead;
    static constexpr bool kIsReading = true;
    // A position not known (yet).
    static constexpr uint64_t kUnknownEnd = UINT64_MAX;

    enum BeginResult
    {
        kNotFound = 0,
        kFound = 1,
        kFoundFixedSize = 2,
        kFoundOtherType = -1,
    };

    // `stackLabel` holds the transfer's node stacks: scratch memory for a
    // transfer of one object, a lasting label for one kept across objects.
    // `plan`, when given, is the stored tree's prepared form (kept by the
    // caller across objects); without one the transfer prepares its own.
    ConvertingReadTransfer(TransferFlags flags, MemoryLabel label, const TypeTree& storedTree,
                           MemoryLabel stackLabel = kMemTempAlloc, const TypeTreeReadPlan* plan = nullptr);
    ~ConvertingReadTransfer();
    ConvertingReadTransfer(const ConvertingReadTransfer&) = delete;
    ConvertingReadTransfer& operator=(const ConvertingReadTransfer&) = delete;
    // Readies a kept transfer for the next object (its stacks keep their
    // memory, its reader its block).
    void Rebind(TransferFlags flags, MemoryLabel label, const TypeTreeReadPlan& plan);
    // Positions the reader over the object's bytes [position, position + size).
    void SetupRead(CacheReaderBase& cacher, uint64_t position, uint64_t size);
    uint64_t EndRead() { return m_Reader.EndRead(); }
    BlockCacheReader& GetReader() { return m_Reader; }
    TransferFlags GetFlags() const { return m_Flags; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    bool ConvertEndianess() const { return (m_Flags & kTransferSwapEndianness) != 0; }

    // The common case is answered inline: the field asked for is the stored
    // sibling after the one found last, its name and type were matched for an
    // earlier object, and its place is known without a walk.
    __attribute__((always_inline)) int BeginTransfer(const char* name, const char* typeName,
                                                     ConversionFunction* converter, bool callerReadsChildren)
    {
        if (m_Corrupt)
            return BeginTransferSlow(name, typeName, converter, callerReadsChildren);
        const TypeTreeReadPlan& plan = *m_Plan;
        if (m_Nodes.empty())
        {
            if (plan.empty() || plan[0].matchedName != name)
                return BeginTransferSlow(name, typeName, converter, callerReadsChildren);
            m_DidReadLastField = false;
            if (converter)
                *converter = nullptr;
            m_Nodes.push_back({0, TypeTreeReadPlan::kNone, m_RootPosition, m_RootPosition, kUnknownEnd, typeName, 1});
            return kFound;
        }
        NodeEntry& current = m_Nodes.back();
        const TypeTreeReadPlan::Node& parent = plan[current.node];
        uint32_t candidate = parent.firstChild;
        // The elements of an array are one stored node asked for again and again.
        if (current.cursor != TypeTreeReadPlan::kNone)
        {
            if (parent.isArray && current.cursor != parent.firstChild)
                candidate = current.cursor;
            else
                candidate =
                    plan[current.cursor].nextNameDiffers ? plan[current.cursor].nextSibling : TypeTreeReadPlan::kNone;
        }
        if (candidate == TypeTreeReadPlan::kNone)
            return BeginTransferSlow(name, typeName, converter, callerReadsChildren);
        const bool element = parent.isArray && candidate != parent.firstChild;
        const TypeTreeReadPlan::Node& n = plan[candidate];
        if (n.matchedName != name || !(callerReadsChildren || (n.comparedType == typeName && n.typeEqual)))
            return BeginTransferSlow(name, typeName, converter, callerReadsChildren);
        uint64_t base = kUnknownEnd;
        uint64_t position = kUnknownEnd;
        if (n.offset >= 0)
            base = current.position + static_cast<uint64_t>(n.offset);
        else if (current.cursor != TypeTreeReadPlan::kNone && !parent.isArray)
            base = current.cursorEnd;
        if (base > m_RangeEnd)
            return BeginTransferSlow(name, typeName, converter, callerReadsChildren);
        position = base;
        if (element)
        {
            // Elements of one fixed size are placed by their index.
            if (!n.fixedSize || m_Arrays.empty())
                return BeginTransferSlow(name, typeName, converter, callerReadsChildren);
            ArrayEntry& array = m_Arrays.back();
            if (array.index >= array.count)
                return BeginTransferSlow(name, typeName, converter, callerReadsChildren);
            position = base + static_cast<uint64_t>(array.index) * static_cast<uint64_t>(n.byteSize);
            if (position > m_RangeEnd)
                return BeginTransferSlow(name, typeName, converter, callerReadsChildren);
            ++array.index;
        }
        m_DidReadLastField = false;
        if (converter)
            *converter = nullptr;
        current.cursor = candidate;
        current.cursorPosition = base;
        current.cursorEnd = kUnknownEnd;
        m_Nodes.push_back({candidate, TypeTreeReadPlan::kNone, position, position, kUnknownEnd, typeName, 1});
        return n.byteSize < 0 || (n.metaFlags & (kAlignAfter | kHasAlignedChild)) ? kFound : kFoundFixedSize;
    }
    __attribute__((always_inline)) void EndTransfer()
    {
        m_DidReadLastField = true;
        if (m_Nodes.empty())
            return;
        const NodeEntry& closed = m_Nodes.back();
        const TypeTreeReadPlan::Node& n = (*m_Plan)[closed.node];
        if (!n.wantsEnd)
            m_Nodes.pop_back();
        else if (n.byteSize >= 0 && (n.metaFlags & kHasAlignedChild) == 0)
        {
            // A field of a fixed size ends where its size says.
            uint64_t end = closed.position + static_cast<uint64_t>(n.byteSize);
            if (n.metaFlags & kAlignAfter)
                end = (end + 3) & ~uint64_t(3);
            uint32_t node = closed.node;
            m_Nodes.pop_back();
            if (!m_Nodes.empty() && m_Nodes.back().cursor == node)
                m_Nodes.back().cursorEnd = end <= m_RangeEnd ? end : kUnknownEnd;
        }
        else
            CloseNode(kUnknownEnd);
    }
    int BeginArrayTransfer(const char* name, const char* typeName, int32_t& count);
    void EndArrayTransfer();
    void SetVersion(int version);
    bool IsStoredVersion(int version) const;
    bool IsStoredVersionAtMost(int version) const;
    bool IsCurrentVersion() const;
    bool DidReadLastField() const { return m_DidReadLastField; }
    void Align() {}

    // The stored value of the field opened last, swapped under the swap flag.
    template <typename T> void ReadBasicData(T& value)
    {
        m_Reader.ReadValueAt(value, m_Nodes.back().position);
        if (ConvertEndianess())
            SwapBytes(value);
    }
    uint64_t CurrentPosition() const { return m_Nodes.back().position; }

    template <typename T> void Transfer(T& data, const char* name, TransferMetaFlags meta = 0)
    {
        typedef SerializeTraits<T> Traits;
        if constexpr (Traits::kCategory == SerializeCategory::kBasic)
        {
            ConversionFunction converter = nullptr;
            int r = BeginTransfer(name, Traits::GetTypeString(), &converter, false);
            if (r == kNotFound)
                return;
            if (r > 0)
                ReadBasicValue(data);
            else if (converter)
                converter(&data, *this);
            EndTransfer();
        }
        else
        {
            int r = BeginTransfer(name, Traits::GetTypeString(), nullptr, true);
            if (r == kNotFound)
                return;
            if constexpr (Traits::kCategory == SerializeCategory::kStructure)
                Traits::Transfer(data, *this);
            else
                TransferSTLStyleArray(data, 0);
            EndTransfer();
        }
    }

    template <typename Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags meta = 0)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        int32_t count = static_cast<int32_t>(data.size());
        if (BeginArrayTransfer("Array", "Array", count) == kNotFound)
            return;
        data.resize(static_cast<size_t>(count));
        if (count > 0)
        {
            if constexpr (kIsBasicSerialize<Element> && !std::is_same_v<Element, bool>)
            {
                // Plain numbers stored with the same type and size are read in one piece.
                ConversionFunction converter = nullptr;
                int r = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), &converter, false);
                if (r == kFoundFixedSize &&
                    (*m_Plan)[m_Nodes.back().node].byteSize == static_cast<int32_t>(sizeof(Element)))
                {
                    m_Reader.ReadAt(&data[0], m_Nodes.back().position, static_cast<uint64_t>(count) * sizeof(Element));
                    if (ConvertEndianess() && sizeof(Element) > 1)
                        for (auto& e : data)
                            SwapBytes(e);
                    EndTransfer();
                }
                else
                {
                    if (r != kNotFound)
                    {
                        if (r > 0)
                            ReadBasicValue(data[0]);
                        else if (converter)
                            converter(&data[0], *this);
                        EndTransfer();
                    }
                    for (size_t i = 1; i < data.size(); ++i)
                        Transfer(data[i], "data");
                }
            }
            else
            {
                for (auto& element : data)
                    Transfer(element, "data");
            }
        }
        EndArrayTransfer();
    }

    void TransferPPtr(InstanceID& id);
    // Typeless bytes: the stored count (0 when absent), then the bytes.
    void BeginTypelessData(const char* name, int32_t& count);
    void ReadTypelessData(int32_t count, void* destination);
    template <typename ByteArray>
    void TransferTypelessData(ByteArray& bytes, const char* name, TransferMetaFlags meta = 0)
    {
        int32_t count = 0;
        BeginTypelessData(name, count);
        if (m_TypelessPosition == UINT64_MAX)
            return;
        bytes.resize(static_cast<size_t>(count));
        ReadTypelessData(count, count ? &bytes[0] : nullptr);
    }

    template <typename T> static void SwapBytes(T& value)
    {
        if constexpr (sizeof(T) == 2)
        {
            uint16_t v;
            memcpy(&v, &value, 2);
            v = __builtin_bswap16(v);
            memcpy(&value, &v, 2);
        }
        else if constexpr (sizeof(T) == 4)
        {
            uint32_t v;
            memcpy(&v, &value, 4);
            v = __builtin_bswap32(v);
            memcpy(&value, &v, 4);
        }
        else if constexpr (sizeof(T) == 8)
        {
            uint64_t v;
            memcpy(&v, &value, 8);
            v = __builtin_bswap64(v);
            memcpy(&value, &v, 8);
        }
    }

private:
    struct NodeEntry
    {
        uint32_t node;
        uint32_t cursor; // the child found last (none yet: kNone): the next search starts there
        uint64_t position;
        uint64_t cursorPosition;
        // The position after the cursor's data (after its alignment) where the
        // read of it showed it, else kUnknownEnd: the next sibling starts there.
        uint64_t cursorEnd;
        const char* requestedType;
        int expectedVersion;
    };
    struct ArrayEntry
    {
        int32_t index;
        int64_t cachedPosition;
        int32_t cachedIndex;
        int32_t count;
    };

    template <typename T> void ReadBasicValue(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t b = 0;
            ReadBasicData(b);
            data = b != 0;
        }
        else
            ReadBasicData(data);
    }
    int BeginTransferSlow(const char* name, const char* typeName, ConversionFunction* converter,
                          bool callerReadsChildren);
    // Closes the field opened last; `end` is the position after its data
    // where the caller knows it (an array of fixed-size elements).
    void CloseNode(uint64_t end);
    // The position after a stored node's data starting at `position`.
    uint64_t SkipNode(uint32_t node, uint64_t position);
    // The position of `child` of the node open at `parentPosition`, walking
    // from `from` (a sibling before it, at `fromPosition`) where no fixed
    // offset is known.
    uint64_t ChildPosition(uint32_t from, uint64_t fromPosition, uint32_t child, uint64_t parentPosition);
    // A child whose earlier siblings all have a fixed size: its place is
    // known, and the skipped siblings reaching past the object is the same
    // fault a walk over them reports.
    uint64_t FixedChildPosition(uint32_t child, uint64_t parentPosition)
    {
        uint64_t position = parentPosition + static_cast<uint64_t>((*m_Plan)[child].offset);
        if (position > m_RangeEnd)
            MarkCorrupt();
        return position;
    }
    void MarkCorrupt();

    TransferFlags m_Flags;
    MemoryLabel m_Label;
    MemoryLabel m_StackLabel;
    BlockCacheReader m_Reader;
    const TypeTree* m_Tree;
    const TypeTreeReadPlan* m_Plan;
    TypeTreeReadPlan* m_OwnedPlan = nullptr;
    uint64_t m_RootPosition = 0;
    uint64_t m_ObjectSize = 0;
    uint64_t m_RangeEnd = 0;
    uint64_t m_TypelessPosition = UINT64_MAX;
    ConvertingReadStack<NodeEntry> m_Nodes;
    ConvertingReadStack<ArrayEntry> m_Arrays;
    bool m_DidReadLastField = false;
    bool m_Corrupt = false;
};
