/*
 * Walks a value's bytes along its type tree and reports what it finds to a visitor.
 * WalkStoredValue checks the root and starts the recursive Walk, which moves one shared `position`
 * through the bytes and checks the bounds before each read. A caller can therefore use it to look
 * at values or, with a visitor that does nothing, just to step over one.
 */
#include "tools/datagen/StoredValueWalk.h"

#include <cstring>

#include "engine/transfer/TransferFlags.h"

namespace
{
constexpr int kMaxDepth = 64; // stored trees are at most 50 deep; this bounds a crafted one

// Keeps the first message, so a text already in `error` is not replaced; the caller should pass an
// empty string, or null for no message.
bool Fail(std::string* error, const std::string& text)
{
    if (error && error->empty())
        *error = text;
    return false;
}

bool Walk(const TypeTreeIterator& node, const uint8_t* bytes, size_t size, size_t& position, StoredValueVisitor& v,
          std::string* error, int depth)
{
    if (depth > kMaxDepth)
        return Fail(error, "type tree nests too deeply");
    const TypeTreeNode& n = node.GetNode();
    if (n.typeFlags)
    {
        // The first test guards the second: with `position` past the end, the unsigned subtraction
        // would wrap to a huge number.
        if (position > size || size - position < 4)
            return Fail(error, std::string("bytes end inside the count of \"") + node.Name() + "\"");
        int32_t count;
        memcpy(&count, bytes + position, 4);
        if (count < 0 || static_cast<size_t>(count) > size - position - 4)
            return Fail(error, std::string("impossible element count ") + std::to_string(count) + " in \"" +
                                   node.Name() + "\"");
        // The visitor gets the offset of the count, not of the first element, so this comes before
        // the step of 4.
        v.BeginArray(node, count, position);
        position += 4;
        TypeTreeIterator sizeNode = node.FirstChild();
        TypeTreeIterator element = sizeNode ? sizeNode.NextSibling() : TypeTreeIterator();
        if (count > 0 && element.IsNull())
            return Fail(error, std::string("array \"") + node.Name() + "\" has no element node");
        for (int32_t i = 0; i < count; ++i)
            if (!Walk(element, bytes, size, position, v, error, depth + 1))
                return false;
        v.EndArray(node);
    }
    else if (node.FirstChild().IsNull())
    {
        if (n.byteSize < 0 || n.byteSize > 8)
            return Fail(error, std::string("leaf \"") + node.Name() + "\" has size " + std::to_string(n.byteSize));
        size_t leaf = static_cast<size_t>(n.byteSize);
        if (position > size || size - position < leaf)
            return Fail(error, std::string("bytes end inside \"") + node.Name() + "\"");
        v.Leaf(node, bytes + position, leaf, position);
        position += leaf;
    }
    else
    {
        // An extra report ahead of the normal walk: it does not move `position`, so the visitor
        // also gets the same 12 bytes as a structure with two leaves.
        if (IsReferenceNode(node) && position <= size && size - position >= 12)
        {
            int32_t fileID;
            int64_t pathID;
            memcpy(&fileID, bytes + position, 4);
            memcpy(&pathID, bytes + position + 4, 8);
            v.Reference(node, fileID, pathID, position);
        }
        v.BeginStructure(node, position);
        for (TypeTreeIterator c = node.FirstChild(); c; c = c.NextSibling())
            if (!Walk(c, bytes, size, position, v, error, depth + 1))
                return false;
        v.EndStructure(node);
    }
    if (n.metaFlags & kAlignAfter)
    {
        // Offsets are rounded up from the start of `bytes`, not of this value: 9 goes to 12, and
        // 12 stays.
        size_t aligned = (position + 3) & ~size_t(3);
        if (aligned > size)
            return Fail(error, std::string("bytes end inside the padding after \"") + node.Name() + "\"");
        position = aligned;
    }
    return true;
}
} // namespace

// Checks the layout as well as the type name, because callers read or write such a node as exactly
// 4 and 8 bytes.
bool IsReferenceNode(const TypeTreeIterator& node)
{
    if (strncmp(node.Type(), "PPtr<", 5) != 0)
        return false;
    TypeTreeIterator file = node.FirstChild();
    TypeTreeIterator path = file ? file.NextSibling() : TypeTreeIterator();
    return file && path && path.NextSibling().IsNull() && strcmp(file.Name(), "m_FileID") == 0 &&
           file.GetNode().byteSize == 4 && strcmp(path.Name(), "m_PathID") == 0 && path.GetNode().byteSize == 8;
}

// `position` goes in as the value's start and comes out behind its padding; after a failure it
// stays where the walk stopped.
bool WalkStoredValue(const TypeTreeIterator& node, const uint8_t* bytes, size_t size, size_t& position,
                     StoredValueVisitor& visitor, std::string* error)
{
    if (node.IsNull())
        return Fail(error, "no type tree");
    return Walk(node, bytes, size, position, visitor, error, 0);
}
