#pragma once
// The callback list the analytics client of the web services registers its
// own callbacks in: made at runtime start-up (or on first use) and freed at
// shut-down.
#include "engine/core/registration/CallbackArray.h"

CallbackArray& GetAnalyticsCallbackList();
