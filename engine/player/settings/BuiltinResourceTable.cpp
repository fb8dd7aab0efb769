/*
 * Turns a class and a file name into the instance id, and from there the object, of a resource in
 * the engine's own resource file. Runtime callbacks create and delete one shared table, which
 * starts empty; RegisterAll fills it from constant rows and then sorts it. Lookups are binary
 * searches over that order, so they depend on the sort having run after the last registration.
 * Find adds the step from id to object and checks the class of what comes back, while DestroyAll
 * destroys the objects and empties the entries without deleting the table.
 */
#include "engine/player/settings/BuiltinResourceTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/settings/AssetReferenceStorage.h"
#include "engine/serialize/PersistentManager.h"

namespace
{
BuiltinResourceTable* s_Table = nullptr;

// The two registries that find assets apart from the object graph live from
// runtime initialisation to runtime clean-up.
void CreateTable(void*)
{
    CreateBuiltinResourceTable();
    CreateAssetReferenceStorage();
}
void DestroyTable(void*)
{
    // Tear-down runs in the reverse order of CreateTable, so the resource table outlives the asset
    // reference storage.
    DestroyAssetReferenceStorage();
    DestroyBuiltinResourceTable();
}
RegisterRuntimeInitializeAndCleanup s_Registration(CreateTable, DestroyTable, 0);

// Holds just what can be written as a constant; Register works out the type record and instance id
// at run time, when the managers it asks exist.
struct Row
{
    int64_t localID;
    const char* name;
    int32_t classID;
};

// A class this engine does not register: lookups of its rows fail like
// those of any missing resource.
constexpr int32_t kUnregisteredClass = -1;

// The order here is free because RegisterAll sorts afterwards. A name may repeat under different
// classes: "Arial.ttf" is a texture (10103), a material (10100) and a font (10102). The pair of
// name and class must stay unique, since a lookup returns a single entry. Names are matched byte
// for byte with their folder, so "box.png" does not find "GameSkin/box.png".
const Row kRows[] = {
    {17, "Internal-ErrorShader.shader", kClassID_Shader},
    {68, "Internal-Clear.shader", kClassID_Shader},
    {69, "Internal-Colored.shader", kClassID_Shader},
    {10101, "Font.shader", kClassID_Shader},
    {10001, "Soft.psd", kClassID_Texture2D},
    {10103, "Arial.ttf", kClassID_Texture2D},
    {10401, "EscToExit_back.png", kClassID_Texture2D},
    {10402, "EscToExit_text.png", kClassID_Texture2D},
    {10403, "OrvexSplash-cube.png", kClassID_Texture2D},
    {10411, "WarningSign.psd", kClassID_Texture2D},
    {15000, "VR/OrvexSplash-HolographicTrackingLoss.png", kClassID_Texture2D},
    {11001, "GameSkin/box.png", kClassID_Texture2D},
    {11002, "GameSkin/button active.png", kClassID_Texture2D},
    {11003, "GameSkin/button hover.png", kClassID_Texture2D},
    {11004, "GameSkin/button on hover.png", kClassID_Texture2D},
    {11005, "GameSkin/button on.png", kClassID_Texture2D},
    {11006, "GameSkin/button.png", kClassID_Texture2D},
    {11007, "GameSkin/horizontal scrollbar thumb.png", kClassID_Texture2D},
    {11008, "GameSkin/horizontal scrollbar.png", kClassID_Texture2D},
    {11009, "GameSkin/horizontalslider.png", kClassID_Texture2D},
    {11010, "GameSkin/slider thumb active.png", kClassID_Texture2D},
    {11011, "GameSkin/slider thumb.png", kClassID_Texture2D},
    {11012, "GameSkin/slidert humb hover.png", kClassID_Texture2D},
    {11013, "GameSkin/toggle active.png", kClassID_Texture2D},
    {11014, "GameSkin/toggle hover.png", kClassID_Texture2D},
    {11015, "GameSkin/toggle on hover.png", kClassID_Texture2D},
    {11016, "GameSkin/toggle on.png", kClassID_Texture2D},
    {11017, "GameSkin/toggle on active.png", kClassID_Texture2D},
    {11018, "GameSkin/toggle.png", kClassID_Texture2D},
    {11019, "GameSkin/vertical scrollbar thumb.png", kClassID_Texture2D},
    {11020, "GameSkin/vertical scrollbar.png", kClassID_Texture2D},
    {11021, "GameSkin/verticalslider.png", kClassID_Texture2D},
    {11022, "GameSkin/window on.png", kClassID_Texture2D},
    {11023, "GameSkin/window.png", kClassID_Texture2D},
    {11024, "GameSkin/textfield.png", kClassID_Texture2D},
    {11025, "GameSkin/textfield on.png", kClassID_Texture2D},
    {11026, "GameSkin/textfield hover.png", kClassID_Texture2D},
    {10100, "Arial.ttf", kClassID_Material},
    {10102, "Arial.ttf", kClassID_Font},
    {10404, "OrvexSplash-cube.png", kClassID_Sprite},
    {10200, "Sphere.fbx", kClassID_Mesh},
    {10202, "Cube.fbx", kClassID_Mesh},
    {10203, "Cylinder.fbx", kClassID_Mesh},
    {10204, "Plane.fbx", kClassID_Mesh},
    {10205, "Capsule.fbx", kClassID_Mesh},
    {10206, "New-Cylinder.fbx", kClassID_Mesh},
    {10207, "New-Sphere.fbx", kClassID_Mesh},
    {10208, "New-Capsule.fbx", kClassID_Mesh},
    {10209, "New-Plane.fbx", kClassID_Mesh},
    {10210, "Quad.fbx", kClassID_Mesh},
    {10211, "icosphere.fbx", kClassID_Mesh},
    {10212, "icosahedron.fbx", kClassID_Mesh},
    {10213, "pyramid.fbx", kClassID_Mesh},
    {11000, "GameSkin/GameSkin.guiskin", kClassID_NovaBehaviour},
    {11981, "VisualContainerAsset", kClassID_NovaScript},
    {11982, "IMGUIContainerAsset", kClassID_NovaScript},
    {11983, "ButtonAsset", kClassID_NovaScript},
    {11984, "ImageAsset", kClassID_NovaScript},
    {11985, "LabelAsset", kClassID_NovaScript},
    {11986, "PanelAsset", kClassID_NovaScript},
    {11987, "RepeatButtonAsset", kClassID_NovaScript},
    {11988, "ScrollerAsset", kClassID_NovaScript},
    {11989, "ScrollerButtonAsset", kClassID_NovaScript},
    {11990, "ScrollViewAsset", kClassID_NovaScript},
    {11991, "SliderAsset", kClassID_NovaScript},
    {11992, "TextFieldAsset", kClassID_NovaScript},
    {11993, "ToggleAsset", kClassID_NovaScript},
    {11996, "VisualTreeAsset", kClassID_NovaScript},
    {11997, "StyleSheet", kClassID_NovaScript},
    {11998, "DeveloperConsole", kClassID_NovaScript},
    {12001, "GUISkin", kClassID_NovaScript},
    {13312, "Tile", kClassID_NovaScript},
    {13313, "TileBase", kClassID_NovaScript},
    {17000, "internalskinning.compute", kUnregisteredClass},
};
// Adding or removing a row needs this count changed with it, so a row lost by accident stops the
// build.
static_assert(std::size(kRows) == 74);

// The one ordering shared by the sort and the search; if they differed, the binary search would
// miss entries. The class id decides only between equal names. The key comes as loose values so
// that a lookup need not build an entry.
bool EntryLess(const BuiltinResourceEntry& a, const char* name, int32_t classID)
{
    int c = strcmp(a.name, name);
    return c != 0 ? c < 0 : a.classID < classID;
}
} // namespace

// Appends without restoring the order; the entry can be found reliably once Sort has run.
InstanceID BuiltinResourceTable::Register(int64_t localID, const char* name, int32_t classID)
{
    BuiltinResourceEntry entry;
    entry.name = name;
    entry.classID = classID;
    entry.type = classID == kUnregisteredClass ? nullptr : TypeRegistry::FindOrPlaceholderByClassID(classID);
    entry.localID = localID;
    entry.instanceID = GetPersistentManager().InstanceIDForPathAndLocalID(kResourcePath, localID);
    m_Entries.push_back(entry);
    return entry.instanceID;
}

void BuiltinResourceTable::Sort()
{
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b)
              { return EntryLess(a, b.name, b.classID); });
}

void BuiltinResourceTable::RegisterAll()
{
    // DestroyAll leaves this flag set, which is why a Find after shut-down logs an error instead
    // of staying silent.
    m_Initialized = true;
    m_Entries.reserve(std::size(kRows));
    // Earlier entries are not cleared first, so a second call without DestroyAll in between would
    // enter the rows twice.
    for (const Row& row : kRows)
        Register(row.localID, row.name, row.classID);
    Sort();
}

const BuiltinResourceEntry* BuiltinResourceTable::Lookup(const TypeRecord* type, const char* name) const
{
    if (type == nullptr || name == nullptr)
        return nullptr;
    // The match is on the exact class id: asking with a base class of the stored class finds
    // nothing.
    const int32_t classID = type->classID;
    // The 0 is a dummy search value that the lambda ignores; the real key is the captured name and
    // class id.
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), 0,
                               [&](const BuiltinResourceEntry& e, int) { return EntryLess(e, name, classID); });
    // The search stops at the first entry not less than the key, which need not be the key itself.
    // "Cube.fbx" asked for as a font stops at the mesh of that name or at a later entry, depending
    // on the class ids, and is rejected here.
    if (it == m_Entries.end() || it->classID != classID || strcmp(it->name, name) != 0)
        return nullptr;
    return &*it;
}

InstanceID BuiltinResourceTable::FindInstanceID(const TypeRecord* type, const char* name) const
{
    const BuiltinResourceEntry* entry = Lookup(type, name);
    return entry ? entry->instanceID : 0;
}

Object* BuiltinResourceTable::Find(const TypeRecord* type, const char* name) const
{
    // A null name returns without a message. A null type on a filled table gets id 0 from the
    // lookup and is reported as a missing resource.
    if (name == nullptr)
        return nullptr;
    // "Soft.psd" is asked for by code that may run before the table is
    // filled; it alone reports its absence then.
    if (!m_Initialized && strcmp(name, "Soft.psd") != 0)
        return nullptr;
    const InstanceID id = FindInstanceID(type, name);
    Object* object = id ? PPtrToObject(id) : nullptr;
    // The class of the object itself is tested, not that of the table row, so a file holding
    // something else under this id is reported too.
    if (object && object->IsDerivedFrom(type))
        return object;
    ErrorString((core::string("The resource ") + name + " could not be loaded from the resource file!").c_str());
    return nullptr;
}

void BuiltinResourceTable::DestroyAll()
{
    // The entries supply the ids, so they are cleared only after the loop. Ids that give no loaded
    // object are skipped.
    for (const BuiltinResourceEntry& entry : m_Entries)
        if (Object* object = InstanceIDToLoadedObject(entry.instanceID))
            Object::DestroyObject(object);
    m_Entries.clear();
}

BuiltinResourceTable* GetBuiltinResourceTable()
{
    return s_Table;
}

void CreateBuiltinResourceTable()
{
    // A repeated call keeps the existing table and its entries.
    if (s_Table == nullptr)
        s_Table = NewWithLabel(BuiltinResourceTable, kMemResource);
}

void DestroyBuiltinResourceTable()
{
    // This frees the table alone; destroying the resource objects is the work of DestroyAll, which
    // needs the entries and so has to come first.
    DeleteWithLabel(s_Table, kMemResource);
    s_Table = nullptr;
}
