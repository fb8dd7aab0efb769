#pragma once
// The runtime compares the scripts' metadata file in its data directory with
// the classes compiled into the program when it starts; the player's start-up
// refuses to go on when they disagree, before any script data is read.

// Empty while the runtime is not running or when the file matched; else the
// reason, naming the file and the first difference.
const char* GetScriptingMetadataFailure();
