/*
 * Turns form fields into the bytes and the Content-Type header of a POST request, and escapes text
 * for URLs and headers. Fields are gathered first in parallel lists; get_headers() and get_data()
 * read them later and both branch on m_HasAttachments, so that header and body agree. A form of
 * text fields alone becomes one escaped line of name=value pairs, while one attachment turns the
 * whole form into multipart, split by the boundary drawn in the constructor. The URL and header
 * helpers share EscapeBytes(), each passing its own escape byte, space byte and forbidden set.
 */
#include "web/WebForm.h"

#include <string>
#include <vector>

#include "System/Exception.h"
#include "System/Text/Encoding.h"
#include "core/app/Application.h"
#include "zaltro/exception.h"

namespace OrvexEngine
{
namespace
{
constexpr std::string_view kUpperHex = "0123456789ABCDEF";
constexpr std::string_view kLowerHex = "0123456789abcdef";
// The escape and space bytes are also members of kUrlForbidden, so a literal '%' or '+' in the
// input is itself escaped and UnescapeBytes() can tell it from one that stands for something else.
// The header pair below keeps the same rule with kQpForbidden.
constexpr uint8_t kUrlEscape = '%';
constexpr uint8_t kUrlSpace = '+';
// Reserved and unsafe characters of URL data.
constexpr std::string_view kUrlForbidden = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
constexpr uint8_t kQpEscape = '=';
constexpr uint8_t kQpSpace = '_';
// What an encoded word in a header may not carry as itself.
constexpr std::string_view kQpForbidden = "\"'%&()=?_,;:<>[]{}|^`$@\\/!#*+.~";
constexpr uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

std::vector<uint8_t> ToVector(const Ref<ByteArray>& a)
{
    // A null array reads as an empty one, which is why the escaping methods need no null check of
    // their own.
    return a.get() ? std::vector<uint8_t>(a->begin(), a->end()) : std::vector<uint8_t>{};
}

Ref<ByteArray> ToArray(const std::vector<uint8_t>& v)
{
    auto a = ByteArray::New(static_cast<int64_t>(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        (*a)[static_cast<int64_t>(i)] = v[i];
    return a;
}

Ref<ByteArray> Utf8Bytes(const Ref<System::String>& s)
{
    // A null string counts as empty, so a field with a null name or value is still written, with
    // nothing in that place.
    return System::Text::Encoding::get_UTF8()->GetBytes(s.get() ? s : System::String::Empty());
}

Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}

void Append(std::vector<uint8_t>& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

void Append(std::vector<uint8_t>& out, const Ref<ByteArray>& bytes)
{
    if (bytes.get())
        out.insert(out.end(), bytes->begin(), bytes->end());
}

// A name as a header parameter: plain when it is printable ASCII, else an
// encoded word.
void AppendHeaderText(std::vector<uint8_t>& out, const Ref<System::String>& text)
{
    Ref<ByteArray> bytes = Utf8Bytes(text);
    std::vector<uint8_t> v = ToVector(bytes);
    std::string plain(v.begin(), v.end());
    // Plain text that contains "=?" is encoded too, because a reader could take those characters
    // for the start of an encoded word.
    if (WebTranscoder::IsPrintableAscii(bytes) && plain.find("=?") == std::string::npos)
    {
        Append(out, plain);
        return;
    }
    // The name "é" has the UTF-8 bytes C3 A9 and comes out as =?utf-8?Q?=C3=A9?= in the header.
    Append(out, "=?utf-8?Q?");
    Append(out, WebTranscoder::EscapeHeaderWord(text)->ToUtf8());
    Append(out, "?=");
}
} // namespace

// ---- transcoding -------------------------------------------------------------
Ref<ByteArray> WebTranscoder::ByteToHexPair(uint8_t value, bool upperCase)
{
    std::string_view digits = upperCase ? kUpperHex : kLowerHex;
    // The high half of the byte comes first: 47 gives 2 and 15, so "2f" in lower case.
    return ToArray({static_cast<uint8_t>(digits[value >> 4]), static_cast<uint8_t>(digits[value & 15])});
}

uint8_t WebTranscoder::HexPairToByte(Ref<ByteArray> input, int32_t offset)
{
    // Both digits must lie inside the array. The upper limit on the offset is tested first, so
    // that offset + 1 cannot overflow in the length test.
    if (offset > 2147483645 || offset < 0 || input.get() == nullptr || offset + 1 >= input->get_Length())
        return 0;
    auto digit = [](uint8_t c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        // 16 is one past the largest digit value and marks a character that is not hexadecimal.
        return 16;
    };
    int high = digit((*input)[offset]);
    int low = digit((*input)[offset + 1]);
    // A pair with a bad digit yields a question mark, unlike an offset out of range, which yields
    // 0.
    if (high > 15 || low > 15)
        return '?';
    return static_cast<uint8_t>(high * 16 + low);
}

Ref<ByteArray> WebTranscoder::EscapeBytes(Ref<ByteArray> input, uint8_t escape, uint8_t space,
                                          std::string_view forbidden, bool upperCase)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> in = ToVector(input);
    out.reserve(in.size() * 2);
    std::string_view digits = upperCase ? kUpperHex : kLowerHex;
    for (uint8_t b : in)
    {
        // The space has its own branch because neither the range test nor the forbidden sets catch
        // 32. With the URL settings the text "é 1" has the bytes C3 A9 20 31 and becomes
        // "%c3%a9+1".
        if (b == 32)
            out.push_back(space);
        else if (b < 32 || b > 126 || forbidden.find(static_cast<char>(b)) != std::string_view::npos)
        {
            out.push_back(escape);
            out.push_back(static_cast<uint8_t>(digits[b >> 4]));
            out.push_back(static_cast<uint8_t>(digits[b & 15]));
        }
        else
            out.push_back(b);
    }
    return ToArray(out);
}

Ref<ByteArray> WebTranscoder::EscapeUrlData(Ref<ByteArray> input)
{
    return EscapeBytes(input, kUrlEscape, kUrlSpace, kUrlForbidden, false);
}

Ref<System::String> WebTranscoder::EscapeUrlText(Ref<System::String> text)
{
    // The vector needs a name here, since the string_view on the next line points into its
    // storage. After escaping each byte is ASCII, so reading them back as UTF-8 changes nothing.
    std::vector<uint8_t> v = ToVector(EscapeUrlData(Utf8Bytes(text)));
    return System::String::FromUtf8(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
}

Ref<System::String> WebTranscoder::EscapeHeaderWord(Ref<System::String> text)
{
    std::vector<uint8_t> v = ToVector(EscapeBytes(Utf8Bytes(text), kQpEscape, kQpSpace, kQpForbidden, true));
    return System::String::FromUtf8(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
}

Ref<ByteArray> WebTranscoder::UnescapeBytes(Ref<ByteArray> input, uint8_t escape, uint8_t space)
{
    std::vector<uint8_t> in = ToVector(input);
    std::vector<uint8_t> out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        uint8_t b = in[i];
        // An escape needs two bytes after it. "%4" at the end of the input therefore passes
        // through as it stands, while "%41" becomes "A" and skips both digits.
        if (b == space)
            out.push_back(32);
        else if (b == escape && i + 2 < in.size())
        {
            out.push_back(HexPairToByte(input, static_cast<int32_t>(i + 1)));
            i += 2;
        }
        else
            out.push_back(b);
    }
    return ToArray(out);
}

Ref<System::String> WebTranscoder::UnescapeUrlText(Ref<System::String> text)
{
    // The text is ASCII after escaping; its UTF-8 bytes are the same bytes.
    Ref<ByteArray> bytes = UnescapeBytes(Utf8Bytes(text), kUrlEscape, kUrlSpace);
    // Decoding waits until all bytes are restored, because one character may span several escapes:
    // "%c3%a9" is two bytes but a single "é".
    return System::Text::Encoding::get_UTF8()->GetString(bytes);
}

bool WebTranscoder::IsPrintableAscii(Ref<ByteArray> input)
{
    // Empty or null input never enters the loop and counts as printable.
    for (uint8_t b : ToVector(input))
        if (b < 32 || b > 126)
            return false;
    return true;
}

bool WebTranscoder::IsPrintableAscii(Ref<System::String> text)
{
    return IsPrintableAscii(Utf8Bytes(text));
}

// ---- forms -----------------------------------------------------------------
void WebForm::ctor()
{
    // The four lists run in parallel: index i in each describes the same field. Any method that
    // adds a field must add one entry to all four, since get_data() takes the count from
    // m_FieldNames alone.
    m_Bodies = zaltro::New<System::Collections::Generic::List<Ref<ByteArray>>>();
    m_FieldNames = zaltro::New<System::Collections::Generic::List<Ref<System::String>>>();
    m_FileNames = zaltro::New<System::Collections::Generic::List<Ref<System::String>>>();
    m_ContentTypes = zaltro::New<System::Collections::Generic::List<Ref<System::String>>>();
    m_HasAttachments = false;
    // Digits and ASCII letters only.
    m_Boundary = ByteArray::New(40);
    for (int64_t i = 0; i < 40; ++i)
    {
        // The draws 48 to 109 cover 62 characters. 48 to 57 are the digits as they are; 58 moves
        // to 65 'A' and 83 to 90 'Z'; 84 becomes 91, passes 90 and moves on to 97 'a'; 109 ends at
        // 122 'z'.
        int32_t r = Random::RangeInteger(48, 110);
        if (r >= 58)
        {
            r += 7;
            if (r > 90)
                r += 6;
        }
        (*m_Boundary)[i] = static_cast<uint8_t>(r);
    }
}

void WebForm::AddTextField(Ref<System::String> fieldName, Ref<System::String> value)
{
    m_FieldNames->Add(fieldName);
    // The null file name marks a text field: get_data() writes no filename parameter for it.
    m_FileNames->Add(Ref<System::String>());
    m_Bodies->Add(Utf8Bytes(value));
    m_ContentTypes->Add(S("text/plain; charset=\"utf-8\""));
}

void WebForm::AddAttachment(Ref<System::String> fieldName, Ref<ByteArray> contents)
{
    // The two nulls ask the longer overload to choose a file name and media type from the
    // contents.
    AddAttachment(fieldName, contents, Ref<System::String>(), Ref<System::String>());
}

void WebForm::AddAttachment(Ref<System::String> fieldName, Ref<ByteArray> contents, Ref<System::String> fileName,
                            Ref<System::String> mediaType)
{
    m_HasAttachments = true;
    if (contents.get() == nullptr)
        zaltro::Throw<System::NullReferenceException>(u"Object reference not set to an instance of an object");
    // PNG is recognised by its first eight bytes, and at least one more must follow them. The
    // result matters just for a missing name or type: a field "shot" with PNG contents and no file
    // name is sent as "shot.png".
    bool png = contents->get_Length() > 8;
    for (int64_t i = 0; png && i < 8; ++i)
        png = (*contents)[i] == kPngSignature[i];
    if (fileName.get() == nullptr)
        fileName = System::String::Concat(fieldName, S(png ? ".png" : ".dat"));
    if (mediaType.get() == nullptr)
        mediaType = S(png ? "image/png" : "application/octet-stream");
    m_FieldNames->Add(fieldName);
    m_FileNames->Add(fileName);
    m_Bodies->Add(contents);
    m_ContentTypes->Add(mediaType);
}

Ref<System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>> WebForm::get_headers()
{
    auto headers = zaltro::New<System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>>();
    if (m_HasAttachments)
    {
        // The quoted boundary is the one get_data() writes between the parts. It is drawn once per
        // form, so the two can be called in either order, but adding the first attachment between
        // the calls would leave them disagreeing.
        std::vector<uint8_t> b = ToVector(m_Boundary);
        headers->set_Item(S("Content-Type"),
                          S(("multipart/form-data; boundary=\"" + std::string(b.begin(), b.end()) + "\"").c_str()));
    }
    else
        headers->set_Item(S("Content-Type"), S("application/x-www-form-urlencoded"));
    return headers;
}

Ref<ByteArray> WebForm::get_data()
{
    std::vector<uint8_t> out;
    out.reserve(1024);
    int32_t count = m_FieldNames->get_Count();
    if (!m_HasAttachments)
    {
        // Names and values are escaped separately, so the '&' and '=' added here stay the only
        // bare ones. The fields a = "1 2" and b = "x&y" give "a=1+2&b=x%26y". A form without
        // fields gives an empty array.
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                out.push_back('&');
            Append(out, WebTranscoder::EscapeUrlData(Utf8Bytes(m_FieldNames->get_Item(i))));
            out.push_back('=');
            Append(out, WebTranscoder::EscapeUrlData(m_Bodies->get_Item(i)));
        }
        return ToArray(out);
    }
    std::vector<uint8_t> boundary = ToVector(m_Boundary);
    std::string_view boundaryText(reinterpret_cast<const char*>(boundary.data()), boundary.size());
    for (int32_t i = 0; i < count; ++i)
    {
        // Each part opens with its own line break, which also ends the body before it. Bodies go
        // in unescaped, so their bytes arrive as they were added.
        Append(out, "\r\n--");
        Append(out, boundaryText);
        Append(out, "\r\nContent-Type: ");
        Append(out, Utf8Bytes(m_ContentTypes->get_Item(i)));
        Append(out, "\r\nContent-disposition: form-data; name=\"");
        AppendHeaderText(out, m_FieldNames->get_Item(i));
        out.push_back('"');
        if (Ref<System::String> file = m_FileNames->get_Item(i); file.get() != nullptr)
        {
            Append(out, "; filename=\"");
            AppendHeaderText(out, file);
            out.push_back('"');
        }
        Append(out, "\r\n\r\n");
        Append(out, m_Bodies->get_Item(i));
    }
    // The two dashes after the last boundary tell the reader that no further part follows.
    Append(out, "\r\n--");
    Append(out, boundaryText);
    Append(out, "--\r\n");
    return ToArray(out);
}
} // namespace OrvexEngine

namespace
{
constexpr const char* kModule = "OrvexEngine.OrvexWebRequestModule.dll";
}

ZALTRO_CLASS_NAMED(OrvexEngine::WebTranscoder, "OrvexEngine", "WebTranscoder", kModule, zaltro::TypeAttr::Public) {}
ZALTRO_CLASS_NAMED(OrvexEngine::WebForm, "OrvexEngine", "WebForm", kModule, zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::WebForm;
    // The fields are registered as private although the C++ members are public, so reflection sees
    // a narrower class than C++ code does.
    c.Field("m_Bodies", &T::m_Bodies).Private();
    c.Field("m_FieldNames", &T::m_FieldNames).Private();
    c.Field("m_FileNames", &T::m_FileNames).Private();
    c.Field("m_ContentTypes", &T::m_ContentTypes).Private();
    c.Field("m_Boundary", &T::m_Boundary).Private();
    c.Field("m_HasAttachments", &T::m_HasAttachments).Private();
    c.Ctor<&T::ctor>();
}
