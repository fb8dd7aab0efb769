// Development-connection messages dispatched by type id, and the layout
// nodes' measure call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/PlayerConnection.h"
#include "engine/core/log/LogReport.h"
#include "zaltro/exception.h"

namespace
{
using namespace OrvexEngine::Networking::PlayerConnection;

std::vector<std::string> s_Received;
// Records "player:length". Absent data is written as "null", which keeps it apart from an empty
// array, whose length would print as 0.
void OnMessage(Ref<MessageEventArgs> args)
{
    s_Received.push_back(std::to_string(args->playerId) + ":" +
                         (args->data.get() ? std::to_string(args->data->get_Length()) : std::string("null")));
}
void OnConnected(int32_t player)
{
    s_Received.push_back("connected " + std::to_string(player));
}

std::vector<std::string> s_Errors;
// Keeps the text of whatever is logged, without looking at its type, so a test must register it
// only around the call it watches.
void HearErrors(void*, const LogEntry& entry, LogType, bool)
{
    s_Errors.push_back(entry.message);
}

TEST(PlayerConnection, MessagesReachTheirTypesSubscribers)
{
    s_Received.clear();
    Ref<PlayerConnection> connection = PlayerConnection::get_instance();
    ASSERT_TRUE(connection);
    // Asking again gives the same instance, so the subscriptions made below are on the object that
    // the static callbacks use.
    EXPECT_TRUE(PlayerConnection::get_instance() == connection);
    const char* type = "0123456789abcdef0123456789ABCDEF";
    connection->m_PlayerEditorConnectionEvents->AddAndCreate(System::String::FromUtf8(type))
        ->AddListener(zaltro::BindStatic<OrvexEngine::Events::ActionCallback<Ref<MessageEventArgs>>, &OnMessage>());
    connection->m_PlayerEditorConnectionEvents->connectionEvent->AddListener(
        zaltro::BindStatic<OrvexEngine::Events::ActionCallback<int32_t>, &OnConnected>());
    // The callback takes the payload as an address and a byte count: 3 bytes from player 7 are
    // recorded as "7:3". The next call, with address 0 and size 0, gives "8:null".
    const uint8_t bytes[3] = {1, 2, 3};
    // The same id in another spelling (dashes, lower case) finds the subscription.
    PlayerConnection::MessageCallbackInternal(reinterpret_cast<intptr_t>(bytes), 3, 7,
                                              System::String::FromUtf8("01234567-89ab-cdef-0123-456789abcdef"));
    PlayerConnection::MessageCallbackInternal(0, 0, 8, System::String::FromUtf8(type));
    PlayerConnection::ConnectedCallbackInternal(9);
    EXPECT_EQ(s_Received, (std::vector<std::string>{"7:3", "8:null", "connected 9"}));

    s_Errors.clear();
    RegisterLogEntryCallback(&HearErrors);
    // A well-formed id without a subscriber is no exception: one log entry is written, and it
    // names the id.
    PlayerConnection::MessageCallbackInternal(0, 0, 1, System::String::FromUtf8("ffffffffffffffffffffffffffffffff"));
    // Unregistered before the fatal check below, which could otherwise leave the test with the
    // callback still in place.
    UnregisterLogEntryCallback(&HearErrors);
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_NE(s_Errors[0].find("ffffffffffffffffffffffffffffffff"), std::string::npos);
    EXPECT_THROW(PlayerConnection::MessageCallbackInternal(0, 0, 1, System::String::FromUtf8("not a guid")),
                 zaltro::ManagedException);
    // The id is the valid one from above, so the size is what raises: 2^63 is one more than a
    // signed 64-bit length can hold.
    EXPECT_THROW(PlayerConnection::MessageCallbackInternal(0, uint64_t(1) << 63, 1, System::String::FromUtf8(type)),
                 zaltro::ManagedException);
}

// Treats width and height differently, so swapped arguments would show: 10 and 3 give 5 and 6.
OrvexEngine::CSSLayout::CSSSize Measure(intptr_t, float width, int32_t, float height, int32_t)
{
    return {width / 2, height * 2};
}

TEST(CssLayout, MeasureCallReachesALiveFunctionOnly)
{
    using namespace OrvexEngine::CSSLayout;
    Ref<MeasureFunction> function = zaltro::BindStatic<MeasureFunction, &Measure>();
    Native::SetMeasureFunction(0x40, function);
    // Starts at -1, which Measure does not return for these inputs, so a result that was never
    // written can be told from a real one.
    CSSSize size{-1, -1};
    Native::CSSNodeMeasureInvoke(0x40, 10, 0, 3, 0, reinterpret_cast<intptr_t>(&size));
    EXPECT_EQ(size.width, 5.0f);
    EXPECT_EQ(size.height, 6.0f);
    CSSSize untouched{-1, -1};
    // No function was set for 0x41, so the call must return without writing to the result.
    Native::CSSNodeMeasureInvoke(0x41, 10, 0, 3, 0, reinterpret_cast<intptr_t>(&untouched));
    EXPECT_EQ(untouched.width, -1.0f);
    // Takes the function out again, so that the entry does not stay behind after the test.
    Native::SetMeasureFunction(0x40, nullptr);
}
} // namespace
