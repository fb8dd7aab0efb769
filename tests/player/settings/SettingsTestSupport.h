#pragma once
// Helpers of the settings tests: expected stored bytes spelled out field by
// field, a manager written into a real file by the data tools and its bytes
// and read-back taken from that file, and records stored under an old layout
// for the converting read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/serialize/SerializedFile.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"

// Little-endian bytes in the order a layout table lists them.
class ExpectedBytes
{
public:
    ExpectedBytes& U8(uint8_t v)
    {
        m_Bytes.push_back(v);
        return *this;
    }
    ExpectedBytes& I32(int32_t v) { return Raw(&v, 4); }
    ExpectedBytes& U32(uint32_t v) { return Raw(&v, 4); }
    ExpectedBytes& I64(int64_t v) { return Raw(&v, 8); }
    ExpectedBytes& F32(float v) { return Raw(&v, 4); }
    // Byte count, bytes, zero padding to 4.
    ExpectedBytes& Str(const char* s)
    {
        I32(static_cast<int32_t>(strlen(s)));
        Raw(s, strlen(s));
        return Align();
    }
    ExpectedBytes& Ref(int32_t fileID, int64_t pathID) { return I32(fileID).I64(pathID); }
    ExpectedBytes& Null() { return Ref(0, 0); }
    ExpectedBytes& Hash(uint8_t first)
    {
        for (int i = 0; i < 16; ++i)
            U8(static_cast<uint8_t>(first + i));
        return *this;
    }
    ExpectedBytes& Align()
    {
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    ExpectedBytes& Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_Bytes.insert(m_Bytes.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

inline bool SameColor(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The first differing offset, for readable failures.
inline std::string FirstDifference(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
{
    size_t n = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i)
        if (actual[i] != expected[i])
            return "first difference at byte " + std::to_string(i) + ": " + std::to_string(actual[i]) + " vs " +
                   std::to_string(expected[i]);
    return "sizes " + std::to_string(actual.size()) + " vs " + std::to_string(expected.size());
}

// File services for the reader and a temporary folder.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerTestClasses();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
    }
    void TearDown() override
    {
        CloseFile();
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }

    // Writes `file` of `builder` and opens it.
    void WriteAndOpen(DataBuilder& builder, DataFile& file)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(builder.Write(file, bytes, error)) << error;
        m_FileBytes = bytes;
        std::string path = m_Dir + "/" + file.GetPath();
        ASSERT_TRUE(WriteBytesToFile(path, bytes));
        CloseFile();
        SerializedFile* opened = NewWithLabel(SerializedFile, kMemSerialization, kMemSerialization);
        ResourceImage* images[3] = {nullptr, nullptr, nullptr};
        ASSERT_EQ(opened->InitializeRead(path.c_str(), images, 7168, false, 0), kSerializedFileOK);
        m_File = opened;
    }
    // The stored bytes of object `localID` of the open file.
    std::vector<uint8_t> StoredBytes(int64_t localID) const
    {
        for (const SerializedObjectInfo& info : m_File->GetObjects())
            if (info.localID == localID)
                return std::vector<uint8_t>(m_FileBytes.begin() + info.byteStart,
                                            m_FileBytes.begin() + info.byteStart + info.byteSize);
        ADD_FAILURE() << "no object " << localID;
        return {};
    }
    // Object `localID` of the open file read into a fresh object of its class.
    template <typename T> ObjectPtr<T> ReadBack(int64_t localID, bool* converted = nullptr)
    {
        ObjectPtr<T> object = MakeObject<T>();
        object->Reset();
        bool wasConverted = false;
        m_File->ReadObject(localID, 0, true, *object, &wasConverted);
        if (converted)
            *converted = wasConverted;
        return object;
    }
    void CloseFile()
    {
        if (m_File)
            m_File->Release();
        m_File = nullptr;
    }

    std::string m_Dir;
    std::vector<uint8_t> m_FileBytes;
    SerializedFile* m_File = nullptr;
};

// A record stored under the type `typeName` with `version` on its root, as
// data written by an older build would carry it: its type tree and bytes.
struct StoredRecord
{
    TypeTree tree{kMemTypeTree};
    std::vector<uint8_t> bytes;
};
template <typename Record> void StoreOldRecord(Record& record, const char* typeName, int version, StoredRecord& out)
{
    {
        TypeTreeBuildTransfer build(out.tree, 0);
        build.BeginTransfer("Base", typeName, nullptr, 0);
        build.SetVersion(version);
        record.Transfer(build);
        build.EndTransfer();
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(writer);
    record.Transfer(write);
    write.GetWriter().CompleteWriting();
    out.bytes = WriterBytes(writer);
}
