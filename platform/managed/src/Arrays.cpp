// Array allocation, boxing and unboxing.

#include <cstring>

#include "zaltro/array.h"
#include "zaltro/box.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

namespace zaltro
{
// Creates arrays and moves values between raw storage and heap objects. Each object has a 16-byte
// header, so a box keeps its value at offset 16, and the field offsets registered for Nullable
// count from the object's start. BoxValue uses those offsets to reach the value inside a Nullable,
// and UnboxChecked returns a pointer to the data in the box.
System::Array* NewArray(Class* arrayClass, int64_t length)
{
    // Checked before the size is computed, so a negative length never reaches the unsigned
    // multiplication.
    if (length < 0 || length > 2147483647)
        ThrowOverflow();
    Class* element = arrayClass->elementClass;
    size_t bytes =
        System::Array::kElementsOffset + static_cast<size_t>(length) * static_cast<size_t>(arrayClass->elementSize);
    // Primitive and enum elements hold no references: the collector need not scan them.
    bool pointerFree = element->kind == ClassKind::Enum ||
                       (element->kind == ClassKind::ValueType && element->byval.kind != ElementType::ValueType &&
                        element->byval.kind != ElementType::GenericInst);
    // An int array takes the unscanned path. Arrays of references or of structs are scanned, even
    // if the struct happens to hold no reference.
    void* mem = pointerFree ? AllocAtomic(bytes) : AllocScanned(bytes);
    auto* a = ::new (mem) System::Array();
    FinishObject(a, arrayClass);
    a->length = length;
    return a;
}

System::Object* BoxValue(Class* k, const void* value)
{
    EnsureClass(k);
    // A reference type needs no box: the reference stored at value is returned as it is.
    if (!k->IsValueType())
        return *static_cast<System::Object* const*>(value);
    if (k->isNullable)
    {
        // {bool hasValue; T value}: without a value the box is null.
        if (!*static_cast<const bool*>(value))
            return nullptr;
        Field* f = ClassGetField(k, "value");
        // Field offsets include the header but value points at bare data, hence the minus 16. For
        // Nullable of int the field is at 20, so the int is read at value + 4.
        return BoxValue(f->type->klass, static_cast<const char*>(value) + (f->offset - 16));
    }
    System::Object* obj = k->rawConstruct(k);
    std::memcpy(reinterpret_cast<char*>(obj) + 16, value, static_cast<size_t>(k->valueSize));
    return obj;
}

// Types must match exactly apart from enumerations: a boxed int does not unbox as a long.
void* UnboxChecked(System::Object* obj, Class* k)
{
    if (!obj)
        ThrowNullReference();
    Class* have = obj->klass;
    bool ok = have == k;
    // An enumeration and its underlying type unbox as each other.
    if (!ok && have->kind == ClassKind::Enum)
        ok = EnsureClass(have)->elementClass == k;
    if (!ok && k->kind == ClassKind::Enum)
        ok = EnsureClass(k)->elementClass == have;
    if (!ok)
        ThrowInvalidCast(have, k);
    // This points into the box and is no copy, so writing through it changes the boxed object.
    return reinterpret_cast<char*>(obj) + 16;
}

namespace
{
System::Object* RawNullableBox(Class* k)
{
    void* mem = AllocScanned(static_cast<size_t>(k->instanceSize));
    auto* obj = ::new (mem) System::Object();
    FinishObject(obj, k);
    return obj;
}
} // namespace

Class* NullableClass(const Type* argument, int32_t size, int32_t valueOffset)
{
    static Class* const definition =
        MakeGenericDefinition("System", "Nullable`1", "mscorlib.dll", TypeAttr::Public | TypeAttr::Sealed, 1);
    // Reusing the instance keeps one class per argument, which matters because classes are
    // compared by pointer.
    if (Class* existing = FindGenericInstance(definition, {argument}))
        return existing;
    detail::ClassInit init{};
    init.kind = ClassKind::ValueType;
    init.flags = TypeAttr::Public | TypeAttr::Sealed | TypeAttr::Serializable;
    init.cppSize = size;
    init.cppAlign = 8;
    init.rawConstruct = &RawNullableBox;
    init.genericDefinition = definition;
    init.typeArguments = {argument};
    Class* k = detail::CreateClass(init);
    ClassBuilderBase b(k);
    b.AddField("hasValue", &PrimitiveClass(ElementType::Boolean)->byval, 16, FieldAttr::Private, nullptr);
    // valueOffset is the place of the value within the C++ struct; with 4 for an int the field
    // lands at 20.
    b.AddField("value", argument, 16 + valueOffset, FieldAttr::Private, nullptr);
    EnsureClass(k);
    return k;
}
} // namespace zaltro
