#pragma once
// The sample bundle: the managers, the preload tables and two small scenes
// of game objects whose transforms form hierarchies ("level0" and the
// script-free "level1", each with its shared-assets file). `dataSourceDir`
// holds the text sources ("Info.plist", "boot.config").
#include <string>
#include <vector>

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/objects/TypeRegistry.h"

#include "tools/datagen/Bundle.h"

bool DescribeSampleBundle(const std::string& dataSourceDir, BundleDescription& out, std::string& error);

// Whether the build can store the class; when not, its name joins `waiting`.
bool Usable(const TypeRecord* type, const char* name, std::vector<std::string>& waiting);
// A script asset (with the managers' assets) and a behaviour of it on the
// named game object of a scene; `placed` tells whether it was placed, the
// result is the behaviour's script instance (null when the script's class is
// not linked in). False `placed` with an `error` is a failure.
ScriptingObjectPtr PlaceSceneScript(DataBuilder& builder, const char* levelName, const char* objectName, const char* ns,
                                    const char* className, const char* assembly, std::vector<std::string>& waiting,
                                    std::string& error, bool& placed);

// Adds the scripting API's exercise for the end-to-end tests (its own source
// file, as it reaches the player's Resources index): a script on level0's
// "World" and a "Crate" prefab listed under "props/crate". Call from a
// `describe` after the sample's own.
bool DescribeApiExercise(DataBuilder& builder, std::vector<std::string>& waiting, std::string& error);
