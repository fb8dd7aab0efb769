#pragma once
// ScriptMapper: the project's list of shaders that may be looked up by name
// (by engine code, scripts, and shaders naming fallbacks and passes of other
// shaders). Stored with the global managers; names older projects used are
// translated through the legacy-name table.
#include <cstdint>
#include <vector>

#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"

class Shader;

class NameToObjectMap
{
public:
    // Instance id -> name, ascending by id: the stored part.
    struct Entry
    {
        InstanceID id;
        CoreString name;
    };
    template <class TransferFunction> void Transfer(TransferFunction& transfer, const char* name);

    void Add(InstanceID id, const CoreString& name);
    // The shader stored under the exact name (see ScriptMapper::FindShader).
    Shader* Find(const CoreString& name) const;
    const std::vector<Entry>& GetEntries() const { return m_ObjectToName; }
    void RebuildNameToObject();

private:
    std::vector<Entry> m_ObjectToName;
    // (name, id), ascending by name bytes, equal names in map order.
    std::vector<std::pair<CoreString, InstanceID>> m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The shader of that name (the last loadable one; hidden ones only when
    // nothing else was found first), else that of its current name when the
    // name is a legacy one; null otherwise.
    Shader* FindShader(const CoreString& name) const;
    void AddShader(const Shader& shader);
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

    static void RegisterClass();

private:
    NameToObjectMap m_Shaders;
    bool m_PreloadShaders = false;
};

// The manager of the table's entry 4, or null.
ScriptMapper* GetScriptMapperPtr();
