/*
 * Turns parsed JSON into field values. The JsonConvert functions map one JSON value of whatever
 * kind to a C++ type and fall back to zero, false or empty text. The constructor parses the text
 * and puts the cursor on the root; LookupMember then finds members under the cursor by name, by a
 * renamed field's old name, or by position in an array. GetDataVersion, ReadGradient and
 * TransferPPtr build on that lookup. LoadJsonDocument and DestroyJsonDocument are a pair that owns
 * both the reader and the text buffer it was parsed in.
 */
#include "engine/web/json/JsonReadTransfer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/StringCompare.h"
#include "engine/transfer/ConvertingReadTransfer.h"

namespace JsonConvert
{
// Clamps before casting, because casting a double outside the target range is undefined in C++:
// -3.5 and NaN give 0, 5e9 gives 4294967295, and 3.9 truncates to 3.
uint32_t ToUnsigned32(double value)
{
    if (!(value > 0.0)) // negative, zero and NaN
        return 0;
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(value);
}

int32_t Signed32(const JsonValue& v)
{
    if (v.IsInt())
        return v.GetInt();
    // Integers that fit took the exact path above, so a negative integer keeps its sign;
    // 3000000000 arrives here and its bits read back as -1294967296.
    if (v.IsNumber())
        return static_cast<int32_t>(ToUnsigned32(v.GetDouble()));
    // atol takes the leading decimal digits and ignores the rest: "12px" gives 12, "abc" gives 0.
    if (v.IsString())
        return static_cast<int32_t>(std::atol(v.GetString()));
    return 0;
}

uint32_t Unsigned32(const JsonValue& v)
{
    if (v.IsUint())
        return v.GetUint();
    if (v.IsNumber())
        return ToUnsigned32(v.GetDouble());
    if (v.IsString())
        return static_cast<uint32_t>(std::atol(v.GetString()));
    return 0;
}

bool Bool(const JsonValue& v)
{
    if (v.IsBool())
        return v.GetBool();
    if (v.IsNumber())
        return v.GetDouble() != 0.0;
    // Only the word itself counts, in any letter case; the strings "1" and "yes" read as false.
    if (v.IsString())
        return CompareStringsNoCase(v.GetString(), "true") == 0;
    return false;
}

// Works digit by digit and stops at the first other character, with no exponent and no skipping of
// spaces: "-12.5" builds 1, then 12, adds 5 * 0.1 and returns -12.5, while "1e3" gives 1 and an
// empty text 0.
float ParseSimpleFloat(const char* text)
{
    const char* p = text;
    float sign = 1.0f;
    if (*p == '+' || *p == '-')
        sign = *p++ == '-' ? -1.0f : 1.0f;
    float value = 0.0f;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0f + static_cast<float>(*p++ - '0');
    if (*p == '.')
    {
        ++p;
        float scale = 0.1f;
        while (*p >= '0' && *p <= '9')
        {
            value += static_cast<float>(*p++ - '0') * scale;
            scale *= 0.1f;
        }
    }
    return sign * value;
}

float Float(const JsonValue& v)
{
    if (v.IsNumber())
        return static_cast<float>(v.GetDouble());
    if (v.IsString())
        return ParseSimpleFloat(v.GetString());
    return 0.0f;
}

double Double(const JsonValue& v)
{
    if (v.IsNumber())
        return v.GetDouble();
    // Text goes through the float parser, so a string brings only float precision into a double.
    if (v.IsString())
        return static_cast<double>(ParseSimpleFloat(v.GetString()));
    return 0.0;
}

namespace
{
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

int64_t Int64(const JsonValue& v, bool hex)
{
    if (hex)
    {
        // Anything but 16 hex digits reads as 0.
        if (!v.IsString() || v.GetStringLength() < 16)
            return 0;
        const char* s = v.GetString();
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
        {
            // Two digits form one byte, stored in memory order, so the number depends on the
            // machine's byte order: "0100000000000000" is 1 on a little-endian one.
            int hi = HexDigit(s[i * 2]), lo = HexDigit(s[i * 2 + 1]);
            if (hi < 0 || lo < 0)
                return 0;
            bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
        }
        int64_t result;
        std::memcpy(&result, bytes, 8);
        return result;
    }
    if (v.IsInt64())
        return v.GetInt64();
    // Values above the signed maximum keep their bits: 18446744073709551615 becomes -1.
    if (v.IsUint64())
        return static_cast<int64_t>(v.GetUint64());
    // Not a 64-bit integer: a fraction truncates toward zero within range,
    // and every other kind reads as 0.
    if (v.IsNumber())
    {
        double d = v.GetDouble();
        // The bounds sit just inside the int64 range (about 9.223e18), so the cast is defined; NaN
        // fails both comparisons and ends up as 0.
        if (d > -9.2e18 && d < 9.2e18)
            return static_cast<int64_t>(d);
    }
    return 0;
}

// The integer tests run first, so integers print without a fraction and only doubles reach "%f".
// That case uses FormatString because a large double can need over 300 characters, more than the
// buffer holds. Null, arrays and objects give empty text.
void String(const JsonValue& v, CoreString& out)
{
    char buffer[64];
    if (v.IsString())
        out.assign(v.GetString(), std::strlen(v.GetString()));
    else if (v.IsInt())
        out.assign(buffer, static_cast<size_t>(snprintf(buffer, sizeof(buffer), "%i", v.GetInt())));
    else if (v.IsUint())
        out.assign(buffer, static_cast<size_t>(snprintf(buffer, sizeof(buffer), "%u", v.GetUint())));
    else if (v.IsInt64())
        out.assign(buffer, static_cast<size_t>(snprintf(buffer, sizeof(buffer), "%" PRId64, v.GetInt64())));
    else if (v.IsUint64())
        out.assign(buffer, static_cast<size_t>(snprintf(buffer, sizeof(buffer), "%" PRIu64, v.GetUint64())));
    else if (v.IsNumber())
        out = FormatString("%f", v.GetDouble());
    else if (v.IsBool())
        out.assign(v.GetBool() ? "true" : "false");
    else
        out.clear();
}
} // namespace JsonConvert

JsonReadTransfer::JsonReadTransfer(char* text, size_t length, TransferFlags flags, bool inSitu)
    : m_Flags(flags), m_Current(nullptr)
{
    // Measured before parsing, since an in-situ parse rewrites the buffer.
    bool deep = JsonNestsDeeperThan(text, length, kJsonRecursiveDepthLimit);
    if (inSitu)
    {
        if (deep)
            m_Document.ParseInsitu<kJsonParseDeepFlags>(text);
        else
            m_Document.ParseInsitu<kJsonParseFlags>(text);
    }
    else if (deep)
        m_Document.Parse<kJsonParseDeepFlags>(text, length);
    else
        m_Document.Parse<kJsonParseFlags>(text, length);
    // The root level stays on the stack for the reader's whole life, so back() has an entry even
    // outside any member; -1 means the version has not been looked up yet.
    m_Levels.push_back(Level{-1, 0});
    // After a parse error the cursor stays null, and named transfers then leave their fields
    // alone.
    if (!m_Document.HasParseError())
        m_Current = &m_Document;
}

void JsonReadTransfer::LogUnexpectedNode()
{
    LogReport("Unexpected node type.", 0, "", 0, kLogModeError);
}

const JsonValue* JsonReadTransfer::LookupMember(const char* name)
{
    if (m_Current == nullptr)
        return nullptr;
    if (m_Current->IsObject())
    {
        size_t length = std::strlen(name);
        // The first of repeated keys is the one read.
        auto it = m_Current->MemberBegin();
        for (rapidjson::SizeType i = 0; i < m_Current->MemberCount(); ++i, ++it)
            if (it->name.GetStringLength() == length && it->name.GetString()[0] == name[0] &&
                std::memcmp(it->name.GetString(), name, length) == 0)
                return &it->value;
        // Text written before a field was renamed still carries the old name.
        // The root has no type name, so its members are found by the current
        // names only.
        if (m_TypeName == nullptr || m_TypeName[0] == '\0')
            return nullptr;
        // A key with an embedded NUL would be cut short as a C string and could match an old name
        // by its first part, hence the length test.
        for (auto m = m_Current->MemberBegin(); m != m_Current->MemberEnd(); ++m)
            if (std::strlen(m->name.GetString()) == m->name.GetStringLength() &&
                IsRenamedField(m_TypeName, name, m->name.GetString()))
                return &m->value;
        return nullptr;
    }
    if (m_Current->IsArray())
    {
        // The name plays no part in an array: a call hands out the next element, and null past the
        // end.
        if (m_ElementIndex < m_Current->Size())
            return &(*m_Current)[m_ElementIndex++];
        return nullptr;
    }
    return nullptr;
}

const JsonValue* JsonReadTransfer::GetMemberOfCurrentNode(const char* name)
{
    return LookupMember(name);
}

// The answer is kept in the current level, so later calls there skip the member scan. A missing
// serializedVersion means 1; a null, boolean, array or object stored there means 0.
int JsonReadTransfer::GetDataVersion()
{
    Level& top = m_Levels.back();
    if (top.version != -1)
        return top.version;
    int version = 1;
    if (m_Current != nullptr && m_Current->IsObject())
    {
        if (const JsonValue* v = LookupMember("serializedVersion"))
        {
            if (v->IsInt())
                version = v->GetInt();
            else if (v->IsNumber())
                version = static_cast<int>(JsonConvert::ToUnsigned32(v->GetDouble()));
            else if (v->IsString())
                version = static_cast<int>(std::atol(v->GetString()));
            else
                version = 0;
        }
    }
    top.version = version;
    return version;
}

void JsonReadTransfer::ReadGradient(Gradient& g)
{
    // Version 1, also assumed when none is stored, has byte colour keys. The flag is put back
    // afterwards so that colours outside this gradient are read in the form that applied before.
    bool saved = m_ByteColors;
    m_ByteColors = GetDataVersion() <= 1;
    SerializeTraits<Gradient>::Transfer(g, *this);
    m_ByteColors = saved;
}

void JsonReadTransfer::TransferPPtr(InstanceID& id)
{
    int32_t fileID = static_cast<int32_t>(id);
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID", kHideInEditorMask);
    // The second Transfer overwrites m_DidRead, so the first result is saved: the reference counts
    // as read when m_FileID is present, and m_PathID alone changes nothing.
    bool found = m_DidRead;
    Transfer(pathID, "m_PathID", kHideInEditorMask);
    if (found)
        id = (m_Flags & kTransferFileReferences) ? FileReferenceToInstanceID(fileID, pathID) : fileID;
    m_DidRead = found;
}

JsonReadTransfer* LoadJsonDocument(const char* text, size_t length, CoreString& error, TransferFlags flags)
{
    // The parser works in a private copy, so strings are not copied again.
    char* copy = static_cast<char*>(AllocateWithLabel(length + 1, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    JsonReadTransfer* reader = NewWithLabelImpl<JsonReadTransfer>(kMemTempAlloc, 16, __FILE__, __LINE__, copy, length,
                                                                  flags | kTransferSkipHierarchyReferences, true);
    // Stored before the checks below, so that DestroyJsonDocument frees the copy on the failure
    // paths too.
    reader->m_OwnedText = copy;
    if (reader->HasParseError())
    {
        error = FormatString("JSON parse error: %s", GetJsonParseErrorMessage(reader->GetParseErrorCode()));
        DestroyJsonDocument(reader);
        return nullptr;
    }
    if (!reader->IsRootObject())
    {
        error = "JSON must represent an object type.";
        DestroyJsonDocument(reader);
        return nullptr;
    }
    return reader;
}

void DestroyJsonDocument(JsonReadTransfer* reader)
{
    if (reader == nullptr)
        return;
    // The pointer is taken out while the reader still exists, and the text is freed last because
    // the document's strings point into it.
    char* text = reader->m_OwnedText;
    DeleteWithLabel(reader, kMemTempAlloc);
    FreeWithLabel(text, kMemTempAlloc);
}
