/*
 * Turns a pair of type trees into a flat list of byte operations and runs that list over stored
 * objects. Compile walks both trees together from their roots: CompileNode emits operations for
 * what the class reads, CompileSkip for stored data it does not, and a mismatch abandons the whole
 * program. Run then executes the list through RunOps, with a State holding the read position, the
 * write position and the growing output buffer. Array bodies sit inline after their array
 * operation, so RunOps calls itself on that slice once per element. Run returns false until a
 * Compile has succeeded.
 */
#include "engine/transfer/StoredLayoutProgram.h"

#include <cstring>

#include "engine/transfer/ConvertingReadTransfer.h"
#include "engine/transfer/TransferFlags.h"

namespace
{
// Larger stored sizes are not trusted to be copied as one piece.
constexpr int32_t kLargestPlainCopy = 1 << 28;

// The index after the last descendant of `index`.
uint32_t SubtreeEnd(const TypeTree& tree, uint32_t index)
{
    // Nodes lie in pre-order, so the descendants are the unbroken run of deeper nodes that
    // follows. With depths 0, 1, 2, 2, 1 the call for index 1 stops at index 4.
    uint8_t depth = tree.GetNode(index).depth;
    uint32_t end = index + 1;
    while (end < tree.GetNodeCount() && tree.GetNode(end).depth > depth)
        ++end;
    return end;
}

bool IsArrayNode(const TypeTreeNode& n)
{
    return (n.typeFlags & 1) != 0;
}

// A node whose bytes are one fixed-size piece with no alignment inside.
bool IsPlain(const TypeTreeNode& n)
{
    // A negative byteSize fails, but zero passes, so callers that cannot take an empty node test
    // for it. The node's own kAlignAfter is not looked at, which leaves the padding after it to
    // the caller.
    return n.byteSize >= 0 && n.byteSize <= kLargestPlainCopy && (n.metaFlags & kHasAlignedChild) == 0;
}

// The same type, version and array kind (a structure's size follows from its fields).
bool SameKind(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& x = a.GetNode();
    const TypeTreeNode& y = b.GetNode();
    return x.version == y.version && IsArrayNode(x) == IsArrayNode(y) && strcmp(a.Type(), b.Type()) == 0;
}

bool SameNode(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& x = a.GetNode();
    const TypeTreeNode& y = b.GetNode();
    return SameKind(a, b) && x.byteSize == y.byteSize && (x.metaFlags & kAlignAfter) == (y.metaFlags & kAlignAfter);
}

// Whether the two subtrees hold the same nodes in the same order.
bool SameSubtree(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTree& ta = *a.GetTree();
    const TypeTree& tb = *b.GetTree();
    uint32_t ea = SubtreeEnd(ta, a.GetIndex());
    uint32_t eb = SubtreeEnd(tb, b.GetIndex());
    // Equal node counts let the loop below bound only i, as j reaches its own end in the same
    // step.
    if (ea - a.GetIndex() != eb - b.GetIndex())
        return false;
    for (uint32_t i = a.GetIndex(), j = b.GetIndex(); i < ea; ++i, ++j)
    {
        TypeTreeIterator x(&ta, i), y(&tb, j);
        // Depths are compared relative to each subtree's top, since the same type can sit at depth
        // 2 in one tree and 3 in the other.
        if (ta.GetNode(i).depth - a.GetNode().depth != tb.GetNode(j).depth - b.GetNode().depth)
            return false;
        // The subtree's own name and alignment are the caller's to compare.
        if (i == a.GetIndex() ? !(SameKind(x, y) && ta.GetNode(i).byteSize == tb.GetNode(j).byteSize)
                              : !SameNode(x, y) || strcmp(x.Name(), y.Name()) != 0)
            return false;
    }
    return true;
}
} // namespace

// The cursors of one Run. `in` never passes `size`, so `size - in` cannot wrap, and the bounds
// checks are written against it. `outSize` counts the bytes written, while `outCapacity` is the
// buffer's actual length.
struct StoredLayoutProgram::State
{
    const uint8_t* source;
    uint64_t size;
    uint64_t filePosition;
    uint64_t in;
    uint8_t* out;
    uint64_t outSize;
    uint64_t outCapacity;
    dynamic_array<uint8_t>* buffer;

    uint8_t* Reserve(uint64_t bytes)
    {
        // Grows to double the capacity or to the exact need, whichever is larger: with capacity
        // 100 and 90 bytes used, a request for 20 gives 200 and one for 150 gives 240. Growth may
        // move the storage, so `out` is fetched again and a pointer from an earlier call must not
        // be kept. outSize is left for the caller to advance.
        if (outSize + bytes > outCapacity)
        {
            uint64_t capacity = outCapacity * 2 > outSize + bytes ? outCapacity * 2 : outSize + bytes;
            buffer->resize_uninitialized(static_cast<size_t>(capacity), true);
            out = buffer->data();
            outCapacity = capacity;
        }
        return out + outSize;
    }
};

StoredLayoutProgram::StoredLayoutProgram(MemoryLabel label) : m_Ops(label) {}

void StoredLayoutProgram::AddCopy(uint32_t bytes)
{
    if (bytes == 0)
        return;
    if (!m_Ops.empty() && m_Ops.back().kind == kCopy)
    {
        m_Ops.back().a += bytes;
        return;
    }
    m_Ops.push_back({kCopy, bytes, 0});
}

bool StoredLayoutProgram::Compile(const TypeTree& stored, const TypeTree& current)
{
    m_Ops.clear();
    m_Valid = false;
    // CompileNode does not compare the names of the two nodes it is given, so the roots' names are
    // checked here.
    TypeTreeIterator s = stored.Root(), c = current.Root();
    if (s.IsNull() || c.IsNull() || strcmp(s.Name(), c.Name()) != 0)
        return false;
    if (!CompileNode(s, c, true))
    {
        m_Ops.clear();
        return false;
    }
    m_Valid = true;
    return true;
}

bool StoredLayoutProgram::CompileSkip(const TypeTreeIterator& stored)
{
    const TypeTreeNode& n = stored.GetNode();
    if (IsPlain(n))
    {
        if (n.byteSize > 0)
            m_Ops.push_back({kSkip, static_cast<uint32_t>(n.byteSize), 0});
    }
    else if (IsArrayNode(n))
    {
        TypeTreeIterator size = stored.FirstChild();
        TypeTreeIterator element = size ? size.NextSibling() : TypeTreeIterator();
        // RunOps reads a count of exactly four bytes and goes straight on to the elements, so a
        // count of another size or with padding after it cannot be expressed.
        if (!size || !element || size.GetNode().byteSize != 4 || (size.GetNode().metaFlags & kAlignAfter))
            return false;
        // The slot is remembered by index because compiling the element appends to m_Ops and can
        // move its storage.
        size_t at = m_Ops.size();
        m_Ops.push_back({kSkipArray, 0, 0});
        // Nothing is skipped element by element whose elements take no bytes.
        if (IsPlain(element.GetNode()) && element.GetNode().byteSize == 0)
            return false;
        const TypeTreeNode& e = element.GetNode();
        // Unpadded elements of fixed size are passed over in one step through `b`. Otherwise the
        // element's operations follow inline and `a` counts them: a 1-byte element with
        // kAlignAfter yields kSkip and kAlignIn, so `a` is 2.
        if (IsPlain(e) && (e.metaFlags & kAlignAfter) == 0 && e.byteSize > 0)
            m_Ops[at].b = static_cast<uint32_t>(e.byteSize);
        else
        {
            if (!CompileSkip(element))
                return false;
            m_Ops[at].a = static_cast<uint32_t>(m_Ops.size() - at - 1);
        }
    }
    else
    {
        for (TypeTreeIterator child = stored.FirstChild(); child; child = child.NextSibling())
            if (!CompileSkip(child))
                return false;
    }
    if (n.metaFlags & kAlignAfter)
        m_Ops.push_back({kAlignIn, 0, 0});
    return true;
}

bool StoredLayoutProgram::CompileNode(const TypeTreeIterator& stored, const TypeTreeIterator& current, bool root)
{
    if (!SameKind(stored, current))
        return false;
    const TypeTreeNode& sn = stored.GetNode();
    const TypeTreeNode& cn = current.GetNode();
    if (IsPlain(sn) && SameSubtree(stored, current))
        AddCopy(static_cast<uint32_t>(sn.byteSize));
    else if (IsArrayNode(sn))
    {
        TypeTreeIterator ss = stored.FirstChild(), cs = current.FirstChild();
        TypeTreeIterator se = ss ? ss.NextSibling() : TypeTreeIterator();
        TypeTreeIterator ce = cs ? cs.NextSibling() : TypeTreeIterator();
        // Both sides must be exactly a 4-byte count and one element node, with no padding between
        // them, because kArray copies the count and starts on the elements at once.
        if (!ss || !cs || !se || !ce || !SameSubtree(ss, cs) || ss.GetNode().byteSize != 4 ||
            ((ss.GetNode().metaFlags | cs.GetNode().metaFlags) & kAlignAfter) != 0 ||
            strcmp(se.Name(), ce.Name()) != 0 || ce.NextSibling() || se.NextSibling())
            return false;
        // Every element leaves at least one byte in the rewritten layout, so
        // the binary read's check of a count against the bytes left holds.
        if (ce.GetNode().byteSize == 0)
            return false;
        size_t at = m_Ops.size();
        m_Ops.push_back({kArray, 0, 0});
        const TypeTreeNode& e = se.GetNode();
        // Copying in bulk needs elements unpadded on both sides. If just the stored side pads a
        // 1-byte element, the body is kCopy 1 and kAlignIn, and three elements stored in 12 bytes
        // from a multiple of 4 shrink to 3 bytes.
        if (IsPlain(e) && ((e.metaFlags | ce.GetNode().metaFlags) & kAlignAfter) == 0 && e.byteSize > 0 &&
            SameSubtree(se, ce))
            m_Ops[at].b = static_cast<uint32_t>(e.byteSize);
        else
        {
            if (!CompileNode(se, ce, false))
                return false;
            m_Ops[at].a = static_cast<uint32_t>(m_Ops.size() - at - 1);
        }
    }
    else if (!current.FirstChild() || !stored.FirstChild())
        return false; // a basic value stored with another size
    else
    {
        // Fields in stored order; each field of the class is found by its
        // name, or by a name it was stored under before.
        TypeTreeIterator next = stored.FirstChild();
        for (TypeTreeIterator c = current.FirstChild(); c; c = c.NextSibling())
        {
            TypeTreeIterator found;
            int matches = 0;
            // The scan does not stop at the first hit, so a name stored twice is counted and
            // refused below. Earlier names are tried only when the current one is not stored.
            for (TypeTreeIterator s = stored.FirstChild(); s; s = s.NextSibling())
                if (strcmp(s.Name(), c.Name()) == 0)
                {
                    if (!found)
                        found = s;
                    ++matches;
                }
            if (!found)
                for (TypeTreeIterator s = stored.FirstChild(); s; s = s.NextSibling())
                    if (IsRenamedField(current.Type(), c.Name(), s.Name()))
                    {
                        if (!found)
                            found = s;
                        ++matches;
                    }
            if (matches != 1)
                return false;
            // A field stored before one already placed: not in stored order.
            bool ahead = false;
            // `next` is the first stored field not yet consumed and only moves forward, because
            // the operations read the stored bytes once from front to back. With b, a stored and
            // a, b wanted, placing a moves `next` past the end, b is no longer ahead and the
            // compile fails.
            for (TypeTreeIterator s = next; s; s = s.NextSibling())
                if (s == found)
                    ahead = true;
            if (!ahead)
                return false;
            for (; !(next == found); next = next.NextSibling())
                if (!CompileSkip(next))
                    return false;
            if (!CompileNode(found, c, false))
                return false;
            next = found.NextSibling();
        }
        // Stored fields after the last one the class reads are passed over,
        // except at the end of the object where nothing follows.
        if (!root)
            for (; next; next = next.NextSibling())
                if (!CompileSkip(next))
                    return false;
    }
    // The two alignments are independent: the stored one moves the read position and the class's
    // one pads the output, so a flag on one side alone emits one operation.
    if (sn.metaFlags & kAlignAfter)
        m_Ops.push_back({kAlignIn, 0, 0});
    if (cn.metaFlags & kAlignAfter)
        m_Ops.push_back({kAlignOut, 0, 0});
    return true;
}

bool StoredLayoutProgram::Run(const uint8_t* source, uint64_t size, uint64_t filePosition,
                              dynamic_array<uint8_t>& out) const
{
    if (!m_Valid)
        return false;
    // The length `out` already has serves as the starting capacity, so a buffer reused for several
    // objects stops growing once it is large enough. After a failure it may hold partial data and
    // must not be read.
    State state{source, size, filePosition, 0, out.data(), 0, out.size(), &out};
    if (!RunOps(state, 0, static_cast<uint32_t>(m_Ops.size())))
        return false;
    // Stored bytes left unread are no error, since Compile emits nothing for the root's trailing
    // fields.
    out.resize_uninitialized(static_cast<size_t>(state.outSize), true);
    return true;
}

bool StoredLayoutProgram::RunOps(State& state, uint32_t first, uint32_t count) const
{
    const Op* op = m_Ops.data() + first;
    const Op* end = op + count;
    for (; op != end; ++op)
    {
        switch (op->kind)
        {
        case kCopy:
            if (op->a > state.size - state.in)
                return false;
            memcpy(state.Reserve(op->a), state.source + state.in, op->a);
            state.outSize += op->a;
            state.in += op->a;
            break;
        case kSkip:
            if (op->a > state.size - state.in)
                return false;
            state.in += op->a;
            break;
        case kAlignIn:
        {
            // Rounded up by position in the file, not in the object: an object at filePosition 6
            // with 3 bytes read is at 9 and moves on 3 bytes to 12.
            uint64_t position = state.filePosition + state.in;
            uint64_t aligned = (position + 3) & ~uint64_t(3);
            if (aligned - position > state.size - state.in)
                return false;
            state.in += aligned - position;
            break;
        }
        case kAlignOut:
        {
            // Output alignment counts from the start of `out`: after 5 bytes the padding is 3,
            // after 8 it is 0. The bytes are zeroed because the buffer grows uninitialized.
            uint64_t pad = (4 - (state.outSize & 3)) & 3;
            memset(state.Reserve(pad), 0, pad);
            state.outSize += pad;
            break;
        }
        case kArray:
        case kSkipArray:
        {
            int32_t elements;
            if (state.size - state.in < 4)
                return false;
            memcpy(&elements, state.source + state.in, 4);
            state.in += 4;
            // A negative count, or one above the number of bytes left, is refused before it can
            // drive the loop or size a copy.
            if (elements < 0 || static_cast<uint64_t>(elements) > state.size - state.in)
                return false;
            if (op->kind == kArray)
            {
                memcpy(state.Reserve(4), &elements, 4);
                state.outSize += 4;
            }
            if (op->b > 0)
            {
                uint64_t bytes = static_cast<uint64_t>(elements) * op->b;
                if (bytes > state.size - state.in)
                    return false;
                if (op->kind == kArray)
                {
                    memcpy(state.Reserve(bytes), state.source + state.in, bytes);
                    state.outSize += bytes;
                }
                state.in += bytes;
            }
            else
            {
                uint32_t body = static_cast<uint32_t>(op - m_Ops.data()) + 1;
                for (int32_t i = 0; i < elements; ++i)
                    if (!RunOps(state, body, op->a))
                        return false;
            }
            // Steps over the inline body, which must also happen when the count is 0. With `b` in
            // use `a` is 0 and nothing is stepped over.
            op += op->a;
            break;
        }
        }
    }
    return true;
}
