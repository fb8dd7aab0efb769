/*
 * Compares every hash with fixed expected values, so a change in output fails even if the
 * functions still agree with each other. CRC-32 is also checked against zlib, and the other hashes
 * against published or pinned results. Pattern supplies reproducible input bytes, and lengths are
 * chosen around the points where an algorithm changes its code path. The last test covers the text
 * form of Hash128 in both directions.
 */
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include <gtest/gtest.h>

#include "engine/core/hash/CityHash.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/hash/Fnv1a.h"
#include "engine/core/hash/Hash128.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/core/hash/XXHash.h"

namespace
{
// Byte i is i * mul + add modulo 256. With 31 and 7 the bytes start 7, 38, 69, and byte 9 wraps
// from 286 to 30.
std::vector<unsigned char> Pattern(size_t n, unsigned mul, unsigned add)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i * mul + add);
    return v;
}
} // namespace

TEST(Crc32, MatchesZlibOverLengthsAndChunking)
{
    std::vector<unsigned char> data = Pattern(3000, 31, 7);
    for (size_t n : {0, 1, 3, 4, 9, 255, 256, 1000, 3000})
    {
        // zlib takes a start value of 0 and does the inversions itself. Crc32Update works on the
        // raw register, so the piecewise version below must start from all ones and complement the
        // result at the end.
        uLong expected = crc32(0L, data.data(), static_cast<uInt>(n));
        EXPECT_EQ(ComputeCrc32(data.data(), n), expected) << n;
        // Updating piecewise gives the same value.
        uint32_t crc = 0xFFFFFFFFu;
        // Short lengths split unevenly: 4 becomes 1 + 3, and 1 becomes an empty piece and 1, so an
        // update with no bytes must leave the register alone.
        crc = Crc32Update(crc, data.data(), n / 3);
        crc = Crc32Update(crc, data.data() + n / 3, n - n / 3);
        EXPECT_EQ(~crc, expected) << n;
    }
    EXPECT_EQ(ComputeCrc32("123456789", 9), 0xCBF43926u); // the standard check value
    uint32_t own[256];
    BuildCrc32Table(own);
    EXPECT_EQ(std::memcmp(own, GetCrc32Table(), sizeof(own)), 0);
    EXPECT_EQ(own[1], 0x77073096u);
    EXPECT_EQ(own[255], 0x2D02EF8Du);
}

TEST(Fnv1a, PublishedVectors)
{
    struct Case
    {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {{"", 0x811c9dc5u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}};
    for (const Case& c : cases)
    {
        // The overload that stops at the terminator and the one with an explicit length must
        // agree. Hashing no bytes returns the FNV offset basis unchanged.
        EXPECT_EQ(Fnv1aHash32(c.text), c.hash) << c.text;
        EXPECT_EQ(Fnv1aHash32(c.text, std::strlen(c.text)), c.hash) << c.text;
    }
}

TEST(XXH32, PublishedVectorsAndEngineSeed)
{
    EXPECT_EQ(XXH32("", 0, 0), 0x02CC5D05u);
    EXPECT_EQ(XXH32("abc", 3, 0), 0x32D153FFu);
    // The seed is spelled out here and below instead of reusing the constant, so changing the
    // constant fails the test. Hashes already stored with the old seed would no longer match.
    EXPECT_EQ(kEngineHashSeed, 0x8f37154bu);
    EXPECT_EQ(XXH32Engine("abc", 3), XXH32("abc", 3, 0x8f37154b));
    EXPECT_NE(XXH32Engine("abc", 3), XXH32("abc", 3, 0));
}

TEST(SpookyHash, PublishedThirtyTwoBitResults)
{
    // The reference suite hashes bytes i + 128 for lengths 0, 1, 2, ... with seed 0.
    std::vector<unsigned char> buf = Pattern(8, 1, 128);
    // Entry n is the hash of the first n bytes, so the list starts with empty input and the
    // longest case reads 7 of the 8 bytes.
    const uint32_t expected[] = {0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf,
                                 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233};
    for (size_t n = 0; n < 8; ++n)
        EXPECT_EQ(SpookyHash::Hash32(buf.data(), n, 0), expected[n]) << n;
}

TEST(SpookyHash, Hash128ShortAndLongPaths)
{
    // Seeds 0x0123456789abcdef / 0xfedcba9876543210 over bytes i * 7 + 3; lengths
    // straddle the 16- and 32-byte steps of the short path and the 192-byte switch
    // to the block path (96-byte blocks).
    struct Case
    {
        size_t length;
        uint64_t h1, h2;
    };
    // 191 is the last length on the short path and 192 the first on the block path. 288 is exactly
    // three blocks, while 287 is two blocks and a 95-byte tail.
    const Case cases[] = {
        {0, 0x9650bc819f542799ULL, 0xf0d126948b81e07fULL},   {1, 0x6ade68f26e400c16ULL, 0x457ddd82c25dc1aaULL},
        {3, 0x6bd800578c1d9f62ULL, 0x4f3d2d007658e5f3ULL},   {12, 0x78f4f1fae09046d1ULL, 0xb1a45e714e09e182ULL},
        {15, 0x360014c17ab22875ULL, 0xd95ceaf8ff2bde85ULL},  {16, 0x2791c3e8eb1cee78ULL, 0xb0f05056d78e2769ULL},
        {31, 0x3704407225c88fbfULL, 0x6767d93025c3fd92ULL},  {32, 0xf9464044804c82e2ULL, 0x3c5cef32d10607aeULL},
        {100, 0x2dbbf41837f368b7ULL, 0x2e3ee4db9f9cf5b9ULL}, {191, 0x2b384eaed405d0ccULL, 0x5448a02b3b5169ebULL},
        {192, 0x1ab0f7a71b553f7dULL, 0x7a88093acaba1f8eULL}, {193, 0xb6622d3b8739037eULL, 0xd5d457611858f34bULL},
        {287, 0xb12f917a864b0c67ULL, 0xf538cadd13c0b9b2ULL}, {288, 0x254c2ab568e7f970ULL, 0xdfc441d8fd14ed08ULL},
        {500, 0x41db86c2f2466e93ULL, 0xa648bee373d339b5ULL}, {1000, 0x068bfbf73929f31dULL, 0xa62e6c179a74bc2cULL},
    };
    std::vector<unsigned char> data = Pattern(1000, 7, 3);
    for (const Case& c : cases)
    {
        // Both variables carry the seeds in and the hash out, so they must be set again for each
        // case.
        uint64_t h1 = 0x0123456789abcdefULL, h2 = 0xfedcba9876543210ULL;
        SpookyHash::Hash128(data.data(), c.length, &h1, &h2);
        EXPECT_EQ(h1, c.h1) << c.length;
        EXPECT_EQ(h2, c.h2) << c.length;
    }
}

TEST(CityHash64, ReferenceSuiteRows)
{
    // The reference suite's data: a fixed generator; row i hashes i bytes at offset i * i.
    const uint64_t k0 = 0xc3a5c85c97cb3127ULL;
    // Row i needs i * i + i bytes. 64 is enough up to row 7 (56 bytes); adding row 8 would need
    // 72.
    std::vector<unsigned char> data(64);
    uint64_t a = 9, b = 777;
    for (size_t i = 0; i < data.size(); ++i)
    {
        // The order matters: b is advanced with the new a, and the byte is taken from b after
        // mixing. Overflow is intended, as unsigned arithmetic wraps modulo 2^64.
        a += b;
        b += a;
        a = (a ^ (a >> 41)) * k0;
        b = (b ^ (b >> 41)) * k0 + i;
        data[i] = static_cast<unsigned char>(b >> 37);
    }
    struct Case
    {
        size_t row;
        // The second value uses the seed 1234567 alone, the third uses 1234567 and k0 as a pair.
        uint64_t hash, withSeed, withSeeds;
    };
    const Case cases[] = {
        {0, 0x9ae16a3b2f90404fULL, 0x75106db890237a4aULL, 0x3feac5f636039766ULL},
        {1, 0x541150e87f415e96ULL, 0x1aef0d24b3148a1aULL, 0xbacc300e1e82345aULL},
        {2, 0xf3786a4b25827c1ULL, 0x34ee1a2bf767bd1cULL, 0x2f15ca2ebfb631f2ULL},
    };
    for (const Case& c : cases)
    {
        const unsigned char* s = data.data() + c.row * c.row;
        EXPECT_EQ(CityHash64(s, c.row), c.hash) << c.row;
        EXPECT_EQ(CityHash64WithSeed(s, c.row, 1234567), c.withSeed) << c.row;
        EXPECT_EQ(CityHash64WithSeeds(s, c.row, 1234567, k0), c.withSeeds) << c.row;
    }
}

TEST(CityHash64, EveryLengthClassIsPinned)
{
    // Values of this implementation for each code path (0-16, 17-32, 33-64, and the
    // 64-byte loop once, twice and many times), pinned against accidental change.
    struct Case
    {
        size_t length;
        uint64_t hash;
    };
    // Lengths sit on both sides of each class boundary. The loop handles the length minus one
    // rounded down to a multiple of 64, so 65 and 128 run it once, 129 twice and 1000 fifteen
    // times.
    const Case cases[] = {
        {0, 0x9ae16a3b2f90404fULL},   {1, 0xbec09cc447469d8bULL},    {3, 0x40b4412e33eefd64ULL},
        {4, 0xf3c7ee05197a7b92ULL},   {8, 0x0c97ecbc1e9d2626ULL},    {16, 0x7eda0ed8c837a168ULL},
        {17, 0xc9518fe63ebf6127ULL},  {32, 0xa53f806f23a314e8ULL},   {33, 0x0d861240f8a6c64bULL},
        {64, 0x1ccefea99389ae75ULL},  {65, 0xacf6a69f1f078342ULL},   {128, 0x899e1a09acbba491ULL},
        {129, 0x511fb0cf56a6e561ULL}, {1000, 0x94a5db893804c92eULL},
    };
    std::vector<unsigned char> data = Pattern(1000, 7, 3);
    for (const Case& c : cases)
        EXPECT_EQ(CityHash64(data.data(), c.length), c.hash) << c.length;
}

TEST(Hash128, TextFormRoundTrip)
{
    Hash128 zero;
    EXPECT_STREQ(Hash128ToString(zero).c_str(), "00000000000000000000000000000000");
    Hash128 bytes;
    const uint8_t raw[16] = {0x01, 0xab, 0xff, 0x00, 0x10, 0x20, 0x30, 0x40,
                             0x50, 0x60, 0x70, 0x80, 0x90, 0xa0, 0xb0, 0xc0};
    // The text follows the bytes in memory order, two lower-case digits each, so the leading 0x01
    // prints as "01" whatever the machine's byte order.
    std::memcpy(bytes.hashData.bytes, raw, 16);
    EXPECT_STREQ(Hash128ToString(bytes).c_str(), "01abff00102030405060708090a0b0c0");

    Hash128 parsed;
    // Parsing accepts either letter case, although printing gives lower case only.
    EXPECT_TRUE(StringToHash128("01ABff00102030405060708090a0b0c0", 32, parsed));
    EXPECT_EQ(parsed, bytes);
    // The length must be exactly 32 and each character a hex digit; 31 digits or a final 'g' is
    // refused.
    EXPECT_FALSE(StringToHash128("01abff00102030405060708090a0b0c", 31, parsed));
    EXPECT_FALSE(StringToHash128("01abff00102030405060708090a0b0cg", 32, parsed));
    // The variable held a good hash before the two failed calls. It no longer does, so a caller
    // can't keep using the earlier value by mistake.
    EXPECT_FALSE(parsed.IsValid());
}
