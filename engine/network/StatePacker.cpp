/*
 * Packs values into a message or unpacks them, the same Serialize calls serving both directions.
 * Plain mode sends each value whole; delta mode compares it with the previous state and sends
 * little more than what differs. Each delta call takes its bytes from the previous state and
 * appends its result to the new one, so writer and reader must make the same calls in the same
 * order. A failed read clears m_Ok for good, yet later calls still run and keep the collected
 * state's layout complete.
 */
#include "engine/network/StatePacker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The in-memory form of a view id inside the collected state; it never goes on the wire, where
// NetworkViewID writes its own form.
struct StoredViewID
{
    uint32_t levelPrefix;
    uint32_t id;
    int32_t kind;
};
} // namespace

StatePacker::StatePacker(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                         size_t previousSize, bool reading)
    : m_Stream(stream), m_NewState(newState), m_Previous(previous), m_PreviousSize(previous ? previousSize : 0),
      m_Reading(reading)
{
}

// The position advances even past the end, with zeros filling the gap. With 6 bytes of previous
// state, a 4-byte value at offset 4 gets two stored bytes and two zeros.
void StatePacker::TakePrevious(void* out, size_t bytes)
{
    uint8_t* o = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < bytes; ++i, ++m_PreviousReadPos)
        o[i] = m_PreviousReadPos < m_PreviousSize ? m_Previous[m_PreviousReadPos] : 0;
}

// Only valid in delta mode, since m_NewState is null otherwise.
void StatePacker::Append(const void* data, size_t bytes)
{
    const uint8_t* d = static_cast<const uint8_t*>(data);
    m_NewState->insert(m_NewState->end(), d, d + bytes);
}

bool StatePacker::ReadChangedBit(bool& changed)
{
    if (!m_Stream.ReadBit(changed))
    {
        m_Ok = false;
        return false;
    }
    return true;
}

void StatePacker::Serialize(int32_t& value)
{
    if (!Delta())
    {
        // The read stands before m_Ok, so it is carried out even after an earlier failure, while
        // the flag can never return to true.
        if (m_Reading)
            m_Ok = m_Stream.ReadInt32(value) && m_Ok;
        else
        {
            m_Stream.WriteInt32(value);
            m_Changed = true;
        }
        return;
    }
    int32_t previous = 0;
    // Taken before anything is decided: skipping it for one value would shift the previous state
    // under all later ones.
    TakePrevious(&previous, 4);
    if (m_Reading)
    {
        bool changed = false;
        value = previous;
        // Three outcomes: a clear bit keeps the previous value, a set bit replaces it, and a
        // failed read restores it in case the stream touched it.
        if (ReadChangedBit(changed) && changed && !m_Stream.ReadInt32(value))
        {
            m_Ok = false;
            value = previous;
        }
        // Appended after a failure too, so the new state has 4 bytes for this value in any case.
        Append(&value, 4);
        return;
    }
    if (value == previous)
    {
        m_Stream.WriteBit(false);
        Append(&previous, 4);
        return;
    }
    m_Stream.WriteBit(true);
    m_Stream.WriteInt32(value);
    Append(&value, 4);
    m_Changed = true;
}

void StatePacker::Serialize(float& value, float tolerance)
{
    if (!Delta())
    {
        if (m_Reading)
            m_Ok = m_Stream.ReadFloat(value) && m_Ok;
        else
        {
            m_Stream.WriteFloat(value);
            m_Changed = true;
        }
        return;
    }
    float previous = 0.0f;
    TakePrevious(&previous, 4);
    if (m_Reading)
    {
        bool changed = false;
        value = previous;
        if (ReadChangedBit(changed) && changed && !m_Stream.ReadFloat(value))
        {
            m_Ok = false;
            value = previous;
        }
        Append(&value, 4);
        return;
    }
    // Within the tolerance the last value stays, so small drifts add up
    // against what was last sent.
    if (tolerance >= std::fabs(value - previous))
    {
        m_Stream.WriteBit(false);
        // The reference stays at the last sent value, not the current one. With tolerance 0.1 and
        // 1.0 sent, 1.08 is held back, but 1.16 then differs by 0.16 and goes out. A NaN
        // difference fails the comparison and is therefore sent.
        Append(&previous, 4);
        return;
    }
    m_Stream.WriteBit(true);
    m_Stream.WriteFloat(value);
    Append(&value, 4);
    m_Changed = true;
}

void StatePacker::Serialize(bool& value)
{
    uint8_t previous = 0;
    if (Delta())
        TakePrevious(&previous, 1);
    if (m_Reading)
    {
        bool read = false;
        if (m_Stream.ReadBit(read))
            value = read;
        else
        {
            m_Ok = false;
            if (Delta())
                value = previous != 0;
        }
        if (Delta())
        {
            const uint8_t b = value ? 1 : 0;
            Append(&b, 1);
        }
        return;
    }
    // A separate changed bit would cost as much as the value, so the value bit is always written
    // and only m_Changed depends on the previous state.
    m_Stream.WriteBit(value);
    if (!Delta())
    {
        m_Changed = true;
        return;
    }
    const uint8_t b = value ? 1 : 0;
    if (b != previous)
        m_Changed = true;
    Append(&b, 1);
}

void StatePacker::Serialize(char& value)
{
    // Handled as an unsigned byte, so the result does not depend on whether char is signed.
    uint8_t v = static_cast<uint8_t>(value);
    if (!Delta())
    {
        if (m_Reading)
        {
            if (m_Stream.ReadUInt8(v))
                value = static_cast<char>(v);
            else
                m_Ok = false;
        }
        else
        {
            m_Stream.WriteUInt8(v);
            m_Changed = true;
        }
        return;
    }
    uint8_t previous = 0;
    TakePrevious(&previous, 1);
    if (m_Reading)
    {
        bool changed = false;
        v = previous;
        if (ReadChangedBit(changed) && changed && !m_Stream.ReadUInt8(v))
        {
            m_Ok = false;
            v = previous;
        }
        value = static_cast<char>(v);
        Append(&v, 1);
        return;
    }
    if (v == previous)
    {
        m_Stream.WriteBit(false);
        Append(&previous, 1);
        return;
    }
    m_Stream.WriteBit(true);
    m_Stream.WriteUInt8(v);
    Append(&v, 1);
    m_Changed = true;
}

void StatePacker::Serialize(NetworkViewID& value)
{
    if (!Delta())
    {
        if (m_Reading)
            m_Ok = value.Read(m_Stream) && m_Ok;
        else
        {
            value.Write(m_Stream);
            m_Changed = true;
        }
        return;
    }
    // Zeroed, and filled with zeros past the end of the previous state, so a view id without a
    // predecessor is compared with {0, 0, 0}.
    StoredViewID stored{};
    TakePrevious(&stored, sizeof(stored));
    const NetworkViewID previous{stored.levelPrefix, stored.id, stored.kind};
    NetworkViewID result = value;
    if (m_Reading)
    {
        bool changed = false;
        result = previous;
        if (ReadChangedBit(changed) && changed && !result.Read(m_Stream))
        {
            m_Ok = false;
            result = previous;
        }
        value = result;
    }
    else if (value == previous)
    {
        m_Stream.WriteBit(false);
        result = previous;
    }
    else
    {
        m_Stream.WriteBit(true);
        value.Write(m_Stream);
        m_Changed = true;
    }
    const StoredViewID out{result.levelPrefix, result.id, result.kind};
    Append(&out, sizeof(out));
}

void StatePacker::Serialize(char* text, int32_t& length)
{
    // The length is the caller's in both directions: it is neither sent nor updated, so the reader
    // must know it beforehand. A negative length counts as 0.
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    if (!Delta())
    {
        if (m_Reading)
            m_Ok = m_Stream.ReadBytes(reinterpret_cast<uint8_t*>(text), n) && m_Ok;
        else
        {
            m_Stream.WriteBytes(reinterpret_cast<const uint8_t*>(text), n);
            m_Changed = true;
        }
        return;
    }
    // The previous text: its length, then as many of its bytes as there are.
    int32_t previousLength = 0;
    TakePrevious(&previousLength, 4);
    // The stored length is clipped to the bytes really there: a length of 10 with 6 bytes left
    // gives 6.
    const size_t left = m_PreviousReadPos < m_PreviousSize ? m_PreviousSize - m_PreviousReadPos : 0;
    const size_t previousBytes =
        previousLength > 0 ? std::min(static_cast<size_t>(previousLength), left) : static_cast<size_t>(0);
    const uint8_t* previous = m_Previous ? m_Previous + m_PreviousReadPos : nullptr;
    m_PreviousReadPos += previousBytes;
    const auto appendPrevious = [&]
    {
        // Stores the clipped count, so the length in the new state always matches the bytes that
        // follow it.
        const int32_t stored = static_cast<int32_t>(previousBytes);
        Append(&stored, 4);
        if (previousBytes)
            Append(previous, previousBytes);
    };
    if (m_Reading)
    {
        bool changed = false;
        if (ReadChangedBit(changed) && changed)
        {
            // A changed text is read into the caller's buffer; a clear bit
            // leaves the buffer as it was.
            if (!m_Stream.ReadBytes(reinterpret_cast<uint8_t*>(text), n))
            {
                m_Ok = false;
                appendPrevious();
                return;
            }
            const int32_t stored = static_cast<int32_t>(n);
            Append(&stored, 4);
            Append(text, n);
            return;
        }
        appendPrevious();
        return;
    }
    // A different length alone makes the text changed. The n == 0 test keeps memcmp away from a
    // null previous pointer.
    const bool same = previousBytes == n && (n == 0 || memcmp(previous, text, n) == 0);
    if (same)
    {
        m_Stream.WriteBit(false);
        appendPrevious();
        return;
    }
    m_Stream.WriteBit(true);
    m_Stream.WriteBytes(reinterpret_cast<const uint8_t*>(text), n);
    const int32_t stored = static_cast<int32_t>(n);
    Append(&stored, 4);
    Append(text, n);
    m_Changed = true;
}

// The components are compared one by one: in delta mode, a move along y alone costs three changed
// bits and one float, and the tolerance holds per axis rather than for the distance.
void StatePacker::Serialize(Vector3f& value, float tolerance)
{
    Serialize(value.x, tolerance);
    Serialize(value.y, tolerance);
    Serialize(value.z, tolerance);
}

void StatePacker::Serialize(Quaternionf& value, float tolerance)
{
    Serialize(value.x, tolerance);
    Serialize(value.y, tolerance);
    Serialize(value.z, tolerance);
    Serialize(value.w, tolerance);
}
