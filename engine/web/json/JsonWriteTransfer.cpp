#include "engine/web/json/JsonWriteTransfer.h"

#include "engine/core/log/LogReport.h"

void FormatJsonHex64(const void* eightBytes, char out[17])
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* bytes = static_cast<const uint8_t*>(eightBytes);
    for (int i = 0; i < 8; ++i)
    {
        out[i * 2] = kDigits[bytes[i] >> 4];
        out[i * 2 + 1] = kDigits[bytes[i] & 15];
    }
    out[16] = '\0';
}

JsonWriteTransfer::JsonWriteTransfer(TransferFlags flags) : m_Flags(flags)
{
    m_Document.SetObject();
    m_Current = &m_Document;
    m_Meta.push_back(0);
}

void JsonWriteTransfer::SetVersion(int version)
{
    char text[16];
    int n = snprintf(text, sizeof(text), "%d", version);
    JsonValue value(text, static_cast<rapidjson::SizeType>(n), m_Document.GetAllocator());
    AppendToParent(*m_Current, "serializedVersion", value);
}

void JsonWriteTransfer::AppendToParent(JsonValue& parent, const char* name, JsonValue& value)
{
    if (parent.IsArray())
        parent.PushBack(value, m_Document.GetAllocator());
    else if (parent.IsObject())
    {
        JsonValue key(name, static_cast<rapidjson::SizeType>(std::strlen(name)), m_Document.GetAllocator());
        parent.AddMember(key, value, m_Document.GetAllocator());
    }
    else
        LogReport("Unexpected node type.", 0, "", 0, kLogModeError);
}

void JsonWriteTransfer::TransferPPtr(InstanceID& id)
{
    // In file form a reference is the referenced file's index and the local
    // id in it (both 0 for an object that has no place in a file); otherwise
    // the instance id stands in "m_FileID".
    int32_t fileID = static_cast<int32_t>(id);
    int64_t pathID = 0;
    if (m_Flags & kTransferFileReferences)
        InstanceIDToFileReference(id, &fileID, &pathID);
    Transfer(fileID, "m_FileID", kHideInEditorMask);
    Transfer(pathID, "m_PathID", kHideInEditorMask);
}

void JsonWriteTransfer::OutputToString(CoreString& out, bool pretty) const
{
    WriteJsonValue(m_Document, pretty, out);
}
