/*
 * Creates the objects a field test needs and keeps them in one list, which TearDown destroys.
 * SetUp registers the test classes before a test body makes its first host; MakeHost then attaches
 * a script instance, and Write and Read move that host through bytes. Objects made here must not
 * be destroyed by a test unless it also takes them out of the list.
 */
#pragma once
// A fixture that makes script hosts, engine objects to refer to, and runs the
// transfers over them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/Runtime/Nova/fields/ScriptTestClasses.h"
#include "tests/support/SerializeTestUtil.h"
#include "zaltro/gc.h"

class ScriptFieldTest : public testing::Test
{
protected:
    void SetUp() override { SetUpScriptFieldTests(); }
    void TearDown() override
    {
        for (Object* o : m_Objects)
            Object::DestroyObject(o);
        m_Objects.clear();
    }

    // The cache is optional. The host keeps the pointer without owning it, so a cache passed in
    // must stay alive for as long as the host is transferred.
    template <class Script> ScriptHost* MakeHost(NovaScriptCache* cache = nullptr)
    {
        ScriptHost* host = CreateObjectFromCode<ScriptHost>();
        m_Objects.push_back(host);
        host->AttachScript(Script::StaticClass(), cache);
        return host;
    }
    // An engine game object with its managed wrapper.
    ::GameObject* MakeGameObject()
    {
        ::GameObject* go = CreateObjectFromCode<::GameObject>();
        m_Objects.push_back(go);
        return go;
    }
    static oe::GameObject* WrapperOf(Object* o) { return static_cast<oe::GameObject*>(GetOrCreateScriptingWrapper(o)); }

    static std::vector<uint8_t> Write(ScriptHost& host, TransferFlags flags = 0) { return WriteObject(host, flags); }
    static uint64_t Read(ScriptHost& host, const std::vector<uint8_t>& bytes, TransferFlags flags = 0)
    {
        return ReadObject(host, bytes, flags);
    }
    // Bytes after the host's own fields (enabled byte, script reference, name).
    static std::vector<uint8_t> ScriptBytes(const std::vector<uint8_t>& all)
    {
        return std::vector<uint8_t>(all.begin() + kHostPrefix, all.end());
    }
    // The enabled byte padded to 4, a script reference of 12 (4 for the file ID, 8 for the path
    // ID), and the 4-byte length of an empty name: 20 in all. It holds only for a host without a
    // name.
    static constexpr size_t kHostPrefix = 4 + 12 + 4;

    std::vector<Object*> m_Objects;
};

// Makes a managed array of exactly the listed length and fills it in order; an empty list gives an
// empty array, not null.
template <class T> Ref<zaltro::Array<T>> MakeArray(std::initializer_list<T> values)
{
    auto a = zaltro::Array<T>::New(static_cast<int64_t>(values.size()));
    int64_t i = 0;
    for (const T& v : values)
        (*a)[i++] = v;
    return a;
}
