#pragma once
// The process entry of the application: the engine clock, the shell's early
// set-up, the start-up options and command line, then the application's run
// loop with the delegate "OrvexAppController".

// Every step before the application runs; a test calls it and then drives
// the run loop itself.
void ShellPreMain(int argc, char** argv);
// ShellPreMain, then the application; returns the exit code.
int OrvexMain(int argc, char** argv);
