#pragma once
// Declares the five transfer operations of a stored class. Their bodies (one
// routine instantiated for each transfer kind) are compiled in the object
// model's library (ObjectModelTransfers.cpp) against the transfer kinds of the
// layer below, so the object model's headers stay free of them.
#include "engine/transfer/TransferMacros.h"
