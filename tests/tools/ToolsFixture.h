/*
 * Gives each test a file system, a read manager and its own temporary folder, and takes them down
 * afterwards. A test writes bytes with Save, passes the path to Open and pulls objects out with
 * Read, which uses the file held in m_File. Open closes the previous file first, so at most one is
 * held.
 */
#pragma once
// File-system services for the reader, a temporary folder, and helpers to
// open what the tools wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/serialize/SerializedFile.h"
#include "tests/tools/ToolTestClasses.h"
#include "tools/datagen/DataBuilder.h"

class ToolsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterToolTestClasses();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-tools-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so pattern holds the real folder name
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
    }
    void TearDown() override
    {
        // The file is released while the managers it was opened under still exist.
        Close();
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }
    std::string Save(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = m_Dir + "/" + name;
        EXPECT_TRUE(WriteBytesToFile(path, bytes));
        return path;
    }
    int32_t Open(const std::string& path)
    {
        Close();
        SerializedFile* file = NewWithLabel(SerializedFile, kMemSerialization, kMemSerialization);
        ResourceImage* images[3] = {nullptr, nullptr, nullptr};
        int32_t r = file->InitializeRead(path.c_str(), images, 7168, false, 0);
        // m_File is set only on success; after any other result it stays null and Read must not be
        // called.
        if (r == kSerializedFileOK)
            m_File = file;
        else
            file->Release();
        return r;
    }
    void Close()
    {
        if (m_File)
            m_File->Release();
        m_File = nullptr;
    }
    template <typename T> struct Loaded
    {
        T* object = nullptr;
        ~Loaded()
        {
            if (object)
                Object::DestructAndFree(object);
        }
    };
    // Reads object `localID` of the open file into a fresh object.
    template <typename T> void Read(int64_t localID, Loaded<T>& out)
    {
        // Pass an empty Loaded, since its pointer is replaced without freeing the old object.
        out.object = CreateObjectStorage<T>(kMemBaseObject, kCreateObjectForLoading);
        out.object->Reset();
        bool converted = false;
        m_File->ReadObject(localID, 0, true, *out.object, &converted);
    }

    std::string m_Dir;
    SerializedFile* m_File = nullptr;
};

// Pairs lowercase hex digits, high half first, and skips other characters, capitals included: "0a
// 1f" gives 10 and 31. A last digit without a partner is dropped.
inline std::vector<uint8_t> FromHex(const char* text)
{
    std::vector<uint8_t> out;
    int high = -1;
    for (const char* p = text; *p; ++p)
    {
        int v = (*p >= '0' && *p <= '9') ? *p - '0' : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10 : -1;
        if (v < 0)
            continue;
        if (high < 0)
            high = v;
        else
        {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}
