#pragma once
// Delivers one input-script event to the application as the platform would:
// touches through the application's touch handling, life-cycle changes,
// rotation, screens and the keyboard. Both hosts use it.
#include "platform/host/InputScript.h"

namespace plat::host
{
void DeliverScriptEvent(const ScriptEvent& e);
}
