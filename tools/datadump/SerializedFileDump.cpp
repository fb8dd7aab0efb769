/*
 * Turns a serialized file into text in two passes over the same data: the raw bytes are read into
 * memory for the header line and the object contents, while the engine's reader opens the path
 * again to supply the tables. Each object with a stored type tree is walked by WalkStoredValue,
 * which drives a visitor: JsonPrinter writes JSON, and ShaderBlobCollector gathers the arrays that
 * AppendShaderPrograms then decompresses and lists. All text is appended to one caller-owned
 * string, refusals included. An object that cannot be read is marked in place and the dump goes on
 * with the next one.
 */
#include "tools/datadump/SerializedFileDump.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/archive/Compression.h"
#include "engine/serialize/SerializedFile.h"
#include "tools/datagen/StoredValueWalk.h"

namespace
{
void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One call adds at most 511 characters, because vsnprintf cuts the text to the buffer and still
// terminates it. Text of open length, such as JSON strings, is therefore appended to the string
// directly.
void Appendf(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    out += buffer;
}

void AppendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    // The bytes must be unsigned: as signed chars, UTF-8 bytes from 0x80 up would be negative,
    // fall under the 0x20 test and be escaped instead of being copied through.
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20)
            Appendf(out, "\\u%04x", c);
        else
            out += static_cast<char>(c);
    }
    out += '"';
}

bool Is(const char* a, const char* b)
{
    return strcmp(a, b) == 0;
}

// The type name and the size must both match for bool and floating point. Any other value of 1, 2,
// 4 or 8 bytes prints as an integer, and the remaining sizes print as a string of hex digits in
// stored order.
void AppendLeaf(std::string& out, const char* type, const uint8_t* p, size_t size)
{
    if (Is(type, "bool") && size == 1)
    {
        out += p[0] ? "true" : "false";
        return;
    }
    if ((Is(type, "float") && size == 4) || (Is(type, "double") && size == 8))
    {
        double value;
        if (size == 4)
        {
            float f;
            memcpy(&f, p, 4);
            value = f;
        }
        else
            memcpy(&value, p, 8);
        // JSON has no literal for NaN or infinity, so these become quoted strings. Finite values
        // get 9 or 17 significant digits, enough to read the same float or double back.
        if (!std::isfinite(value))
            Appendf(out, "\"%s\"", std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf"));
        else
            Appendf(out, size == 4 ? "%.9g" : "%.17g", value);
        return;
    }
    // A type name not listed here prints as unsigned.
    bool isSigned = Is(type, "SInt8") || Is(type, "char") || Is(type, "SInt16") || Is(type, "short") ||
                    Is(type, "int") || Is(type, "SInt32") || Is(type, "SInt64") || Is(type, "long long");
    if (size == 1 || size == 2 || size == 4 || size == 8)
    {
        uint64_t u = 0;
        // Filling the low bytes of a zeroed 64-bit word relies on a little-endian host.
        memcpy(&u, p, size);
        // Sign extension by hand: an SInt16 stored as fe ff gives u = 0xfffe, its bit 15 is set,
        // so the upper 48 bits are filled and the value prints as -2. Eight-byte values are left
        // out because they need no extension and a shift by 64 is undefined.
        if (isSigned && size < 8 && (u >> (size * 8 - 1)) & 1)
            u |= ~uint64_t(0) << (size * 8);
        if (isSigned)
            Appendf(out, "%" PRId64, static_cast<int64_t>(u));
        else
            Appendf(out, "%" PRIu64, u);
        return;
    }
    out += "\"";
    for (size_t i = 0; i < size; ++i)
        Appendf(out, "%02x", p[i]);
    out += "\"";
}

// Keeps a stack with one frame for each open structure or array, and the top frame decides how the
// next value is introduced. While the top frame is a string, nested begin and end calls only move
// a depth counter and leaves add raw bytes to the frame; the text is written when the string's own
// structure ends.
class JsonPrinter : public StoredValueVisitor
{
public:
    explicit JsonPrinter(std::string& out) : m_Out(out) {}

    void BeginStructure(const TypeTreeIterator& node, size_t) override
    {
        if (InString())
        {
            // The string's own structure is not counted, only what opens inside it. For a plain
            // string the array raises the depth to 1 and lowers it to 0, so the next EndStructure
            // is the one that closes the string.
            ++m_StringDepth;
            return;
        }
        Prefix(node);
        // The name alone is not enough: the first child must also carry type flags, which is how
        // an array node is recognised here. A "string" of another shape prints as an ordinary
        // structure.
        bool isString = Is(node.Type(), "string") && node.FirstChild() && node.FirstChild().GetNode().typeFlags;
        // A container ("vector", "map"...) is a structure around one array: it
        // prints as the array.
        TypeTreeIterator only = node.FirstChild();
        bool isContainer = !isString && only.GetNode().typeFlags && only.NextSibling().IsNull();
        m_Frames.push_back({isString ? kString : isContainer ? kContainer : kStructure, true, {}});
        if (!isString && !isContainer)
            m_Out += '{';
    }
    void EndStructure(const TypeTreeIterator& node) override
    {
        if (InString())
        {
            if (m_StringDepth > 0)
            {
                --m_StringDepth;
                return;
            }
            // The text is moved out before the pop destroys its frame. The name and comma were
            // already written by Prefix in BeginStructure, so only the quoted value is missing.
            std::string text = std::move(m_Frames.back().text);
            m_Frames.pop_back();
            AppendJsonString(m_Out, text);
            return;
        }
        bool container = m_Frames.back().kind == kContainer;
        m_Frames.pop_back();
        if (!container)
            m_Out += '}';
    }
    void BeginArray(const TypeTreeIterator& node, int32_t count, size_t) override
    {
        if (InString())
        {
            ++m_StringDepth;
            return;
        }
        Prefix(node);
        // Embedded files (a font's bytes, say) print as their length.
        TypeTreeIterator element = node.FirstChild() ? node.FirstChild().NextSibling() : TypeTreeIterator();
        // The array's first child is passed over and its second is taken as the element type.
        // Characters of a string never get here, since the InString branch has returned already.
        if (count > kLongByteArray && element && (Is(element.Type(), "char") || Is(element.Type(), "UInt8")))
        {
            m_Out += "\"(" + std::to_string(count) + " bytes)\"";
            m_Frames.push_back({kBytes, true, {}});
            return;
        }
        m_Frames.push_back({kArray, true, {}});
        m_Out += '[';
    }
    void EndArray(const TypeTreeIterator&) override
    {
        if (InString())
        {
            --m_StringDepth;
            return;
        }
        // The kind has to be read before the pop. A byte array was written whole in BeginArray and
        // has no bracket to close.
        const bool bytes = m_Frames.back().kind == kBytes;
        m_Frames.pop_back();
        if (bytes)
            return;
        m_Out += ']';
    }
    void Leaf(const TypeTreeIterator& node, const uint8_t* bytes, size_t size, size_t) override
    {
        if (InString())
        {
            m_Frames.back().text.append(reinterpret_cast<const char*>(bytes), size);
            return;
        }
        // The walker still reports each element of a summarised array; they are dropped here.
        if (!m_Frames.empty() && m_Frames.back().kind == kBytes)
            return;
        Prefix(node);
        AppendLeaf(m_Out, node.Type(), bytes, size);
    }

private:
    enum Kind
    {
        kStructure,
        kArray,
        kString,
        kContainer,
        kBytes
    };
    // The limit is exclusive: 256 bytes still print one by one, 257 print as "(257 bytes)".
    static constexpr int32_t kLongByteArray = 256;
    struct Frame
    {
        Kind kind;
        // True until Prefix writes the first entry of this frame, so that the comma goes between
        // entries only.
        bool first;
        // Filled only in kString frames.
        std::string text;
    };
    bool InString() const { return !m_Frames.empty() && m_Frames.back().kind == kString; }
    // Writes what must stand before a value: a comma unless it is the first, and its name when the
    // parent is a structure. Array elements get no name, and the root, having no frame above it,
    // gets nothing.
    void Prefix(const TypeTreeIterator& node)
    {
        if (m_Frames.empty())
            return;
        Frame& f = m_Frames.back();
        // The array inside a container stands for the container itself, whose name has already
        // been written.
        if (f.kind == kContainer)
            return;
        if (!f.first)
            m_Out += ", ";
        f.first = false;
        if (f.kind == kStructure)
        {
            AppendJsonString(m_Out, node.Name());
            m_Out += ": ";
        }
    }

    // Held by reference, so the string must outlive the printer.
    std::string& m_Out;
    std::vector<Frame> m_Frames;
    int m_StringDepth = 0;
};

const char* OpenResultText(int32_t result)
{
    switch (result)
    {
    case kSerializedFileTooNew:
        return "format version too new";
    case kSerializedFileTooLarge:
        return "file too large";
    default:
        return "invalid file";
    }
}

uint32_t BigEndian32(const uint8_t* p)
{
    // The shifts give the same result on any host byte order; bytes 00 00 01 02 give 258. The
    // casts keep a first byte of 0x80 or more from being shifted into the sign bit of an int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
} // namespace

namespace
{
// The compressed program slices of a stored shader: its top-level blob
// arrays, collected by field name.
class ShaderBlobCollector : public StoredValueVisitor
{
public:
    // The arrays run in parallel: index i in each of them describes the same platform.
    std::map<std::string, std::vector<uint32_t>> words;
    std::vector<uint8_t> blob;
    void Leaf(const TypeTreeIterator& node, const uint8_t* bytes, size_t size, size_t) override
    {
        // data <- Array <- field <- Base
        TypeTreeIterator array = node.Parent();
        TypeTreeIterator field = array ? array.Parent() : TypeTreeIterator();
        // The field must sit directly under the root, so an array of the same name deeper in the
        // shader is ignored.
        if (!field || !field.Parent() || field.Parent().Parent() || !Is(node.Name(), "data"))
            return;
        const std::string name = field.Name();
        if (name == "compressedBlob" && size == 1)
            blob.push_back(bytes[0]);
        else if (size == 4 && (name == "platforms" || name == "offsets" || name == "compressedLengths" ||
                               name == "decompressedLengths"))
        {
            uint32_t w;
            std::memcpy(&w, bytes, 4);
            words[name].push_back(w);
        }
    }
};

// Gives 0 when four bytes do not fit, so a caller that must tell this from a stored 0 checks the
// bounds itself. The copy allows offsets that are not aligned.
uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t w = 0;
    if (at + 4 <= b.size())
        std::memcpy(&w, &b[at], 4);
    return w;
}

// Each platform's slice decompressed, and per entry its program type, its
// keywords and the length of its code; anything out of bounds is said so.
void AppendShaderPrograms(const ShaderBlobCollector& c, std::string& out)
{
    // An absent array reads as empty. The fallback is static because the lambda returns a
    // reference that must stay valid after it ends.
    auto get = [&](const char* name) -> const std::vector<uint32_t>&
    {
        static const std::vector<uint32_t> none;
        auto it = c.words.find(name);
        return it == c.words.end() ? none : it->second;
    };
    const auto &platforms = get("platforms"), &offsets = get("offsets"), &compressed = get("compressedLengths"),
               &decompressed = get("decompressedLengths");
    for (size_t i = 0; i < platforms.size(); ++i)
    {
        Appendf(out, "  programs for platform %u: ", platforms[i]);
        // The sum is taken in 64 bits so that two large 32-bit values cannot wrap past the check.
        // The 64 MiB limit holds before the buffer below is allocated.
        if (i >= offsets.size() || i >= compressed.size() || i >= decompressed.size() ||
            uint64_t(offsets[i]) + compressed[i] > c.blob.size() || decompressed[i] > 64u * 1024 * 1024)
        {
            out += "<slice outside the blob>\n";
            continue;
        }
        std::vector<uint8_t> blob(decompressed[i]);
        size_t in = compressed[i], produced = blob.size();
        Lz4Decompressor lz4;
        // Decompression must fill the buffer exactly; a shorter result counts as a failure.
        if (blob.empty() || !lz4.Decompress(c.blob.data() + offsets[i], &in, blob.data(), &produced) ||
            produced != blob.size())
        {
            out += "<does not decompress>\n";
            continue;
        }
        const uint32_t count = Word(blob, 0);
        // The table is a count followed by 8 bytes per entry, so 3 entries need 28 bytes. A blob
        // under four bytes reads as count 0 and is still refused, because 4 exceeds its size.
        if (uint64_t(count) * 8 + 4 > blob.size())
        {
            out += "<entry table outside the blob>\n";
            continue;
        }
        Appendf(out, "%zu bytes, %u entries\n", blob.size(), count);
        for (uint32_t e = 0; e < count; ++e)
        {
            // Entry e keeps its start at 4 + 8e and its length at 8 + 8e; for entry 2 these are
            // bytes 20 and 24.
            const uint32_t start = Word(blob, 4 + 8 * size_t(e)), length = Word(blob, 8 + 8 * size_t(e));
            Appendf(out, "    entry %u: ", e);
            // 28 bytes cover the 24 that are skipped below plus the keyword count after them.
            if (uint64_t(start) + length > blob.size() || length < 28 || Word(blob, start) != 0xc044f32u)
            {
                out += "<malformed>\n";
                continue;
            }
            size_t at = start + 24;
            const size_t end = size_t(start) + length;
            const uint32_t keywords = Word(blob, at);
            at += 4;
            std::string names;
            bool ok = true;
            for (uint32_t k = 0; k < keywords && ok; ++k)
            {
                // All ones marks a length word that does not fit in the entry, and a stored length
                // of that value is refused with it. The first bad keyword ends the loop, so a huge
                // count cannot run past the entry.
                const uint32_t n = at + 4 <= end ? Word(blob, at) : 0xFFFFFFFFu;
                ok = n != 0xFFFFFFFFu && uint64_t(at) + 4 + n <= end;
                if (ok)
                {
                    names += (names.empty() ? "" : " ") +
                             std::string(blob.begin() + long(at + 4), blob.begin() + long(at + 4 + n));
                    // Keywords are padded to four bytes: a length of 5 advances by 4 + 8 = 12. The
                    // padding may carry the position past the end of the entry, which is why the
                    // code length is bounds-checked again below.
                    at += 4 + ((size_t(n) + 3) & ~size_t(3));
                }
            }
            const uint32_t code = ok && at + 4 <= end ? Word(blob, at) : 0;
            if (!ok || at + 4 > end || uint64_t(at) + 4 + code > end)
            {
                out += "<malformed>\n";
                continue;
            }
            Appendf(out, "type %u, keywords [%s], code %u bytes\n", Word(blob, start + 4), names.c_str(), code);
        }
    }
}
} // namespace

bool DumpStoredObject(const TypeTree& tree, const uint8_t* bytes, size_t size, std::string& out, std::string* error)
{
    // The JSON is built aside, so a failed walk leaves `out` untouched.
    std::string json;
    JsonPrinter printer(json);
    size_t position = 0;
    if (!WalkStoredValue(tree.Root(), bytes, size, position, printer, error))
        return false;
    // A walk that succeeds but stops short means that the tree does not describe these bytes, so
    // it is an error too.
    if (position != size)
    {
        if (error)
            *error = std::to_string(size - position) + " bytes left over";
        return false;
    }
    out += json;
    return true;
}

bool DumpSerializedFile(const char* path, std::string& out)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(path, "rb"))
    {
        uint8_t chunk[65536];
        size_t n;
        while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        fclose(f);
    }
    else
    {
        Appendf(out, "cannot open %s\n", path);
        return false;
    }
    // Guards the fixed offsets read below, the last of which is byte 16.
    if (bytes.size() < 20)
    {
        Appendf(out, "refused: %zu bytes cannot hold a header\n", bytes.size());
        return false;
    }
    // Printed before the engine opens the file, so a refused file still shows its header.
    Appendf(out, "header: metadata size %u, file size %u, format version %u, data offset %u, byte order %u\n",
            BigEndian32(&bytes[0]), BigEndian32(&bytes[4]), BigEndian32(&bytes[8]), BigEndian32(&bytes[12]), bytes[16]);

    SerializedFile* file = NewWithLabel(SerializedFile, kMemSerialization, kMemSerialization);
    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    int32_t result = file->InitializeRead(path, images, 7168, false, 0);
    if (result != kSerializedFileOK)
    {
        file->Release();
        Appendf(out, "refused: %s\n", OpenResultText(result));
        return false;
    }
    Appendf(out, "engine version \"%s\", build target %d, type trees %d\n", file->GetEngineVersion().c_str(),
            file->GetBuildTarget(), file->HasTypeTrees() ? 1 : 0);
    // The tables are references obtained from the file object, so it is released only after the
    // last use of them.
    const auto& types = file->GetTypes();
    Appendf(out, "types: %zu\n", types.size());
    for (size_t i = 0; i < types.size(); ++i)
    {
        const SerializedType& t = types[i];
        // A type may come without a tree or a known class; it then prints an empty name or class
        // -1.
        const char* name = t.tree && t.tree->Root() ? t.tree->Root().Type() : "";
        Appendf(out, "  [%zu] class %d \"%s\" stripped %u script %d hash %s\n", i, t.type ? t.type->classID : -1, name,
                t.stripped, t.scriptTypeIndex, Hash128ToString(t.typeHash).c_str());
    }
    const auto& objects = file->GetObjects();
    Appendf(out, "objects: %zu\n", objects.size());
    for (const SerializedObjectInfo& o : objects)
        Appendf(out, "  local id %" PRId64 ": type %u, start %u, size %u\n", o.localID, o.typeIndex, o.byteStart,
                o.byteSize);
    const auto& scripts = file->GetScriptTypes();
    Appendf(out, "script types: %zu\n", scripts.size());
    for (size_t i = 0; i < scripts.size(); ++i)
        Appendf(out, "  [%zu] file %d, local id %" PRId64 "\n", i, scripts[i].fileIndex, scripts[i].localID);
    const auto& externals = file->GetExternals();
    Appendf(out, "externals: %zu\n", externals.size());
    for (size_t i = 0; i < externals.size(); ++i)
    {
        // Externals are numbered from 1, unlike the types and script types.
        const FileIdentifier& e = externals[i];
        Appendf(out, "  [%zu] \"%s\" type %d guid %08x%08x%08x%08x\n", i + 1, e.path.c_str(), e.type, e.guid.data[0],
                e.guid.data[1], e.guid.data[2], e.guid.data[3]);
    }

    bool ok = true;
    for (const SerializedObjectInfo& o : objects)
    {
        const SerializedType& t = types[o.typeIndex];
        Appendf(out, "object %" PRId64 ": ", o.localID);
        // A missing type tree is reported but does not make the dump fail.
        if (t.tree == nullptr)
        {
            Appendf(out, "%u bytes, no stored type tree\n", o.byteSize);
            continue;
        }
        std::string error;
        // Object offsets count from the first byte of the file. The 64-bit sum keeps a large start
        // and size from wrapping.
        if (uint64_t(o.byteStart) + o.byteSize > bytes.size())
        {
            out += "<outside the file>\n";
            ok = false;
            continue;
        }
        if (!DumpStoredObject(*t.tree, bytes.data() + o.byteStart, o.byteSize, out, &error))
        {
            Appendf(out, " <unreadable: %s>", error.c_str());
            ok = false;
        }
        out += '\n';
        // Shaders: their program blobs, decompressed and listed.
        if (Is(t.tree->Root().Type(), "Shader"))
        {
            // The same bytes are walked a second time with another visitor. If that walk fails,
            // the JSON dump has already reported it, so no error is asked for; malformed programs
            // are only noted in the text and leave the result as it is.
            ShaderBlobCollector collector;
            size_t position = 0;
            if (WalkStoredValue(t.tree->Root(), bytes.data() + o.byteStart, o.byteSize, position, collector, nullptr))
                AppendShaderPrograms(collector, out);
        }
    }
    file->Release();
    return ok;
}
