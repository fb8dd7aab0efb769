// Form bodies and the escaping under them, against texts written out by hand.
#include <gtest/gtest.h>

#include <string>

#include "web/WebForm.h"

namespace
{
using OrvexEngine::ByteArray;
using OrvexEngine::WebForm;
using OrvexEngine::WebTranscoder;

// The cast through uint8_t keeps bytes above 0x7F intact where char is signed, as in the UTF-8 and
// PNG inputs.
Ref<ByteArray> Bytes(const std::string& text)
{
    auto a = ByteArray::New(static_cast<int64_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        (*a)[static_cast<int64_t>(i)] = static_cast<uint8_t>(text[i]);
    return a;
}

// A null array gets its own text, so it cannot pass for an empty one.
std::string Str(const Ref<ByteArray>& a)
{
    return a.get() ? std::string(a->begin(), a->end()) : "<null>";
}

Ref<System::String> S(const std::string& text)
{
    return System::String::FromUtf8(text);
}

std::string Boundary(WebForm& form)
{
    return Str(form.m_Boundary);
}
} // namespace

TEST(WebTranscoderTest, EscapesAndUnescapesBytes)
{
    struct Case
    {
        const char* input;
        const char* url;
    } cases[] = {
        {"a b", "a+b"},
        {"x=1&y=\xC3\xA9", "x%3d1%26y%3d%c3%a9"},
        {"tab\there", "tab%09here"},
        {"safe-._~", "safe-._~"},
    };
    // Each row is checked in both directions: a blank becomes a plus, other reserved bytes become
    // lower-case hex, and the plus must turn back into a blank.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Str(WebTranscoder::EscapeUrlData(Bytes(c.input))), c.url);
        EXPECT_EQ(Str(WebTranscoder::UnescapeBytes(Bytes(c.url), '%', '+')), c.input);
    }
    // An escape too near the end stays as it is; a non-hex pair gives '?'.
    EXPECT_EQ(Str(WebTranscoder::UnescapeBytes(Bytes("ab%4"), '%', '+')), "ab%4");
    // The broken escape is used up whole, all three characters, and leaves a single '?'.
    EXPECT_EQ(Str(WebTranscoder::UnescapeBytes(Bytes("%zz!"), '%', '+')), "?!");
    EXPECT_EQ(WebTranscoder::HexPairToByte(Bytes("4F"), 0), 0x4F);
    // 63 is the code of '?', the mark for a pair that is not hex.
    EXPECT_EQ(WebTranscoder::HexPairToByte(Bytes("4g"), 0), 63);
    // The offset is one below the largest 32-bit value, so a range check that adds 2 to it would
    // overflow; the answer must be 0 without a read.
    EXPECT_EQ(WebTranscoder::HexPairToByte(Bytes("4F"), 2147483646), 0);
    EXPECT_EQ(Str(WebTranscoder::ByteToHexPair(0xAB, true)), "AB");
    EXPECT_EQ(Str(WebTranscoder::ByteToHexPair(0xAB, false)), "ab");
    // Header words use '=' for escapes, '_' for a blank and upper-case digits, unlike the URL form
    // above.
    EXPECT_EQ(WebTranscoder::EscapeHeaderWord(S("caf\xC3\xA9 ok"))->ToUtf8(), "caf=C3=A9_ok");
    EXPECT_TRUE(WebTranscoder::IsPrintableAscii(Bytes(" ~")));
    EXPECT_FALSE(WebTranscoder::IsPrintableAscii(Bytes("\x7F")));
}

TEST(WebFormTest, TextFieldsMakeAnUrlEncodedBody)
{
    auto form = zaltro::New<WebForm>();
    form->AddTextField(S("name"), S("Ada Lovelace"));
    form->AddTextField(S("q&a"), S("1+1=2"));
    // Fields keep the order they were added in, and names are escaped like values: the '&' inside
    // the first name of the second pair must not look like a separator.
    EXPECT_EQ(Str(form->get_data()), "name=Ada+Lovelace&q%26a=1%2b1%3d2");
    EXPECT_EQ(form->get_headers()->get_Item(S("Content-Type"))->ToUtf8(), "application/x-www-form-urlencoded");
    std::string boundary = Boundary(*form);
    ASSERT_EQ(boundary.size(), 40u);
    for (char c : boundary)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
}

TEST(WebFormTest, AnAttachmentMakesAMultipartBody)
{
    // The eight signature bytes plus one more, since recognition as a PNG needs data after the
    // signature.
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "x";
    struct Case
    {
        std::string contents;
        const char* fileName;
        const char* mediaType;
    } cases[] = {
        {png, "pic.png", "image/png"},
        {png.substr(0, 8), "pic.dat", "application/octet-stream"}, // the signature alone is not a PNG
    };
    for (const Case& c : cases)
    {
        auto form = zaltro::New<WebForm>();
        form->AddTextField(S("n"), S("v"));
        // One attachment turns the whole body into multipart, so the text field added before it
        // becomes a part too. With no file name given, the name is made from the field name and
        // the detected type.
        form->AddAttachment(S("pic"), Bytes(c.contents));
        const std::string b = Boundary(*form);
        EXPECT_EQ(form->get_headers()->get_Item(S("Content-Type"))->ToUtf8(),
                  "multipart/form-data; boundary=\"" + b + "\"");
        // The expected text uses the form's own boundary: each part opens with it, and only the
        // last one ends in two more dashes.
        EXPECT_EQ(Str(form->get_data()), "\r\n--" + b +
                                             "\r\nContent-Type: text/plain; charset=\"utf-8\""
                                             "\r\nContent-disposition: form-data; name=\"n\"\r\n\r\nv"
                                             "\r\n--" +
                                             b + "\r\nContent-Type: " + c.mediaType +
                                             "\r\nContent-disposition: form-data; name=\"pic\"; filename=\"" +
                                             c.fileName + "\"\r\n\r\n" + c.contents + "\r\n--" + b + "--\r\n");
    }
    // A name that is not printable ASCII goes as an encoded word.
    auto form = zaltro::New<WebForm>();
    form->AddAttachment(S("f\xC3\xBC"), Bytes("d"), S("a b.txt"), S("text/plain"));
    // Only the field name is encoded; the blank in the file name is printable ASCII and stays.
    const std::string body = Str(form->get_data());
    EXPECT_NE(body.find("name=\"=?utf-8?Q?f=C3=BC?=\"; filename=\"a b.txt\""), std::string::npos) << body;
}
