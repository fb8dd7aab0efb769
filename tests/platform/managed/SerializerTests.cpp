// The binary object serializer: round trips, missing members, bad streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "ClassLibraryCheck.h"
#include "Fixtures.h"
#include "System/Collections/Generic/List.h"
#include "System/DateTime.h"
#include "System/IO/File.h"
#include "System/Runtime/Serialization/BinaryObjectSerializer.h"
#include "zaltro/gc.h"

using corlibtest::RaisedClass;
using corlibtest::S;
using corlibtest::U;
using System::Collections::Generic::List;
using System::Runtime::Serialization::BinaryObjectSerializer;
template <class T> using Arr = zaltro::Array<T>;
using StringList = List<Ref<System::String>>;

namespace sertest
{
// Shaped like a save record: number and flag arrays, an array of string lists
// with null entries, a list of lists, text, numbers, a date.
class SaveRecord : public System::Object
{
    ZALTRO_DECLARE(SaveRecord)
    int32_t money;
    double playTime;
    Ref<System::String> name;
    Ref<Arr<int32_t>> counters;
    Ref<Arr<bool>> achievementFlags;
    Ref<Arr<Ref<StringList>>> logs;
    Ref<List<Ref<List<int32_t>>>> parties;
    Ref<Arr<Ref<System::String>>> labels;
    System::DateTime savedAt;
    fixtures::Colour colour;
    Ref<System::Object> boxed;
    Ref<SaveRecord> previous;
    int32_t cache;
};
class Unflagged : public System::Object
{
    ZALTRO_DECLARE(Unflagged)
    int32_t value;
};
// A stream that cannot seek and hands out at most `step` bytes a read, as a
// pipe or a network stream does.
class TrickleStream final : public System::IO::Stream
{
    ZALTRO_DECLARE(TrickleStream)
    Ref<System::IO::Bytes> data;
    int32_t position;
    int32_t step;

    bool get_CanRead() override { return true; }
    bool get_CanWrite() override { return false; }
    bool get_CanSeek() override { return false; }
    int64_t get_Length() override { zaltro::ThrowNotSupported(); }
    int64_t get_Position() override { zaltro::ThrowNotSupported(); }
    void set_Position(int64_t) override { zaltro::ThrowNotSupported(); }
    int32_t Read(Ref<System::IO::Bytes> buffer, int32_t offset, int32_t count) override
    {
        int32_t n = std::min({count, step, data->get_Length() - position});
        std::copy_n(data->Data() + position, n, buffer->Data() + offset);
        position += n;
        return n;
    }
    void Write(Ref<System::IO::Bytes>, int32_t, int32_t) override { zaltro::ThrowNotSupported(); }
    int64_t Seek(int64_t, System::IO::SeekOrigin) override { zaltro::ThrowNotSupported(); }
    void SetLength(int64_t) override { zaltro::ThrowNotSupported(); }
};
} // namespace sertest

ZALTRO_CLASS(sertest::SaveRecord, "Game", "SerTest.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    using R = sertest::SaveRecord;
    c.Field("money", &R::money);
    c.Field("playTime", &R::playTime);
    c.Field("name", &R::name);
    c.Field("counters", &R::counters);
    c.Field("achievementFlags", &R::achievementFlags);
    c.Field("logs", &R::logs);
    c.Field("parties", &R::parties);
    c.Field("labels", &R::labels);
    c.Field("savedAt", &R::savedAt);
    c.Field("colour", &R::colour);
    c.Field("boxed", &R::boxed);
    c.Field("previous", &R::previous);
    c.Field("cache", &R::cache).NotSerialized();
}
ZALTRO_CLASS(sertest::Unflagged, "Game", "SerTest.dll", zaltro::TypeAttr::Public)
{
    c.Field("value", &sertest::Unflagged::value);
}

ZALTRO_CLASS(sertest::TrickleStream, "Game", "SerTest.dll", zaltro::TypeAttr::Public)
{
    using T = sertest::TrickleStream;
    c.Base<System::IO::Stream>();
    c.Field("data", &T::data);
    c.Field("position", &T::position);
    c.Field("step", &T::step);
}

using sertest::SaveRecord;

namespace
{
Ref<SaveRecord> MakeRecord()
{
    auto r = zaltro::New<SaveRecord>();
    r->money = 123456;
    r->playTime = 3.25;
    r->name = S("Hero");
    r->counters = Arr<int32_t>::New(1002);
    for (int32_t i = 0; i < 1002; ++i)
        r->counters->Data()[i] = i * 3 - 7;
    r->achievementFlags = Arr<bool>::New(5);
    r->achievementFlags->Data()[3] = true;
    r->logs = Arr<Ref<StringList>>::New(300); // long null runs between entries
    auto log = zaltro::New<StringList>();
    log->Add(S("first"));
    log->Add(nullptr);
    log->Add(r->name); // one string in two places travels once
    r->logs->Data()[0] = log;
    r->logs->Data()[299] = log; // shared: one object after reading too
    r->parties = zaltro::New<List<Ref<List<int32_t>>>>();
    for (int32_t p = 0; p < 3; ++p)
    {
        auto party = zaltro::New<List<int32_t>>();
        for (int32_t m = 0; m <= p; ++m)
            party->Add(p * 10 + m);
        r->parties->Add(party);
    }
    r->parties->Add(nullptr);
    r->labels = Arr<Ref<System::String>>::New(3);
    r->labels->Data()[0] = S("a");
    r->labels->Data()[2] = S("");
    r->savedAt = System::DateTime::New(2024, 5, 6, 7, 8, 9, System::DateTimeKind::Local);
    r->colour = fixtures::Colour::Blue;
    r->boxed = zaltro::Box<int64_t>(-5);
    r->previous = zaltro::New<SaveRecord>();
    r->previous->money = 7;
    r->previous->previous = r; // a cycle
    r->cache = 99;
    return r;
}

Ref<System::Object> RoundTrip(System::Object* graph)
{
    auto ms = zaltro::New<System::IO::MemoryStream>();
    auto f = zaltro::New<BinaryObjectSerializer>();
    f->Serialize(ms, Ref<System::Object>(graph));
    ms->set_Position(0);
    return f->Deserialize(ms);
}
} // namespace

TEST(Serializer, SaveRecordRoundTripKeepsEveryField)
{
    auto back = zaltro::Cast<SaveRecord>(RoundTrip(MakeRecord().get()));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(back->money, 123456);
    EXPECT_EQ(back->playTime, 3.25);
    EXPECT_EQ(U(back->name), "Hero");
    ASSERT_EQ(back->counters->get_Length(), 1002);
    for (int32_t i = 0; i < 1002; ++i)
        ASSERT_EQ(back->counters->Data()[i], i * 3 - 7);
    ASSERT_EQ(back->achievementFlags->get_Length(), 5);
    EXPECT_TRUE(back->achievementFlags->Data()[3]);
    EXPECT_FALSE(back->achievementFlags->Data()[2]);
    ASSERT_EQ(back->logs->get_Length(), 300);
    Ref<StringList> log = back->logs->Data()[0];
    ASSERT_NE(log.get(), nullptr);
    EXPECT_EQ(log.get(), back->logs->Data()[299].get());
    for (int32_t i = 1; i < 299; ++i)
        ASSERT_EQ(back->logs->Data()[i].get(), nullptr) << i;
    ASSERT_EQ(log->Count(), 3);
    EXPECT_EQ(U((*log.get())[0]), "first");
    EXPECT_EQ((*log.get())[1].get(), nullptr);
    EXPECT_EQ((*log.get())[2].get(), back->name.get());
    log->Add(S("more")); // the list still works after reading
    EXPECT_EQ(log->Count(), 4);
    ASSERT_EQ(back->parties->Count(), 4);
    EXPECT_EQ((*back->parties.get())[2]->Count(), 3);
    EXPECT_EQ((*(*back->parties.get())[2].get())[2], 22);
    EXPECT_EQ((*back->parties.get())[3].get(), nullptr);
    EXPECT_EQ(U(back->labels->Data()[0]), "a");
    EXPECT_EQ(back->labels->Data()[1].get(), nullptr);
    EXPECT_EQ(U(back->labels->Data()[2]), "");
    EXPECT_EQ(back->savedAt, MakeRecord()->savedAt);
    EXPECT_EQ(back->savedAt.get_Kind(), System::DateTimeKind::Local);
    EXPECT_EQ(back->colour, fixtures::Colour::Blue);
    EXPECT_EQ(zaltro::Unbox<int64_t>(back->boxed), -5);
    EXPECT_EQ(back->previous->money, 7);
    EXPECT_EQ(back->previous->previous.get(), back.get());
    EXPECT_EQ(back->cache, 0); // not serialized
}

// A text held in several slots is written once and referred to after: read
// back, every slot holds the one object, in text arrays and object arrays
// alike, whether the reference points back to a text read already or ahead.
TEST(Serializer, RepeatedTextsReadAsOneObject)
{
    Ref<System::String> shared = S("shared"), other = S("other");
    auto texts = Arr<Ref<System::String>>::New(4);
    texts->Data()[0] = shared;
    texts->Data()[1] = other;
    texts->Data()[2] = shared;
    texts->Data()[3] = shared;
    auto objects = Arr<Ref<System::Object>>::New(3);
    objects->Data()[0] = texts;
    objects->Data()[1] = shared;
    objects->Data()[2] = other;
    auto back = zaltro::Cast<Arr<Ref<System::Object>>>(RoundTrip(objects.get()));
    ASSERT_EQ(back->get_Length(), 3);
    auto backTexts = zaltro::Cast<Arr<Ref<System::String>>>(back->Data()[0]);
    ASSERT_EQ(backTexts->get_Length(), 4);
    EXPECT_EQ(U(backTexts->Data()[0]), "shared");
    EXPECT_EQ(U(backTexts->Data()[1]), "other");
    EXPECT_EQ(backTexts->Data()[2].get(), backTexts->Data()[0].get());
    EXPECT_EQ(backTexts->Data()[3].get(), backTexts->Data()[0].get());
    EXPECT_EQ(back->Data()[1].get(), backTexts->Data()[0].get());
    EXPECT_EQ(back->Data()[2].get(), backTexts->Data()[1].get());
}

// Texts met again only after the writer's table of written objects has grown
// past its first sizes: every second sighting still refers to the first.
TEST(Serializer, TextsMetAgainAfterTheTableGrewReadAsOneObject)
{
    const int distinct = 6000;
    auto texts = Arr<Ref<System::String>>::New(2 * distinct);
    for (int i = 0; i < distinct; ++i)
    {
        texts->Data()[i] = S(("text " + std::to_string(i)).c_str());
        texts->Data()[2 * distinct - 1 - i] = texts->Data()[i];
    }
    auto back = zaltro::Cast<Arr<Ref<System::String>>>(RoundTrip(texts.get()));
    ASSERT_EQ(back->get_Length(), 2 * distinct);
    int wrong = 0;
    for (int i = 0; i < distinct; ++i)
        if (U(back->Data()[i]) != "text " + std::to_string(i) ||
            back->Data()[2 * distinct - 1 - i].get() != back->Data()[i].get())
            ++wrong;
    EXPECT_EQ(wrong, 0);
}

// More distinct texts than the writer keeps in one block, written while the
// collector runs often: each reads back as written, and a text's UTF-8 form
// (two-, three- and four-byte characters, and an unpaired surrogate written as
// U+FFFD) follows its length in the stream.
TEST(Serializer, ManyDistinctTextsRoundTripWhileCollecting)
{
    const int count = 10000;
    auto texts = Arr<Ref<System::String>>::New(count);
    for (int i = 0; i < count; ++i)
        texts->Data()[i] = S(("text " + std::to_string(i)).c_str());
    const char16_t wide[] = {u'\u00e9', u'\u20ac', 0xD834, 0xDD1E, 0xD800, u'!'};
    texts->Data()[count - 1] = System::String::FromUtf16(std::u16string_view(wide, 6));
    const uint32_t stress = zaltro::GCStress();
    zaltro::SetGCStress(97);
    std::vector<uint8_t> bytes = BinaryObjectSerializer::ToBytes(texts.get());
    auto back = zaltro::Cast<Arr<Ref<System::String>>>(BinaryObjectSerializer::FromBytes(bytes.data(), bytes.size()));
    zaltro::SetGCStress(stress);
    ASSERT_EQ(back->get_Length(), count);
    for (int i = 0; i < count - 1; ++i)
        ASSERT_EQ(U(back->Data()[i]), "text " + std::to_string(i)) << i;
    EXPECT_EQ(back->Data()[count - 1]->View(), std::u16string_view(u"\u00e9\u20ac\U0001D11E\uFFFD!"));
    // 2 + 3 + 4 + 3 + 1 bytes, the length first.
    const uint8_t utf8[] = {13, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9D, 0x84, 0x9E, 0xEF, 0xBF, 0xBD, '!'};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(utf8), std::end(utf8)), bytes.end());
}

TEST(Serializer, MissingMemberReadsEmptyAndRootClassIsChecked)
{
    // Write a record, then rename one member in the stream: the reader skips
    // the unknown member and leaves the field it lacks at zero.
    std::vector<uint8_t> bytes = BinaryObjectSerializer::ToBytes(MakeRecord().get());
    const std::string from = "achievementFlags", to = "achievementFlagz";
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end());
    std::copy(to.begin(), to.end(), at);
    auto back = zaltro::Cast<SaveRecord>(BinaryObjectSerializer::FromBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(back->achievementFlags.get(), nullptr);
    EXPECT_EQ(back->money, 123456);
    EXPECT_EQ(back->counters->get_Length(), 1002);

    // A stream whose root is another class fails the caller's cast.
    auto other = RoundTrip(zaltro::New<fixtures::Animal>(S("cat"), 4).get());
    EXPECT_EQ(RaisedClass([&] { zaltro::Cast<SaveRecord>(other); }), "System.InvalidCastException");
    EXPECT_EQ(RaisedClass([] { BinaryObjectSerializer::ToBytes(zaltro::New<sertest::Unflagged>().get()); }),
              "System.Runtime.Serialization.SerializationException");
}

TEST(Serializer, MalformedStreamsRaiseSerializationException)
{
    std::vector<uint8_t> good = BinaryObjectSerializer::ToBytes(MakeRecord().get());
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"garbage", {0x42, 0x13, 0x37}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 17)},
        {"no message end", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"half", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
    };
    // A huge array length, a reference to an undefined object, a bad record.
    std::vector<uint8_t> huge = {0, 1, 0, 0,  0, 0xFF, 0xFF, 0xFF, 0xFF, 1,    0,    0,    0, 0,
                                 0, 0, 0, 15, 1, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0x7F, 8, 11};
    cases.push_back({"huge array", huge});
    std::vector<uint8_t> dangling = {0, 1,  0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0,
                                     0, 17, 1, 0, 0, 0,    1,    0,    0,    0, 9, 5, 0, 0, 0, 11};
    cases.push_back({"dangling reference", dangling});
    std::vector<uint8_t> wrongElement = {0, 1,  0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0,
                                         0, 17, 1, 0, 0, 0,    1,    0,    0,    0, 9, 1, 0, 0, 0, 11};
    cases.push_back({"string array holding itself", wrongElement});
    std::vector<uint8_t> nullRun = {0, 1, 0,  0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0,  0,   0, 0,
                                    0, 0, 17, 1, 0, 0,    0,    2,    0,    0, 0, 13, 200, 11};
    cases.push_back({"null run past the end", nullRun});
    for (const Case& c : cases)
        EXPECT_EQ(RaisedClass([&] { BinaryObjectSerializer::FromBytes(c.bytes.data(), c.bytes.size()); }),
                  "System.Runtime.Serialization.SerializationException")
            << c.what;

    // Every truncation and a spread of single-byte corruptions either read or
    // raise the serialization exception.
    std::mt19937 rng(7);
    for (size_t n = 0; n < good.size(); n += 7)
        EXPECT_EQ(RaisedClass([&] { BinaryObjectSerializer::FromBytes(good.data(), n); }),
                  "System.Runtime.Serialization.SerializationException")
            << n;
    for (int i = 0; i < 400; ++i)
    {
        std::vector<uint8_t> bad = good;
        bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
        std::string raised = RaisedClass([&] { BinaryObjectSerializer::FromBytes(bad.data(), bad.size()); });
        EXPECT_TRUE(raised.empty() || raised == "System.Runtime.Serialization.SerializationException") << raised;
    }
}

// Texts are written as their UTF-8 length and bytes, and ASCII ones are
// narrowed and widened in steps of sixteen units (a short one in steps of
// eight, a tail in one step that overlaps the last): lengths around those steps,
// and a unit outside ASCII at the start, in a step and in the tail after one,
// each give the stream bytes worked out by hand and read back unchanged.
TEST(Serializer, TextsAroundTheSixteenUnitStepsKeepTheirBytes)
{
    auto letters = [](size_t n)
    {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += char('a' + i % 26);
        return s;
    };
    struct Case
    {
        std::u16string text;
        std::vector<uint8_t> stored; // length prefix, then UTF-8
    };
    std::vector<Case> cases;
    for (size_t n : {1, 7, 8, 9, 12, 15, 16, 17, 23, 31, 32, 33, 127, 200})
    {
        std::string ascii = letters(n);
        Case c{std::u16string(ascii.begin(), ascii.end()), {}};
        if (n < 128)
            c.stored.push_back(uint8_t(n));
        else
            c.stored = {uint8_t(0x80 | (n & 0x7F)), uint8_t(n >> 7)}; // 200: 0xC8 0x01
        c.stored.insert(c.stored.end(), ascii.begin(), ascii.end());
        cases.push_back(c);
    }
    const std::string head = letters(17); // "abcdefghijklmnopq"
    // U+00E9 after a full step; U+0100 inside the first step (not a byte);
    // U+00FF first.
    cases.push_back({u"abcdefghijklmnopq\u00e9", {19}});
    cases.back().stored.insert(cases.back().stored.end(), head.begin(), head.end());
    cases.back().stored.insert(cases.back().stored.end(), {0xC3, 0xA9});
    cases.push_back({u"abc\u0100efghijklmnopqrstu", {22, 'a', 'b', 'c', 0xC4, 0x80}});
    for (char ch = 'e'; ch <= 'u'; ++ch)
        cases.back().stored.push_back(uint8_t(ch));
    cases.push_back({u"\u00ffz", {3, 0xC3, 0xBF, 'z'}});
    // Short texts whose only non-ASCII unit ends them, for each length class
    // a reader may check in a different way (one to three, four to seven, and
    // eight bytes and more, not a multiple of eight).
    cases.push_back({u"\u00e9", {2, 0xC3, 0xA9}});
    cases.push_back({u"ab\u00e9", {4, 'a', 'b', 0xC3, 0xA9}});
    cases.push_back({u"abcd\u00e9", {6, 'a', 'b', 'c', 'd', 0xC3, 0xA9}});
    cases.push_back({u"abcdefghi\u00e9", {11, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0xC3, 0xA9}});
    // And in the middle of a text of three and of five units, which a writer
    // may take in overlapping pieces.
    cases.push_back({u"a\u00e9b", {4, 'a', 0xC3, 0xA9, 'b'}});
    cases.push_back({u"ab\u00e9cd", {6, 'a', 'b', 0xC3, 0xA9, 'c', 'd'}});

    auto texts = Arr<Ref<System::String>>::New(int32_t(cases.size()) + 1);
    for (size_t i = 0; i < cases.size(); ++i)
        texts->Data()[i] = System::String::FromUtf16(cases[i].text);
    texts->Data()[cases.size()] = S("");
    std::vector<uint8_t> bytes = BinaryObjectSerializer::ToBytes(texts.get());
    auto back = zaltro::Cast<Arr<Ref<System::String>>>(BinaryObjectSerializer::FromBytes(bytes.data(), bytes.size()));
    ASSERT_EQ(back->get_Length(), int32_t(cases.size()) + 1);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), cases[i].stored.begin(), cases[i].stored.end()), bytes.end())
            << i;
        EXPECT_EQ(back->Data()[i]->View(), std::u16string_view(cases[i].text)) << i;
    }
    EXPECT_EQ(back->Data()[cases.size()]->get_Length(), 0);
}

// The same graph through a file (written and read in one piece), through a
// memory stream read from a position, and through a stream that cannot seek
// and trickles its bytes a few hundred at a time: the bytes written are the
// serializer's own, and every reading gives the graph back.
TEST(Serializer, StreamsOfEveryKindCarryTheSameBytes)
{
    const int count = 9000; // well past one 64 kB piece
    auto texts = Arr<Ref<System::String>>::New(count);
    for (int i = 0; i < count; ++i)
        texts->Data()[i] = S(("line " + std::to_string(i)).c_str());
    std::vector<uint8_t> expected = BinaryObjectSerializer::ToBytes(texts.get());
    ASSERT_GT(expected.size(), 64u * 1024);
    auto check = [&](Ref<System::Object> read, const char* how)
    {
        auto back = zaltro::Cast<Arr<Ref<System::String>>>(read);
        ASSERT_EQ(back->get_Length(), count) << how;
        for (int i = 0; i < count; i += 997)
            EXPECT_EQ(U(back->Data()[i]), "line " + std::to_string(i)) << how;
        EXPECT_EQ(U(back->Data()[count - 1]), "line " + std::to_string(count - 1)) << how;
    };
    auto serializer = zaltro::New<BinaryObjectSerializer>();

    char folder[] = "/tmp/zaltro-ser-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    Ref<System::String> path = S((std::string(folder) + "/graph.bin").c_str());
    auto out = System::IO::File::Create(path);
    serializer->Serialize(out, texts);
    out->Close();
    auto file = System::IO::File::ReadAllBytes(path);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file->Data(), file->Data() + file->get_Length()));
    EXPECT_EQ(file->get_Length(), int64_t(expected.size()));
    auto in = System::IO::File::OpenRead(path);
    check(serializer->Deserialize(in), "file");
    in->Close();
    std::filesystem::remove_all(folder);

    auto prefixed = System::IO::Bytes::New(int64_t(expected.size()) + 3);
    std::copy(expected.begin(), expected.end(), prefixed->Data() + 3);
    auto memory = zaltro::New<System::IO::MemoryStream>(prefixed);
    memory->set_Position(3);
    check(serializer->Deserialize(memory), "memory from a position");

    auto trickle = zaltro::New<sertest::TrickleStream>();
    trickle->data = System::IO::Bytes::New(int64_t(expected.size()));
    std::copy(expected.begin(), expected.end(), trickle->data->Data());
    trickle->step = 300;
    check(serializer->Deserialize(trickle), "trickle");
    EXPECT_EQ(RaisedClass([&] { serializer->Deserialize(trickle); }),
              "System.Runtime.Serialization.SerializationException"); // nothing left
}
