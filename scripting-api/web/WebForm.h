/*
 * Declares the form a script fills in and the stateless escaping helpers it is encoded with. A
 * form is constructed, given its fields, and then read through get_headers() and get_data(), which
 * must see the same set of fields to match each other.
 */
#pragma once
// Form bodies for POST requests (URL-encoded, or multipart once a file is
// attached) and the byte-level escaping they and the URL helpers need.

#include <cstdint>
#include <string_view>

#include "System/Collections/Generic/Dictionary.h"
#include "System/Collections/Generic/List.h"
#include "zaltro/array.h"
#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
using ByteArray = zaltro::Array<uint8_t>;

// Holds no state. The byte array methods do the work, and the text methods convert to UTF-8 around
// them.
class WebTranscoder : public System::Object
{
    ZALTRO_DECLARE(WebTranscoder)
public:
    static Ref<ByteArray> EscapeBytes(Ref<ByteArray> input, uint8_t escape, uint8_t space, std::string_view forbidden,
                                      bool upperCase);
    static Ref<ByteArray> EscapeUrlData(Ref<ByteArray> input);
    static Ref<System::String> EscapeUrlText(Ref<System::String> text);
    static Ref<System::String> EscapeHeaderWord(Ref<System::String> text);
    static Ref<ByteArray> UnescapeBytes(Ref<ByteArray> input, uint8_t escape, uint8_t space);
    static Ref<System::String> UnescapeUrlText(Ref<System::String> text);
    static bool IsPrintableAscii(Ref<ByteArray> input);
    static bool IsPrintableAscii(Ref<System::String> text);
    static Ref<ByteArray> ByteToHexPair(uint8_t value, bool upperCase);
    static uint8_t HexPairToByte(Ref<ByteArray> input, int32_t offset);
};

class WebForm : public System::Object
{
    ZALTRO_DECLARE(WebForm)
public:
    // The four lists stay equal in length, and one index stands for one field in all of them.
    Ref<System::Collections::Generic::List<Ref<ByteArray>>> m_Bodies;
    Ref<System::Collections::Generic::List<Ref<System::String>>> m_FieldNames;
    Ref<System::Collections::Generic::List<Ref<System::String>>> m_FileNames;
    Ref<System::Collections::Generic::List<Ref<System::String>>> m_ContentTypes;
    Ref<ByteArray> m_Boundary;
    // Goes from false to true with the first attachment and is not set back, so the form stays
    // multipart from then on.
    bool m_HasAttachments;

    void ctor();
    void AddTextField(Ref<System::String> fieldName, Ref<System::String> value);
    void AddAttachment(Ref<System::String> fieldName, Ref<ByteArray> contents);
    void AddAttachment(Ref<System::String> fieldName, Ref<ByteArray> contents, Ref<System::String> fileName,
                       Ref<System::String> mediaType);
    Ref<System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>> get_headers();
    Ref<ByteArray> get_data();
};
} // namespace OrvexEngine
