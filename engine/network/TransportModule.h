#pragma once
// The low-level transport module's life-cycle shell: a process-wide pointer to
// its transport manager (null: nothing in the program creates one), the
// clean-up run at engine shut-down, and the notice of the player pausing.
// A transport attached later fills the frame step after the master-server
// update, the transport interface slot and the pause notice, and relies on the
// clean-up to remove them.
#include "engine/network/TransportManager.h"

TransportManager* GetTransportManager();
// Installs a transport manager (owned from then on; null removes none).
void SetTransportManager(TransportManager* manager);

// Removes the transport's hooks and frees it; with none, touches nothing.
void CleanupTransportModule(void* userData);
// A running transport keeps working while the player is paused; logs so.
void TransportPauseNotice(bool paused);
