/*
 * Moves a cursor through the parsed tree and converts what it finds into C++ fields. Transfer
 * looks a member up, points m_Current at it and calls ReadValue, which picks a conversion by the
 * field's type; for a structure it runs the type's own Transfer routine, which calls back into
 * Transfer for the inner fields. The cursor, the type name and the level stack are shared by this
 * recursion, so a method that moves them puts them back before it returns. Callers check
 * HasParseError or IsRootObject first, and ask DidReadLastField straight after the transfer it
 * concerns.
 */
#pragma once
// The transfer kind that fills objects from JSON text: the whole text is
// parsed into a document tree, then walked with a cursor while a class
// routine visits its fields. Reading never fails on a field: an absent
// member leaves the field alone, a member of the wrong kind is converted.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/curves/Gradient.h"
#include "engine/core/math/Color.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Object.h"
#include "engine/transfer/CurveSerialization.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/SerializeValueTypes.h"
#include "engine/transfer/TransferFlags.h"
#include "engine/web/json/JsonDocument.h"
#include "engine/web/json/JsonWriteTransfer.h"

// Conversions of one JSON value into a field (the table of the JSON form).
namespace JsonConvert
{
uint32_t ToUnsigned32(double value);
int32_t Signed32(const JsonValue& v);
uint32_t Unsigned32(const JsonValue& v);
bool Bool(const JsonValue& v);
float Float(const JsonValue& v);
double Double(const JsonValue& v);
// With `hex` set, only a string of hex digits is accepted and a plain JSON number reads as 0;
// without it, strings read as 0.
int64_t Int64(const JsonValue& v, bool hex);
void String(const JsonValue& v, CoreString& out);
// Decimal text: optional sign, digits, optional point and digits.
float ParseSimpleFloat(const char* text);
} // namespace JsonConvert

class JsonReadTransfer
{
public:
    // Selects the script command table made for this transfer type, while kIsReading lets shared
    // templates choose their reading branch at compile time.
    static constexpr int kKindID = kTransferKindJsonRead;
    static constexpr bool kIsReading = true;

    // Parses `text` (length bytes, then a NUL). In situ, the parser works
    // inside the buffer, which must be writable and outlive the reader.
    JsonReadTransfer(char* text, size_t length, TransferFlags flags, bool inSitu);
    // Not copyable: m_Current points into this object's own m_Document, so a copy would walk the
    // other reader's tree.
    JsonReadTransfer(const JsonReadTransfer&) = delete;
    JsonReadTransfer& operator=(const JsonReadTransfer&) = delete;

    bool HasParseError() const { return m_Document.HasParseError(); }
    int GetParseErrorCode() const { return static_cast<int>(m_Document.GetParseError()); }
    size_t GetParseErrorOffset() const { return m_Document.GetErrorOffset(); }
    bool IsRootObject() const { return !HasParseError() && m_Document.IsObject(); }

    TransferFlags GetFlags() const { return m_Flags; }
    // Does nothing, because when reading, the version comes from the text and not from the type's
    // routine.
    void SetVersion(int) {}
    int GetDataVersion();
    bool IsStoredVersion(int version) { return GetDataVersion() == version; }
    bool IsStoredVersionAtMost(int version) { return GetDataVersion() <= version; }
    // The number is the same for all types. Data without a serializedVersion counts as version 1
    // and so is not current.
    bool IsCurrentVersion() { return GetDataVersion() == 2; }
    // Whether the most recent transfer found its member.
    bool DidReadLastField() const { return m_DidRead; }
    // Text has no padding between fields, so there is nothing to skip.
    void Align() {}

    const JsonValue* GetMemberOfCurrentNode(const char* name);

    // Reads one field by name, or the current node itself when `name` is null. When no member is
    // found, `data` keeps its value and DidReadLastField reports false.
    template <typename T> void Transfer(T& data, const char* name, TransferMetaFlags meta = 0)
    {
        m_DidRead = false;
        if ((meta & kJsonSkipWhenFlag2Meta) && (m_Flags & kJsonSkipMarkedFieldsFlag))
            return;
        if (name != nullptr && (m_Current == nullptr || !m_Current->IsObject()))
            return;
        const JsonValue* saved = m_Current;
        const char* savedType = m_TypeName;
        // The lookup has to come before m_TypeName changes: old field names are registered under
        // the enclosing type, while the new name serves the lookups inside the member.
        const JsonValue* member = name != nullptr ? LookupMember(name) : m_Current;
        m_TypeName = SerializeTraits<T>::GetTypeString();
        if (member != nullptr)
        {
            // Flags are inherited from the enclosing levels, so a flag such as kJsonHex64Meta
            // given for an array also reaches its elements.
            m_Levels.push_back(Level{-1, meta | m_Levels.back().meta});
            m_Current = member;
            ReadValue(data);
            m_Levels.pop_back();
            // Set after ReadValue, because transfers of inner fields overwrite the flag.
            m_DidRead = true;
        }
        m_Current = saved;
        m_TypeName = savedType;
    }

    // A member read by the caller's own rule (read gets the member's value),
    // with the found flag, the type name and the path entry of a typed field.
    template <typename Read>
    void TransferMemberWith(const char* name, TransferMetaFlags meta, const char* typeName, Read read)
    {
        m_DidRead = false;
        if ((meta & kJsonSkipWhenFlag2Meta) && (m_Flags & kJsonSkipMarkedFieldsFlag))
            return;
        if (m_Current == nullptr || !m_Current->IsObject())
            return;
        // The lookup still runs under the enclosing type's name. When the member is absent, `read`
        // is not called and no state has been moved.
        const JsonValue* member = LookupMember(name);
        if (member == nullptr)
            return;
        const JsonValue* saved = m_Current;
        const char* savedType = m_TypeName;
        m_TypeName = typeName;
        m_Levels.push_back(Level{-1, meta | m_Levels.back().meta});
        m_Current = member;
        read(*member);
        m_Levels.pop_back();
        m_Current = saved;
        m_TypeName = savedType;
        m_DidRead = true;
    }

    // Reads the current node, which must not be null, into a resizable container. JSON null
    // empties it. Any other non-array is logged; containers of simple elements are then emptied,
    // while containers of structures keep what they had.
    template <typename Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags meta = 0)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        if (m_Current->IsNull())
        {
            data.resize(0);
            return;
        }
        if (!m_Current->IsArray())
        {
            LogUnexpectedNode();
            if constexpr (SerializeTraits<Element>::kCategory != SerializeCategory::kStructure)
                data.resize(0);
            return;
        }
        const JsonValue* array = m_Current;
        // Sized once before the loop, so that data[i] exists for every element and the container
        // does not move while elements are being read.
        data.resize(array->Size());
        size_t i = 0;
        for (const JsonValue& element : array->GetArray())
        {
            m_Current = &element;
            // A container can name its element type at run time, as the script arrays do with
            // their class name; otherwise the static type name serves the rename lookup.
            if constexpr (requires { data.ElementTypeName(); })
                m_TypeName = data.ElementTypeName();
            else
                m_TypeName = SerializeTraits<Element>::GetTypeString();
            ReadValue(data[i++]);
        }
        // Only the cursor is put back here; the enclosing Transfer restores the type name.
        m_Current = array;
    }

    // Elements into a fixed buffer: up to its capacity; the rest keep their values.
    template <typename Element>
    void TransferArray(Element* data, size_t capacity, const char* name, TransferMetaFlags meta = 0)
    {
        m_DidRead = false;
        if (m_Current == nullptr || !m_Current->IsObject())
            return;
        const JsonValue* member = LookupMember(name);
        if (member == nullptr)
            return;
        const JsonValue* saved = m_Current;
        m_Levels.push_back(Level{-1, meta | m_Levels.back().meta});
        if (member->IsArray())
        {
            size_t i = 0;
            for (const JsonValue& element : member->GetArray())
            {
                // With a capacity of 4, a JSON array of 6 fills four elements and drops two; an
                // array of 2 leaves the last two elements as they were.
                if (i == capacity)
                    break;
                m_Current = &element;
                ReadValue(data[i++]);
            }
        }
        else if (!member->IsNull())
            LogUnexpectedNode();
        m_Levels.pop_back();
        m_Current = saved;
        // The member counts as read once it exists, even when it was null or of the wrong kind and
        // no element changed.
        m_DidRead = true;
    }

    void TransferPPtr(InstanceID& id);

    template <typename ByteArray>
    void TransferTypelessData(ByteArray& bytes, const char* name, TransferMetaFlags meta = 0)
    {
        TransferSTLStyleArray(bytes, meta);
    }

    JsonDocument& GetDocument() { return m_Document; }

private:
    // One entry per member being read, above one for the root. `version` is -1 until
    // GetDataVersion is first asked there, and `meta` already includes the flags of the levels
    // below.
    struct Level
    {
        int32_t version;
        TransferMetaFlags meta;
    };

    const JsonValue* LookupMember(const char* name);
    static void LogUnexpectedNode();
    TransferMetaFlags TopMeta() const { return m_Levels.back().meta; }

    // Dispatches at compile time on the type's category. Gradient and the two colour types are
    // tested before the general structure case, since it would otherwise take them too.
    template <typename T> void ReadValue(T& data)
    {
        typedef SerializeTraits<T> Traits;
        const JsonValue& v = *m_Current;
        if constexpr (Traits::kCategory == SerializeCategory::kBasic)
            ReadBasic(data, v);
        else if constexpr (Traits::kCategory == SerializeCategory::kString)
            JsonConvert::String(v, data);
        else if constexpr (Traits::kCategory == SerializeCategory::kArray)
            TransferSTLStyleArray(data);
        else if constexpr (std::is_same_v<T, Gradient>)
            ReadGradient(data);
        else if constexpr (std::is_same_v<T, ColorRGBAf>)
        {
            if (m_ByteColors)
            {
                // Old gradients kept their keys as bytes.
                uint8_t c[4] = {};
                // A channel missing from the text stays 0 here, because the bytes start out
                // zeroed.
                Transfer(c[0], "r");
                Transfer(c[1], "g");
                Transfer(c[2], "b");
                Transfer(c[3], "a");
                data = ColorRGBAf(ColorRGBA32(c[0], c[1], c[2], c[3]));
            }
            else
                Traits::Transfer(data, *this);
        }
        else if constexpr (std::is_same_v<T, ColorRGBA32>)
        {
            // Channels are read straight into the colour, so a missing one keeps its present
            // value.
            Transfer(data.r, "r");
            Transfer(data.g, "g");
            Transfer(data.b, "b");
            Transfer(data.a, "a");
        }
        else
            Traits::Transfer(data, *this);
    }

    // The order of the tests matters: double is handled before the 8-byte test, which therefore
    // sees only integers. Narrow types keep the low bits, so 300 read into a uint8_t becomes 44.
    template <typename T> void ReadBasic(T& data, const JsonValue& v)
    {
        if constexpr (std::is_same_v<T, bool>)
            data = JsonConvert::Bool(v);
        else if constexpr (std::is_enum_v<T>)
            data = static_cast<T>(JsonConvert::Signed32(v));
        else if constexpr (std::is_same_v<T, float>)
            data = JsonConvert::Float(v);
        else if constexpr (std::is_same_v<T, double>)
            data = JsonConvert::Double(v);
        else if constexpr (sizeof(T) == 8)
            data = static_cast<T>(JsonConvert::Int64(v, (TopMeta() & kJsonHex64Meta) != 0));
        else if constexpr (std::is_same_v<T, uint8_t>)
        {
            // Without this flag a JSON true goes to Unsigned32, which knows only numbers and
            // strings, and reads as 0.
            if ((TopMeta() & kJsonBooleanMeta) && v.IsBool())
                data = v.GetBool() ? 1 : 0;
            else
                data = static_cast<uint8_t>(JsonConvert::Unsigned32(v));
        }
        else if constexpr (std::is_signed_v<T>)
            data = static_cast<T>(JsonConvert::Signed32(v));
        else
            data = static_cast<T>(JsonConvert::Unsigned32(v));
    }

    void ReadGradient(Gradient& g);

    TransferFlags m_Flags;
    JsonDocument m_Document;
    // Points into m_Document and owns nothing; null when parsing failed.
    const JsonValue* m_Current;
    // Type whose fields are being looked up, used to match old field names; null at the root.
    const char* m_TypeName = nullptr;
    JsonStack<Level> m_Levels;
    uint32_t m_ElementIndex = 0;
    bool m_DidRead = false;
    // True only while a version 0 or 1 gradient is being read.
    bool m_ByteColors = false;
    char* m_OwnedText = nullptr; // LoadJsonDocument's private copy

    // These two need access to m_OwnedText, which the constructor does not set.
    friend JsonReadTransfer* LoadJsonDocument(const char*, size_t, CoreString&, TransferFlags);
    friend void DestroyJsonDocument(JsonReadTransfer*);
};

// Parses a text for reading (a copy, in situ) and checks its root: null with
// `error` set to the message on failure.
JsonReadTransfer* LoadJsonDocument(const char* text, size_t length, CoreString& error, TransferFlags flags);
// Accepts null. Values obtained from GetMemberOfCurrentNode or GetDocument are dead afterwards.
void DestroyJsonDocument(JsonReadTransfer* reader);
