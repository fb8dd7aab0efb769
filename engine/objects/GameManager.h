#pragma once
// Manager singletons and the manager table: 28 entries (0-23 project-wide
// managers, 24-27 per-scene managers), each with the type record the entry is
// expected to hold.
#include "engine/objects/NamedObject.h"

class GameManager : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(GameManager, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    GameManager(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    // Clears the manager's table entry.
    void CleanupBeforeDestroy() override;
};

class GlobalGameManager : public GameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
};

class LevelGameManager : public GameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
};

Object* GetGameManager(int index);
// Null for an empty entry or an index outside the table.
Object* GetGameManagerByIndex(int index);
void SetGameManager(int index, Object* manager);
// The class each entry must hold (null where the class is absent).
const TypeRecord* GetExpectedGameManagerType(int index);
// Looks the expected classes up by name (call after registration).
void RegisterGameManagerClasses();
// Class names of the entries ("" for the entries no class uses).
const char* GetGameManagerClassName(int index);
