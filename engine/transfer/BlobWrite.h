#pragma once
// Lays a structure graph out as one position-independent blob: every
// structure is written in its in-memory layout, and structures refer to one
// another only through self-relative offset pointers (OffsetPtr), so the
// finished bytes can be copied to any 16-byte aligned address and read there
// in place. The structures' own transfer routines drive the writer; each
// pointee is placed at the end of the buffer when its pointer is written, so
// pointees follow their referrers depth first and nothing is patched later.
//
// A structure transfers its fields in declaration order:
//     TRANSFER(count); TRANSFER(scale);     // basic values in place
//     TRANSFER(child);                       // OffsetPtr<Child>: its own block
//     transfer.TransferBlobArray(items, count, "items"); // OffsetPtr<T> to count elements
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/containers/dynamic_array.h"
#include "engine/transfer/OffsetPtr.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/TransferFlags.h"

class BlobWriteTransfer
{
public:
    static constexpr bool kIsReading = false;
    // The running platform: offset pointers are 8 bytes.
    static constexpr int32_t kRunningPlatform = -2;

    explicit BlobWriteTransfer(dynamic_array<uint8_t>& buffer, TransferFlags flags = 0,
                               int32_t targetPlatform = kRunningPlatform);

    TransferFlags GetFlags() const { return m_Flags; }
    void SetVersion(int) {}
    bool IsStoredVersion(int) const { return true; }
    bool IsCurrentVersion() const { return true; }
    // Blob fields keep their natural alignment; the streamed kinds' 4-byte
    // padding does not apply.
    void Align() {}
    // Set when a routine wrote past the size of its structure.
    bool HasFailed() const { return m_Failed; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }

    // The root structure: its block starts the buffer, 16-byte aligned.
    template <typename T> void TransferRoot(T& root)
    {
        m_ReserveBlock = true;
        TransferStructure(root, 16);
    }

    template <typename T> void Transfer(T& data, const char* name, TransferMetaFlags meta = 0)
    {
        if constexpr (kIsOffsetPtr<T>)
        {
            typedef typename T::value_type Pointee;
            AlignWithin(7);
            WriteOffsetPointer(!data.IsNull(), PointeeAlignment<Pointee>());
            if (!data.IsNull())
                TransferPointee(*data.Get());
        }
        else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        {
            WriteBasic(&data, sizeof(T));
        }
        else
        {
            TransferStructure(data, 8);
        }
    }

    // `count` elements behind one offset pointer, laid out as an array.
    template <typename T> void TransferBlobArray(OffsetPtr<T>& data, uint32_t count, const char* name)
    {
        AlignWithin(7);
        const bool present = !data.IsNull() && count > 0;
        WriteOffsetPointer(present, PointeeAlignment<T>());
        if (!present)
            return;
        T* elements = data.Get();
        PushBlock(uint64_t(sizeof(T)) * count, elements, PointeeAlignment<T>());
        for (uint32_t i = 0; i < count; ++i)
        {
            Current().offset = uint64_t(sizeof(T)) * i;
            Transfer(elements[i], "data");
        }
        PopBlock();
    }

    // The primitives, in the order a structure's routine uses them.
    void PushBlock(uint64_t size, const void* source, uint64_t alignment);
    void PopBlock();
    void AlignWithin(uint64_t mask);
    void WriteOffsetPointer(bool nonNull, uint64_t alignment);

private:
    struct Block
    {
        uint64_t start;
        uint64_t offset;
        const void* source;
        uint64_t size;
    };

    template <typename T> static constexpr uint64_t PointeeAlignment() { return alignof(T) > 8 ? alignof(T) : 8; }

    template <typename T> void TransferPointee(T& data)
    {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        {
            PushBlock(sizeof(T), &data, PointeeAlignment<T>());
            WriteBasic(&data, sizeof(T));
            PopBlock();
        }
        else
        {
            TransferStructure(data, PointeeAlignment<T>());
        }
    }

    template <typename T> void TransferStructure(T& data, uint64_t blockAlignment)
    {
        // The structure's size comes from its in-memory layout, which the blob
        // reproduces; a structure met through a pointer gets a block of its own.
        const bool pushed = m_ReserveBlock;
        if (pushed)
            PushBlock(sizeof(T), &data, blockAlignment > alignof(T) ? blockAlignment : alignof(T));
        AlignWithin(alignof(T) - 1);
        const uint64_t begin = m_Blocks.empty() ? 0 : Current().offset;
        SerializeTraits<T>::Transfer(data, *this);
        if (pushed)
            PopBlock();
        else if (!m_Blocks.empty())
            Current().offset = begin + sizeof(T); // past the tail padding
    }

    void WriteBasic(const void* value, uint64_t size);
    Block& Current() { return m_Blocks.back(); }

    dynamic_array<uint8_t>& m_Buffer;
    TransferFlags m_Flags;
    int32_t m_TargetPlatform;
    bool m_ReserveBlock = true;
    bool m_Failed = false;
    dynamic_array<Block> m_Blocks;
};
