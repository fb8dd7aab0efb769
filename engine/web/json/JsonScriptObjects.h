#pragma once
// Script objects in the one JSON form: the command tables of the two JSON
// transfer kinds, the reads and writes of one script object's fields, and
// the JsonUtility calls the scripts make.
#include "Runtime/Nova/fields/ScriptingServices.h"
#include "engine/core/strings/CoreString.h"
#include "engine/transfer/TransferFlags.h"

class JsonReadTransfer;
class JsonWriteTransfer;

// The transfer flag that keeps the serialization callbacks from running.
constexpr TransferFlags kJsonNoSerializationCallbacks = 0x80;

// Builds the two tables and hands them to the script-field system (again
// after every rebuild of the class tables, which frees them).
void InstallJsonCommandTables();
// Takes the tables back and frees them.
void RemoveJsonCommandTables();
// Registers the install with the engine's start-up and the removal with its
// shut-down (once).
void InstallJsonScriptModule();
// What those callbacks run at engine start-up and shut-down: the command
// tables' handler on the script manager's set-up list and the JSON command
// lists added to every script class's cache, and their removal.
void StartJsonScriptModule();
void StopJsonScriptModule();

void WriteScriptObjectToJson(JsonWriteTransfer& writer, ScriptingObjectPtr object, ScriptingClassPtr klass);
void ReadScriptObjectFromJson(JsonReadTransfer& reader, ScriptingObjectPtr object, ScriptingClassPtr klass);

// Nothing is written for a null object.
void ScriptObjectToJsonText(ScriptingObjectPtr object, CoreString& out, bool pretty, TransferFlags flags);
// A new object of the class (default constructor run) filled from the text;
// null with `error` set when the text is refused.
ScriptingObjectPtr JsonTextToNewScriptObject(const char* text, size_t length, ScriptingClassPtr klass,
                                             CoreString& error, TransferFlags flags);

// The scripts' calls.
ScriptingStringPtr JsonUtility_ToJson(ScriptingObjectPtr object, bool pretty);
ScriptingObjectPtr JsonUtility_FromJson(ScriptingStringPtr text, ScriptingObjectPtr type);
void RegisterJsonUtilityInternalCalls();
