#pragma once
// The global managers of a bundle: every project-wide manager class that is
// registered is written at its defaults (the same transfer routine reads
// them back) at local id = manager index + 1, after the caller's override
// for that index has changed what it needs. A settings manager joins the
// table by registering its class; nothing here names it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/datagen/DataBuilder.h"

typedef std::function<void(Object& manager)> ManagerOverride;

// Whether objects of the class store anything (their transfer routine builds
// a type tree); classes without one cannot be written yet.
bool ClassHasStoredForm(const TypeRecord* type);

// Adds the managers to `file` and returns the indices written. Registered
// manager classes that have no stored form yet are named in `waiting`.
std::vector<int> AddGlobalManagers(DataFile& file, const std::map<int, ManagerOverride>& overrides,
                                   std::vector<std::string>* waiting);
