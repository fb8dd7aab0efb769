#pragma once
// The internal call through which scripts report an exception nobody caught.

void RegisterUnhandledExceptionInternalCalls();
bool UnhandledScriptExceptionHappened();
