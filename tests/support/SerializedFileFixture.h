#pragma once
// Serialized-file fixtures written into a temporary folder, and the
// file-system services the reader needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "engine/files/AsyncReadManager.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/serialize/SerializedFile.h"
#include "tests/support/SerializeTestClasses.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/serialize/SerializedFileBuilder.h"

class SerializedFileFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterSerializeTestClasses();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        char pattern[] = "/tmp/orvex-sf-XXXXXX";
        m_Dir = mkdtemp(pattern);
    }
    void TearDown() override
    {
        DestroyAsyncReadManager();
        DeletePathRecursive(m_Dir.c_str());
        DestroyVirtualFileSystem();
    }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = m_Dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
    // Opens a file; the result code is returned and the file kept in m_File
    // when it opened.
    int32_t Open(const std::string& path, uint32_t options = 0, uint64_t blockSize = 7168, bool prefetch = false)
    {
        Close();
        SerializedFile* file = NewWithLabel(SerializedFile, kMemSerialization, kMemSerialization);
        int32_t r = file->InitializeRead(path.c_str(), nullptr, blockSize, prefetch, options);
        if (r == 0)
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

    // A file holding one SerTestBase (local id 1) in the given version.
    SerializedFileBuilder OneObjectFile(int32_t version, SerTestBase& object, TypeTree& tree)
    {
        tree = BuildTree(object);
        SerializedFileBuilder b;
        b.version = version;
        SerializedFileBuilder::Type t;
        t.classID = 950;
        t.tree = &tree;
        t.typeHash[0] = 1;
        b.types.push_back(t);
        SerializedFileBuilder::ObjectEntry o;
        o.localID = 1;
        o.bytes = WriteObject(object);
        b.objects.push_back(o);
        SerializedFileBuilder::External e;
        e.path = "library/orvex default resources";
        b.externals.push_back(e);
        return b;
    }

    std::string m_Dir;
    SerializedFile* m_File = nullptr;
};
