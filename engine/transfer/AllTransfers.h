#pragma once
// Every transfer kind, for the .cpp files that instantiate class routines.
#include "engine/transfer/BinaryTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"
#include "engine/transfer/CurveSerialization.h"
#include "engine/transfer/ReferenceRemapTransfer.h"
#include "engine/transfer/SerializeValueTypes.h"
#include "engine/transfer/StreamedResource.h"
#include "engine/transfer/TransferMacros.h"
#include "engine/transfer/TypeTreeBuildTransfer.h"
