#pragma once
// Sets an object's fields from a description by their stored names, with no
// class code: the object's stored form (its type tree and bytes, from the
// engine's own transfer routine) is rewritten where the description gives a
// value, and read back into the object by the same routine. Fields the
// description leaves out keep their values.
#include <functional>
#include <string>

#include "engine/objects/Object.h"
#include "tools/datagen/JsonText.h"

// Turns a reference written in a description (a string or an object) into
// the instance id of what it names; false with the reason when it names
// nothing.
using DescribedReferenceResolver =
    std::function<bool(const JsonNode& value, const char* referenceType, InstanceID& out, std::string& error)>;

// `fields` is a JSON object of stored field names. Values: numbers and
// booleans for numeric leaves, strings for text, arrays for vectors and
// fixed arrays, objects for structures, and for references what `resolve`
// accepts (null for none). False with "line N: reason" when a name or a
// value does not fit the stored form; the object is left unchanged then.
bool ApplyStoredFields(Object& object, const JsonNode& fields, const DescribedReferenceResolver& resolve,
                       std::string& error);
