/*
 * Reads an object whose stored layout, described by a type tree, may differ from the fields the
 * program asks for. TypeTreeReadPlan flattens the tree into nodes with child and sibling links,
 * and with offsets where they can be known in advance. The transfer keeps a stack of open nodes:
 * BeginTransferSlow finds a requested field among the children of the top node and pushes it, and
 * CloseNode pops it and tells the parent where it ended. SkipNode steps over stored data of
 * variable size. Type mismatches are answered from the converter registry, and a corrupt object
 * stops further searching until SetupRead or Rebind.
 */
#include "engine/transfer/ConvertingReadTransfer.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

// --- registries ----------------------------------------------------------------------
namespace
{
struct ConverterEntry
{
    // Both names are kept as pointers and compared as text, so the strings must outlive the
    // registry, as literals do.
    const char* stored;
    const char* requested;
    ConversionFunction function;
};
struct RenameEntry
{
    // The class that owns the field, the name the code asks for and the name found in the stored
    // tree. These are kept by pointer too.
    const char* type;
    const char* current;
    const char* old;
};

// Filled during start-up before any loading, read only afterwards.
dynamic_array<ConverterEntry>& Converters()
{
    // Built on the first call, so a registration made during static initialization finds the list
    // ready.
    static dynamic_array<ConverterEntry> s(kMemSerialization);
    return s;
}
dynamic_array<RenameEntry>& Renames()
{
    static dynamic_array<RenameEntry> s(kMemSerialization);
    return s;
}

// Reads the value as the stored type S and writes it to data as R. Integers that do not fit are
// cut to the width: a stored int of 300 becomes 44 as UInt8, but true as bool.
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

// Writes the pointer that ResolveStoredClassID returns, not the stored number, to data. The ID
// that stands for no class gives null without a lookup.
template <typename S> void ConvertClassID(void* data, ConvertingReadTransfer& transfer)
{
    S stored{};
    transfer.ReadBasicData(stored);
    const void* record = nullptr;
    // An unsigned 16-bit 0xFFFF widens to 65535, not -1, so it has its own test. The other types
    // reach -1 through int32_t: an int16_t of -1 by sign extension, a uint32_t of 0xFFFFFFFF by
    // the cast.
    bool none = std::is_same_v<S, uint16_t> ? stored == static_cast<S>(0xFFFF)
                                            : static_cast<int64_t>(static_cast<int32_t>(stored)) == -1;
    if (!none)
        record = ResolveStoredClassID(static_cast<int32_t>(stored));
    memcpy(data, &record, sizeof(record));
}

// S must have the width and sign of the type that storedName stands for, because ConvertValue
// reads the stored value as an S.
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
    // A type pair has one function: registering it again replaces the old one, so repeating
    // RegisterBuiltinConverters adds no entries.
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

// Null means that this exact pair has no converter. BeginTransferSlow hands that null on, so its
// callers must test for it.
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
    // From this set, float can be read from double or int, and double from float alone; a stored
    // UInt8 requested as float finds no converter here.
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

// The old name comes before the current one here, while IsRenamedField takes the current name
// first. All are plain char pointers, so the compiler does not notice a swap.
void RegisterFieldRename(const char* typeName, const char* oldName, const char* currentName)
{
    // The old names of a field are a set: a class registered again adds nothing.
    if (IsRenamedField(typeName, currentName, oldName))
        return;
    Renames().push_back({typeName, currentName, oldName});
}

// Chains are not followed: with a renamed to b and b renamed to c, a request for c finds a stored
// a only if that pair was registered as well.
bool IsRenamedField(const char* typeName, const char* currentName, const char* storedName)
{
    // The type comes from what the caller requested for the parent field, and strcmp cannot take
    // null.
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

// --- the prepared tree -------------------------------------------------------------

TypeTreeReadPlan::TypeTreeReadPlan(const TypeTree& tree, MemoryLabel label) : m_Tree(&tree), m_Nodes(label)
{
    size_t count = tree.GetNodeCount();
    // The nodes start uninitialized, so the passes below have to fill them: wantsEnd in the second
    // pass, the other fields in the first.
    m_Nodes.resize_uninitialized(count);
    // The last node seen at each depth with no shallower node after it: the
    // node a later one at the same depth is the next sibling of.
    uint32_t last[256];
    // Entries of last beyond deepest hold no value yet and must not be read.
    int deepest = -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& n = tree.GetNode(i);
        Node& p = m_Nodes[i];
        p.name = tree.GetString(n.fieldNameOffset);
        p.type = tree.GetString(n.typeNameOffset);
        // A parent is stored directly before its children, so only the very next node can be the
        // first child.
        p.firstChild = (i + 1 < count && tree.GetNode(i + 1).depth == n.depth + 1) ? i + 1 : kNone;
        p.nextSibling = kNone;
        p.byteSize = n.byteSize;
        p.metaFlags = n.metaFlags;
        p.isArray = n.typeFlags != 0;
        // Padding depends on where a node lands, so a node that is aligned afterwards or has an
        // aligned child is not fixed, even when its byte size is known.
        p.fixedSize = n.byteSize >= 0 && (n.metaFlags & (kAlignAfter | kHasAlignedChild)) == 0;
        p.offset = -1;
        p.nextNameDiffers = 1;
        p.matchedName = nullptr;
        p.comparedType = nullptr;
        p.typeEqual = 0;
        int d = n.depth;
        // This node closes everything deeper. Without the reset, a child of one struct would be
        // linked as the sibling of a child of an earlier struct.
        for (int k = d + 1; k <= deepest; ++k)
            last[k] = kNone;
        if (d <= deepest && last[d] != kNone)
        {
            Node& previous = m_Nodes[last[d]];
            previous.nextSibling = i;
            previous.nextNameDiffers = !TypeTreeNamesEqual(previous.name, p.name);
            // Offsets count from the parent's start and are known only while everything before is
            // fixed. For an int, a string and another int they are 0, 4 and -1: the last one has
            // to be located while reading.
            if (previous.offset >= 0 && previous.fixedSize)
                p.offset = previous.offset + previous.byteSize;
        }
        else
            p.offset = 0; // a first child starts where its parent does
        // Where the depth jumps by more than one, the levels between have no node; clearing them
        // keeps later nodes from linking to garbage.
        for (int k = deepest + 1; k < d; ++k)
            last[k] = kNone;
        last[d] = i;
        if (d > deepest)
            deepest = d;
    }
    // The root has no parent to be placed in.
    if (count)
        m_Nodes[0].offset = 0;
    // Parents come before their children: one pass in order, with the chain
    // of open parents, decides which nodes' ends the read should learn.
    // Only a hint: a wrong answer costs a walk or a needless end, never a
    // wrong place (a malformed tree's depths may skip a level).
    uint32_t parents[256] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        int d = tree.GetNode(i).depth;
        parents[d] = i;
        Node& p = m_Nodes[i];
        p.wantsEnd = 0;
        if (d == 0)
            continue;
        const Node& parent = m_Nodes[parents[d - 1]];
        if (parent.isArray)
            continue; // an array's end comes from its count
        // A node's end is needed when the next sibling has no offset. A last child ends where its
        // parent does, apart from padding, so it takes over the parent's need.
        if (p.nextSibling != kNone)
            p.wantsEnd = m_Nodes[p.nextSibling].offset < 0;
        else
            p.wantsEnd = parent.wantsEnd;
    }
}

// Bounds of the program image from the start of its code to the start of its
// writable data: code, read-only constants and tables the loader fills before
// the program starts. Weak: where the linker does not provide them, no name is
// taken to be in the image and names are compared as text.
extern "C" const char __executable_start[] __attribute__((weak));
extern "C" const char __data_start[] __attribute__((weak));

bool TypeTreeReadPlan::IsProgramImageText(const char* text)
{
    const char* begin = __executable_start;
    const char* end = __data_start;
    if (begin == nullptr || end == nullptr || end <= begin)
        return false;
    // Compared as integers, because the order of pointers into unrelated objects is unspecified in
    // C++.
    uintptr_t p = reinterpret_cast<uintptr_t>(text);
    return p >= reinterpret_cast<uintptr_t>(begin) && p < reinterpret_cast<uintptr_t>(end);
}

bool TypeTreeReadPlan::MatchNameSlow(const Node& n, const char* name)
{
    if (!TypeTreeNamesEqual(n.name, name))
        return false;
    // Only text in the program image is remembered by address, since its address and content stay
    // the same for the whole run. A buffer elsewhere could later hold another name at the same
    // address.
    if (IsProgramImageText(name))
        n.matchedName = name;
    return true;
}

bool TypeTreeReadPlan::MatchTypeSlow(const Node& n, const char* typeName)
{
    bool equal = TypeTreeNamesEqual(n.type, typeName);
    // Here a mismatch is remembered as well as a match, so typeEqual means something only together
    // with the pointer in comparedType.
    if (IsProgramImageText(typeName))
    {
        n.comparedType = typeName;
        n.typeEqual = equal;
    }
    return equal;
}

// --- the transfer ----------------------------------------------------------------------

ConvertingReadTransfer::ConvertingReadTransfer(TransferFlags flags, MemoryLabel label, const TypeTree& storedTree,
                                               MemoryLabel stackLabel, const TypeTreeReadPlan* plan)
    : m_Flags(flags), m_Label(label), m_StackLabel(stackLabel), m_Tree(&storedTree), m_Plan(plan), m_Nodes(stackLabel),
      m_Arrays(stackLabel)
{
    // A plan fits only the tree it was built from, which is compared by address. Otherwise the
    // transfer builds its own plan and owns it until Rebind or destruction; a plan passed in stays
    // the caller's.
    if (m_Plan == nullptr || &m_Plan->GetTree() != &storedTree)
    {
        m_OwnedPlan = NewWithLabel(TypeTreeReadPlan, stackLabel, storedTree, stackLabel);
        m_Plan = m_OwnedPlan;
    }
    m_Nodes.reserve(16);
    m_Arrays.reserve(16);
}

ConvertingReadTransfer::~ConvertingReadTransfer()
{
    DeleteWithLabel(m_OwnedPlan, m_StackLabel);
}

void ConvertingReadTransfer::Rebind(TransferFlags flags, MemoryLabel label, const TypeTreeReadPlan& plan)
{
    m_Flags = flags;
    m_Label = label;
    // The pointer is cleared after the delete so that the destructor does not free the plan again.
    // The new plan is borrowed and must stay alive while it is in use.
    DeleteWithLabel(m_OwnedPlan, m_StackLabel);
    m_OwnedPlan = nullptr;
    m_Plan = &plan;
    // Tree and plan must change together: a node index taken from the plan is also used to look up
    // versions in the tree.
    m_Tree = &plan.GetTree();
    m_TypelessPosition = UINT64_MAX;
    // With no open nodes, the next field request starts at the root again. SetupRead still has to
    // supply the new range.
    m_Nodes.clear();
    m_Arrays.clear();
    m_DidReadLastField = false;
    m_Corrupt = false;
}

// Must run before the root is opened, since BeginTransferSlow places the root entry at
// m_RootPosition. Open nodes are not cleared here; Rebind does that.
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
    // Both marks are needed: m_Corrupt stops the searches and walks of this class, while the
    // failed reader gives zeros to reads that still follow.
    m_Corrupt = true;
    m_Reader.Fail();
}

// Returns the position after a node, reading nothing but array counts. For 5 single-byte elements
// at position 100 with padding after them, the count ends at 104, the elements at 109, and the
// result is 112.
uint64_t ConvertingReadTransfer::SkipNode(uint32_t node, uint64_t position)
{
    if (m_Corrupt)
        return position;
    const TypeTreeReadPlan::Node& n = (*m_Plan)[node];
    if (n.byteSize < 0 || (n.metaFlags & kHasAlignedChild))
    {
        if (n.isArray)
        {
            int32_t count = 0;
            if (position + 4 > m_RangeEnd)
            {
                MarkCorrupt();
                return position;
            }
            // This moves the reader's cursor, so code that reads a value after a walk has to go by
            // position, not by where the cursor stood.
            m_Reader.ReadValueAt(count, position);
            if (ConvertEndianess())
                SwapBytes(count);
            position += 4;
            // The first child of an array is its count; the sibling after it describes an element.
            uint32_t size = n.firstChild;
            uint32_t element = size != TypeTreeReadPlan::kNone ? (*m_Plan)[size].nextSibling : TypeTreeReadPlan::kNone;
            // Stored counts are untrusted: no count may reach past the object.
            if (count < 0 || static_cast<uint64_t>(count) > m_RangeEnd - position)
            {
                MarkCorrupt();
                return position;
            }
            if (element != TypeTreeReadPlan::kNone && count > 0)
            {
                const TypeTreeReadPlan::Node& e = (*m_Plan)[element];
                // Fixed elements are passed with one multiplication. Others may differ in size
                // from one to the next and are walked one at a time.
                if (e.fixedSize)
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
            for (uint32_t child = n.firstChild; child != TypeTreeReadPlan::kNone && !m_Corrupt;
                 child = (*m_Plan)[child].nextSibling)
                position = SkipNode(child, position);
        }
    }
    else
        position += static_cast<uint64_t>(n.byteSize);
    if (n.metaFlags & kAlignAfter)
        position = (position + 3) & ~uint64_t(3);
    // Tested after each node, so a walk stops at the first one that runs past the object.
    if (position > m_RangeEnd)
        MarkCorrupt();
    return position;
}

// Finds where child starts. Unless its offset is fixed, from must be child itself or an earlier
// sibling and fromPosition the place where from starts, because the siblings between them are
// skipped one after another.
uint64_t ConvertingReadTransfer::ChildPosition(uint32_t from, uint64_t fromPosition, uint32_t child,
                                               uint64_t parentPosition)
{
    if ((*m_Plan)[child].offset >= 0)
        return FixedChildPosition(child, parentPosition);
    uint64_t position = fromPosition;
    for (uint32_t it = from; it != child && it != TypeTreeReadPlan::kNone && !m_Corrupt; it = (*m_Plan)[it].nextSibling)
        position = SkipNode(it, position);
    return position;
}

// Opens the field called name inside the top node. Every result but kNotFound leaves an entry on
// m_Nodes that the caller must close, including kFoundOtherType without a converter; kNotFound
// leaves none.
int ConvertingReadTransfer::BeginTransferSlow(const char* name, const char* typeName, ConversionFunction* converter,
                                              bool callerReadsChildren)
{
    m_DidReadLastField = false;
    if (converter)
        *converter = nullptr;
    if (m_Corrupt)
        return kNotFound;

    const TypeTreeReadPlan& plan = *m_Plan;
    if (m_Nodes.empty())
    {
        if (plan.empty())
            return kNotFound;
        // A root with another name is logged but still opened, and its type is not compared.
        if (!plan.NameMatches(0, name))
            LogReport("name != m_OldBaseType.Name()", 0, __FILE__, __LINE__, kLogModeError);
        m_Nodes.push_back({0, TypeTreeReadPlan::kNone, m_RootPosition, m_RootPosition, kUnknownEnd, typeName, 1});
        return kFound;
    }

    NodeEntry& current = m_Nodes.back();
    const TypeTreeReadPlan::Node& parent = plan[current.node];
    uint32_t found = TypeTreeReadPlan::kNone;
    uint64_t foundPosition = 0;
    // Fields are asked for in stored order almost always: the sibling after
    // the field found last is tried first (it is the search's answer when
    // the two names differ), then the search runs from the field found last,
    // then from the first.
    // Before the first request the search starts at the first child.
    uint32_t cursor = current.cursor;
    uint64_t cursorPosition = current.cursorPosition;
    uint32_t candidate = parent.firstChild;
    // Neighbours with the same name switch the shortcut off: it would jump to the second one,
    // while the search below starts at the cursor and finds the first again.
    if (cursor == TypeTreeReadPlan::kNone)
        cursor = parent.firstChild;
    else
        candidate = plan[cursor].nextNameDiffers ? plan[cursor].nextSibling : TypeTreeReadPlan::kNone;
    if (candidate != TypeTreeReadPlan::kNone && plan.NameMatches(candidate, name))
    {
        found = candidate;
        // Tried from cheap to costly: the fixed offset, the end CloseNode recorded for the field
        // before, then a walk. Inside an array that end may be the end of a single element, so it
        // is not used there.
        if (plan[candidate].offset >= 0)
            foundPosition = FixedChildPosition(candidate, current.position);
        else if (current.cursorEnd != kUnknownEnd && candidate != cursor && !parent.isArray)
            foundPosition = current.cursorEnd;
        else
            foundPosition = ChildPosition(cursor, cursorPosition, candidate, current.position);
    }
    else
    {
        // Starts at the cursor itself, so the same node can be requested repeatedly, as array
        // elements are.
        for (uint32_t it = cursor; it != TypeTreeReadPlan::kNone; it = plan[it].nextSibling)
        {
            if (plan.NameMatches(it, name))
            {
                found = it;
                foundPosition = ChildPosition(cursor, cursorPosition, it, current.position);
                break;
            }
        }
    }
    if (found == TypeTreeReadPlan::kNone)
    {
        // Starts over to reach fields stored before the cursor. Old names are accepted only here,
        // once the forward search for the current name has failed.
        for (uint32_t it = parent.firstChild; it != TypeTreeReadPlan::kNone; it = plan[it].nextSibling)
        {
            if (plan.NameMatches(it, name) || IsRenamedField(current.requestedType, name, plan[it].name))
            {
                found = it;
                foundPosition = ChildPosition(parent.firstChild, current.position, it, current.position);
                break;
            }
        }
    }
    if (found == TypeTreeReadPlan::kNone || m_Corrupt)
        return kNotFound;

    // Updated before the push below, which may move the stack's memory and leave the reference
    // current dangling.
    current.cursor = found;
    // For array elements this stays the start of element 0; the index is applied to position
    // afterwards.
    current.cursorPosition = foundPosition;
    current.cursorEnd = kUnknownEnd;

    uint64_t position = foundPosition;
    const TypeTreeReadPlan::Node& n = plan[found];
    if (parent.isArray && found != parent.firstChild && !m_Arrays.empty())
    {
        ArrayEntry& array = m_Arrays.back();
        if (array.index >= array.count)
            return kNotFound;
        if (n.fixedSize)
            position = foundPosition + static_cast<uint64_t>(array.index) * static_cast<uint64_t>(n.byteSize);
        else
        {
            int32_t index = 0;
            position = foundPosition;
            // Walks on from the element opened last: opening element 3 after element 2 skips one
            // element instead of three, so reading in order does not start over each time.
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

    m_Nodes.push_back({found, TypeTreeReadPlan::kNone, position, position, kUnknownEnd, typeName, 1});
    // With callerReadsChildren the type names are not compared, so a field of another type still
    // counts as found.
    if (callerReadsChildren || plan.TypeMatches(found, typeName))
    {
        if (n.byteSize < 0)
            return kFound;
        return (n.metaFlags & (kAlignAfter | kHasAlignedChild)) ? kFound : kFoundFixedSize;
    }
    if (converter)
        *converter = ConverterRegistry::Find(n.type, typeName);
    return kFoundOtherType;
}

// After kFound the caller must call EndArrayTransfer, even when a corrupt count was turned into 0.
// After kNotFound the count is unchanged and there is nothing to close.
int ConvertingReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    if (BeginTransfer(name, typeName, nullptr, false) == kNotFound)
        return kNotFound;
    NodeEntry& entry = m_Nodes.back();
    // Copied now, because opening the count as a field may move the stack and invalidate entry.
    uint64_t arrayPosition = entry.position;
    int32_t stored = count;
    const TypeTreeReadPlan& plan = *m_Plan;
    uint32_t size = plan[entry.node].firstChild;
    if (!m_Corrupt && entry.cursor == TypeTreeReadPlan::kNone && plan[entry.node].isArray &&
        size != TypeTreeReadPlan::kNone && plan[size].fixedSize && plan[size].byteSize == 4 && plan[size].offset == 0 &&
        arrayPosition + 4 <= m_RangeEnd && plan.NameMatches(size, "size") && plan.TypeMatches(size, "int"))
    {
        // The count stored as a plain int in its usual place: read without
        // opening it as a field, leaving the array as opening it would.
        m_Reader.ReadValueAt(stored, arrayPosition);
        if (ConvertEndianess())
            SwapBytes(stored);
        // Leaves the cursor on the count, so the first request for an element finds it as the next
        // sibling.
        entry.cursor = size;
        entry.cursorPosition = arrayPosition;
        entry.cursorEnd = kUnknownEnd;
        m_DidReadLastField = true;
    }
    else
    {
        // The general way, for a count stored in another type or place. If it is missing or has no
        // converter, stored keeps the value the caller passed in.
        ConversionFunction converter = nullptr;
        int r = BeginTransfer("size", "int", &converter, false);
        if (r > 0)
            ReadBasicData(stored);
        else if (r == kFoundOtherType && converter)
            converter(&stored, *this);
        if (r != kNotFound)
            EndTransfer();
    }
    // The count may not exceed the bytes from the array's start to the object's end: an array at
    // 80 in an object ending at 100 may claim 20 at most. The inner choice keeps the subtraction
    // from wrapping.
    if (stored < 0 ||
        static_cast<uint64_t>(stored) > m_RangeEnd - (arrayPosition < m_RangeEnd ? arrayPosition : m_RangeEnd))
    {
        MarkCorrupt();
        stored = 0;
    }
    count = stored;
    // Begins at element 0 with no element position cached.
    m_Arrays.push_back({0, -1, 0x7FFFFFFF, stored});
    return kFound;
}

void ConvertingReadTransfer::EndArrayTransfer()
{
    uint64_t end = kUnknownEnd;
    if (!m_Arrays.empty())
    {
        // Elements of one fixed size end where the count says.
        const ArrayEntry& array = m_Arrays.back();
        const TypeTreeReadPlan& plan = *m_Plan;
        if (!m_Nodes.empty() && !m_Corrupt)
        {
            const NodeEntry& entry = m_Nodes.back();
            uint32_t size = plan[entry.node].firstChild;
            uint32_t element = size != TypeTreeReadPlan::kNone ? plan[size].nextSibling : TypeTreeReadPlan::kNone;
            // An array at 200 with elements from offset 4, holding 10 elements of 4 bytes, ends at
            // 200 + 4 + 40 = 244, however many of them the caller read.
            if (plan[entry.node].isArray && element != TypeTreeReadPlan::kNone && plan[element].fixedSize &&
                plan[element].offset >= 0)
                end = entry.position + static_cast<uint64_t>(plan[element].offset) +
                      static_cast<uint64_t>(array.count) * static_cast<uint64_t>(plan[element].byteSize);
        }
        m_Arrays.pop_back();
    }
    CloseNode(end);
}

// Passing kUnknownEnd asks for the end to be worked out here; if that fails too, the parent is
// told that it is unknown.
void ConvertingReadTransfer::CloseNode(uint64_t end)
{
    m_DidReadLastField = true;
    if (m_Nodes.empty())
        return;
    const NodeEntry& closed = m_Nodes.back();
    m_Nodes.pop_back();
    if (m_Nodes.empty())
        return;
    // The popped entry stays in the stack's memory until the next push.
    NodeEntry& parent = m_Nodes.back();
    // BeginTransferSlow takes cursorEnd as the end of the node the cursor is on, so the end of
    // another node must not be stored.
    if (parent.cursor != closed.node)
        return;
    // Where the closed field ends is known from its fixed size, from its
    // count of fixed-size elements, or from its last child's end when that
    // child was read; otherwise the next sibling is found by a walk.
    const TypeTreeReadPlan::Node& n = (*m_Plan)[closed.node];
    if (end == kUnknownEnd)
    {
        if (n.byteSize >= 0 && (n.metaFlags & kHasAlignedChild) == 0)
            end = closed.position + static_cast<uint64_t>(n.byteSize);
        else if (!n.isArray && closed.cursor != TypeTreeReadPlan::kNone &&
                 (*m_Plan)[closed.cursor].nextSibling == TypeTreeReadPlan::kNone)
            end = closed.cursorEnd;
    }
    // The ends found above leave out this node's own padding, so it is added here; the marker for
    // an unknown end is left as it is.
    if (end != kUnknownEnd && (n.metaFlags & kAlignAfter))
        end = (end + 3) & ~uint64_t(3);
    // An end past the object is dropped, so it is never handed out as the position of the next
    // field.
    parent.cursorEnd = end <= m_RangeEnd ? end : kUnknownEnd;
}

void ConvertingReadTransfer::SetVersion(int version)
{
    // Applies to the field opened last. An entry expects version 1 until this is called.
    if (!m_Nodes.empty())
        m_Nodes.back().expectedVersion = version;
}

bool ConvertingReadTransfer::IsStoredVersion(int version) const
{
    // Versions are looked up in the stored tree for the field opened last. With no field open,
    // this test and the two below answer false.
    return !m_Nodes.empty() && m_Tree->GetNode(m_Nodes.back().node).version == version;
}

bool ConvertingReadTransfer::IsStoredVersionAtMost(int version) const
{
    return !m_Nodes.empty() && m_Tree->GetNode(m_Nodes.back().node).version <= version;
}

bool ConvertingReadTransfer::IsCurrentVersion() const
{
    return !m_Nodes.empty() && m_Tree->GetNode(m_Nodes.back().node).version == m_Nodes.back().expectedVersion;
}

void ConvertingReadTransfer::TransferPPtr(InstanceID& id)
{
    if (m_Flags & kTransferFileReferences)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
        // A stored reference is a pair, and only both numbers together lead to the instance ID.
        id = FileReferenceToInstanceID(fileID, pathID);
    }
    else
    {
        // Here m_FileID carries the instance ID itself, and the path ID is read but dropped.
        // Starting from id keeps the old value if the transfer leaves fileID alone.
        int32_t fileID = id;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
        id = fileID;
    }
}

// Only locates the bytes and reports their count; ReadTypelessData copies them afterwards.
// UINT64_MAX in m_TypelessPosition means that no data was found.
void ConvertingReadTransfer::BeginTypelessData(const char* name, int32_t& count)
{
    m_TypelessPosition = UINT64_MAX;
    // BeginArrayTransfer keeps the count it is given when it cannot read one, so it has to start
    // at 0.
    count = 0;
    if (BeginArrayTransfer(name, "TypelessData", count) == kNotFound)
    {
        count = 0;
        return;
    }
    // Element 0 is opened just to learn where the bytes start, and closed again unread.
    if (count > 0 && BeginTransfer("data", "UInt8", nullptr, true) != kNotFound)
    {
        m_TypelessPosition = m_Nodes.back().position;
        EndTransfer();
    }
    else if (count == 0)
        m_TypelessPosition = 0;
    else
        count = 0;
    // The array was opened on every path that gets here, so it is closed even when its data was
    // not found.
    EndArrayTransfer();
}

void ConvertingReadTransfer::ReadTypelessData(int32_t count, void* destination)
{
    if (count <= 0 || destination == nullptr || m_TypelessPosition == UINT64_MAX)
        return;
    // The position is absolute, so this works after the array has been closed. The bytes are
    // copied as stored, with no endian swap, and a range outside the object fails the reader and
    // yields zeros.
    m_Reader.ReadAt(destination, m_TypelessPosition, static_cast<uint64_t>(count));
}
