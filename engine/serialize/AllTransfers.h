#pragma once
// Every transfer kind, for the .cpp files that instantiate class routines.
#include "engine/serialize/BinaryTransfers.h"
#include "engine/serialize/ConvertingReadTransfer.h"
#include "engine/serialize/CurveSerialization.h"
#include "engine/serialize/ReferenceRemapTransfer.h"
#include "engine/serialize/SerializeValueTypes.h"
#include "engine/serialize/StreamedResource.h"
#include "engine/serialize/TransferMacros.h"
#include "engine/serialize/TypeTreeBuildTransfer.h"
