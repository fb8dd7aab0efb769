#pragma once
// A stored layout rewritten into the running class's layout by a list of
// byte operations, compiled once per (stored tree, class tree) pair.
//
// The converting read finds every field by name in the stored tree, one
// request at a time, for every object. When the stored tree differs from the
// class's only in ways that move bytes (fields the class no longer has,
// fields in between, renamed fields, differing alignment), the same result is
// reached by copying the stored bytes into the class's own layout and reading
// that with the binary read. The program is built only when every field of
// the class is stored with the same type, size, array kind and version, so
// the class's routine sees the same values, versions and fields either way.
// Anything else (a conversion between types, a field not stored, a
// big-endian file) keeps the converting read.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/transfer/TypeTree.h"

class StoredLayoutProgram
{
public:
    explicit StoredLayoutProgram(MemoryLabel label = kMemTypeTree);
    // Compiles the rewrite from `stored` to `current`; false (and an empty
    // program) when the two differ in more than the placement of bytes.
    bool Compile(const TypeTree& stored, const TypeTree& current);
    bool IsValid() const { return m_Valid; }

    // Rewrites the stored object bytes [source, source + size), found at
    // `filePosition` in their file (stored alignment counts from the file's
    // start), into `out` (resized to the rewritten length). False when the
    // stored bytes do not hold what their tree says (a count or a field past
    // the end): the caller then reads the object the general way, which
    // reports the fault.
    bool Run(const uint8_t* source, uint64_t size, uint64_t filePosition, dynamic_array<uint8_t>& out) const;

private:
    enum OpKind : uint8_t
    {
        kCopy,      // a bytes to the output
        kSkip,      // a stored bytes passed over
        kAlignIn,   // the stored position to a multiple of 4
        kAlignOut,  // the output to a multiple of 4
        kArray,     // a count, then `a` ops run count times (or one copy of count * b bytes when b > 0)
        kSkipArray, // the same over stored bytes only
    };
    struct Op
    {
        OpKind kind;
        uint32_t a;
        uint32_t b;
    };
    struct State;
    bool CompileNode(const TypeTreeIterator& stored, const TypeTreeIterator& current, bool root);
    bool CompileSkip(const TypeTreeIterator& stored);
    void AddCopy(uint32_t bytes);
    bool RunOps(State& state, uint32_t first, uint32_t count) const;

    dynamic_array<Op> m_Ops;
    bool m_Valid = false;
};
