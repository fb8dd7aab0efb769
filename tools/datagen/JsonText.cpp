/*
 * Parses JSON text into a tree of nodes that know their line. ParseJsonText runs a RapidJSON
 * reader over a LineStream and hands its events to a TreeBuilder, which asks the same stream for
 * the current line each time it adds a node. Errors from the reader come with a byte offset
 * instead, which LineOf turns into a line. Both objects hold references to the caller's text and
 * root node, so these must stay in place until parsing ends.
 */
#include "tools/datagen/JsonText.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cstdlib>

namespace
{
// At most 128 containers may be open at once; the 129th makes Open return false. The reader then
// stops with its termination error, which ParseJsonText reports as "nested too deeply". The reader
// recurses into nested values, so the limit bounds the call stack too.
constexpr size_t kMaxDepth = 128;

// A read-only stream over the text that counts the lines it has passed.
class LineStream
{
public:
    typedef char Ch;
    explicit LineStream(const std::string& text) : m_Text(text) {}
    // RapidJSON takes '\0' as the end of a stream, so that is what reading past the last character
    // gives.
    Ch Peek() const { return m_Pos < m_Text.size() ? m_Text[m_Pos] : '\0'; }
    Ch Take()
    {
        if (m_Pos >= m_Text.size())
            return '\0';
        const Ch c = m_Text[m_Pos++];
        m_Line += c == '\n';
        return c;
    }
    size_t Tell() const { return m_Pos; }
    size_t GetLine() const { return m_Line; }
    // The reader's stream interface asks for these four; they matter only when strings are decoded
    // in place, which is not done here.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    const std::string& m_Text;
    size_t m_Pos = 0;
    size_t m_Line = 1;
};

// Builds the tree from the reader's events; the stream knows the line.
class TreeBuilder
{
public:
    using Stream = LineStream;
    TreeBuilder(Stream& stream, JsonNode& root) : m_Stream(stream), m_Root(root) {}

    bool Null() { return Add(JsonNode::Kind::Null); }
    bool Bool(bool b)
    {
        JsonNode* n = Add(JsonNode::Kind::Bool);
        return n && (n->boolean = b, true);
    }
    bool Int(int i) { return Integer(i); }
    bool Uint(unsigned u) { return Integer(u); }
    bool Int64(int64_t i) { return Integer(i); }
    // A value above INT64_MAX does not fit `integer`, so it is kept as a double with `integral`
    // left false: 9223372036854775808 takes that way, 9223372036854775807 does not.
    bool Uint64(uint64_t u) { return u <= uint64_t(INT64_MAX) ? Integer(int64_t(u)) : Double(double(u)); }
    bool Double(double d)
    {
        JsonNode* n = Add(JsonNode::Kind::Number);
        return n && (n->number = d, true);
    }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType length, bool)
    {
        JsonNode* n = Add(JsonNode::Kind::String);
        return n && (n->text.assign(s, length), true);
    }
    bool StartObject() { return Open(JsonNode::Kind::Object); }
    // The key waits in m_Key until the event of its value arrives and Add stores the two together.
    bool Key(const char* s, rapidjson::SizeType length, bool)
    {
        m_Key.assign(s, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(JsonNode::Kind::Array); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

private:
    bool Integer(int64_t i)
    {
        JsonNode* n = Add(JsonNode::Kind::Number);
        if (n == nullptr)
            return false;
        n->number = double(i);
        n->integral = true;
        n->integer = i;
        return true;
    }
    JsonNode* Add(JsonNode::Kind kind)
    {
        JsonNode node;
        node.kind = kind;
        // The event comes after the reader has taken a scalar or an opening bracket. None of these
        // can contain a raw line break, so the stream is still on the line where the value starts.
        node.line = int(m_Stream.GetLine());
        if (m_Open.empty())
        {
            m_Root = std::move(node);
            return &m_Root;
        }
        JsonNode& parent = *m_Open.back();
        if (parent.kind == JsonNode::Kind::Array)
        {
            parent.items.push_back(std::move(node));
            return &parent.items.back();
        }
        parent.members.push_back(JsonMember{m_Key, std::move(node)});
        return &parent.members.back().second;
    }
    bool Open(JsonNode::Kind kind)
    {
        if (m_Open.size() >= kMaxDepth)
            return false;
        JsonNode* n = Add(kind);
        if (n == nullptr)
            return false;
        m_Open.push_back(n);
        return true;
    }
    bool Close()
    {
        m_Open.pop_back();
        return true;
    }

    Stream& m_Stream;
    JsonNode& m_Root;
    // Pointers stay valid: a container only grows while it is the innermost open one.
    std::vector<JsonNode*> m_Open;
    std::string m_Key;
};

// The line of a byte offset, counted from 1.
int LineOf(const std::string& text, size_t offset)
{
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}
} // namespace

// Members are searched in written order, so the first of two equal keys wins. A node that is not
// an object has no members and gives null.
const JsonNode* JsonNode::Find(const std::string& key) const
{
    for (const auto& m : members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

const char* JsonNode::KindName() const
{
    switch (kind)
    {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return "a boolean";
    case Kind::Number:
        return "a number";
    case Kind::String:
        return "a string";
    case Kind::Array:
        return "an array";
    case Kind::Object:
        return "an object";
    }
    return "?";
}

// `out` is reset first and filled while reading, so after a failure it may hold part of a tree.
bool ParseJsonText(const std::string& text, JsonNode& out, std::string& error)
{
    LineStream stream(text);
    out = JsonNode();
    TreeBuilder builder(stream, out);
    rapidjson::Reader reader;
    rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseStopWhenDoneFlag>(stream, builder);
    // Comments within the value are accepted, but the reader stops at the value's end, so a
    // comment after it is refused by the loop below.
    if (result.IsError())
    {
        const size_t at = result.Offset();
        error = "line " + std::to_string(LineOf(text, at)) + ": " +
                (result.Code() == rapidjson::kParseErrorTermination ? std::string("nested too deeply")
                                                                    : rapidjson::GetParseError_En(result.Code()));
        return false;
    }
    // Only white space may follow the value.
    for (size_t i = stream.Tell(); i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r')
        {
            error = "line " + std::to_string(LineOf(text, i)) + ": text after the description's closing brace";
            return false;
        }
    if (text.find('\0') != std::string::npos)
    {
        error = "line " + std::to_string(LineOf(text, text.find('\0'))) + ": a NUL byte in the text";
        return false;
    }
    return true;
}

std::string SourceAt(const JsonNode& node)
{
    return (node.file.empty() ? std::string() : node.file + ": ") + "line " + std::to_string(node.line) + ": ";
}
