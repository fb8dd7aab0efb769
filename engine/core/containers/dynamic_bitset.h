/*
 * Stores a resizable run of flags in packed words, with single-bit access that checks the index
 * and whole-word counting and clearing. The methods share one rule: bits past the size in the last
 * word are zero. resize() restores it after each size change, and count() depends on it because it
 * sums whole words.
 */
#pragma once
// dynamic_bitset: bits kept in 32-bit words (bit i is bit i % 32 of word i / 32).
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class dynamic_bitset
{
public:
    using block_type = uint32_t;
    static constexpr size_t kBitsPerBlock = 32;

    explicit dynamic_bitset(MemoryLabel label = kMemDynamicArray) : m_words(label) {}
    dynamic_bitset(size_t bits, bool fill, MemoryLabel label = kMemDynamicArray) : m_words(label)
    {
        resize(bits, fill);
    }

    size_t size() const { return m_bits; }
    size_t num_blocks() const { return m_words.size(); }

    // New bits take the fill value; bits past the size in the last word stay 0.
    void resize(size_t bits, bool fill = false)
    {
        // Growing from 40 to 100 bits with fill: words 2 and 3 arrive as all ones, the loop sets
        // bits 40 to 63 in the old last word, and ClearUnusedBits() keeps the low 4 bits of word
        // 3.
        size_t oldBits = m_bits;
        size_t words = (bits + kBitsPerBlock - 1) / kBitsPerBlock;
        m_words.resize_initialized(words, fill ? ~block_type(0) : block_type(0), true);
        // Must precede the loops, since set() ignores indices at or above m_bits.
        m_bits = bits;
        if (fill)
            for (size_t i = oldBits; i < bits && i % kBitsPerBlock != 0; ++i)
                set(i, true);
        else
            for (size_t i = oldBits; i < bits && i % kBitsPerBlock != 0; ++i)
                set(i, false);
        ClearUnusedBits();
    }

    bool test(size_t i) const { return i < m_bits && ((m_words[i / kBitsPerBlock] >> (i % kBitsPerBlock)) & 1u) != 0; }
    bool operator[](size_t i) const { return test(i); }
    // Out-of-range indices are ignored.
    void set(size_t i, bool value = true)
    {
        if (i >= m_bits)
            return;
        block_type mask = block_type(1) << (i % kBitsPerBlock);
        if (value)
            m_words[i / kBitsPerBlock] |= mask;
        else
            m_words[i / kBitsPerBlock] &= ~mask;
    }
    void reset(size_t i) { set(i, false); }
    void reset()
    {
        for (block_type& w : m_words)
            w = 0;
    }
    size_t count() const
    {
        size_t n = 0;
        for (block_type w : m_words)
            n += static_cast<size_t>(__builtin_popcount(w));
        return n;
    }

    // Writers must leave bits past the size at zero, or count() includes them.
    block_type* blocks() { return m_words.data(); }
    const block_type* blocks() const { return m_words.data(); }

private:
    void ClearUnusedBits()
    {
        // A remainder of 0 means the last word is full; its mask would be 0 and wipe it.
        size_t used = m_bits % kBitsPerBlock;
        if (used != 0 && !m_words.empty())
            m_words.back() &= (block_type(1) << used) - 1;
    }

    dynamic_array<block_type> m_words;
    size_t m_bits = 0;
};
