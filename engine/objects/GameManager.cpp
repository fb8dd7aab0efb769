/*
 * Holds the table that maps a manager index to the live manager and to the type record expected
 * there. RegisterGameManagerClasses looks the expected types up by class name, so they are null
 * until it has run. SetGameManager stores an object without comparing it with the expected type,
 * and a manager leaves the table when it is cleaned up.
 */
#include "engine/objects/GameManager.h"

#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(NamedObject, "NamedObject", "", kClassID_NamedObject, true, false)
ORVEX_DEFINE_OBJECT_CLASS(GameManager, "GameManager", "", kClassID_GameManager, true, false)
ORVEX_DEFINE_OBJECT_CLASS(GlobalGameManager, "GlobalGameManager", "", kClassID_GlobalGameManager, true, false)
ORVEX_DEFINE_OBJECT_CLASS(LevelGameManager, "LevelGameManager", "", kClassID_LevelGameManager, true, false)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name.assign(name);
}

namespace
{
Object* s_Managers[kManagerCount] = {};
const TypeRecord* s_Expected[kManagerCount] = {};
// The position is the manager-table index, so the order must match ManagerTableIndex: entry 16 is
// "Physics2DSettings". An empty name marks an index without a class.
const char* const kManagerClassNames[kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "NovaManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "",
    "Physics2DSettings",
    "",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "",
    "OrvexConnectSettings",
    "",
    "",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};
} // namespace

void GameManager::CleanupBeforeDestroy()
{
    // A manager does not know its index, so the whole table is searched. An entry left behind
    // would hand out a destroyed object.
    for (Object*& entry : s_Managers)
        if (entry == this)
            entry = nullptr;
    Super::CleanupBeforeDestroy();
}

Object* GetGameManager(int index)
{
    return GetGameManagerByIndex(index);
}

Object* GetGameManagerByIndex(int index)
{
    return index >= 0 && index < kManagerCount ? s_Managers[index] : nullptr;
}

void SetGameManager(int index, Object* manager)
{
    if (index >= 0 && index < kManagerCount)
        s_Managers[index] = manager;
}

const TypeRecord* GetExpectedGameManagerType(int index)
{
    return index >= 0 && index < kManagerCount ? s_Expected[index] : nullptr;
}

const char* GetGameManagerClassName(int index)
{
    return index >= 0 && index < kManagerCount ? kManagerClassNames[index] : "";
}

void RegisterGameManagerClasses()
{
    // An empty name gets a null type without a lookup.
    for (int i = 0; i < kManagerCount; ++i)
        s_Expected[i] = kManagerClassNames[i][0] ? TypeRegistry::FindByName(kManagerClassNames[i], false) : nullptr;
}
