/*
 * Grows the tree in pre-order with m_Current as the cursor: BeginTransfer opens a node below it
 * and moves down, EndTransfer adds the closed node's size to its parent and moves back up.
 * SetByteSize, SetVersion and Align act on the open node, so they belong between its begin and its
 * end. Field values are not read here; only their addresses are compared with the object's ranges.
 */
#include "engine/transfer/TypeTreeBuildTransfer.h"

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, const void* data,
                                          TransferMetaFlags meta)
{
    TypeTreeIterator node;
    if (!m_HasRoot)
    {
        // The tree must already hold a root; the first call fills it in instead of adding a node.
        node = m_Tree.Root();
        m_HasRoot = true;
        m_Tree.GetNode(node.GetIndex()).metaFlags = meta;
    }
    else
    {
        uint32_t parentFlags = m_Tree.GetNode(m_Current.GetIndex()).metaFlags;
        node = m_Tree.AddChild(m_Current);
        // Children inherit their parent's flags, but aligning after a node is that node's own property.
        m_Tree.GetNode(node.GetIndex()).metaFlags = ((parentFlags & ~kAlignAfter) | meta) & ~kHasAlignedChild;
    }
    uint32_t typeOffset = m_Tree.InternString(typeName);
    uint32_t nameOffset = m_Tree.InternString(name);
    TypeTreeNode& n = m_Tree.GetNode(node.GetIndex());
    n.typeNameOffset = typeOffset;
    n.fieldNameOffset = nameOffset;
    n.byteSize = 0;
    // A skipped node takes no number: three nodes with the middle one skipped get 0, -1 and 1.
    if ((n.metaFlags & kUnindexed) && (m_Flags & kTransferSkipIndexOfUnindexed))
        n.index = -1;
    else
        n.index = m_IndexCounter++;
    if (data && m_ObjectStart)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // With the object at 0x1000 and 0x40 bytes long, a field at 0x1010 gets offset 0x10. The
        // same distance into the second range gives 0x80000010.
        if (p >= m_ObjectStart && static_cast<size_t>(p - m_ObjectStart) < m_ObjectSize)
            m_Tree.SetByteOffset(node.GetIndex(), static_cast<uint32_t>(p - m_ObjectStart));
        else if (m_SecondStart && p >= m_SecondStart && static_cast<size_t>(p - m_SecondStart) < m_SecondSize)
            m_Tree.SetByteOffset(node.GetIndex(), static_cast<uint32_t>(p - m_SecondStart) | 0x80000000u);
    }
    m_Current = node;
}

void TypeTreeBuildTransfer::EndTransfer()
{
    TypeTreeIterator parent = m_Current.Parent();
    if (parent.IsNull())
        return;
    TypeTreeNode& closed = m_Tree.GetNode(m_Current.GetIndex());
    TypeTreeNode& p = m_Tree.GetNode(parent.GetIndex());
    // Children of 4 and 8 bytes make 12; one variable child turns the sum to -1, and later
    // children can't change it back.
    p.byteSize = (p.byteSize == -1 || closed.byteSize == -1) ? -1 : p.byteSize + closed.byteSize;
    if (closed.metaFlags & kHasAlignedChild)
        p.metaFlags |= kHasAlignedChild;
    m_Current = parent;
}

void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, const void*,
                                               TransferMetaFlags meta)
{
    BeginTransfer(name, typeName, nullptr, meta);
    m_Tree.GetNode(m_Current.GetIndex()).typeFlags = 1;
    BeginTransfer("size", "int", nullptr, 0);
    SetByteSize(4);
    EndTransfer();
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    SetByteSize(-1);
    EndTransfer();
}

void TypeTreeBuildTransfer::Align()
{
    // EndTransfer carries kHasAlignedChild on to the outer nodes, so this must run before the open
    // node is closed.
    TypeTreeIterator child = m_Current.FirstChild();
    if (child.IsNull())
        return;
    TypeTreeIterator last = child.LastChild();
    m_Tree.GetNode(last.GetIndex()).metaFlags |= kAlignAfter;
    m_Tree.GetNode(m_Current.GetIndex()).metaFlags |= kHasAlignedChild;
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    m_Tree.GetNode(m_Current.GetIndex()).version = static_cast<uint16_t>(version);
}

void TypeTreeBuildTransfer::TransferPPtr(InstanceID& id)
{
    // The locals only lend their types and the id is left alone: the tree describes a reference as
    // these two numbers.
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID", kHideInEditorMask);
    Transfer(pathID, "m_PathID", kHideInEditorMask);
}

void TypeTreeBuildTransfer::TransferTypelessDataNode(const char* name, TransferMetaFlags meta)
{
    BeginArrayTransfer(name, "TypelessData", nullptr, meta);
    uint8_t element = 0;
    Transfer(element, "data");
    EndArrayTransfer();
    // The array is closed by now, so this acts on the node around it.
    Align();
}
