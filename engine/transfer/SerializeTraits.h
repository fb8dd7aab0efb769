#pragma once
// What each transfer kind needs to know about a transferred type: its stored
// type name and whether it is a basic value, a string, an array or a
// structure with a routine of its own.
//
// A structure declares `static const char* GetTypeString()` and a template
// `Transfer(TransferFunction&)`; types that cannot be edited get a
// specialisation of SerializeTraits (see SerializeValueTypes.h).
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

enum class SerializeCategory
{
    kBasic,
    kString,
    kArray,
    kStructure,
};

template <typename T, typename Enable = void> struct SerializeTraits
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

#define ORVEX_BASIC_SERIALIZE_TRAITS(Type, Name)                                                                       \
    template <> struct SerializeTraits<Type>                                                                           \
    {                                                                                                                  \
        static constexpr SerializeCategory kCategory = SerializeCategory::kBasic;                                      \
        static const char* GetTypeString() { return Name; }                                                            \
    };

ORVEX_BASIC_SERIALIZE_TRAITS(bool, "bool")
ORVEX_BASIC_SERIALIZE_TRAITS(char, "char")
ORVEX_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8")
ORVEX_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
ORVEX_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
ORVEX_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
ORVEX_BASIC_SERIALIZE_TRAITS(int32_t, "int")
ORVEX_BASIC_SERIALIZE_TRAITS(uint32_t, "unsigned int")
ORVEX_BASIC_SERIALIZE_TRAITS(int64_t, "SInt64")
ORVEX_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")
ORVEX_BASIC_SERIALIZE_TRAITS(float, "float")
ORVEX_BASIC_SERIALIZE_TRAITS(double, "double")

// Enumerations are stored as int.
template <typename T> struct SerializeTraits<T, std::enable_if_t<std::is_enum_v<T>>>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kBasic;
    static const char* GetTypeString() { return "int"; }
    static_assert(sizeof(T) == 4, "stored enumerations are 32-bit");
};

template <> struct SerializeTraits<CoreString>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kString;
    static const char* GetTypeString() { return "string"; }
    typedef char value_type;
};

template <typename T> struct SerializeTraits<dynamic_array<T>>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "vector"; }
    typedef T value_type;
};

template <typename T> struct SerializeTraits<std::vector<T>>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "vector"; }
    typedef T value_type;
};

template <typename T>
inline constexpr bool kIsBasicSerialize = SerializeTraits<T>::kCategory == SerializeCategory::kBasic;

// Meta flags a type adds to its own node (vectors and colours add 0x200000).
template <typename T> inline constexpr uint32_t kSerializeExtraMeta = 0;

// Containers stored without padding after them (a "map": its count and its
// pairs, the next field right after). Vectors and strings are padded to 4.
template <typename T> inline constexpr bool kSerializeUnalignedContainer = false;

// Value types whose stored binary form is their memory, field after field in
// declaration order with no padding: a native-order binary read may take one
// as a single run of bytes instead of field by field.
template <typename T> inline constexpr bool kSerializeAsOneRun = false;
