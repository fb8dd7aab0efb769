#pragma once
// The scripting bridge's per-thread context value: one pointer per thread,
// kept in a thread-specific storage key that lives from program start to
// exit. The persistence layer's awake queue clears it around every
// AwakeAfterLoad call and puts it back afterwards, so code awakened by a load
// never runs under a context that belongs to whatever the thread was doing.

// The calling thread's value; null on a thread that never set one.
void* GetScriptingThreadContext();
void SetScriptingThreadContext(void* value);
// Stores `value` for the calling thread and answers the value it replaces.
void* ExchangeScriptingThreadContext(void* value);
