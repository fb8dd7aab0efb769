#pragma once
// The transfer kind that turns objects into JSON text: each field a class
// routine visits becomes one member of a document tree, which is written out
// once at the end, compactly or indented.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Object.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/TransferFlags.h"
#include "engine/web/json/JsonDocument.h"

// Meta flags with a meaning in the JSON form.
constexpr TransferMetaFlags kJsonBooleanMeta = 0x100;
constexpr TransferMetaFlags kJsonSkipWhenFlag2Meta = 0x80000;
constexpr TransferMetaFlags kJsonHex64Meta = 0x1000000;
constexpr TransferFlags kJsonSkipMarkedFieldsFlag = 0x2;

// 16 lower-case hex digits of the 8 bytes in memory order.
void FormatJsonHex64(const void* eightBytes, char out[17]);

class JsonWriteTransfer
{
public:
    static constexpr int kKindID = kTransferKindJsonWrite;
    static constexpr bool kIsReading = false;

    explicit JsonWriteTransfer(TransferFlags flags);
    JsonWriteTransfer(const JsonWriteTransfer&) = delete;
    JsonWriteTransfer& operator=(const JsonWriteTransfer&) = delete;

    TransferFlags GetFlags() const { return m_Flags; }
    // Adds "serializedVersion" to the object being written; versioned types
    // call it first, so it is their first member.
    void SetVersion(int version);
    bool IsStoredVersion(int) const { return false; }
    bool IsStoredVersionAtMost(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    bool DidReadLastField() const { return false; }
    void Align() {}

    template <typename T> void Transfer(T& data, const char* name, TransferMetaFlags meta = 0)
    {
        if ((meta & kJsonSkipWhenFlag2Meta) && (m_Flags & kJsonSkipMarkedFieldsFlag))
            return;
        m_Meta.push_back(meta | m_Meta.back());
        JsonValue* parent = m_Current;
        JsonValue value(rapidjson::kObjectType);
        m_Current = &value;
        WriteValue(data);
        m_Current = parent;
        AppendToParent(*parent, name, value);
        m_Meta.pop_back();
    }

    template <typename Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags meta = 0)
    {
        m_Current->SetArray();
        for (auto& element : data)
            Transfer(element, "data");
    }

    template <typename Element>
    void TransferArray(Element* data, size_t count, const char* name, TransferMetaFlags meta = 0)
    {
        if ((meta & kJsonSkipWhenFlag2Meta) && (m_Flags & kJsonSkipMarkedFieldsFlag))
            return;
        m_Meta.push_back(meta | m_Meta.back());
        JsonValue* parent = m_Current;
        JsonValue value(rapidjson::kArrayType);
        m_Current = &value;
        for (size_t i = 0; i < count; ++i)
            Transfer(data[i], "data");
        m_Current = parent;
        AppendToParent(*parent, name, value);
        m_Meta.pop_back();
    }

    // References: {"m_FileID": instance id, "m_PathID": 0}, or the file index
    // and local id with the file-references transfer flag.
    void TransferPPtr(InstanceID& id);

    template <typename ByteArray>
    void TransferTypelessData(ByteArray& bytes, const char* name, TransferMetaFlags meta = 0)
    {
        TransferSTLStyleArray(bytes, meta);
    }

    // A parent array gets the value at its end; a parent object a member of
    // that name. The value is moved in.
    void AppendToParent(JsonValue& parent, const char* name, JsonValue& value);
    void OutputToString(CoreString& out, bool pretty) const;

    JsonDocument& GetDocument() { return m_Document; }
    JsonValue* GetCurrentNode() { return m_Current; }

private:
    TransferMetaFlags TopMeta() const { return m_Meta.back(); }

    template <typename T> void WriteValue(T& data)
    {
        typedef SerializeTraits<T> Traits;
        if constexpr (Traits::kCategory == SerializeCategory::kBasic)
            WriteBasic(data);
        else if constexpr (Traits::kCategory == SerializeCategory::kString)
        {
            const char* text = data.c_str();
            m_Current->SetString(text, static_cast<rapidjson::SizeType>(std::strlen(text)), m_Document.GetAllocator());
        }
        else if constexpr (Traits::kCategory == SerializeCategory::kArray)
            TransferSTLStyleArray(data);
        else
            Traits::Transfer(data, *this);
    }

    template <typename T> void WriteBasic(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
            m_Current->SetBool(data);
        else if constexpr (std::is_enum_v<T>)
            m_Current->SetInt(static_cast<int32_t>(data));
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        {
            // Negative zero is written as plain 0.0.
            double d = static_cast<double>(data);
            m_Current->SetDouble(d == 0.0 ? 0.0 : d);
        }
        else if constexpr (sizeof(T) == 8)
        {
            if (TopMeta() & kJsonHex64Meta)
            {
                char hex[17];
                FormatJsonHex64(&data, hex);
                m_Current->SetString(hex, 16, m_Document.GetAllocator());
            }
            else if constexpr (std::is_signed_v<T>)
                m_Current->SetInt64(static_cast<int64_t>(data));
            else
                m_Current->SetUint64(static_cast<uint64_t>(data));
        }
        else if constexpr (std::is_same_v<T, uint8_t>)
        {
            if (TopMeta() & kJsonBooleanMeta)
                m_Current->SetBool(data != 0);
            else
                m_Current->SetUint(data);
        }
        else if constexpr (std::is_signed_v<T>)
            m_Current->SetInt(static_cast<int32_t>(data));
        else
            m_Current->SetUint(static_cast<uint32_t>(data));
    }

    TransferFlags m_Flags;
    JsonDocument m_Document;
    JsonValue* m_Current;
    JsonStack<TransferMetaFlags> m_Meta;
};
