#pragma once
// StatePacker: writes values into a state message or reads them back, plainly
// or as a delta against the previous state. In delta mode every value costs a
// changed bit (a bool only its value bit) and the full new state is collected
// in memory, where it becomes the reference for the next message.
//
// The collected state is local only, values in memory order: int32, float 4
// bytes; bool, char 1 byte; a view id 12 bytes (level prefix, id, kind); a text
// as its int32 length and its bytes. A value beyond the end of the previous
// state reads as 0.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"
#include "engine/network/NetworkViewID.h"
#include "platform/netkit/BitStream.h"

class StatePacker
{
public:
    // `newState` non-null turns delta mode on.
    StatePacker(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous, size_t previousSize,
                bool reading);

    void Serialize(int32_t& value);
    void Serialize(float& value, float tolerance);
    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(NetworkViewID& value);
    // `length` bytes of `text` (the caller's buffer holds at least that many).
    void Serialize(char* text, int32_t& length);
    void Serialize(Vector3f& value, float tolerance);
    void Serialize(Quaternionf& value, float tolerance);

    bool IsReading() const { return m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }

private:
    bool Delta() const { return m_NewState != nullptr; }
    void TakePrevious(void* out, size_t bytes);
    void Append(const void* data, size_t bytes);
    // The changed bit of delta reading; false (ok cleared) when none is left.
    bool ReadChangedBit(bool& changed);

    netkit::BitStream& m_Stream;
    std::vector<uint8_t>* m_NewState;
    const uint8_t* m_Previous;
    size_t m_PreviousSize;
    size_t m_PreviousReadPos = 0;
    bool m_Reading;
    bool m_Changed = false;
    bool m_Ok = true;
};
