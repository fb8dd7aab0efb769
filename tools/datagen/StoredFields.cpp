/*
 * Sets an object's fields by rewriting its serialized bytes. ApplyStoredFields takes the type tree
 * and the current bytes, lets Encoder write a second buffer in the order of the tree, and reads
 * that buffer back into the object. Within Encoder, Structure chooses for each field between
 * Value, which encodes what the description gives, and Copy, which carries over the stored bytes.
 * Two cursors run side by side, `position` in the old bytes and the end of `out` in the new ones.
 * They drift apart once a described value has another length, so both must be advanced and aligned
 * separately.
 */
#include "tools/datagen/StoredFields.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/objects/persistence/GenerateTypeTree.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/TransferFlags.h"
#include "tools/datagen/StoredValueWalk.h"

namespace
{
// The hierarchy (owners, children, parents) is the builder's to wire; only
// the fields proper are described.
constexpr TransferFlags kFieldFlags = kTransferSkipHierarchyReferences;

struct Encoder
{
    // Both references belong to the caller and have to outlive the encoder.
    const DescribedReferenceResolver& resolve;
    std::string& error;
    // The new bytes so far; alignment is counted from the start of this buffer.
    std::vector<uint8_t> out;

    bool Fail(const JsonNode& at, const std::string& what)
    {
        error = SourceAt(at) + what;
        return false;
    }
    // Pads with zeros up to a multiple of 4: 9 bytes become 12, and 12 stay 12.
    void Align()
    {
        while (out.size() % 4)
            out.push_back(0);
    }
    template <typename T> void Put(T v)
    {
        uint8_t b[sizeof(T)];
        memcpy(b, &v, sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }

    // The stored value of `node` from `old`, unchanged, advancing `position`.
    // It is copied field by field: a described value before it may have
    // moved it, and its padding must follow its new place.
    bool Copy(const TypeTreeIterator& node, const std::vector<uint8_t>& old, size_t& position, int depth = 0)
    {
        const TypeTreeNode& n = node.GetNode();
        auto broken = [&](const char* why)
        {
            error = std::string("the stored form of \"") + node.Name() + "\" does not match its bytes: " + why;
            return false;
        };
        if (depth > 64)
            return broken("it nests too deeply");
        // A node with type flags is an array: a 4-byte count, then the elements. Its first child
        // describes the count and its second the element, hence the step to the sibling below.
        if (n.typeFlags)
        {
            int32_t count = 0;
            // The subtraction is unsigned, so `position` must not lie past the end when this is
            // reached.
            if (old.size() - position < 4)
                return broken("they end inside a count");
            memcpy(&count, old.data() + position, 4);
            position += 4;
            // Takes an element to need at least one byte, so a count above the bytes left cannot
            // be right: with 10 bytes left, 11 is refused. This also bounds the loop below.
            if (count < 0 || size_t(count) > old.size() - position)
                return broken("an impossible count");
            Put(count);
            TypeTreeIterator element = node.FirstChild() ? node.FirstChild().NextSibling() : TypeTreeIterator();
            if (count > 0 && element.IsNull())
                return broken("an array without its element");
            for (int32_t i = 0; i < count; ++i)
                if (!Copy(element, old, position, depth + 1))
                    return false;
        }
        else if (node.FirstChild().IsNull())
        {
            // A leaf is copied as raw bytes without regard to its type, so only its size matters
            // here.
            if (n.byteSize < 0 || n.byteSize > 8 || old.size() - position < size_t(n.byteSize))
                return broken("they end inside a value");
            out.insert(out.end(), old.begin() + long(position), old.begin() + long(position + size_t(n.byteSize)));
            position += size_t(n.byteSize);
        }
        else
        {
            for (TypeTreeIterator c = node.FirstChild(); c; c = c.NextSibling())
                if (!Copy(c, old, position, depth + 1))
                    return false;
        }
        if (n.metaFlags & kAlignAfter)
        {
            // The old cursor and the new buffer are aligned each on its own, as they may stand at
            // different offsets: 6 goes to 8 in one while 9 goes to 12 in the other.
            position = (position + 3) & ~size_t(3);
            if (position > old.size())
                return broken("they end inside padding");
            Align();
        }
        return true;
    }

    // Encodes one number or boolean by the leaf's type name and byte size. A value that does not
    // fit is an error and is never cut down to the size of the field.
    bool Leaf(const TypeTreeIterator& node, const JsonNode& v)
    {
        const std::string type = node.Type();
        const int32_t size = node.GetNode().byteSize;
        if (type == "bool")
        {
            if (v.kind != JsonNode::Kind::Bool)
                return Fail(v, std::string("\"") + node.Name() + "\" takes true or false, not " + v.KindName());
            out.push_back(v.boolean ? 1 : 0);
            return true;
        }
        // One-byte leaves of another type take true and false as well, stored as 1 and 0.
        if (v.kind == JsonNode::Kind::Bool && size == 1)
        {
            out.push_back(v.boolean ? 1 : 0);
            return true;
        }
        if (v.kind != JsonNode::Kind::Number)
            return Fail(v, std::string("\"") + node.Name() + "\" takes a number, not " + v.KindName());
        if (type == "float" || type == "double")
        {
            if (type == "float")
                Put(float(v.number));
            else
                Put(v.number);
            return true;
        }
        // From here on the leaf is an integer, so 1.5 is refused and not rounded.
        if (!v.integral)
            return Fail(v, std::string("\"") + node.Name() + "\" takes a whole number");
        const bool isSigned = type == "int" || type == "SInt8" || type == "SInt16" || type == "SInt64" ||
                              type == "char" || type == "long long";
        const int bits = size * 8;
        // Has to come before the limits are worked out, because the shifts below are only defined
        // for sizes from 1 to 8.
        if (size < 1 || size > 8)
            return Fail(v, std::string("\"") + node.Name() + "\" has no numeric form");
        // The limits follow from the size and the sign: a 2-byte SInt16 takes -32768 to 32767, and
        // a 2-byte type outside the signed list takes 0 to 65535. At 64 bits the shifts would
        // overflow, so the constants stand in; the upper one is INT64_MAX for unsigned types too,
        // as the parsed number is itself an int64_t.
        const int64_t lo = isSigned ? (bits == 64 ? INT64_MIN : -(int64_t(1) << (bits - 1))) : 0;
        const int64_t hi = bits == 64 ? INT64_MAX
                           : isSigned ? (int64_t(1) << (bits - 1)) - 1
                                      : (int64_t(1) << bits) - 1;
        if (v.integer < lo || v.integer > hi)
            return Fail(v, "the value " + std::to_string(v.integer) + " does not fit \"" + node.Name() + "\" (" + type +
                               ")");
        const uint64_t raw = uint64_t(v.integer);
        // Low byte first. The conversion to unsigned keeps the two's complement form, so -2 in two
        // bytes is written as FE FF.
        for (int i = 0; i < size; ++i)
            out.push_back(uint8_t(raw >> (8 * i)));
        return true;
    }

    // `node` takes the described value `v` in place of its stored one.
    bool Value(const TypeTreeIterator& node, const JsonNode& v, const std::vector<uint8_t>* old, size_t* position,
               int depth)
    {
        // Value and Structure call each other, and this check bounds both.
        if (depth > 64)
            return Fail(v, "the description nests too deeply");
        const TypeTreeNode& n = node.GetNode();
        // Must come before the other cases: a reference has two children and would otherwise be
        // taken for an ordinary structure.
        if (IsReferenceNode(node))
        {
            InstanceID id = 0;
            // A null skips the resolver and keeps the id 0, which stands for no object.
            if (v.kind != JsonNode::Kind::Null)
            {
                std::string why;
                if (!resolve || !resolve(v, node.Type(), id, why))
                    return Fail(v, std::string("\"") + node.Name() + "\": " + (why.empty() ? "not a reference" : why));
            }
            // The builder's own form of a reference: the instance id, then 0.
            Put(int32_t(id));
            // Together with the id this makes 12 bytes, the 4 and 8 that IsReferenceNode requires
            // of the two children.
            Put(int64_t(0));
        }
        else if (n.typeFlags)
        {
            TypeTreeIterator element = node.FirstChild() ? node.FirstChild().NextSibling() : TypeTreeIterator();
            if (element.IsNull())
                return Fail(v, std::string("\"") + node.Name() + "\" has no element form");
            // A text fits an array whose elements are single bytes. The count written is the
            // number of bytes in the text, not of characters.
            if (v.kind == JsonNode::Kind::String && element.GetNode().byteSize == 1 && element.FirstChild().IsNull())
            {
                Put(int32_t(v.text.size()));
                out.insert(out.end(), v.text.begin(), v.text.end());
            }
            else
            {
                if (v.kind != JsonNode::Kind::Array)
                    return Fail(v, std::string("\"") + node.Name() + "\" takes an array, not " + v.KindName());
                Put(int32_t(v.items.size()));
                // The elements get no old bytes, since the new list replaces the stored one as a
                // whole. An element that is a structure must therefore describe all its fields,
                // unless it is written as a list.
                for (const JsonNode& item : v.items)
                    if (!Value(element, item, nullptr, nullptr, depth + 1))
                        return false;
            }
        }
        else if (node.FirstChild().IsNull())
        {
            if (!Leaf(node, v))
                return false;
        }
        else if ((v.kind == JsonNode::Kind::String || v.kind == JsonNode::Kind::Array) && Count(node) == 1 &&
                 node.FirstChild().GetNode().typeFlags)
        {
            // Strings, vectors and maps are structures around one array.
            if (!Value(node.FirstChild(), v, nullptr, nullptr, depth + 1))
                return false;
        }
        else if (v.kind == JsonNode::Kind::Array && v.items.size() == Count(node))
        {
            // Small fixed structures (vectors, colours) may be written as a list.
            size_t i = 0;
            // The values go to the children in stored order. The lengths have to match to get
            // here: a list of 3 fills a structure of 3 fields, while a list of 2 is refused below
            // because an object is expected.
            for (TypeTreeIterator c = node.FirstChild(); c; c = c.NextSibling())
                if (!Value(c, v.items[i++], nullptr, nullptr, depth + 1))
                    return false;
        }
        else
        {
            if (strcmp(node.Type(), "string") == 0)
                return Fail(v, std::string("\"") + node.Name() + "\" takes a string, not " + v.KindName());
            if (v.kind != JsonNode::Kind::Object)
                return Fail(v, std::string("\"") + node.Name() + "\" takes an object, not " + v.KindName());
            // Structure has already moved `position` over the stored value, so going on to the
            // code below would skip a second one.
            if (!Structure(node, v, old, position, depth))
                return false;
            return true; // the structure aligned itself
        }
        if (old)
        {
            // Step over the stored value this one replaces.
            StoredValueVisitor none;
            // The visitor is there only because the walk needs one; what counts is that `position`
            // ends up behind the old value and its padding, where the next field starts.
            if (!WalkStoredValue(node, old->data(), old->size(), *position, none, &error))
                return false;
        }
        if (n.metaFlags & kAlignAfter)
            Align();
        return true;
    }

    // Counts the direct children only, not the nodes below them.
    static size_t Count(const TypeTreeIterator& node)
    {
        size_t count = 0;
        for (TypeTreeIterator c = node.FirstChild(); c; c = c.NextSibling())
            ++count;
        return count;
    }

    // A structure whose described members replace its stored ones; with
    // `old`, the others keep their stored bytes, else their defaults are
    // not known and every member must be described.
    bool Structure(const TypeTreeIterator& node, const JsonNode& v, const std::vector<uint8_t>* old, size_t* position,
                   int depth)
    {
        // Unknown names are looked for first, because the loop below goes by the tree's names and
        // would pass over a misspelt one without a word.
        for (const auto& member : v.members)
        {
            bool known = false;
            for (TypeTreeIterator c = node.FirstChild(); c && !known; c = c.NextSibling())
                known = member.first == c.Name();
            if (!known)
                return Fail(member.second,
                            std::string("\"") + node.Type() + "\" has no field \"" + member.first + "\"");
        }
        // Fields are written in the order of the tree, which the reader expects; their order in
        // the description has no effect.
        for (TypeTreeIterator c = node.FirstChild(); c; c = c.NextSibling())
        {
            const JsonNode* given = v.Find(c.Name());
            if (given)
            {
                if (!Value(c, *given, old, position, depth + 1))
                    return false;
            }
            else if (old)
            {
                if (!Copy(c, *old, *position))
                    return false;
            }
            else
                return Fail(v, std::string("\"") + node.Type() + "\" needs its field \"" + c.Name() + "\"");
        }
        // The end of the structure is padded in the new bytes and, where there are old ones,
        // stepped over there as well.
        if (node.GetNode().metaFlags & kAlignAfter)
        {
            Align();
            if (old)
                *position = (*position + 3) & ~size_t(3);
        }
        return true;
    }
};

// Gives the object's current fields as the engine writes them. The length is taken after
// CompleteWriting, and the cached blocks are then copied into one continuous buffer that the
// encoder can index.
std::vector<uint8_t> WriteFields(Object& object)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer transfer(kFieldFlags);
    transfer.GetWriter().InitWrite(writer);
    object.TransferBinaryWrite(transfer);
    transfer.GetWriter().CompleteWriting();
    std::vector<uint8_t> bytes(writer.GetLength());
    MemoryCacheReaderOverWriter reader(writer);
    ReadFromCache(reader, bytes.data(), 0, bytes.size());
    return bytes;
}
} // namespace

// An empty `fields` object is valid: every field is then copied and read back as it was.
bool ApplyStoredFields(Object& object, const JsonNode& fields, const DescribedReferenceResolver& resolve,
                       std::string& error)
{
    if (fields.kind != JsonNode::Kind::Object)
    {
        error = SourceAt(fields) + "\"fields\" takes an object, not " + fields.KindName();
        return false;
    }
    TypeTree tree(kMemTypeTree);
    // The tree, the write and the read use the same flags, because the tree describes the bytes
    // only if all three leave out the same fields.
    GenerateTypeTree(object, tree, kFieldFlags);
    if (tree.Root().IsNull())
    {
        error = SourceAt(fields) + "class \"" + object.GetTypeRecord()->className + "\" has no stored form";
        return false;
    }
    const std::vector<uint8_t> old = WriteFields(object);
    Encoder encoder{resolve, error, {}};
    // Starts at the first stored byte. If a stored text of 2 bytes is replaced by one of 5, and
    // the text is aligned afterwards, this moves on by 8 while the new buffer grows by 12.
    size_t position = 0;
    if (!encoder.Structure(tree.Root(), fields, &old, &position, 0))
        return false;
    // The tree must account for every old byte. Bytes left over mean that the two do not belong
    // together, and the object has not been touched yet.
    if (position != old.size())
    {
        error = SourceAt(fields) + "the stored form of \"" + object.GetTypeRecord()->className +
                "\" does not match its bytes";
        return false;
    }

    // The same routine reads the new bytes back.
    std::vector<uint8_t> bytes = std::move(encoder.out);
    // The whole buffer is handed to the reader as a single block; the block size is 1 for an empty
    // buffer, so it is never 0.
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.empty() ? 1 : bytes.size());
    BinaryReadTransfer read(kFieldFlags, object.GetMemoryLabel());
    read.GetReader().InitRead(cacher, 0, bytes.size());
    object.TransferBinaryRead(read);
    const bool failed = read.GetReader().HasFailed();
    const uint64_t end = read.GetReader().EndRead();
    // Reading must also end exactly at the last byte; stopping early means that the fields were
    // taken from the wrong places.
    if (failed || end != bytes.size())
    {
        error =
            SourceAt(fields) + "\"" + object.GetTypeRecord()->className + "\" could not read the described fields back";
        return false;
    }
    return true;
}
