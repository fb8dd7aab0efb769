/*
 * Reads a serialized file into a graph of managed objects and prints that graph by walking the
 * runtime's class metadata. Object, Value and Entries call each other down the graph until they
 * reach a null, a string, a primitive, a struct's name or an object already printed. They all
 * append to one string and share one set of visited objects, which lasts for a single dump. A
 * managed exception during reading, parsing or printing becomes a message at the end of the text.
 */
#include "tools/gamedatadump/GameDataDump.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>

#include "System/IO/File.h"
#include "System/Runtime/Serialization/BinaryObjectSerializer.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"
#include "zaltro/string.h"

namespace gamedatadump
{
namespace
{
using zaltro::Class;
using zaltro::ElementType;

void Indent(std::string& out, int depth)
{
    out.append(size_t(depth) * 2, ' ');
}

// Control bytes come out as hex, a newline as \x0a, so a string stays on one line. The loop
// variable is unsigned because the bytes of multi-byte UTF-8 characters could otherwise compare as
// negative and be escaped too; they pass through unchanged.
void Quoted(std::string& out, const std::string& text)
{
    out += '"';
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c < 0x20)
        {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\x%02x", c);
            out += buffer;
        }
        else
            out += char(c);
    }
    out += '"';
}

// A primitive value at `p` of element kind `kind`.
std::string Primitive(ElementType kind, const void* p)
{
    char buffer[64];
    switch (kind)
    {
    case ElementType::Boolean:
        return *static_cast<const bool*>(p) ? "true" : "false";
    case ElementType::I1:
        return std::to_string(*static_cast<const int8_t*>(p));
    case ElementType::U1:
        return std::to_string(*static_cast<const uint8_t*>(p));
    case ElementType::I2:
        return std::to_string(*static_cast<const int16_t*>(p));
    case ElementType::U2:
    // Characters are printed as their UTF-16 code, so 'A' shows as 65.
    case ElementType::Char:
        return std::to_string(*static_cast<const uint16_t*>(p));
    case ElementType::I4:
        return std::to_string(*static_cast<const int32_t*>(p));
    case ElementType::U4:
        return std::to_string(*static_cast<const uint32_t*>(p));
    case ElementType::I8:
        return std::to_string(*static_cast<const int64_t*>(p));
    case ElementType::U8:
        return std::to_string(*static_cast<const uint64_t*>(p));
    case ElementType::R4:
        // Nine significant digits for a float, and seventeen for a double, are enough to read back
        // the exact value; 0.1f shows as 0.100000001.
        std::snprintf(buffer, sizeof(buffer), "%.9g", double(*static_cast<const float*>(p)));
        return buffer;
    case ElementType::R8:
        std::snprintf(buffer, sizeof(buffer), "%.17g", *static_cast<const double*>(p));
        return buffer;
    default:
        return "?";
    }
}

// `depth` is the nesting level of the line on which a value starts. The caller has already
// indented that line and ends it afterwards; the methods here indent only the lines they add,
// contents at depth + 1 and the closing brace at `depth`.
class Printer
{
public:
    explicit Printer(std::string& out) : out_(out) {}

    void Object(System::Object* obj, int depth)
    {
        if (!obj)
        {
            out_ += "null";
            return;
        }
        Class* k = obj->klass;
        // Strings are handled before the visited set, so a string shared by several fields is
        // printed in full each time.
        if (k == System::String::StaticClass())
        {
            Quoted(out_, zaltro::ToUtf8(Ref<System::String>(static_cast<System::String*>(obj))));
            return;
        }
        // The object is recorded before its contents are walked, so a cycle that leads back to it
        // ends here instead of recursing forever.
        if (!seen_.insert(obj).second)
        {
            out_ += "<" + k->FullName() + " shown above>";
            return;
        }
        zaltro::EnsureClass(k);
        if (k->kind == zaltro::ClassKind::Array)
        {
            Array(static_cast<System::Array*>(obj), depth);
            return;
        }
        // A list shows its items, not its bookkeeping.
        if (k->kind == zaltro::ClassKind::GenericInstance && k->name.rfind("List", 0) == 0)
        {
            zaltro::Field* items = zaltro::ClassGetField(k, "_items");
            zaltro::Field* size = zaltro::ClassGetField(k, "_size");
            if (items && size)
            {
                // Field offsets are added to the object's own address. The backing array goes
                // straight to ListItems and not through Object, so it is not recorded as visited
                // and its spare capacity is not printed.
                auto* base = reinterpret_cast<char*>(obj);
                int32_t count = *reinterpret_cast<int32_t*>(base + size->offset);
                auto* array = *reinterpret_cast<System::Array**>(base + items->offset);
                ListItems(array, count, depth);
                return;
            }
        }
        out_ += k->FullName() + " {\n";
        // Walking up the parents while inserting at the front puts base classes first: for C
        // derived from B derived from A, the fields appear in the order A, B, C. System.Object
        // itself is left out.
        std::vector<Class*> chain;
        for (Class* c = k; c && c != System::Object::StaticClass(); c = c->parent)
            chain.insert(chain.begin(), zaltro::EnsureClass(c));
        for (Class* c : chain)
            for (zaltro::Field* f : c->fields)
            {
                // Static fields have no place inside the instance, so their offsets must not be
                // added to `obj`.
                if (f->flags & (zaltro::FieldAttr::Static | zaltro::FieldAttr::NotSerialized))
                    continue;
                Indent(out_, depth + 1);
                out_ += f->name + " = ";
                Value(f->type->klass, reinterpret_cast<char*>(obj) + f->offset, depth + 1);
                out_ += "\n";
            }
        Indent(out_, depth);
        out_ += "}";
    }

private:
    // `p` is the address of the slot, not of an object: a reference type's slot holds a pointer to
    // follow, a value type's slot holds the value's bytes.
    void Value(Class* k, const void* p, int depth)
    {
        zaltro::EnsureClass(k);
        if (!k->IsValueType())
        {
            Object(*static_cast<System::Object* const*>(p), depth);
            return;
        }
        // An enum is printed as its underlying number. A struct shows only its class name in angle
        // brackets; its fields are not walked.
        Class* shown = k->kind == zaltro::ClassKind::Enum ? zaltro::EnsureClass(k->elementClass) : k;
        if (shown->byval.kind != ElementType::ValueType)
            out_ += Primitive(shown->byval.kind, p);
        else
            out_ += "<" + k->FullName() + ">";
    }

    // `count` may be smaller than the array's length when a list calls this, but must not be
    // larger.
    void Entries(System::Array* array, int32_t count, int depth)
    {
        Class* element = zaltro::EnsureClass(array->klass->elementClass);
        auto* data = static_cast<char*>(array->ElementsRaw());
        int32_t size = array->klass->elementSize;
        if (element->IsValueType())
        {
            // Numbers and flags on one line; a run of four or more equal
            // values as one value and its count.
            out_ += "[";
            for (int32_t i = 0; i < count;)
            {
                int32_t run = 1;
                // Equality is judged on raw bytes, so it works for every value type, though 0.0
                // and -0.0 count as different. The index is widened to 64 bits before it is
                // multiplied into a byte offset.
                while (i + run < count &&
                       std::memcmp(data + int64_t(i) * size, data + int64_t(i + run) * size, size_t(size)) == 0)
                    ++run;
                out_ += i ? ", " : "";
                Value(element, data + int64_t(i) * size, depth);
                // A run shorter than four is cut back to one so that its values are printed
                // singly: 0 0 0 0 0 7 7 becomes [0 (x5), 7, 7].
                if (run >= 4)
                    out_ += " (x" + std::to_string(run) + ")";
                else
                    run = 1;
                i += run;
            }
            out_ += "]";
            return;
        }
        out_ += "{\n";
        // Null entries are counted instead of printed, while the others keep their real index: A,
        // null, B gives [0], [2] and "(1 empty)".
        int32_t absent = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            auto* item = *reinterpret_cast<System::Object**>(data + int64_t(i) * size);
            if (!item)
            {
                ++absent;
                continue;
            }
            Indent(out_, depth + 1);
            out_ += "[" + std::to_string(i) + "] ";
            Object(item, depth + 1);
            out_ += "\n";
        }
        if (absent)
        {
            Indent(out_, depth + 1);
            out_ += "(" + std::to_string(absent) + " empty)\n";
        }
        Indent(out_, depth);
        out_ += "}";
    }

    void Array(System::Array* array, int depth)
    {
        out_ += array->klass->elementClass->FullName() + "[" + std::to_string(array->get_Length()) + "] ";
        Entries(array, array->get_Length(), depth);
    }

    void ListItems(System::Array* items, int32_t count, int depth)
    {
        out_ += "list(" + std::to_string(count) + ") ";
        if (!items || count <= 0)
        {
            out_ += "[]";
            return;
        }
        // The heading above shows the list's own count; the entries are limited to what the
        // backing array holds, so none is read past its end.
        if (count > items->get_Length())
            count = items->get_Length();
        Entries(items, count, depth);
    }

    std::string& out_;
    // Compares addresses, not contents: two separate objects with equal fields are both printed in
    // full.
    std::set<System::Object*> seen_;
};
} // namespace

bool DumpFile(const std::string& path, std::string& out)
{
    try
    {
        auto bytes = System::IO::File::ReadAllBytes(System::String::FromUtf8(path));
        Ref<System::Object> root = System::Runtime::Serialization::BinaryObjectSerializer::FromBytes(
            bytes->Data(), size_t(bytes->get_Length()));
        // `root` holds the graph while the printer works with raw pointers into it. A null root
        // prints as "null".
        Printer(out).Object(root.get(), 0);
        out += "\n";
        return true;
    }
    catch (const zaltro::ManagedException& e)
    {
        // The message is appended, so a heading the caller has already put in `out` stays in front
        // of it.
        out += path + ": " + e.what() + "\n";
        return false;
    }
}
} // namespace gamedatadump
