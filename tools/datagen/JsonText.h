#pragma once
// JSON text read into a small tree that remembers the line each value
// starts on, so that a description whose content is wrong (not only one
// whose syntax is) can name the line to fix.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct JsonMember;

struct JsonNode
{
    enum class Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object,
    };
    Kind kind = Kind::Null;
    int line = 0;
    bool boolean = false;
    double number = 0;
    bool integral = false; // written without fraction or exponent
    int64_t integer = 0;   // the value when integral
    std::string text;      // a string's value, or a number as written
    std::vector<JsonNode> items;
    std::vector<JsonMember> members; // in written order
    // The file the value was included from (empty: the file being read).
    std::string file;

    const JsonNode* Find(const std::string& key) const;
    const char* KindName() const;
};

struct JsonMember
{
    std::string first; // the key
    JsonNode second;
};

// "FILE: line N: " for a value read from an included file, else "line N: ".
std::string SourceAt(const JsonNode& node);

// False with "line N: reason" in `error` when the text is not one JSON value.
bool ParseJsonText(const std::string& text, JsonNode& out, std::string& error);
