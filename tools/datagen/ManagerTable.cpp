/*
 * Writes the registered global managers into a data file. AddGlobalManagers walks the manager
 * indices in order and asks ClassHasStoredForm about each class before creating its object, so a
 * class without a stored form leaves nothing in the file. Overrides run on the created object, and
 * one for a skipped index is not called.
 */
#include "tools/datagen/ManagerTable.h"

#include "engine/objects/GameManager.h"
#include "engine/objects/persistence/GenerateTypeTree.h"
#include "engine/transfer/AllTransfers.h"

bool ClassHasStoredForm(const TypeRecord* type)
{
    if (type == nullptr || type->factory == nullptr)
        return false;
    // A throwaway object is needed because the type tree is generated from an instance; it is
    // freed before the tree is judged.
    Object* probe = type->factory(kMemTempAlloc, kCreateObjectForLoading);
    if (probe == nullptr)
        return false;
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*probe, tree, 0);
    Object::DestructAndFree(probe);
    return !tree.Root().IsNull() && tree.Root().Type()[0] != 0;
}

std::vector<int> AddGlobalManagers(DataFile& file, const std::map<int, ManagerOverride>& overrides,
                                   std::vector<std::string>* waiting)
{
    std::vector<int> written;
    for (int index = 0; index < kManagerFirstLevel; ++index)
    {
        const char* name = GetGameManagerClassName(index);
        const TypeRecord* type = name[0] ? TypeRegistry::FindByName(name, false) : nullptr;
        if (type == nullptr || type->factory == nullptr)
            continue;
        if (!ClassHasStoredForm(type))
        {
            if (waiting)
                waiting->push_back(name);
            continue;
        }
        Object* manager = file.Create(type, index + 1);
        if (manager == nullptr)
            continue;
        auto it = overrides.find(index);
        if (it != overrides.end())
            it->second(*manager);
        written.push_back(index);
    }
    return written;
}
