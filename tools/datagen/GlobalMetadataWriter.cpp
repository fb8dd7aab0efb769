/*
 * Serializes a metadata dump into one byte buffer, a header followed by a payload of class
 * records, and writes it to disk. The records carry no tags or padding, so a reader has to take
 * the values in exactly the order and widths used here.
 */
#include "tools/datagen/GlobalMetadataWriter.h"

#include <cstring>

#include "tools/datagen/DataBuilder.h"

const char* const kGlobalMetadataBundlePath = "Managed/Metadata/global-metadata.dat";

namespace
{
class Encoder
{
public:
    std::vector<uint8_t> bytes;

    // Copies the value in the machine's byte order, and its width is that of the argument's type.
    // Changing the type of a dumped member therefore changes the file layout.
    template <class T> void Number(T v)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof v);
        bytes.insert(bytes.end(), raw, raw + sizeof raw);
    }
    void Text(const std::string& s)
    {
        // A 32-bit length and no terminator: "Foo" takes 4 + 3 = 7 bytes, an empty string 4.
        Number(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void Texts(const std::vector<std::string>& list)
    {
        Number(static_cast<uint32_t>(list.size()));
        for (const std::string& s : list)
            Text(s);
    }
};

void EncodeClass(Encoder& out, const zaltro::MetadataClass& c)
{
    out.Text(c.image);
    out.Text(c.fullName);
    out.Number(c.kind);
    out.Number(c.flags);
    out.Text(c.base);
    out.Number(c.instanceSize);
    out.Number(c.valueSize);
    out.Texts(c.attributes);
    out.Texts(c.interfaces);
    // The count goes first because nothing marks the end of the list.
    out.Number(static_cast<uint32_t>(c.fields.size()));
    for (const zaltro::MetadataField& f : c.fields)
    {
        out.Text(f.name);
        out.Text(f.type);
        out.Number(f.offset);
        out.Number(f.flags);
        out.Texts(f.attributes);
    }
    out.Number(static_cast<uint32_t>(c.methods.size()));
    for (const zaltro::MetadataMethod& m : c.methods)
    {
        out.Text(m.name);
        out.Text(m.returnType);
        out.Number(m.flags);
        out.Texts(m.parameters);
        out.Texts(m.attributes);
    }
}
} // namespace

std::vector<uint8_t> EncodeGlobalMetadata(const zaltro::MetadataDump& dump)
{
    // The payload is encoded first because the header in front of it stores its size and digest.
    Encoder payload;
    for (const zaltro::MetadataClass& c : dump.classes)
        EncodeClass(payload, c);

    Encoder file;
    // Copied rather than inserted: GCC's overflow check misreads the range
    // insert into an empty vector in the thread-sanitizer build.
    file.bytes.resize(sizeof zaltro::kGlobalMetadataMagic);
    std::memcpy(file.bytes.data(), zaltro::kGlobalMetadataMagic, sizeof zaltro::kGlobalMetadataMagic);
    file.Number(zaltro::kGlobalMetadataVersion);
    file.Number(static_cast<uint32_t>(dump.classes.size()));
    file.Number(static_cast<uint64_t>(payload.bytes.size()));
    file.Number(zaltro::GlobalMetadataDigest(payload.bytes.data(), payload.bytes.size()));
    file.bytes.insert(file.bytes.end(), payload.bytes.begin(), payload.bytes.end());
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // buffer would be copied.
    return std::move(file.bytes);
}

bool WriteGlobalMetadataFile(const std::string& path, std::string& error)
{
    if (!WriteBytesToFile(path, EncodeGlobalMetadata(zaltro::DescribeCompiledRegistry())))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
