// The request's building blocks without a network: error texts, header
// rules, response kinds, the two handlers and the redirect limit.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/web/HeaderHelper.h"
#include "engine/web/OrvexWebRequest.h"
#include "engine/web/WebRequestErrors.h"
#include "engine/web/WebRequestHandlers.h"
#include "engine/web/WebRequestScriptHooks.h"
#include "engine/web/WebRequestTransport.h"

// Checks the parts of a web request one at a time, without opening a connection. Most tests walk a
// table of inputs and expected results and print the input with a failure, so the failing row can
// be found. Headers enter a HeaderHelper through a validating setter, a plain setter or a parser
// of response text, and are read back by name. The two handler tests depend on order, since each
// read or receive moves the progress that the next expectation looks at.
TEST(WebRequestErrors, TextsCoverTwoToThirtyEight)
{
    struct Case
    {
        int code;
        const char* text;
    } cases[] = {
        {0, nullptr},
        {1, nullptr},
        {2, "Unknown Error"},
        {10, "Generic/unknown HTTP error"},
        {17, "Request aborted"},
        {30, "Encountered invalid redirect (missing Location header?)"},
        {38, "No Internet Connection"},
        {39, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases)
    {
        const char* text = GetWebRequestErrorText(c.code);
        // Codes outside 2 to 38 give a null pointer and not an empty string, so the rows for 1 and
        // 39 pin both ends of the range.
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr) << c.code;
        else
            EXPECT_STREQ(text, c.text) << c.code;
    }
}

TEST(WebRequestErrors, PlatformCodesMapToRequestErrors)
{
    // Each pair is a platform code and the request error it becomes. Several codes may share one
    // error, as -1001 and -72007 both give 14. The last four, 0 among them, give 2, the code whose
    // text is "Unknown Error".
    const int cases[][2] = {{-999, 17},  {-1001, 14}, {-1003, 7},   {-1004, 8},  {-1007, 18}, {-1009, 38},
                            {-1010, 30}, {-1015, 26}, {-1016, 26},  {-1102, 12}, {-1200, 16}, {-1201, 23},
                            {-1206, 23}, {-3003, 11}, {-72007, 14}, {122, 27},   {300, 20},   {303, 32},
                            {305, 5},    {306, 6},    {-1000, 2},   {-1005, 2},  {301, 2},    {0, 2}};
    for (auto& c : cases)
        EXPECT_EQ(MapPlatformWebError(c[0]), c[1]) << c[0];
}

TEST(HeaderHelper, ValidatedSetterFollowsTheHeaderRules)
{
    // An expected 0 means the header is stored, 32 a bad name, 33 a bad value and 34 a name that
    // may not be set. The value rule depends on the name: "a (b)" is accepted for X-Comment but
    // gives 33 for From. A line break passes when a space follows it, while a lone carriage return
    // does not.
    struct Case
    {
        const char* name;
        const char* value;
        int expected;
    } cases[] = {
        {"X-Custom", "plain value", 0},
        {"", "v", 32},
        {"Bad Name", "v", 32},
        {"Bad:Name", "v", 32},
        {"Bad{Name", "v", 32},
        {"X-Comment", "a (b)", 0},
        {"From", "a (b)", 33},
        {"accept-encoding", "a (b)", 33},
        {"X-Quoted", "\"a \\\" b\"", 0},
        {"X-Slash", "a \\ b", 33},
        {"X-Close", "a)", 33},
        {"X-Open", "\"abc", 33},
        {"X-Tab", "a\tb", 33},
        {"X-Utf8", "caf\xc3\xa9", 33},
        {"X-Folded", "a\r\n b", 0},
        {"X-BadCR", "a\rb", 33},
        {"Host", "example", 34},
        {"host", "example", 0},
        {"X-Orvex-Version", "1", 34},
        {"Content-Length", "1", 34},
        {"Proxy-Authorization", "x", 34},
        {"SEC-Fetch", "x", 34},
    };
    for (const Case& c : cases)
    {
        HeaderHelper headers;
        EXPECT_EQ(headers.SetRequestHeader(c.name, c.value, true), c.expected) << c.name << ": " << c.value;
        // Each row has its own helper, so the count also proves that a refused header leaves
        // nothing behind.
        EXPECT_EQ(headers.GetCount(), c.expected == 0 ? 1u : 0u) << c.name;
    }
}

TEST(HeaderHelper, ReplaceOverwritesAndAppendJoinsWithComma)
{
    HeaderHelper headers;
    EXPECT_EQ(headers.SetRequestHeader("X-A", "1", true), 0);
    // Names match without regard to case, so this replaces the value of X-A and the count stays at
    // 1.
    EXPECT_EQ(headers.SetRequestHeader("x-a", "2", true), 0);
    ASSERT_EQ(headers.GetCount(), 1u);
    EXPECT_STREQ(headers.GetHeader("X-A")->c_str(), "2");
    headers.SetHeader("X-A", "3", false);
    EXPECT_STREQ(headers.GetHeader("x-A")->c_str(), "2,3");
    EXPECT_EQ(headers.GetHeader("X-B"), nullptr);
}

TEST(HeaderHelper, ParsesResponseHeaderText)
{
    HeaderHelper headers;
    // Lines may end in either style. The line without a colon is dropped and the two cookies share
    // one entry, so five lines give three headers. Spaces before a value are trimmed but those
    // after it are kept, hence "a=1,b=2 " with its last space.
    const char* text = "Status: HTTP/1.1 200 OK\nSet-Cookie: a=1\r\nno colon here\nSet-Cookie:   b=2 \nEmpty:\n";
    headers.ParseHeaderText(text, std::strlen(text));
    ASSERT_EQ(headers.GetCount(), 3u);
    EXPECT_STREQ(headers.GetHeader("Status")->c_str(), "HTTP/1.1 200 OK");
    EXPECT_STREQ(headers.GetHeader("set-cookie")->c_str(), "a=1,b=2 ");
    EXPECT_STREQ(headers.GetHeader("Empty")->c_str(), "");

    HeaderHelper blank;
    blank.ParseHeaderText(" \r\n\t ", 5);
    EXPECT_EQ(blank.GetCount(), 0u);
}

TEST(StatusHelper, RedirectAndFinalKinds)
{
    // Being final is not simply the opposite of being a redirect: 100 and 101 are neither. Within
    // the 300 range, 304, 306 and 399 end the request, and from 400 on a status is both final and
    // an error.
    struct Case
    {
        int status;
        bool redirect, final, error;
    } cases[] = {
        {100, false, false, false}, {101, false, false, false}, {200, false, true, false}, {300, true, false, false},
        {301, true, false, false},  {302, true, false, false},  {303, true, false, false}, {304, false, true, false},
        {305, true, false, false},  {306, false, true, false},  {307, true, false, false}, {308, true, false, false},
        {399, false, true, false},  {400, false, true, true},   {500, false, true, true},
    };
    for (const Case& c : cases)
    {
        StatusHelper s;
        s.SetStatus(c.status);
        EXPECT_EQ(s.IsRedirect(), c.redirect) << c.status;
        EXPECT_EQ(s.IsFinal(), c.final) << c.status;
        EXPECT_EQ(s.IsError(), c.error) << c.status;
    }
}

TEST(UploadHandlerRaw, ReadsInPiecesThenEnds)
{
    const char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    UploadHandlerRaw* up = UploadHandlerRaw::Create(data, 10);
    char out[16] = {};
    EXPECT_EQ(up->ReadBody(out, 1, 4), 4u);
    EXPECT_EQ(up->ReadBody(out + 4, 1, 4), 4u);
    EXPECT_FLOAT_EQ(up->GetProgress(), 0.8f);
    // Only two of the ten bytes are left, so a request for four comes back short. The next read
    // returns 0, which marks the end of the body.
    EXPECT_EQ(up->ReadBody(out + 8, 1, 4), 2u);
    EXPECT_EQ(up->ReadBody(out + 10, 1, 4), 0u);
    EXPECT_EQ(std::memcmp(out, data, 10), 0);
    EXPECT_EQ(up->GetRemaining(), 0u);
    // Rewinding makes all ten bytes readable again. The read that follows asks for 2 times 2^63
    // bytes, a product that wraps to 0 in 64 bits.
    up->Rewind();
    EXPECT_EQ(up->GetRemaining(), 10u);
    // A count whose product with the element size wraps still reads the rest.
    EXPECT_EQ(up->ReadBody(out, 2, UINT64_MAX / 2 + 1), 10u);
    up->Release();

    // A zero length means no body, even with a valid pointer. The first read then returns
    // kUploadHandlerNoBody instead of the 0 that ends a real body, and progress counts as
    // complete.
    UploadHandlerRaw* empty = UploadHandlerRaw::Create(data, 0);
    EXPECT_EQ(empty->ReadBody(out, 1, 4), kUploadHandlerNoBody);
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    EXPECT_EQ(empty->GetData(), nullptr);
    empty->Release();
}

TEST(DownloadHandlerBuffer, ProgressFollowsTheAnnouncedLength)
{
    DownloadHandlerBuffer* down = DownloadHandlerBuffer::Create();
    EXPECT_FLOAT_EQ(down->GetProgress(), 0.0f);
    // Progress is measured against this length: 50 bytes of 100 give 0.5. Before it is known,
    // progress is 0.
    down->ReceiveContentLength(100);
    char bytes[50] = {};
    EXPECT_EQ(down->ReceiveData(bytes, 50), 50u);
    EXPECT_FLOAT_EQ(down->GetProgress(), 0.5f);
    EXPECT_EQ(down->GetBytesReceived(), 50u);
    EXPECT_EQ(down->EstimateRemainingSeconds(), 0.0);
    down->ReceiveContentLength(10); // never shrinks
    EXPECT_GE(down->GetReservedSize(), 100u);
    // Completion sets progress to 1 although only 50 of the 100 announced bytes arrived.
    down->CompleteContent();
    EXPECT_FLOAT_EQ(down->GetProgress(), 1.0f);
    EXPECT_TRUE(down->IsContentComplete());
    down->Release();
}

TEST(RedirectURL, ResolvesAgainstTheCurrentURL)
{
    // The rows go from a full address to ever smaller parts. "/c" keeps scheme, host and port, "c"
    // replaces the last path segment and drops the old query, "//g/p" keeps only the scheme, and
    // "?z" keeps the whole path. A base with no path gains a slash before "c".
    struct Case
    {
        const char* base;
        const char* location;
        const char* expected;
    } cases[] = {
        {"http://h:1/a/b?q", "http://x/y", "http://x/y"}, {"http://h:1/a/b?q", "/c", "http://h:1/c"},
        {"http://h:1/a/b?q", "c", "http://h:1/a/c"},      {"http://h:1", "c", "http://h:1/c"},
        {"https://h/a", "//g/p", "https://g/p"},          {"http://h/a/b", "?z", "http://h/a/b?z"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ResolveRedirectURL(c.base, c.location).c_str(), c.expected) << c.base << " + " << c.location;
}
