#pragma once
// The animation module's interface; declared with the module interface
// register so that the layers below the module can call it.
#include "engine/core/registration/AnimationInterface.h"
