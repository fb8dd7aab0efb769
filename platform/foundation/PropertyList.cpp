/*
 * Converts property lists between XML text and PlistValue trees, in memory and in files. Reading
 * goes through Reader, a recursive descent parser whose steps move one shared cursor and return
 * false on failure, which every caller passes straight up. Writing walks the tree and appends
 * indented lines to one string. The file functions add checks on the path and size around the same
 * text functions, and the salvage function keeps the root entries that were read before a failure.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/FileManager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plat::ns
{
// Sections: base64; reader (lexing helpers, entities, values); writer; files.

// ---------------------------------------------------------------- base64
namespace
{
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kB64: gives the position 0 to 63 of a character in that table, or -1 for one
// outside it, '=' included.
int B64Index(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

// Turns each three bytes into four characters of six bits and pads the last group: "Man" gives
// "TWFu", "Ma" gives "TWE=", "M" gives "TQ==".
std::string EncodeBase64(const std::vector<uint8_t>& b)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((b.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < b.size(); i += 3)
    {
        uint32_t v = (uint32_t(b[i]) << 16) | (uint32_t(b[i + 1]) << 8) | b[i + 2];
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    // One or two bytes may be left over; with none left, neither branch runs.
    if (i + 1 == b.size())
    {
        // The 8 bits fill two characters, the second completed with four zero bits.
        uint32_t v = uint32_t(b[i]) << 16;
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == b.size())
    {
        uint32_t v = (uint32_t(b[i]) << 16) | (uint32_t(b[i + 1]) << 8);
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Collects six bits per character and emits a byte whenever eight are there. For "TWE=", T and W
// give 12 bits, so 'M' goes out and 4 remain; E makes 10, so 'a' goes out and 2 remain. *out is
// left alone on failure.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>* out)
{
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int bits = 0;
    int pad = 0;
    for (char c : text)
    {
        // Data in a file may be wrapped and indented, so whitespace is skipped anywhere.
        if (IsSpace(c))
            continue;
        if (c == '=')
        {
            ++pad;
            continue;
        }
        if (pad) // data after padding
            return false;
        int v = B64Index(c);
        if (v < 0)
            return false;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            bytes.push_back(uint8_t(acc >> bits));
            // Drops the bits already emitted; at most four stay behind, so acc can't overflow.
            acc &= (1u << bits) - 1;
        }
    }
    // Six bits left over mean a lone last character, as in "T", which is too little for a byte.
    // Missing padding is accepted: "TWE" decodes like "TWE=".
    if (pad > 2 || bits >= 6)
        return false;
    *out = std::move(bytes);
    return true;
}

// ---------------------------------------------------------------- reader
namespace
{
// Parses one text, once, from start to end. It holds only a view, so the caller's text must
// outlive it.
class Reader
{
public:
    explicit Reader(std::string_view s) : m_S(s) {}
    // When set, each whole entry of a root dictionary is copied here as it
    // is read, so a damaged document still yields what came before the damage.
    PlistValue::Dictionary* salvage = nullptr;

    // Accepts one root value, with or without the plist wrapper, and nothing but whitespace,
    // comments and the like around it.
    bool Document(PlistValue* out)
    {
        SkipMisc();
        if (!Expect("<plist"))
        {
            // A bare value without the plist wrapper is accepted too.
            if (!Value(out, 0))
                return false;
        }
        else
        {
            // The attributes, such as the version, are skipped unread.
            if (!SkipToTagEnd())
                return Fail("unterminated <plist> tag");
            SkipMisc();
            if (Peek("</plist"))
                *out = PlistValue::MakeDictionary(); // an empty plist reads as an empty dictionary
            else if (!Value(out, 0))
                return false;
            SkipMisc();
            if (!Expect("</plist") || !SkipSpacesThen('>'))
                return Fail("expected </plist>");
        }
        SkipMisc();
        if (m_Pos != m_S.size())
            return Fail("trailing content");
        return true;
    }

    std::string error;

private:
    // Keeps only the first message, which comes from the innermost step and is the most exact;
    // outer steps that fail afterwards don't overwrite it. Returning false lets callers write
    // return Fail(...).
    bool Fail(const std::string& what)
    {
        if (error.empty())
            error = what + " at offset " + std::to_string(m_Pos);
        return false;
    }

    // substr throws if m_Pos lies beyond the end, so code that moves the cursor must never take it
    // past m_S.size(). At the end itself the view is empty and nothing matches.
    bool Peek(std::string_view t) const { return m_S.substr(m_Pos, t.size()) == t; }

    bool Expect(std::string_view t)
    {
        if (!Peek(t))
            return false;
        m_Pos += t.size();
        return true;
    }

    void SkipSpaces()
    {
        while (m_Pos < m_S.size() && IsSpace(m_S[m_Pos]))
            ++m_Pos;
    }

    bool SkipSpacesThen(char c)
    {
        SkipSpaces();
        if (m_Pos < m_S.size() && m_S[m_Pos] == c)
        {
            ++m_Pos;
            return true;
        }
        return false;
    }

    bool SkipPast(std::string_view t)
    {
        size_t p = m_S.find(t, m_Pos);
        if (p == std::string_view::npos)
        {
            // With the terminator missing, the cursor goes to the end, so whatever the caller
            // expects next fails there.
            m_Pos = m_S.size();
            return false;
        }
        m_Pos = p + t.size();
        return true;
    }

    // Skips to the '>' closing the tag that started before m_Pos, minding quoted attributes.
    bool SkipToTagEnd(bool* selfClosing = nullptr)
    {
        // The quote character now open, or 0. A '>' between quotes does not end the tag.
        char quote = 0;
        while (m_Pos < m_S.size())
        {
            char c = m_S[m_Pos++];
            if (quote)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
            {
                // m_Pos is already past the '>', so a closing slash sits two back: after "<dict/>"
                // m_Pos is 7 and index 5 holds '/'.
                if (selfClosing)
                    *selfClosing = m_Pos >= 2 && m_S[m_Pos - 2] == '/';
                return true;
            }
        }
        return false;
    }

    // Whitespace, the XML declaration, processing instructions, comments, DOCTYPE.
    void SkipMisc()
    {
        // These items may come in any number and order, so it loops until none matches. Each round
        // either moves the cursor forward or returns.
        for (;;)
        {
            SkipSpaces();
            if (Peek("<?"))
            {
                if (!SkipPast("?>"))
                    return;
            }
            else if (Peek("<!--"))
            {
                if (!SkipPast("-->"))
                    return;
            }
            else if (Peek("<!DOCTYPE"))
            {
                if (!SkipToTagEnd())
                    return;
            }
            else
                return;
        }
    }

    // Reads "<name" and the rest of the open tag. Returns the name (letters only).
    bool OpenTag(std::string* name, bool* selfClosing)
    {
        // On success the cursor is just past the '>' and the attributes have been dropped.
        SkipMisc();
        if (m_Pos >= m_S.size() || m_S[m_Pos] != '<')
            return Fail("expected an element");
        ++m_Pos;
        size_t start = m_Pos;
        while (m_Pos < m_S.size() &&
               ((m_S[m_Pos] >= 'a' && m_S[m_Pos] <= 'z') || (m_S[m_Pos] >= 'A' && m_S[m_Pos] <= 'Z')))
            ++m_Pos;
        *name = std::string(m_S.substr(start, m_Pos - start));
        if (name->empty())
            return Fail("expected an element name");
        if (!SkipToTagEnd(selfClosing))
            return Fail("unterminated tag <" + *name + ">");
        return true;
    }

    bool CloseTag(const std::string& name)
    {
        SkipMisc();
        // Requiring '>' right after the name and optional spaces accepts "</dict >" but refuses a
        // longer name that merely starts with the expected one.
        if (!Expect("</") || !Expect(name) || !SkipSpacesThen('>'))
            return Fail("expected </" + name + ">");
        return true;
    }

    // Writes one code point as one to four bytes: 0xE9 gives C3 A9, 0x20AC gives E2 82 AC. The
    // caller has already refused surrogates and values above 0x10FFFF.
    static void AppendUtf8(std::string& out, uint32_t cp)
    {
        if (cp < 0x80)
            out += char(cp);
        else if (cp < 0x800)
        {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
        else
        {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Character data up to the next '<', with entities and CDATA sections resolved.
    bool Text(std::string* out)
    {
        // Success leaves the cursor on the '<' that ended the text, ready for CloseTag.
        out->clear();
        while (m_Pos < m_S.size())
        {
            char c = m_S[m_Pos];
            if (c == '<')
            {
                if (Peek("<![CDATA["))
                {
                    m_Pos += 9;
                    size_t end = m_S.find("]]>", m_Pos);
                    if (end == std::string_view::npos)
                        return Fail("unterminated CDATA");
                    // Copied as it stands: an '&' or '<' in a CDATA section is plain text.
                    out->append(m_S.substr(m_Pos, end - m_Pos));
                    m_Pos = end + 3;
                    continue;
                }
                if (Peek("<!--"))
                {
                    // A comment inside text vanishes and the parts join: "a<!--x-->b" reads as
                    // "ab".
                    if (!SkipPast("-->"))
                        return Fail("unterminated comment");
                    continue;
                }
                return true;
            }
            if (c != '&')
            {
                *out += c;
                ++m_Pos;
                continue;
            }
            size_t semi = m_S.find(';', m_Pos);
            // Allows up to 11 characters between '&' and ';', enough for "#x10FFFF", and keeps a
            // stray '&' from pairing with a distant semicolon.
            if (semi == std::string_view::npos || semi - m_Pos > 12)
                return Fail("bad entity");
            std::string_view ent = m_S.substr(m_Pos + 1, semi - m_Pos - 1);
            if (ent == "lt")
                *out += '<';
            else if (ent == "gt")
                *out += '>';
            else if (ent == "amp")
                *out += '&';
            else if (ent == "quot")
                *out += '"';
            else if (ent == "apos")
                *out += '\'';
            else if (ent.size() >= 2 && ent[0] == '#')
            {
                bool hex = ent[1] == 'x' || ent[1] == 'X';
                // Cuts off "#x" or "#": both "#x41" and "#65" end up as the code point 65.
                std::string_view digits = ent.substr(hex ? 2 : 1);
                if (digits.empty())
                    return Fail("bad character reference");
                uint32_t cp = 0;
                for (char d : digits)
                {
                    int v;
                    if (d >= '0' && d <= '9')
                        v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        v = d - 'A' + 10;
                    else
                        return Fail("bad character reference");
                    cp = cp * (hex ? 16 : 10) + uint32_t(v);
                    // Checked after each digit, not once at the end, so cp can't overflow 32 bits
                    // however many digits follow.
                    if (cp > 0x10FFFF)
                        return Fail("character reference out of range");
                }
                // Zero and the surrogate range are not characters that XML text may contain.
                if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
                    return Fail("character reference out of range");
                AppendUtf8(*out, cp);
            }
            else
                return Fail("unknown entity");
            m_Pos = semi + 1;
        }
        return Fail("unexpected end of input");
    }

    // Text content then the close tag; an empty element has no content.
    bool Content(const std::string& name, bool selfClosing, std::string* text)
    {
        text->clear();
        if (selfClosing)
            return true;
        // An element nested in a text-only one fails here, because Text stops at its '<' and
        // CloseTag then finds the wrong tag.
        return Text(text) && CloseTag(name);
    }

    static std::string_view Trim(std::string_view s)
    {
        while (!s.empty() && IsSpace(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && IsSpace(s.back()))
            s.remove_suffix(1);
        return s;
    }

    // Reads one element with everything inside it, calling itself for the members of containers.
    // The root has depth 0. *out is assigned only when the whole element was read.
    bool Value(PlistValue* out, int depth)
    {
        // Bounds the recursion, so deeply nested input ends in an error and not in an exhausted
        // stack.
        if (depth > kPlistMaxDepth)
            return Fail("nesting too deep");
        std::string name;
        bool selfClosing = false;
        if (!OpenTag(&name, &selfClosing))
            return false;
        std::string text;
        if (name == "dict")
        {
            PlistValue::Dictionary d;
            if (!selfClosing)
            {
                for (;;)
                {
                    SkipMisc();
                    // Any close tag ends the loop; CloseTag below then checks that it is the right
                    // one. At the end of the input OpenTag fails, so the loop can't run on.
                    if (Peek("</"))
                        break;
                    std::string keyTag;
                    bool keyEmpty = false;
                    if (!OpenTag(&keyTag, &keyEmpty))
                        return false;
                    if (keyTag != "key")
                        return Fail("expected <key> in <dict>, found <" + keyTag + ">");
                    std::string key;
                    if (!Content("key", keyEmpty, &key))
                        return false;
                    PlistValue v;
                    SkipMisc();
                    // Tested before Value so that the message can name the key.
                    if (Peek("</"))
                        return Fail("key \"" + key + "\" has no value");
                    if (!Value(&v, depth + 1))
                        return false;
                    // Duplicate keys: the last one wins, as the platform reader does.
                    if (depth == 0 && salvage)
                        (*salvage)[key] = v;
                    // Moved last, because the salvage copy above still needs v.
                    d[key] = std::move(v);
                }
                if (!CloseTag("dict"))
                    return false;
            }
            *out = PlistValue::MakeDictionary(std::move(d));
            return true;
        }
        if (name == "array")
        {
            PlistValue::Array a;
            if (!selfClosing)
            {
                for (;;)
                {
                    SkipMisc();
                    if (Peek("</"))
                        break;
                    PlistValue v;
                    if (!Value(&v, depth + 1))
                        return false;
                    a.push_back(std::move(v));
                }
                if (!CloseTag("array"))
                    return false;
            }
            *out = PlistValue::MakeArray(std::move(a));
            return true;
        }
        // Handled before Content, because no text is allowed inside: <true/> and <true></true>
        // pass, <true>x</true> fails.
        if (name == "true" || name == "false")
        {
            if (!selfClosing && !CloseTag(name))
                return false;
            *out = PlistValue::Bool(name == "true");
            return true;
        }
        // The remaining elements hold text only, so it is read once for all of them. Unknown names
        // pass through here too and are refused at the end.
        if (!Content(name, selfClosing, &text))
            return false;
        // Whitespace is content in a string and is kept; date, integer and real are trimmed.
        if (name == "string")
        {
            *out = PlistValue::String(std::move(text));
            return true;
        }
        if (name == "date")
        {
            *out = PlistValue::Date(std::string(Trim(text)));
            return true;
        }
        if (name == "integer")
        {
            std::string_view t = Trim(text);
            bool neg = false;
            size_t i = 0;
            if (!t.empty() && (t[0] == '-' || t[0] == '+'))
            {
                neg = t[0] == '-';
                i = 1;
            }
            // Refuses an empty element and a sign without digits.
            if (i >= t.size())
                return Fail("bad integer");
            // Accumulate as unsigned so both INT64_MIN and UINT64 values up to
            // INT64_MAX fit; anything larger is refused, not wrapped.
            uint64_t v = 0;
            for (; i < t.size(); ++i)
            {
                if (t[i] < '0' || t[i] > '9')
                    return Fail("bad integer");
                uint64_t d = uint64_t(t[i] - '0');
                // Tests whether v * 10 + d would exceed UINT64_MAX before computing it. With v =
                // 1844674407370955161 the digit 5 still fits and 6 is refused.
                if (v > (UINT64_MAX - d) / 10)
                    return Fail("integer out of range");
                v = v * 10 + d;
            }
            // The negative side reaches one further, so 9223372036854775808 is valid only with a
            // minus. For it, 0 - v in unsigned arithmetic gives the bit pattern of INT64_MIN, with
            // no signed negation that could overflow.
            if (neg ? v > uint64_t(INT64_MAX) + 1 : v > uint64_t(INT64_MAX))
                return Fail("integer out of range");
            *out = PlistValue::Integer(neg ? int64_t(0 - v) : int64_t(v));
            return true;
        }
        if (name == "real")
        {
            // Copied into a string because strtod needs a terminating null, which a view doesn't
            // have.
            std::string t(Trim(text));
            if (t.empty())
                return Fail("bad real");
            char* end = nullptr;
            errno = 0;
            double d = std::strtod(t.c_str(), &end);
            // The number must use up the whole text: "1.5x" stops at the x and is refused. The
            // words FormatReal writes for NaN and the infinities are read by strtod as well.
            if (end != t.c_str() + t.size())
                return Fail("bad real");
            *out = PlistValue::Real(d);
            return true;
        }
        if (name == "data")
        {
            std::vector<uint8_t> bytes;
            // Passed untrimmed, since the decoder skips whitespace itself.
            if (!DecodeBase64(text, &bytes))
                return Fail("bad base64 data");
            *out = PlistValue::Data(std::move(bytes));
            return true;
        }
        return Fail("unknown element <" + name + ">");
    }

    std::string_view m_S;
    // Offset of the next unread character, also used in error messages.
    size_t m_Pos = 0;
};

// ---------------------------------------------------------------- writer
void Escape(std::string& out, const std::string& s)
{
    // Enough for element text; quotes can stay as they are because values and keys are never
    // written into attributes.
    for (char c : s)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

std::string FormatReal(double d)
{
    // Handled apart from the loop below, where a NaN would never compare equal to its own reading.
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d > 0 ? "+infinity" : "-infinity";
    char buf[40];
    // Shortest text that reads back to the same double.
    for (int precision = 15; precision <= 17; ++precision)
    {
        // 0.1 is done at 15 digits as "0.1", while the sum 0.1 + 0.2 needs 17 and gives
        // "0.30000000000000004". Seventeen digits identify any finite double, so buf is right even
        // when the loop runs out.
        std::snprintf(buf, sizeof buf, "%.*g", precision, d);
        if (std::strtod(buf, nullptr) == d)
            break;
    }
    return buf;
}

// Appends one value as whole lines, starting with its own tabs and ending with a newline, so
// containers can simply call it for each member one level deeper.
void Write(std::string& out, const PlistValue& v, int indent)
{
    std::string tabs(size_t(indent), '\t');
    out += tabs;
    switch (v.kind())
    {
    case PlistValue::Kind::String:
        out += "<string>";
        Escape(out, v.asString());
        out += "</string>\n";
        break;
    case PlistValue::Kind::Date:
        out += "<date>";
        Escape(out, v.asString());
        out += "</date>\n";
        break;
    case PlistValue::Kind::Integer:
        out += "<integer>" + std::to_string(v.asInteger()) + "</integer>\n";
        break;
    case PlistValue::Kind::Real:
        out += "<real>" + FormatReal(v.asReal()) + "</real>\n";
        break;
    case PlistValue::Kind::Bool:
        out += v.asBool() ? "<true/>\n" : "<false/>\n";
        break;
    case PlistValue::Kind::Data:
        out += "<data>" + EncodeBase64(v.asData()) + "</data>\n";
        break;
    case PlistValue::Kind::Array:
        // The short form reads back as an empty array through the reader's selfClosing path.
        if (v.asArray().empty())
        {
            out += "<array/>\n";
            break;
        }
        out += "<array>\n";
        for (const PlistValue& item : v.asArray())
            Write(out, item, indent + 1);
        out += tabs + "</array>\n";
        break;
    case PlistValue::Kind::Dictionary:
        if (v.asDictionary().empty())
        {
            out += "<dict/>\n";
            break;
        }
        out += "<dict>\n";
        for (const auto& [key, item] : v.asDictionary())
        {
            // The key gets a line of its own, at the same depth as the value that follows it.
            out += tabs + "\t<key>";
            Escape(out, key);
            out += "</key>\n";
            Write(out, item, indent + 1);
        }
        out += tabs + "</dict>\n";
        break;
    }
}
} // namespace

bool ReadPropertyList(std::string_view xml, PlistValue* out, std::string* error)
{
    Reader r(xml);
    // Parsed into a local, so the caller's *out keeps its value when reading fails.
    PlistValue v;
    if (!r.Document(&v))
    {
        if (error)
            *error = r.error;
        return false;
    }
    *out = std::move(v);
    return true;
}

std::string WritePropertyList(const PlistValue& value)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\">\n";
    // The root starts at indent 0, level with the plist tags.
    Write(out, value, 0);
    out += "</plist>\n";
    return out;
}

// ---------------------------------------------------------------- files
PlistValue::Dictionary SalvagePropertyListDictionary(std::string_view xml)
{
    PlistValue::Dictionary entries;
    Reader r(xml);
    r.salvage = &entries;
    PlistValue v;
    // A failed parse is no reason to return nothing: the entries completed before it are the
    // result. If the text breaks off inside the value of a second key, only the first entry comes
    // back, and a half-read nested dictionary is dropped whole.
    if (r.Document(&v) && v.kind() != PlistValue::Kind::Dictionary)
        return {};
    return entries;
}

bool ReadPropertyListFile(const std::string& path, PlistValue* out, std::string* error)
{
    struct stat st
    {
    };
    // Checked before opening, because opening a pipe can block and a folder may open without being
    // readable as text. If stat itself fails, the open below reports the problem.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    {
        if (error)
            *error = path + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file") + ", not a property list";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    // Bundle and preference files are small; a huge one is not read into memory.
    in.seekg(0, std::ios::end);
    // The position at the end of a binary stream is the file's size in bytes.
    std::streamoff size = in.tellg();
    if (size > kPlistMaxFileBytes)
    {
        if (error)
            *error = path + " is too large for a property list (" + std::to_string(size) + " bytes)";
        return false;
    }
    // The copy below starts at the current position, so without going back to the start it would
    // read nothing.
    in.seekg(0, std::ios::beg);
    std::ostringstream ss;
    ss << in.rdbuf();
    // The temporary string lives until this call returns, which is as long as the reader's view of
    // it is used.
    return ReadPropertyList(ss.str(), out, error);
}

bool WritePropertyListFile(const std::string& path, const PlistValue& value, std::string* error)
{
    // The complete text is built in memory before the file call starts, and that call's result and
    // error go back to the caller unchanged.
    return FileManager::WriteFileAtomically(path, WritePropertyList(value), error);
}
} // namespace plat::ns
