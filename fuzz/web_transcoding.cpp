// fuzz-libs: scripting_api
// fuzz-seeds
// fuzz-covers: scripting-api/web
// URL and form transcoding on arbitrary bytes: escaping then unescaping gives
// the bytes back, unescaping anything never reads past its input, and URL
// completion and redirect resolution either answer or raise the URI format
// or argument exception.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "System/Exception.h"
#include "fuzz/SeedCorpus.h"
#include "web/WebForm.h"
#include "web/WebRequestUtils.h"
#include "zaltro/exception.h"

namespace
{
using OrvexEngine::ByteArray;
using OrvexEngine::WebTranscoder;
using OrvexEngineInternal::WebRequestUtils;

// Runs the web transcoders in one of three modes picked by the first input byte. Mode 0 escapes
// the remaining bytes and demands them back unchanged; modes 1 and 2 treat them as URL text, where
// an answer or an expected exception both count as success. Any broken expectation aborts the
// process, which is how the fuzzer learns of it.
Ref<ByteArray> Bytes(const uint8_t* data, size_t size)
{
    auto a = ByteArray::New(static_cast<int64_t>(size));
    for (size_t i = 0; i < size; ++i)
        (*a)[static_cast<int64_t>(i)] = data[i];
    return a;
}

bool Same(const Ref<ByteArray>& a, const uint8_t* data, size_t size)
{
    // Lengths are compared first because the loop indexes the array by the expected size.
    if (a->get_Length() != static_cast<int64_t>(size))
        return false;
    for (size_t i = 0; i < size; ++i)
        if ((*a)[static_cast<int64_t>(i)] != data[i])
            return false;
    return true;
}

// A plain return or one of the two accepted exception kinds passes. Any other managed exception
// prints its text and aborts; exceptions of other types are not caught here and leave the
// function.
template <class F> void ExpectAnswerOrFormatError(F call)
{
    try
    {
        call();
    }
    catch (const zaltro::ManagedException& e)
    {
        if (!e.As<System::FormatException>().get() && !e.As<System::ArgumentException>().get())
        {
            std::fprintf(stderr, "unexpected exception: %s\n", e.what());
            std::abort();
        }
    }
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    // The explicit length 1 keeps the zero mode byte, which a plain C string would drop as its
    // terminator. The text mixes a valid escape with a malformed one and a lone percent sign at
    // the end.
    WriteSeed(dir, 0, std::string("\x00", 1) + "a b&c=d+e%41%zz%");
    WriteSeed(dir, 1, std::string("\x01", 1) + "http://Host:8080/a/./b/../c?q=1#f");
    WriteSeed(dir, 2, std::string("\x01", 1) + "//cdn.test/x y.png");
    WriteSeed(dir, 3, std::string("\x02", 1) + "http://h/a/b" + std::string("\0", 1) + "../c?x=1");
    WriteSeed(dir, 4, std::string("\x01", 1) + "file:///tmp/My%20Data/caf\xC3\xA9");
    exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 3;
    const uint8_t* rest = data + 1;
    const size_t length = size - 1;
    if (mode == 0)
    {
        Ref<ByteArray> input = Bytes(rest, length);
        Ref<ByteArray> escaped = WebTranscoder::EscapeUrlData(input);
        if (!Same(WebTranscoder::UnescapeBytes(escaped, '%', '+'), rest, length))
        {
            std::fprintf(stderr, "escaping does not round-trip\n");
            std::abort();
        }
        // The raw input is mostly not valid escaped text, so these results are discarded; the
        // calls matter only for how they treat malformed escapes, with two different marker pairs.
        WebTranscoder::UnescapeBytes(input, '%', '+');
        WebTranscoder::UnescapeBytes(input, '=', '_');
        return 0;
    }
    std::string text(reinterpret_cast<const char*>(rest), length);
    if (mode == 1)
    {
        ExpectAnswerOrFormatError(
            [&]
            {
                WebRequestUtils::CompleteUrl(System::String::FromUtf8(text),
                                             System::String::FromUtf8(WebRequestUtils::kLocalBaseUrl));
            });
        return 0;
    }
    size_t split = text.find('\0');
    std::string base = text.substr(0, split);
    std::string target = split == std::string::npos ? std::string() : text.substr(split + 1);
    ExpectAnswerOrFormatError(
        [&] { WebRequestUtils::RedirectTo(System::String::FromUtf8(base), System::String::FromUtf8(target)); });
    // A separate wrapper, so that an exception from the redirect does not skip this call.
    ExpectAnswerOrFormatError(
        [&] { WebRequestUtils::CompleteUrl(System::String::FromUtf8(target), System::String::FromUtf8(base)); });
    return 0;
}
