// NaN and the infinities are written as bare words. Set through the default
// flags, which both writers take (the pretty writer ignores an explicit flag
// argument in this RapidJSON).
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag
#include "engine/web/json/JsonDocument.h"

#include <cstring>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

const char* GetJsonParseErrorMessage(int code)
{
    static const char* const kMessages[18] = {
        "No error.",
        "The document is empty.",
        "The document root must not follow by other values.",
        "Invalid value.",
        "Missing a name for object member.",
        "Missing a colon after a name of object member.",
        "Missing a comma or '}' after an object member.",
        "Missing a comma or ']' after an array element.",
        "Incorrect hex digit after \\u escape in string.",
        "The surrogate pair in string is invalid.",
        "Invalid escape character in string.",
        "Missing a closing quotation mark in string.",
        "Invalid encoding in string.",
        "Number too big to be stored in double.",
        "Miss fraction part in number.",
        "Miss exponent in number.",
        "Terminate parsing due to Handler error.",
        "Unspecific syntax error.",
    };
    if (code < 0 || code > 17)
        return "Unknown error.";
    return kMessages[code];
}

bool JsonNestsDeeperThan(const char* text, size_t length, int limit)
{
    // Only quotes, backslashes and brackets matter: a table lookup per byte
    // keeps the walk free of branches for everything else.
    static const struct Table
    {
        uint8_t kind[256] = {};
        Table()
        {
            kind[static_cast<uint8_t>('"')] = 1;
            kind[static_cast<uint8_t>('[')] = 2;
            kind[static_cast<uint8_t>('{')] = 2;
            kind[static_cast<uint8_t>(']')] = 3;
            kind[static_cast<uint8_t>('}')] = 3;
        }
    } table;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = p + length;
    int depth = 0;
    while (p < end)
    {
        uint8_t kind = table.kind[*p++];
        if (kind == 0)
            continue;
        if (kind == 1)
        {
            // A string: to its closing quote, escaped bytes skipped.
            while (p < end && *p != '"')
                p += *p == '\\' ? 2 : 1;
            ++p;
        }
        else if (kind == 2)
        {
            if (++depth > limit)
                return true;
        }
        else
            --depth;
    }
    return false;
}

void WriteJsonValue(const JsonValue& value, bool pretty, CoreString& out)
{
    typedef rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonTempAllocator> Buffer;
    Buffer buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonTempAllocator> writer(buffer);
        writer.SetIndent(' ', 4);
        value.Accept(writer);
    }
    else
    {
        rapidjson::Writer<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonTempAllocator> writer(buffer);
        value.Accept(writer);
    }
    out.assign(buffer.GetString(), buffer.GetSize());
}
