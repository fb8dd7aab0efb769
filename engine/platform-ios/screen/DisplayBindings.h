#pragma once
// The internal calls through which scripts' displays ask the shell for their sizes.

void RegisterDisplayInternalCalls();
