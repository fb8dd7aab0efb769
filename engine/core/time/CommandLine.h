#pragma once
// The process arguments and the start-up switches read from them.
//
// Switches are a dash and a name ("-batchmode"), compared without ASCII case;
// a switch that takes a value is followed by it as the next argument
// ("-stackTraceLogType Full"). Known switches: batchmode, runTests,
// runEditorTests, automated, stackTraceLogType (None, ScriptOnly, Full),
// force-gfx-direct, force-gfx-st, force-gfx-mt, force-gfx-jobs (native,
// legacy, off), no-extensions, force-clamped, debugallocator.

// Keeps a copy of the arguments (argv[0] is the program and never a switch)
// and applies the start-up switches: "batchmode" sets batch mode,
// "stackTraceLogType" sets the stack-trace level of every log category.
// A null argv or a negative count keeps no arguments.
void ParseCommandLine(int argc, const char* const* argv);

// True when "-" + name equals one of the arguments, without ASCII case.
bool HasCommandLineArgument(const char* name);

// The argument that follows "-" + name, or null when the switch is absent or
// last. The text stays valid until the next ParseCommandLine.
const char* GetCommandLineArgumentValue(const char* name);

int GetCommandLineArgumentCount();
// null outside 0..count-1.
const char* GetCommandLineArgument(int index);

// The batch-mode flag, read by the player loop's device-check, render and
// present steps; the shell clears it every frame.
void SetBatchMode(bool batchMode);
bool IsBatchMode();

// False when the arguments hold any of "batchmode", "runTests",
// "runEditorTests" or "automated".
bool IsInteractiveSession();
