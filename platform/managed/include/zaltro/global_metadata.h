#pragma once
// The scripts' metadata file, "global-metadata.dat" in the "Metadata" folder
// of the runtime's data directory: a dump of the compiled class registry that
// the data tools write next to the data, and that start-up compares with the
// registry of the running program. Data built for other scripts than the ones
// compiled in (a class missing, extra or laid out differently) is refused
// before anything reads a script field.
//
// Layout, little-endian, version 1:
//
//   header (32 bytes)
//     char[8]  magic "ZMETADAT"
//     u32      version (1)
//     u32      class count
//     u64      payload size: the bytes after the header
//     u64      digest: XXH64 of the payload, seed 0
//   payload: the classes, sorted by (image, full name), each
//     str image ("Game.dll"), str full name ("Ns.Outer/Inner")
//     u8  kind (zaltro::ClassKind), u32 type flags, str base (empty: none)
//     i32 instance size, i32 value size (-1 for reference types)
//     list<str> attributes (attribute class names)
//     list<str> interfaces (type names)
//     list<field>  in declaration order:
//       str name, str type, i32 offset (0 for statics), u16 flags, list<str> attributes
//     list<method> in declaration order (the methods reached by name):
//       str name, str return type, u16 flags, list<str> parameter types, list<str> attributes
//   str = u32 byte length, then the bytes (UTF-8, no terminator)
//   list<x> = u32 count, then the items
//
// Type names are the runtime's spelling ("System.Int32", "Ns.C[]",
// "System.Collections.Generic.List`1<System.String>", "T&").

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zaltro
{
constexpr char kGlobalMetadataMagic[8] = {'Z', 'M', 'E', 'T', 'A', 'D', 'A', 'T'};
constexpr uint32_t kGlobalMetadataVersion = 1;
constexpr size_t kGlobalMetadataHeaderSize = 32;
// Relative to the runtime's data directory.
constexpr const char* kGlobalMetadataRelativePath = "Metadata/global-metadata.dat";
// Larger files are refused unread.
constexpr uint64_t kGlobalMetadataMaxSize = 64ull << 20;

struct MetadataField
{
    std::string name;
    std::string type;
    int32_t offset = 0;
    uint16_t flags = 0;
    std::vector<std::string> attributes;
    bool operator==(const MetadataField&) const = default;
};

struct MetadataMethod
{
    std::string name;
    std::string returnType;
    uint16_t flags = 0;
    std::vector<std::string> parameters;
    std::vector<std::string> attributes;
    bool operator==(const MetadataMethod&) const = default;
};

struct MetadataClass
{
    std::string image;
    std::string fullName;
    uint8_t kind = 0;
    uint32_t flags = 0;
    std::string base;
    int32_t instanceSize = 0;
    int32_t valueSize = -1;
    std::vector<std::string> attributes;
    std::vector<std::string> interfaces;
    std::vector<MetadataField> fields;
    std::vector<MetadataMethod> methods;
    bool operator==(const MetadataClass&) const = default;
};

struct MetadataDump
{
    std::vector<MetadataClass> classes; // sorted by (image, fullName), unique
};

// Every class declared in code, completed and described, sorted.
MetadataDump DescribeCompiledRegistry();

uint64_t GlobalMetadataDigest(const void* data, size_t size);

// Parses a whole file. False with the reason in `error` for anything
// malformed: short header, wrong magic or version, a payload size that
// disagrees with the file, a digest mismatch, a length or count past the end,
// trailing bytes, classes out of order or repeated.
bool ReadGlobalMetadata(const uint8_t* data, size_t size, MetadataDump& out, std::string& error);

// The first difference between the file's dump and the compiled one, as a
// sentence naming the class and the member; empty when they are equal.
std::string FirstMetadataDifference(const MetadataDump& file, const MetadataDump& compiled);

// Reads the file at `path` and compares it with the compiled registry; empty
// when it matches, else the reason (missing, unreadable, malformed or the
// first difference), naming the file.
std::string CheckGlobalMetadataFile(const std::string& path);
} // namespace zaltro
