// Delegates and native function pointers: a native function read back as a
// delegate gets each string argument as a UTF-8 copy (null for null); a
// pointer made for a delegate calls it (strings arriving in UTF-8), the same delegate keeps its pointer,
// and the pointer reads back as that delegate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/Exception.h"
#include "zaltro/delegate.h"
#include "zaltro/marshal.h"
#include "zaltro/string.h"

namespace
{
using Action1 = System::Action<Ref<System::String>>;
using Action2 = System::Action<Ref<System::String>, int32_t>;

std::vector<std::string> s_Seen;

void NativeSink(const char* text, int32_t n)
{
    s_Seen.push_back((text ? std::string(text) : std::string("(null)")) + "/" + std::to_string(n));
}
} // namespace

TEST(NativeCallbacks, ANativeFunctionGetsItsStringsAsUtf8Copies)
{
    s_Seen.clear();
    Ref<Action2> call = zaltro::DelegateForFunctionPointer<Action2>(reinterpret_cast<void*>(&NativeSink));
    ASSERT_NE(call.get(), nullptr);
    // U+00E9 is two bytes in UTF-8, U+1F600 four (a surrogate pair in UTF-16).
    const struct
    {
        Ref<System::String> text;
        int32_t n;
        const char* seen;
    } cases[] = {
        {System::String::FromUtf8("plain"), 1, "plain/1"},
        {System::String::FromUtf8("h\xc3\xa9llo"), 2, "h\xc3\xa9llo/2"},
        {System::String::FromUtf8("\xf0\x9f\x98\x80"), 3, "\xf0\x9f\x98\x80/3"},
        {Ref<System::String>(), 4, "(null)/4"},
    };
    for (const auto& c : cases)
        call->Invoke(c.text, c.n);
    ASSERT_EQ(s_Seen.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(s_Seen[i], cases[i].seen) << i;
    EXPECT_EQ(zaltro::DelegateForFunctionPointer<Action2>(nullptr).get(), nullptr);
}

TEST(NativeCallbacks, APointerMadeForADelegateCallsIt)
{
    std::vector<std::string> seen;
    Ref<Action1> first = zaltro::BindLambda<Action1>([&seen](Ref<System::String> s) { seen.push_back(s->ToUtf8()); });
    Ref<Action1> second =
        zaltro::BindLambda<Action1>([&seen](Ref<System::String> s) { seen.push_back("2:" + s->ToUtf8()); });
    void* a = zaltro::FunctionPointerForDelegate(first);
    void* b = zaltro::FunctionPointerForDelegate(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(zaltro::FunctionPointerForDelegate(first), a);
    // Native code hands strings over in UTF-8.
    reinterpret_cast<void (*)(const char*)>(a)("x");
    reinterpret_cast<void (*)(const char*)>(b)("\xc3\xa9");
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "2:\xc3\xa9"}));
    EXPECT_EQ(zaltro::DelegateForFunctionPointer<Action1>(a).get(), first.get());
    EXPECT_EQ(zaltro::FunctionPointerForDelegate(Ref<Action1>()), nullptr);
}
