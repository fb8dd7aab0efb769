#pragma once
// Components looked up by managed type: one or all, on a game object alone,
// down through its children or up through its parents, with or without
// inactive objects, into a new array or an existing managed list. Every
// GetComponent-style internal call runs this one search.

#include <cstdint>

#include "Runtime/Nova/classes/ScriptingTypes.h"

class GameObject;
struct TypeRecord;

struct ComponentQuery
{
    GameObject* gameObject;        // searched first
    ScriptingObjectPtr type;       // the System.Type asked for
    ScriptingObjectPtr resultList; // a List to fill, or null
    uint8_t recursive;
    uint8_t singleResult;
    uint8_t includeInactive;
    int32_t upward; // 1: parents, 0: children
    // 0: a result array's element class is OrvexEngine.Component.
    uint8_t elementClassIsType;
};

// The single result's wrapper, a new array, or null when the results went
// into the list. A null type raises System.ArgumentException.
ScriptingObjectPtr FindComponentsOfType(const ComponentQuery& query);
// The first component of the type on the game object alone (inactive
// included), as its wrapper; null when there is none.
ScriptingObjectPtr FindComponentOfTypeFast(GameObject* gameObject, ScriptingObjectPtr type);
