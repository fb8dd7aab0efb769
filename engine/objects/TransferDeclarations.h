#pragma once
// Declares the five transfer operations of a stored class. Their bodies (one
// routine instantiated for each transfer kind) are compiled with the transfer
// kinds, in the serialization library, so the object model's headers and
// library stay free of them.
#include "engine/serialize/TransferMacros.h"
