/*
 * Builds a whole serialized file in memory, in the layout that the version field selects. Callers
 * fill the public fields and then call Build. WriteMetadata runs first and leaves the object
 * starts blank, noting where each one lies; Build then packs the object bytes and patches the
 * starts in. From version 9 on the metadata comes before the data, and below that it comes after.
 * The bigEndian field governs the metadata numbers only: object bytes are copied as given, so the
 * caller must already have them in the file's byte order.
 */
#pragma once
// Writes serialized files of any format version the reader accepts, from
// type trees and object bytes made by the engine's own transfers. Used to
// generate test fixtures, fuzz seeds and benchmark data; the engine itself
// never writes this format.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/transfer/TypeTree.h"

struct SerializedFileBuilder
{
    struct Type
    {
        int32_t classID = 0;
        uint8_t stripped = 0;
        int16_t scriptTypeIndex = -1;
        uint32_t scriptIDHash[4] = {0, 0, 0, 0};
        uint32_t typeHash[4] = {0, 0, 0, 0};
        // Borrowed, so the tree must outlive the call to Build. It may stay null only when no tree
        // is written, which takes version 13 or later with typeTreesPresent false.
        const TypeTree* tree = nullptr;
    };
    struct ObjectEntry
    {
        int64_t localID = 0;
        // Must be below the number of types, as the type is looked up for every version.
        uint32_t typeIndex = 0; // index into types (the writer stores what the version wants)
        int16_t scriptTypeIndex = -1;
        uint8_t stripped = 0;
        std::vector<uint8_t> bytes;
        int64_t byteSizeOverride = -1; // stored size when it should differ from the bytes
    };
    struct External
    {
        std::string path;
        uint32_t guid[4] = {0, 0, 0, 0};
        int32_t type = 0;
    };

    int32_t version = 17;
    bool bigEndian = false;
    // Files below version 13 have no flag for this, and their trees are written whatever the
    // value.
    bool typeTreesPresent = true;
    std::string engineVersion = "7.3.0f1";
    int32_t buildTarget = 9;
    std::vector<Type> types;
    std::vector<ObjectEntry> objects;
    // Left out below version 11; the second number is cut to 32 bits below version 14.
    std::vector<std::pair<int32_t, int64_t>> scriptTypes;
    std::vector<External> externals;
    uint32_t extraMetadataBytes = 0; // appended after the last field

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> meta;
        // Has to run before the patch loop, which reads the offsets it records.
        WriteMetadata(meta);
        std::vector<uint8_t> data;
        std::vector<uint32_t> starts;
        for (const ObjectEntry& o : objects)
        {
            // Each object starts on a multiple of 8 within the data area: after a first object of
            // 5 bytes come three zero bytes, and the second starts at 8. The padding is not part
            // of the stored object size.
            while (data.size() % 8)
                data.push_back(0);
            starts.push_back(static_cast<uint32_t>(data.size()));
            data.insert(data.end(), o.bytes.begin(), o.bytes.end());
        }
        // Object starts are known only now: patch them into the metadata.
        for (size_t i = 0; i < objects.size(); ++i)
            Put32(meta, m_StartFieldOffsets[i], starts[i]);

        // Room for the four words of Header, the byte-order byte at 16 and three bytes that stay
        // zero.
        std::vector<uint8_t> file(20, 0);
        if (version >= 9)
        {
            file.insert(file.end(), meta.begin(), meta.end());
            // With 50 bytes of metadata the file is 70 bytes long here and grows to 80, which
            // becomes the data offset. Object starts count from that offset, and the metadata size
            // given to Header leaves the padding out.
            while (file.size() % 16)
                file.push_back(0);
            uint32_t dataOffset = static_cast<uint32_t>(file.size());
            file.insert(file.end(), data.begin(), data.end());
            Header(file, static_cast<uint32_t>(meta.size()), static_cast<uint32_t>(file.size()), dataOffset);
            file[16] = bigEndian ? 1 : 0;
        }
        else
        {
            // Old layout: data from offset 0 (after the header bytes, which
            // overlay the start of the data area here, so it starts at 20),
            // then the metadata block led by the byte-order byte.
            std::vector<uint8_t> out(20, 0);
            out.insert(out.end(), data.begin(), data.end());
            out.push_back(bigEndian ? 1 : 0);
            out.insert(out.end(), meta.begin(), meta.end());
            // The added 1 counts the byte-order byte as part of the metadata block.
            Header(out, static_cast<uint32_t>(meta.size() + 1), static_cast<uint32_t>(out.size()), 0);
            // Byte starts are relative to offset 0; shift them past the header.
            size_t metaStart = 20 + data.size() + 1;
            // Replaces the starts already patched into meta. With 16 data bytes the metadata
            // begins at 20 + 16 + 1 = 37, and an object at data offset 8 is stored as starting at
            // 28.
            for (size_t i = 0; i < objects.size(); ++i)
                Put32(out, metaStart + m_StartFieldOffsets[i], starts[i] + 20);
            return out;
        }
        return file;
    }

private:
    // Position of each object's start field within the metadata, in the order of objects. It is
    // mutable because the const WriteMetadata hands it to the const Build, so one builder must not
    // run two Build calls at the same time.
    mutable std::vector<size_t> m_StartFieldOffsets;

    // Overwrites four bytes that must already exist in the buffer, where Put appends.
    void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) const
    {
        if (bigEndian)
            v = __builtin_bswap32(v);
        memcpy(&b[at], &v, 4);
    }
    // The words go out with the highest byte first whatever bigEndian says, so they can be read
    // before the byte order is known: version 17 becomes 0, 0, 0, 17.
    void Header(std::vector<uint8_t>& f, uint32_t metadataSize, uint32_t fileSize, uint32_t dataOffset) const
    {
        uint32_t words[4] = {metadataSize, fileSize, static_cast<uint32_t>(version), dataOffset};
        for (int i = 0; i < 4; ++i)
        {
            uint32_t w = words[i];
            f[i * 4 + 0] = uint8_t(w >> 24);
            f[i * 4 + 1] = uint8_t(w >> 16);
            f[i * 4 + 2] = uint8_t(w >> 8);
            f[i * 4 + 3] = uint8_t(w);
        }
    }

    // The template type sets the stored width, which is why callers spell it out. On a
    // little-endian host a uint16_t of 0x0102 is appended as 02 01, or as 01 02 when bigEndian is
    // set.
    template <typename T> void Put(std::vector<uint8_t>& b, T v) const
    {
        uint8_t bytes[sizeof(T)];
        memcpy(bytes, &v, sizeof(T));
        if (bigEndian)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        b.insert(b.end(), bytes, bytes + sizeof(T));
    }
    static void PutString(std::vector<uint8_t>& b, const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    // Counts from the start of the metadata. It is used only from version 14 on, where the
    // metadata begins at file offset 20, so the result is aligned within the file too.
    static void Align(std::vector<uint8_t>& b)
    {
        while (b.size() % 4)
            b.push_back(0);
    }

    void WriteTree(std::vector<uint8_t>& b, const TypeTree& tree) const
    {
        // Version 11 goes back to the nested form although version 10 has the flat one, so this
        // cannot be shortened to a single lower bound. Each flat node takes 24 bytes.
        if (version == 10 || version >= 12)
        {
            Put<uint32_t>(b, static_cast<uint32_t>(tree.GetNodeCount()));
            Put<uint32_t>(b, static_cast<uint32_t>(tree.GetStringBuffer().size()));
            for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
            {
                const TypeTreeNode& n = tree.GetNode(i);
                Put<uint16_t>(b, n.version);
                b.push_back(n.depth);
                b.push_back(n.typeFlags);
                Put<uint32_t>(b, n.typeNameOffset);
                Put<uint32_t>(b, n.fieldNameOffset);
                Put<int32_t>(b, n.byteSize);
                Put<int32_t>(b, n.index);
                Put<uint32_t>(b, n.metaFlags);
            }
            const auto& strings = tree.GetStringBuffer();
            b.insert(b.end(), strings.begin(), strings.end());
        }
        else
            WriteLegacy(b, tree.Root());
    }
    // Writes a node with its names spelled out, then its child count, then each child in full, so
    // nesting needs no depth field. After the two names come 28 bytes in version 2, 16 in version
    // 3 and 24 in the others.
    void WriteLegacy(std::vector<uint8_t>& b, const TypeTreeIterator& it) const
    {
        const TypeTreeNode& n = it.GetNode();
        PutString(b, it.Type());
        PutString(b, it.Name());
        Put<int32_t>(b, n.byteSize);
        if (version == 2)
            Put<int32_t>(b, 0);
        if (version != 3)
            Put<int32_t>(b, n.index);
        Put<int32_t>(b, n.typeFlags);
        Put<int32_t>(b, n.version);
        if (version != 3)
            Put<uint32_t>(b, n.metaFlags);
        int32_t children = 0;
        for (TypeTreeIterator c = it.FirstChild(); c; c = c.NextSibling())
            ++children;
        Put<int32_t>(b, children);
        for (TypeTreeIterator c = it.FirstChild(); c; c = c.NextSibling())
            WriteLegacy(b, c);
    }

    void WriteMetadata(std::vector<uint8_t>& b) const
    {
        // Offsets are appended below, so without this a second Build would patch at the positions
        // of the first.
        m_StartFieldOffsets.clear();
        if (version >= 7)
            PutString(b, engineVersion);
        if (version >= 8)
            Put<int32_t>(b, buildTarget);
        if (version >= 13)
            b.push_back(typeTreesPresent ? 1 : 0);
        Put<int32_t>(b, static_cast<int32_t>(types.size()));
        for (const Type& t : types)
        {
            Put<int32_t>(b, t.classID);
            if (version >= 16)
                b.push_back(t.stripped);
            if (version >= 17)
                Put<int16_t>(b, t.scriptTypeIndex);
            if (version >= 13)
            {
                // Nothing in the output marks whether this hash is present; the class number just
                // written decides it.
                if (t.classID == 114 || t.classID < 0)
                    for (uint32_t w : t.scriptIDHash)
                        Put<uint32_t>(b, w);
                for (uint32_t w : t.typeHash)
                    Put<uint32_t>(b, w);
            }
            if (typeTreesPresent || version < 13)
                WriteTree(b, *t.tree);
        }
        if (version >= 7 && version <= 13)
            Put<int32_t>(b, 0);
        Put<int32_t>(b, static_cast<int32_t>(objects.size()));
        for (const ObjectEntry& o : objects)
        {
            if (version < 14)
                Put<int32_t>(b, static_cast<int32_t>(o.localID));
            else
            {
                Align(b);
                Put<int64_t>(b, o.localID);
            }
            // Taken after the id and any padding, so the later patch covers exactly the four zero
            // bytes written next.
            m_StartFieldOffsets.push_back(b.size());
            Put<uint32_t>(b, 0);
            // An override changes only the stored number, and 0 counts as one. Build still packs
            // the real bytes, so later objects do not move.
            Put<uint32_t>(b, o.byteSizeOverride >= 0 ? static_cast<uint32_t>(o.byteSizeOverride)
                                                     : static_cast<uint32_t>(o.bytes.size()));
            const Type& t = types[o.typeIndex];
            // From version 16 on this is an index into the types, and before that the class
            // number, which then follows once more in 16 bits. After this field come 4 more bytes
            // in version 10, 5 in version 15, 3 in version 16 and none in version 17.
            Put<uint32_t>(b, version >= 16 ? o.typeIndex : static_cast<uint32_t>(t.classID));
            if (version < 16)
                Put<uint16_t>(b, static_cast<uint16_t>(t.classID));
            if (version < 11)
                Put<uint16_t>(b, 0);
            if (version >= 11 && version <= 16)
                Put<int16_t>(b, o.scriptTypeIndex);
            if (version == 15 || version == 16)
                b.push_back(o.stripped);
        }
        if (version >= 11)
        {
            Put<int32_t>(b, static_cast<int32_t>(scriptTypes.size()));
            for (const auto& s : scriptTypes)
            {
                Put<int32_t>(b, s.first);
                if (version < 14)
                    Put<int32_t>(b, static_cast<int32_t>(s.second));
                else
                {
                    Align(b);
                    Put<int64_t>(b, s.second);
                }
            }
        }
        Put<int32_t>(b, static_cast<int32_t>(externals.size()));
        for (const External& e : externals)
        {
            if (version >= 6)
                PutString(b, "");
            if (version >= 5)
            {
                for (uint32_t w : e.guid)
                    Put<uint32_t>(b, w);
                Put<int32_t>(b, e.type);
            }
            PutString(b, e.path);
        }
        if (version >= 5)
            PutString(b, "");
        // These zeros count towards the metadata size in the header, because they are added before
        // Build measures it.
        b.insert(b.end(), extraMetadataBytes, 0);
    }
};
