#pragma once
// The streamed kinds: fields move between memory and a byte stream in the
// layout of the class's routine, little-endian, without names.
#include <cstring>
#include <type_traits>

#include "engine/core/log/LogReport.h"
#include "engine/transfer/CacheReader.h"
#include "engine/transfer/FileReferences.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/TransferFlags.h"

// Shared version bookkeeping of the kinds that have no stored tree: they
// answer every version question as if the stored version were the current one.
class StreamedTransferBase
{
public:
    explicit StreamedTransferBase(TransferFlags flags) : m_Flags(flags) {}
    TransferFlags GetFlags() const { return m_Flags; }
    void SetVersion(int version) { m_Version = version; }
    bool IsStoredVersion(int version) const { return version == m_Version; }
    bool IsStoredVersionAtMost(int version) const { return m_Version <= version; }
    bool IsCurrentVersion() const { return true; }
    bool DidReadLastField() const { return false; }

protected:
    TransferFlags m_Flags;
    int m_Version = 1;
};

class BinaryReadTransfer : public StreamedTransferBase
{
public:
    static constexpr int kKindID = kTransferKindBinaryRead;
    static constexpr bool kIsReading = true;

    BinaryReadTransfer(TransferFlags flags, MemoryLabel label) : StreamedTransferBase(flags), m_Label(label) {}
    // Readies a kept transfer for the next object; the reader keeps its block.
    void Rebind(TransferFlags flags, MemoryLabel label)
    {
        m_Flags = flags;
        m_Label = label;
        m_Version = 1;
    }
    BlockCacheReader& GetReader() { return m_Reader; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

    template <typename T> void Transfer(T& data, const char* name, TransferMetaFlags meta = 0)
    {
        typedef SerializeTraits<T> Traits;
        if constexpr (Traits::kCategory == SerializeCategory::kBasic)
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                uint8_t b;
                m_Reader.ReadValue(b);
                data = b != 0;
            }
            else if (!m_Reader.ReadValueInWindow(data))
                ReadValueOutOfLine(data);
        }
        else if constexpr (Traits::kCategory == SerializeCategory::kStructure)
        {
            // A small value type whose memory is its stored form, wholly in
            // the window: one check and one copy instead of one per field
            // (its Transfer sets no version, so there is none to restore).
            if constexpr (kSerializeAsOneRun<T>)
            {
                if (!m_Reader.ReadRunInWindow(data))
                    TransferFieldsOutOfLine(data);
            }
            else
                TransferFields(data);
        }
        else
            ReadArray<!kSerializeUnalignedContainer<T>>(data);
    }

    template <typename Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags meta = 0)
    {
        ReadArray<false>(data);
    }

private:
    // An array's count and elements, and with `alignAfter` the padding after
    // them. The short path of a string or basic array in the window is
    // always inline: it is a few loads and stores, and a call would cost as
    // much as the read. Everything else is ReadArrayElements.
    template <bool alignAfter, typename Container> [[gnu::always_inline]] void ReadArray(Container& data)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        if constexpr (kIsBasicSerialize<Element> && !std::is_same_v<Element, bool>)
        {
            // Names and small arrays mostly lie wholly in the mapped window,
            // which never reaches past the object's range: then the count is
            // in range already and the bytes are copied with that one check.
            // The cursor moves past them (and the padding) after an inline
            // copy, so the next value takes it from a register, and before
            // the call that copies any other run.
            //
            // Inline only when the container is at its size already, writable
            // in place and the run short: then no call is left on the path,
            // and the object's read keeps its values in the registers it has
            // without saving more of them on every object.
            //
            // Whatever else happens (the count or the run outside the window)
            // is one call, after which the read needs nothing but the
            // transfer and the object: values kept across calls would cost
            // saved registers in every object's read.
            int32_t count;
            uint8_t* after;
            const uint8_t* run = m_Reader.FindCountedRun<sizeof(Element), alignAfter>(count, after);
            if (run != nullptr)
            {
                const uint64_t bytes = static_cast<uint64_t>(static_cast<uint32_t>(count)) * sizeof(Element);
                if (data.size() == static_cast<size_t>(count) && bytes <= 16 && WritableInPlace(data))
                {
                    BlockCacheReader::CopyShort(reinterpret_cast<uint8_t*>(data.data()), run, bytes);
                    m_Reader.EndRunAt(after);
                }
                else
                {
                    m_Reader.EndRunAt(after);
                    FillElements(data, run, count);
                }
            }
            else
                ReadArrayOutsideWindow<alignAfter>(data, count);
        }
        else
            ReadArrayCounted<alignAfter>(data);
    }
    // A value the window does not hold.
    template <typename T> [[gnu::noinline]] void ReadValueOutOfLine(T& data) { data = m_Reader.ReadSlowValue<T>(); }
    // The fields of a one-run value type one by one, where the window does
    // not hold it whole.
    template <typename T> [[gnu::noinline]] void TransferFieldsOutOfLine(T& data) { TransferFields(data); }
    // A value type's fields, at version 1 (its Transfer sets none).
    template <typename T> [[gnu::always_inline]] void TransferFields(T& data)
    {
        int saved = m_Version;
        m_Version = 1;
        SerializeTraits<T>::Transfer(data, *this);
        m_Version = saved;
    }
    // A basic array whose count or elements the window does not hold:
    // `count` is the count when it was read, or kCountUnread.
    template <bool alignAfter, typename Container>
    [[gnu::noinline]] void ReadArrayOutsideWindow(Container& data, int32_t count)
    {
        if (count == BlockCacheReader::kCountUnread)
            count = m_Reader.ReadSlowValue<int32_t>();
        ReadArrayElements<alignAfter>(data, count);
    }
    // Any other array: its count, then its elements.
    template <bool alignAfter, typename Container> [[gnu::noinline]] void ReadArrayCounted(Container& data)
    {
        int32_t count = 0;
        m_Reader.ReadValue(count);
        ReadArrayElements<alignAfter>(data, count);
    }
    // Whether the elements can be written where they are without a call (a
    // borrowed string's text is copied first).
    template <typename Container> static bool WritableInPlace(Container& data)
    {
        if constexpr (std::is_same_v<Container, CoreString>)
            return !data.is_external();
        else
            return true;
    }
    // A run the window holds, into a container that must first be resized or
    // made writable, or that is longer than a short copy.
    template <typename Container>
    [[gnu::noinline]] static void FillElements(Container& data, const uint8_t* run, int32_t count)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        if (data.size() != static_cast<size_t>(count))
            data.resize(static_cast<size_t>(count));
        if (count)
            BlockCacheReader::CopyMapped(reinterpret_cast<uint8_t*>(&data[0]), run,
                                         static_cast<uint64_t>(count) * sizeof(Element));
    }
    // The elements after a count already read, checked against the rest of
    // the object.
    template <bool alignAfter, typename Container> void ReadArrayElements(Container& data, int32_t count)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        // A count the rest of the object cannot hold is refused before any
        // container is resized.
        if (count < 0 || static_cast<uint64_t>(count) > m_Reader.BytesLeft())
        {
            m_Reader.Fail();
            count = 0;
        }
        // Objects read one after another into the same container mostly
        // find it at its size already.
        if (data.size() != static_cast<size_t>(count))
            data.resize(static_cast<size_t>(count));
        if constexpr (kIsBasicSerialize<Element> && !std::is_same_v<Element, bool>)
        {
            if (count)
                m_Reader.Read(&data[0], static_cast<uint64_t>(count) * sizeof(Element));
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
        if constexpr (alignAfter)
            Align();
    }

public:
    void TransferPPtr(InstanceID& id);
    void Align() { m_Reader.Align(); }
    void ReadDirect(void* destination, uint64_t size) { m_Reader.Read(destination, size); }
    int32_t ReadTypelessDataSize()
    {
        int32_t count = 0;
        m_Reader.ReadValue(count);
        if (count < 0 || static_cast<uint64_t>(count) > m_Reader.BytesLeft())
        {
            m_Reader.Fail();
            count = 0;
        }
        return count;
    }
    void ReadOrSkipTypelessData(int32_t count, void* destination)
    {
        if (destination)
            m_Reader.Read(destination, static_cast<uint64_t>(count));
        else
            m_Reader.Skip(static_cast<uint64_t>(count));
        Align();
    }
    // Typeless bytes into an array (the common case of the two calls above).
    template <typename ByteArray>
    void TransferTypelessData(ByteArray& bytes, const char* name, TransferMetaFlags meta = 0)
    {
        int32_t count = ReadTypelessDataSize();
        bytes.resize(static_cast<size_t>(count));
        ReadOrSkipTypelessData(count, count ? &bytes[0] : nullptr);
    }

private:
    MemoryLabel m_Label;
    BlockCacheReader m_Reader;
};

class BinaryWriteTransfer : public StreamedTransferBase
{
public:
    static constexpr int kKindID = kTransferKindBinaryWrite;
    static constexpr bool kIsReading = false;

    explicit BinaryWriteTransfer(TransferFlags flags) : StreamedTransferBase(flags) {}
    BlockCacheWriter& GetWriter() { return m_Writer; }

    template <typename T> void Transfer(T& data, const char* name, TransferMetaFlags meta = 0)
    {
        typedef SerializeTraits<T> Traits;
        if constexpr (Traits::kCategory == SerializeCategory::kBasic)
        {
            if constexpr (std::is_same_v<T, bool>)
                m_Writer.WriteByte(data ? 1 : 0);
            else
                m_Writer.WriteValue(data);
        }
        else if constexpr (Traits::kCategory == SerializeCategory::kStructure)
        {
            int saved = m_Version;
            m_Version = 1;
            Traits::Transfer(data, *this);
            m_Version = saved;
        }
        else
        {
            TransferSTLStyleArray(data,
                                  Traits::kCategory == SerializeCategory::kString ? uint32_t(kHideInEditorMask) : 0u);
            if constexpr (!kSerializeUnalignedContainer<T>)
                Align();
        }
    }

    template <typename Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags meta = 0)
    {
        int32_t count = static_cast<int32_t>(data.size());
        m_Writer.WriteValue(count);
        if constexpr (std::is_same_v<Container, CoreString>)
        {
            for (size_t i = 0; i < data.size(); ++i)
                m_Writer.WriteByte(static_cast<uint8_t>(data[i]));
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    void TransferPPtr(InstanceID& id);
    void Align() { m_Writer.Align(); }
    void WriteByte(uint8_t b) { m_Writer.WriteByte(b); }
    void WriteTypelessDataSize(int32_t count) { m_Writer.WriteValue(count); }
    void WriteTypelessData(const void* data, int32_t count)
    {
        m_Writer.Write(data, static_cast<uint64_t>(count));
        Align();
    }
    template <typename ByteArray>
    void TransferTypelessData(ByteArray& bytes, const char* name, TransferMetaFlags meta = 0)
    {
        WriteTypelessDataSize(static_cast<int32_t>(bytes.size()));
        WriteTypelessData(bytes.size() ? &bytes[0] : nullptr, static_cast<int32_t>(bytes.size()));
    }

private:
    BlockCacheWriter m_Writer;
};
