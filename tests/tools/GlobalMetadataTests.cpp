// The scripts' metadata file: the writer's bytes, the check against the
// compiled registry and the refusal of damaged or malformed files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/GlobalMetadataWriter.h"
#include "zaltro/api.h"
#include "zaltro/metadata.h"
#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace metadatatests
{
// A small script class of known shape, so the damage cases name members that
// do not move when the class library grows.
class Hero : public System::Object
{
    ZALTRO_DECLARE(Hero)
public:
    // The fields start at offset 16, behind the object header. hp takes 16 to 19, and title, a
    // pointer, is aligned up to 24. The tests below spell out both offsets, so reordering or
    // adding fields here breaks them.
    int32_t hp;
    Ref<System::String> title;
    int32_t Heal(int32_t amount) { return hp += amount; }
};
} // namespace metadatatests

// Registering puts Hero into the compiled registry that DescribeCompiledRegistry reports, in the
// image MetadataTests.dll. The order of the Field calls matters to the tests: fields[0] is hp and
// fields[1] is title.
ZALTRO_CLASS_NAMED(metadatatests::Hero, "MetadataTests", "Hero", "MetadataTests.dll", zaltro::TypeAttr::Public)
{
    c.Field("hp", &metadatatests::Hero::hp);
    c.Field("title", &metadatatests::Hero::title);
    c.Method<&metadatatests::Hero::Heal>("Heal");
}

namespace
{
using zaltro::MetadataClass;
using zaltro::MetadataDump;

// Gives each test its own temporary folder and the path where the metadata file belongs below it.
// The Managed folder is not created here, so whatever writes the file has to create the missing
// parents.
class GlobalMetadata : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-metadata-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
        m_Path = m_Dir + "/Managed/" + zaltro::kGlobalMetadataRelativePath;
    }
    void TearDown() override
    {
        // With an error code remove_all reports a failure there instead of throwing, so cleaning
        // up cannot fail a test.
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }
    // An empty result means that the file matches the compiled scripts; otherwise the text is the
    // complete reason.
    std::string Check() const { return zaltro::CheckGlobalMetadataFile(m_Path); }
    std::string Subject() const { return "The scripts' metadata file '" + m_Path + "' "; }

    std::string m_Dir, m_Path;
};

// Returns a reference into dump.classes, which is good only until classes are inserted or erased.
// A missing name throws, because a function that returns a value cannot use the ASSERT macros; the
// test framework reports the exception as a failure.
MetadataClass& Find(MetadataDump& dump, const std::string& fullName)
{
    auto it = std::find_if(dump.classes.begin(), dump.classes.end(),
                           [&](const MetadataClass& c) { return c.fullName == fullName; });
    if (it == dump.classes.end())
        throw std::runtime_error("no class " + fullName);
    return *it;
}

// Changes the description before it is encoded, so the header's size and digest fit the changed
// content. The check therefore gets past the digest and has to find the difference by comparing
// with the registry.
std::vector<uint8_t> Encoded(const std::function<void(MetadataDump&)>& change)
{
    MetadataDump dump = zaltro::DescribeCompiledRegistry();
    change(dump);
    return EncodeGlobalMetadata(dump);
}

// A header with the right size and digest around hand-made class bytes.
std::vector<uint8_t> Sealed(uint32_t classCount, const std::vector<uint8_t>& payload)
{
    // The header is 32 bytes long: 8 of magic, the version from byte 8 on, the class count, the
    // payload size in 8 bytes and the digest. The digest covers only the payload.
    std::vector<uint8_t> out(zaltro::kGlobalMetadataMagic, zaltro::kGlobalMetadataMagic + 8);
    auto put = [&](auto v)
    {
        // Copies the value in the machine's own byte order, with exactly as many bytes as its type
        // has. The type of each argument thus fixes the header's layout, which is why the size is
        // cast to 64 bits.
        uint8_t raw[sizeof v];
        std::memcpy(raw, &v, sizeof v);
        out.insert(out.end(), raw, raw + sizeof raw);
    };
    put(zaltro::kGlobalMetadataVersion);
    put(classCount);
    put(static_cast<uint64_t>(payload.size()));
    put(zaltro::GlobalMetadataDigest(payload.data(), payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first whatever the machine: 24 becomes 18 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, const std::string& s)
{
    // A text is its length in bytes followed by the bytes, with no terminator: "A.B" takes 4 + 3 =
    // 7 bytes.
    PutU32(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// One class "A.B" in "X.dll" with `fieldCount` announced and no fields present.
std::vector<uint8_t> ClassBytes(uint32_t fieldCount)
{
    // With no fields the result is 62 bytes: 9 for "X.dll", 7 for "A.B", 1 single byte, 17 for
    // "System.Object" and seven 4-byte numbers. The malformed cases below depend on this layout.
    std::vector<uint8_t> p;
    PutText(p, "X.dll");
    PutText(p, "A.B");
    p.push_back(0);
    PutU32(p, 1);
    PutText(p, "System.Object");
    PutU32(p, 24);
    // All bits set reads back as -1, the valueSize expected at the end of the reader test.
    PutU32(p, 0xffffffffu);
    PutU32(p, 0);
    PutU32(p, 0);
    PutU32(p, fieldCount);
    // A class that announces fields ends right after the count, so the reader runs out of bytes at
    // the first field.
    if (fieldCount == 0)
        PutU32(p, 0);
    return p;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The buffer iterators leave the stream's state alone, so this is false when the file could
    // not be opened. An empty file counts as read and gives an empty vector.
    return bool(in) || in.eof();
}

TEST_F(GlobalMetadata, WriterIsDeterministicAndOnlyDeclaredClassesCount)
{
    // Encoded before any array class exists. The file written after the array classes are made
    // must have the same bytes, which shows both that encoding is repeatable and that classes made
    // on demand stay out.
    const std::vector<uint8_t> first = EncodeGlobalMetadata(zaltro::DescribeCompiledRegistry());
    // Arrays and generic instances made on demand are no part of the registry
    // the file describes.
    ZaltroArrayClassGet(metadatatests::Hero::StaticClass(), 1);
    ZaltroArrayClassGet(metadatatests::Hero::StaticClass(), 2);
    std::string error;
    ASSERT_TRUE(WriteGlobalMetadataFile(m_Path, error)) << error;
    std::vector<uint8_t> written;
    ASSERT_TRUE(ReadBytes(m_Path, written));
    EXPECT_EQ(written, first);

    MetadataDump read;
    ASSERT_TRUE(zaltro::ReadGlobalMetadata(written.data(), written.size(), read, error)) << error;
    MetadataClass& hero = Find(read, "MetadataTests.Hero");
    EXPECT_EQ(hero.image, "MetadataTests.dll");
    EXPECT_EQ(hero.base, "System.Object");
    ASSERT_EQ(hero.fields.size(), 2u);
    EXPECT_EQ(hero.fields[0].name, "hp");
    EXPECT_EQ(hero.fields[0].type, "System.Int32");
    EXPECT_EQ(hero.fields[0].offset, 16);
    EXPECT_EQ(hero.fields[1].type, "System.String");
    ASSERT_GE(hero.methods.size(), 1u);
    EXPECT_EQ(hero.methods[0].name, "Heal");
    // Parameters and the return type are stored as full type names, so int32_t appears as
    // System.Int32.
    EXPECT_EQ(hero.methods[0].parameters, std::vector<std::string>{"System.Int32"});
    EXPECT_EQ(hero.methods[0].returnType, "System.Int32");
    EXPECT_EQ(Find(read, "System.Int32").kind, uint8_t(zaltro::ClassKind::ValueType));
    for (const MetadataClass& c : read.classes)
    {
        EXPECT_NE(c.kind, uint8_t(zaltro::ClassKind::Array)) << c.fullName;
        EXPECT_NE(c.kind, uint8_t(zaltro::ClassKind::GenericInstance)) << c.fullName;
        EXPECT_NE(c.kind, uint8_t(zaltro::ClassKind::GenericDefinition)) << c.fullName;
    }
    // The reader insists on this order, by image and then by full name, and refuses a file that
    // breaks it. The damage cases below have to keep it wherever they mean to test something else.
    EXPECT_TRUE(std::is_sorted(read.classes.begin(), read.classes.end(),
                               [](const auto& a, const auto& b)
                               { return std::tie(a.image, a.fullName) < std::tie(b.image, b.fullName); }));
    EXPECT_EQ(Check(), "");
}

// One way to spoil the file, with the text the check must then give. An empty reason marks the
// case whose message names whichever class the reader stumbles on, so only a part of it is
// compared.
struct DamageCase
{
    const char* name;
    // Writes the damaged file at `path` (or nothing).
    std::function<void(const std::string& path)> make;
    // The reason after "The scripts' metadata file '<path>' ".
    std::string reason;
};

void Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // A failed ASSERT leaves only this function. The test goes on to its check, but the failure is
    // already recorded.
    ASSERT_TRUE(WriteBytesToFile(path, bytes));
}

std::vector<uint8_t> Good()
{
    return EncodeGlobalMetadata(zaltro::DescribeCompiledRegistry());
}

// Differences between a readable file and the registry begin with this; damage to the file itself
// has other wording.
const std::string kMismatch = "does not match the compiled scripts: ";

std::vector<DamageCase> DamageCases()
{
    return {
        {"missing", [](const std::string&) {}, "was not found"},
        {"directory", [](const std::string& p) { std::filesystem::create_directories(p); },
         "cannot be read: it is not a regular file"},
        {"shortHeader",
         [](const std::string& p)
         {
             std::vector<uint8_t> b = Good();
             // Ten bytes hold the magic but not the whole header, so the length must be tested
             // before later header fields are read.
             b.resize(10);
             Save(p, b);
         },
         "is truncated: 10 bytes, shorter than its 32-byte header"},
        {"wrongMagic",
         [](const std::string& p)
         {
             std::vector<uint8_t> b = Good();
             b[0] = 'X';
             Save(p, b);
         },
         "is not a scripts' metadata file (wrong magic)"},
        {"wrongVersion",
         [](const std::string& p)
         {
             std::vector<uint8_t> b = Good();
             // Byte 8 is the first after the magic and the lowest of the little-endian version, so
             // 1 becomes 2.
             b[8] = 2;
             Save(p, b);
         },
         "has format version 2; this program reads version 1"},
        {"truncated",
         [](const std::string& p)
         {
             std::vector<uint8_t> b = Good();
             // Cutting 7 bytes leaves the header's size as it was: it announces the file size less
             // 32, while the file size less 39 follows. The shortened content has another digest
             // too, so the expected text requires the length to be tested first.
             b.resize(b.size() - 7);
             Save(p, b);
         },
         "is truncated: its header announces " + std::to_string(Good().size() - 32) + " bytes of classes, " +
             std::to_string(Good().size() - 39) + " follow"},
        {"flippedByte",
         [](const std::string& p)
         {
             std::vector<uint8_t> b = Good();
             // The exclusive or changes the byte whatever it held. The middle of the file lies far
             // behind the 32-byte header, so only the digest can notice.
             b[b.size() / 2] ^= 0x20;
             Save(p, b);
         },
         "is damaged: its digest does not match its content"},
        {"classRemoved",
         [](const std::string& p)
         {
             Save(p, Encoded(
                         [](MetadataDump& d) {
                             // The address of the found class less the start of the array gives
                             // its index, worked out before erase moves anything.
                             d.classes.erase(d.classes.begin() + (&Find(d, "MetadataTests.Hero") - d.classes.data()));
                         }));
         },
         kMismatch + "class 'MetadataTests.Hero' (MetadataTests.dll) is compiled in but not in the file"},
        {"extraClass",
         [](const std::string& p)
         {
             Save(p, Encoded(
                         [](MetadataDump& d)
                         {
                             // A copy, not a reference, since the insertion below can move the
                             // whole array.
                             MetadataClass ghost = Find(d, "MetadataTests.Hero");
                             ghost.fullName = "MetadataTests.Ghost";
                             // Ghost sorts directly before Hero, so inserting it there keeps the
                             // file in order. Anywhere else the reader could refuse the order
                             // before the extra class is noticed.
                             d.classes.insert(d.classes.begin() + (&Find(d, "MetadataTests.Hero") - d.classes.data()),
                                              ghost);
                         }));
         },
         kMismatch + "class 'MetadataTests.Ghost' (MetadataTests.dll) is in the file but not compiled in"},
        {"fieldTypeChanged",
         [](const std::string& p)
         { Save(p, Encoded([](MetadataDump& d) { Find(d, "MetadataTests.Hero").fields[0].type = "System.Single"; })); },
         kMismatch + "class 'MetadataTests.Hero' (MetadataTests.dll): field 'hp''s type is 'System.Single' in the "
                     "file but 'System.Int32' compiled in"},
        {"fieldMoved",
         [](const std::string& p)
         { Save(p, Encoded([](MetadataDump& d) { Find(d, "MetadataTests.Hero").fields[1].offset += 8; })); },
         kMismatch + "class 'MetadataTests.Hero' (MetadataTests.dll): field 'title''s offset is 32 in the file but "
                     "24 compiled in"},
        {"fieldMissing",
         [](const std::string& p)
         {
             Save(p, Encoded(
                         [](MetadataDump& d)
                         {
                             auto& f = Find(d, "MetadataTests.Hero").fields;
                             // Takes out hp, the first field, so title moves to the front of the
                             // list while keeping its offset.
                             f.erase(f.begin());
                         }));
         },
         kMismatch + "class 'MetadataTests.Hero' (MetadataTests.dll): field 'hp' is compiled in but not in the file"},
        {"methodParameterChanged",
         [](const std::string& p) {
             // Methods are matched by name and parameter types together. A changed parameter
             // therefore shows up as an unknown method Heal(System.Int64), not as a difference
             // within Heal.
             Save(p, Encoded([](MetadataDump& d)
                             { Find(d, "MetadataTests.Hero").methods[0].parameters[0] = "System.Int64"; }));
         },
         kMismatch + "class 'MetadataTests.Hero' (MetadataTests.dll): method 'Heal(System.Int64)' is in the file "
                     "but not compiled in"},
        {"baseChanged",
         [](const std::string& p)
         { Save(p, Encoded([](MetadataDump& d) { Find(d, "MetadataTests.Hero").base = "System.Exception"; })); },
         kMismatch + "class 'MetadataTests.Hero' (MetadataTests.dll): the base is 'System.Exception' in the file "
                     "but 'System.Object' compiled in"},
        {"classesOutOfOrder",
         [](const std::string& p)
         { Save(p, Encoded([](MetadataDump& d) { std::swap(d.classes.front(), d.classes.back()); })); },
         ""},
    };
}

TEST_F(GlobalMetadata, DamagedFilesAreRefusedWithTheirReason)
{
    for (const DamageCase& c : DamageCases())
    {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Each case starts with no file. This matters most after the directory case, which leaves
        // a folder at the very path where the next case writes.
        std::filesystem::remove_all(m_Dir + "/Managed", ec);
        c.make(m_Path);
        const std::string result = Check();
        if (c.reason.empty())
            EXPECT_NE(result.find("is out of order or repeated"), std::string::npos) << result;
        else
            EXPECT_EQ(result, Subject() + c.reason);
    }
}

struct MalformedCase
{
    const char* name;
    uint32_t classCount;
    std::vector<uint8_t> payload;
    std::string reason;
};

// Works on bytes in memory, without the fixture's folder. Sealed gives every payload a matching
// size and digest, so the refusal has to come from the parsing of the classes.
TEST(GlobalMetadataReader, MalformedContentBehindAGoodDigestIsRefused)
{
    std::vector<uint8_t> longText;
    // Announces about two billion bytes of text where three follow. The reader must compare the
    // length with what is left before it uses it.
    PutU32(longText, 0x7fffffffu);
    longText.insert(longText.end(), {'X', '.', 'd'});
    std::vector<uint8_t> trailing = ClassBytes(0);
    // One byte more than the class needs: the class itself parses, and the reader must still
    // notice that the payload is not used up.
    trailing.push_back(0);
    std::vector<uint8_t> repeated = ClassBytes(0);
    repeated.insert(repeated.end(), repeated.begin(), repeated.end());
    const MalformedCase cases[] = {
        {"countBeyondBytes", 1000, ClassBytes(0),
         "is malformed: 1000 classes cannot fit in " + std::to_string(ClassBytes(0).size()) + " bytes"},
        {"textBeyondEnd", 1,
         [&]
         {
             std::vector<uint8_t> p = longText;
             // A class with three empty texts would take 41 bytes in this layout, 62 less the 21
             // letters. The padding makes a count of one class believable, so the refusal comes
             // from the text length and not from the count.
             p.resize(41, 0);
             return p;
         }(),
         "is malformed: class 1 of 1 runs past the end"},
        {"fieldCountBeyondEnd", 1, ClassBytes(0x40000000u), "is malformed: class 1 of 1 runs past the end"},
        {"bytesAfterLastClass", 1, trailing, "is malformed: bytes follow its last class"},
        {"repeatedClass", 2, repeated, "is malformed: class 'A.B' (X.dll) is out of order or repeated"},
    };
    for (const MalformedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = Sealed(c.classCount, c.payload);
        MetadataDump out;
        std::string error;
        EXPECT_FALSE(zaltro::ReadGlobalMetadata(file.data(), file.size(), out, error));
        EXPECT_EQ(error, c.reason);
        // A refused file must hand back no classes, even when some were parsed before the fault
        // was met.
        EXPECT_TRUE(out.classes.empty());
    }
    // The well-formed single class reads back.
    const std::vector<uint8_t> one = Sealed(1, ClassBytes(0));
    MetadataDump out;
    std::string error;
    ASSERT_TRUE(zaltro::ReadGlobalMetadata(one.data(), one.size(), out, error)) << error;
    ASSERT_EQ(out.classes.size(), 1u);
    EXPECT_EQ(out.classes[0].fullName, "A.B");
    EXPECT_EQ(out.classes[0].valueSize, -1);
}
} // namespace
