// The scripts' metadata file: the compiled registry described as records, the
// file's reader and the comparison that names the first difference.
//
// Sections: description of the registry; reader; comparison; file check.

#include "zaltro/global_metadata.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <tuple>

#include <xxhash.h>

#include "zaltro/metadata.h"

namespace zaltro
{
// ---- description of the registry -------------------------------------------
namespace
{
// Keeps the registry's order, which matters: the comparison treats the same names in another order
// as a difference.
std::vector<std::string> AttributeNames(const std::vector<Attribute*>& attributes)
{
    std::vector<std::string> out;
    out.reserve(attributes.size());
    for (const Attribute* a : attributes)
        out.push_back(a->attributeClass->FullName());
    return out;
}

// Flattens a built class into plain strings and numbers, so that it can be compared with a record
// read from the file. A class without an image or a parent gets an empty string there.
MetadataClass Describe(Class* k)
{
    MetadataClass c;
    c.image = k->image ? k->image->fileName : std::string();
    c.fullName = k->FullName();
    c.kind = static_cast<uint8_t>(k->kind);
    c.flags = k->flags;
    c.base = k->parent ? TypeName(&k->parent->byval) : std::string();
    c.instanceSize = k->instanceSize;
    c.valueSize = k->valueSize;
    c.attributes = AttributeNames(k->attributes);
    for (const InterfaceEntry& i : k->interfaces)
        c.interfaces.push_back(TypeName(&i.iface->byval));
    for (const Field* f : k->fields)
        c.fields.push_back(
            MetadataField{f->name, TypeName(f->type), f->offset, f->flags, AttributeNames(f->attributes)});
    for (const Method* m : k->methods)
    {
        MetadataMethod d{m->name, TypeName(m->returnType), m->flags, {}, AttributeNames(m->attributes)};
        for (const Type* p : m->parameters)
            d.parameters.push_back(TypeName(p));
        c.methods.push_back(std::move(d));
    }
    return c;
}

// Orders by image first, then by full name: class Z of a.dll comes before class A of b.dll. The
// description's sort, the reader's order check and the comparison's walk must share this one
// order.
bool KeyLess(const MetadataClass& a, const MetadataClass& b)
{
    return std::tie(a.image, a.fullName) < std::tie(b.image, b.fullName);
}
} // namespace

MetadataDump DescribeCompiledRegistry()
{
    std::vector<Class*> classes = CompiledClasses();
    // Nesting and member lists exist only once a class is built.
    for (Class* k : classes)
        EnsureClass(k);
    MetadataDump dump;
    dump.classes.reserve(classes.size());
    for (Class* k : classes)
        dump.classes.push_back(Describe(k));
    // The comparison walks two sorted lists side by side, so the registry's own order must not
    // leak through.
    std::stable_sort(dump.classes.begin(), dump.classes.end(), KeyLess);
    return dump;
}

// The seed is part of the format: with another one, existing files would fail the digest check.
uint64_t GlobalMetadataDigest(const void* data, size_t size)
{
    return XXH64(data, size, 0);
}

// ---- reader ----------------------------------------------------------------
namespace
{
// Reads the payload front to back without owning it, so the bytes must outlive the cursor. Failure
// sticks: after one read that does not fit, `ok()` stays false, the position stops moving and
// further reads give zero or empty values. Callers can therefore read several items and check
// once. `pos_` never exceeds `n_`.
class Cursor
{
public:
    Cursor(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == n_; }

    template <class T> T Number()
    {
        T v{};
        if (!Take(sizeof(T)))
            return v;
        // Take has already moved past the value, hence the step back. The copy allows unaligned
        // positions and reads the number in the machine's own byte order.
        std::memcpy(&v, p_ + pos_ - sizeof(T), sizeof(T));
        return v;
    }
    std::string Text()
    {
        // A text is a four-byte length and then its bytes, with no terminator, so "abc" takes 7
        // bytes. If the length itself cannot be read, it is 0 and Take still refuses, because the
        // failure has stuck.
        uint32_t length = Number<uint32_t>();
        if (!Take(length))
            return {};
        return std::string(reinterpret_cast<const char*>(p_ + pos_ - length), length);
    }
    // A count of items that take at least `minItemSize` bytes each: refused
    // when the rest of the input cannot hold them, before anything reserves.
    uint32_t Count(size_t minItemSize)
    {
        uint32_t count = Number<uint32_t>();
        // Dividing the rest avoids the overflow that multiplying the count could cause. With 100
        // bytes left and items of at least 18, a count of 5 passes and 6 fails. `minItemSize` must
        // not be zero.
        if (ok_ && count > (n_ - pos_) / minItemSize)
            ok_ = false;
        return ok_ ? count : 0;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        // Even an empty text takes the 4 bytes of its length.
        uint32_t count = Count(4);
        out.reserve(count);
        for (uint32_t i = 0; i < count && ok_; ++i)
            out.push_back(Text());
        return out;
    }

private:
    bool Take(size_t bytes)
    {
        // Compared with what is left, not as `pos_ + bytes > n_`, which could wrap around for a
        // huge length.
        if (!ok_ || bytes > n_ - pos_)
        {
            ok_ = false;
            return false;
        }
        pos_ += bytes;
        return true;
    }

    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Smallest encodings, for the count checks.
constexpr size_t kMinFieldSize = 4 + 4 + 4 + 2 + 4;
// 18 bytes: two empty texts, the 16-bit flags and two empty lists. A change to what ReadClass
// reads must be made here too; a minimum that is too large would refuse valid files.
constexpr size_t kMinMethodSize = 4 + 4 + 2 + 4 + 4;
// 41 bytes: the one-byte kind and ten four-byte items, namely three text lengths, the flags, two
// sizes and four list counts.
constexpr size_t kMinClassSize = 4 + 4 + 1 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4;

// The order and widths of these reads are the file format, so moving a line or changing a number's
// type changes what files can be read. On failure the class is left partly filled, and the caller
// must check `in.ok()`.
void ReadClass(Cursor& in, MetadataClass& c)
{
    c.image = in.Text();
    c.fullName = in.Text();
    c.kind = in.Number<uint8_t>();
    c.flags = in.Number<uint32_t>();
    c.base = in.Text();
    c.instanceSize = in.Number<int32_t>();
    c.valueSize = in.Number<int32_t>();
    c.attributes = in.Texts();
    c.interfaces = in.Texts();
    uint32_t fieldCount = in.Count(kMinFieldSize);
    // Count gives 0 on failure and otherwise a number the remaining bytes could hold, so a damaged
    // count cannot ask for a huge allocation here.
    c.fields.resize(fieldCount);
    for (MetadataField& f : c.fields)
    {
        f.name = in.Text();
        f.type = in.Text();
        f.offset = in.Number<int32_t>();
        f.flags = in.Number<uint16_t>();
        f.attributes = in.Texts();
        // Stops at the first failure instead of going through the remaining records with empty
        // reads.
        if (!in.ok())
            return;
    }
    uint32_t methodCount = in.Count(kMinMethodSize);
    c.methods.resize(methodCount);
    for (MetadataMethod& m : c.methods)
    {
        m.name = in.Text();
        m.returnType = in.Text();
        m.flags = in.Number<uint16_t>();
        m.parameters = in.Texts();
        m.attributes = in.Texts();
        if (!in.ok())
            return;
    }
}

// Copies the bytes because a header field's address need not be aligned for T; the caller checks
// that sizeof(T) bytes are there.
template <class T> T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace

// Checks from the outside in: header size, magic, version, payload size, digest, class count, then
// the classes themselves. On failure `out` is empty and `error` holds a phrase without a subject,
// such as "is truncated: ...", which the caller puts after the file's name.
bool ReadGlobalMetadata(const uint8_t* data, size_t size, MetadataDump& out, std::string& error)
{
    out.classes.clear();
    char text[160];
    if (size < kGlobalMetadataHeaderSize)
    {
        std::snprintf(text, sizeof text, "is truncated: %zu bytes, shorter than its %zu-byte header", size,
                      kGlobalMetadataHeaderSize);
        error = text;
        return false;
    }
    if (std::memcmp(data, kGlobalMetadataMagic, sizeof kGlobalMetadataMagic) != 0)
    {
        error = "is not a scripts' metadata file (wrong magic)";
        return false;
    }
    // The version is checked before the later header fields are read, so they are interpreted only
    // under the layout this reader knows. The header has the version at byte 8, the class count at
    // 12, the payload size at 16 and the digest at 24.
    const uint32_t version = Load<uint32_t>(data + 8);
    if (version != kGlobalMetadataVersion)
    {
        std::snprintf(text, sizeof text, "has format version %" PRIu32 "; this program reads version %" PRIu32, version,
                      kGlobalMetadataVersion);
        error = text;
        return false;
    }
    const uint32_t classCount = Load<uint32_t>(data + 12);
    const uint64_t payloadSize = Load<uint64_t>(data + 16);
    const uint64_t digest = Load<uint64_t>(data + 24);
    const size_t present = size - kGlobalMetadataHeaderSize;
    if (payloadSize > present)
    {
        std::snprintf(text, sizeof text, "is truncated: its header announces %" PRIu64 " bytes of classes, %zu follow",
                      payloadSize, present);
        error = text;
        return false;
    }
    if (payloadSize < present)
    {
        // The cast loses nothing, since the payload size is known here to be below `present`.
        std::snprintf(text, sizeof text, "is malformed: %zu bytes follow its classes", present - size_t(payloadSize));
        error = text;
        return false;
    }
    const uint8_t* payload = data + kGlobalMetadataHeaderSize;
    // From here on the payload size equals `present`. The digest covers the payload but not the
    // header, so the class count still needs its own check.
    if (GlobalMetadataDigest(payload, present) != digest)
    {
        error = "is damaged: its digest does not match its content";
        return false;
    }
    // Must come before the resize below. A payload of 100 bytes can hold at most 2 classes of 41
    // bytes, so a count of 3 is refused.
    if (classCount > present / kMinClassSize)
    {
        std::snprintf(text, sizeof text, "is malformed: %" PRIu32 " classes cannot fit in %zu bytes", classCount,
                      present);
        error = text;
        return false;
    }
    Cursor in(payload, present);
    out.classes.resize(classCount);
    for (uint32_t i = 0; i < classCount; ++i)
    {
        ReadClass(in, out.classes[i]);
        if (!in.ok())
        {
            std::snprintf(text, sizeof text, "is malformed: class %" PRIu32 " of %" PRIu32 " runs past the end", i + 1,
                          classCount);
            error = text;
            out.classes.clear();
            return false;
        }
        // Neighbours must rise strictly, which rules out repeated classes as well as wrong order.
        // FirstMetadataDifference relies on this to pair classes in one pass.
        if (i > 0 && !KeyLess(out.classes[i - 1], out.classes[i]))
        {
            error = "is malformed: class '" + out.classes[i].fullName + "' (" + out.classes[i].image +
                    ") is out of order or repeated";
            out.classes.clear();
            return false;
        }
    }
    // Reached when the header's class count is lower than the number of classes the payload holds.
    if (!in.atEnd())
    {
        error = "is malformed: bytes follow its last class";
        out.classes.clear();
        return false;
    }
    return true;
}

// ---- comparison ------------------------------------------------------------
namespace
{
std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out + "]";
}

// The 64-bit parameter takes the signed sizes and offsets as well as the unsigned flags without
// changing their values.
std::string Number(int64_t v)
{
    return std::to_string(v);
}

std::string Differs(const std::string& what, const std::string& inFile, const std::string& compiled)
{
    return what + " is " + inFile + " in the file but " + compiled + " compiled in";
}

// Gives, for example, "Add(System.Int32,System.Int32)". The parameters tell overloads apart; the
// return type is left out, so a change to it is reported as a difference within the same method.
std::string MethodSignature(const MetadataMethod& m)
{
    std::string s = m.name + "(";
    for (size_t i = 0; i < m.parameters.size(); ++i)
        s += (i ? "," : "") + m.parameters[i];
    return s + ")";
}

// Here `a` is from the file and `b` is compiled in, and their names already match. An empty result
// means no difference, a convention the other comparison functions share.
std::string FieldDifference(const MetadataField& a, const MetadataField& b)
{
    const std::string what = "field " + Quote(a.name);
    if (a.type != b.type)
        return Differs(what + "'s type", Quote(a.type), Quote(b.type));
    if (a.offset != b.offset)
        return Differs(what + "'s offset", Number(a.offset), Number(b.offset));
    if (a.flags != b.flags)
        return Differs(what + "'s flags", Number(a.flags), Number(b.flags));
    if (a.attributes != b.attributes)
        return Differs(what + "'s attribute list", Joined(a.attributes), Joined(b.attributes));
    return {};
}

std::string MethodDifference(const MetadataMethod& a, const MetadataMethod& b)
{
    const std::string what = "method " + Quote(MethodSignature(a));
    if (a.returnType != b.returnType)
        return Differs(what + "'s return type", Quote(a.returnType), Quote(b.returnType));
    if (a.flags != b.flags)
        return Differs(what + "'s flags", Number(a.flags), Number(b.flags));
    if (a.attributes != b.attributes)
        return Differs(what + "'s attribute list", Joined(a.attributes), Joined(b.attributes));
    return {};
}

// Members compare pairwise in declaration order; a member whose identity
// (name, for methods the signature) differs is reported as the one missing
// on the side that lacks it.
template <class M, class Id, class Diff>
std::string MemberListDifference(const char* kind, const std::vector<M>& file, const std::vector<M>& compiled, Id id,
                                 Diff diff)
{
    const size_t n = std::min(file.size(), compiled.size());
    for (size_t i = 0; i < n; ++i)
    {
        if (id(file[i]) != id(compiled[i]))
        {
            const bool compiledHasIt =
                std::any_of(compiled.begin(), compiled.end(), [&](const M& m) { return id(m) == id(file[i]); });
            if (!compiledHasIt)
                return std::string(kind) + " " + Quote(id(file[i])) + " is in the file but not compiled in";
            return std::string(kind) + " " + Quote(id(compiled[i])) + " is compiled in but not in the file";
        }
        // Reached only when both sides name the same member, so `diff` need not compare names or
        // signatures again.
        std::string d = diff(file[i], compiled[i]);
        if (!d.empty())
            return d;
    }
    // The first `n` members agree, so the longer list's member at index `n` is the first extra
    // one. With 2 fields in the file and 3 compiled in, `n` is 2 and the compiled field at index 2
    // is named.
    if (file.size() > n)
        return std::string(kind) + " " + Quote(id(file[n])) + " is in the file but not compiled in";
    if (compiled.size() > n)
        return std::string(kind) + " " + Quote(id(compiled[n])) + " is compiled in but not in the file";
    return {};
}

// The order of the checks decides which difference is reported. Sizes come before members, so a
// new field that enlarges the instance shows up as a different instance size, not as a missing
// field.
std::string ClassDifference(const MetadataClass& a, const MetadataClass& b)
{
    if (a.kind != b.kind)
        return Differs("the kind", Number(a.kind), Number(b.kind));
    if (a.flags != b.flags)
        return Differs("the type flags", Number(a.flags), Number(b.flags));
    if (a.base != b.base)
        return Differs("the base", Quote(a.base), Quote(b.base));
    if (a.instanceSize != b.instanceSize)
        return Differs("the instance size", Number(a.instanceSize), Number(b.instanceSize));
    if (a.valueSize != b.valueSize)
        return Differs("the value size", Number(a.valueSize), Number(b.valueSize));
    if (a.attributes != b.attributes)
        return Differs("the attribute list", Joined(a.attributes), Joined(b.attributes));
    if (a.interfaces != b.interfaces)
        return Differs("the interface list", Joined(a.interfaces), Joined(b.interfaces));
    std::string d = MemberListDifference(
        "field", a.fields, b.fields, [](const MetadataField& f) { return f.name; }, FieldDifference);
    // Methods are compared only when the fields agree, so that the first difference found is kept.
    if (d.empty())
        d = MemberListDifference("method", a.methods, b.methods, MethodSignature, MethodDifference);
    return d;
}

std::string ClassName(const MetadataClass& c)
{
    return "class " + Quote(c.fullName) + " (" + c.image + ")";
}
} // namespace

// Walks both lists together, which works only if both are sorted by KeyLess. With A, C in the file
// and A, B, C compiled in, the A's match, then C meets B; B sorts first, so it cannot come later
// in the file and is reported as missing there.
std::string FirstMetadataDifference(const MetadataDump& file, const MetadataDump& compiled)
{
    size_t i = 0, j = 0;
    while (i < file.classes.size() && j < compiled.classes.size())
    {
        const MetadataClass& a = file.classes[i];
        const MetadataClass& b = compiled.classes[j];
        if (KeyLess(a, b))
            return ClassName(a) + " is in the file but not compiled in";
        if (KeyLess(b, a))
            return ClassName(b) + " is compiled in but not in the file";
        std::string d = ClassDifference(a, b);
        if (!d.empty())
            return ClassName(a) + ": " + d;
        ++i;
        ++j;
    }
    // At most one list has classes left here, since the loop ends when either runs out.
    if (i < file.classes.size())
        return ClassName(file.classes[i]) + " is in the file but not compiled in";
    if (j < compiled.classes.size())
        return ClassName(compiled.classes[j]) + " is compiled in but not in the file";
    return {};
}

// ---- file check ------------------------------------------------------------
std::string CheckGlobalMetadataFile(const std::string& path)
{
    // Each failure text below completes this sentence. An empty result means that the file matches
    // the compiled scripts.
    const std::string subject = "The scripts' metadata file '" + path + "' ";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
    {
        // ENOTDIR means that a part of the path is a file where a directory was expected, so the
        // metadata file cannot exist there either.
        if (errno == ENOENT || errno == ENOTDIR)
            return subject + "was not found";
        return subject + "cannot be read: " + std::strerror(errno);
    }
    // Opening a pipe could block, and a directory has no content to read. stat follows symbolic
    // links, so a link to a regular file is accepted.
    if (!S_ISREG(st.st_mode))
        return subject + "cannot be read: it is not a regular file";
    // Checked before the buffer of that size is allocated.
    if (static_cast<uint64_t>(st.st_size) > kGlobalMetadataMaxSize)
        return subject + "is too large (" + std::to_string(st.st_size) + " bytes)";

    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return subject + "cannot be read: " + std::strerror(errno);
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    // An empty file skips the read, as an empty vector may have no buffer; the reader then reports
    // it as shorter than its header.
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    const bool readError = std::ferror(f) != 0;
    // Saved before fclose, which may overwrite errno.
    const int readErrno = errno;
    std::fclose(f);
    if (readError)
        return subject + "cannot be read: " + std::strerror(readErrno);
    // If the file shrank after stat, only the bytes really read are kept, and the reader judges
    // the file by them.
    bytes.resize(got);

    MetadataDump file;
    std::string error;
    if (!ReadGlobalMetadata(bytes.data(), bytes.size(), file, error))
        return subject + error;
    // The registry is described only once the file has proved readable, since that builds every
    // compiled class.
    std::string difference = FirstMetadataDifference(file, DescribeCompiledRegistry());
    if (!difference.empty())
        return subject + "does not match the compiled scripts: " + difference;
    return {};
}
} // namespace zaltro
