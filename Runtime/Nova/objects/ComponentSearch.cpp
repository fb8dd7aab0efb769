/*
 * Finds components of a managed type on a game object, below it or above it, and returns managed
 * wrappers. The requested class is first sorted into engine type, script class or interface, which
 * fixes how components are compared with it. A Search then walks the game objects and gathers
 * native pointers; wrappers are made only afterwards, for a single result, a new array or a list
 * the caller supplied. FindComponentOfTypeFast answers for one object and leaves everything but
 * engine types to the general search.
 */
#include "Runtime/Nova/objects/ComponentSearch.h"

#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/messages/InvokeEntryPoints.h"
#include "Runtime/Nova/messages/ScriptMessages.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"

namespace
{
enum class TypeKind
{
    kEngine,
    kScript,
    kInterface,
};

struct Classified
{
    // Selects the comparison in Matches; engineType is set for kEngine and null for the other two.
    TypeKind kind;
    ScriptingClassPtr klass;
    const TypeRecord* engineType;
};

Classified Classify(ScriptingClassPtr klass)
{
    // No engine type stands for an interface: skip the walk over every type
    // (layout queries ask by interface for each element, many times a frame).
    if (ScriptingClassIsInterface(klass))
        return {TypeKind::kInterface, klass, nullptr};
    // Comes before the script case, because a class that stands for an engine type is matched by
    // its type record and needs no script instance.
    if (const TypeRecord* engine = FindNativeTypeForScriptClass(klass))
        return {TypeKind::kEngine, klass, engine};
    // A generic parameter has no class record of its own here; it is treated
    // as an interface, matched by assignability.
    if (ScriptingClassIsInterface(klass) || ScriptingClassIsGenericDefinition(klass))
        return {TypeKind::kInterface, klass, nullptr};
    return {TypeKind::kScript, klass, nullptr};
}

// The managed class a component stands for: its script's for a script host,
// else the one recorded for its engine type.
ScriptingClassPtr ScriptClassOf(Orvex::Component* component, bool* isScriptHost)
{
    if (CoroutineList* host = GetScriptHost(component))
    {
        *isScriptHost = true;
        ScriptingObjectPtr instance = GetScriptInstance(*host);
        // A host without a live instance has no class, so script and interface searches pass it
        // over. An engine-type search can still find it, as that looks at the type record alone.
        return instance ? ScriptingObjectGetClass(instance) : nullptr;
    }
    *isScriptHost = false;
    return GetScriptClassForNativeType(component->GetTypeRecord());
}

bool Matches(const Classified& c, Orvex::Component* component)
{
    switch (c.kind)
    {
    case TypeKind::kEngine:
        return component->IsDerivedFrom(c.engineType);
    case TypeKind::kScript:
    {
        bool scriptHost = false;
        ScriptingClassPtr klass = ScriptClassOf(component, &scriptHost);
        // A component that hosts no script is refused here, whatever class is recorded for its
        // engine type.
        return scriptHost && klass && (klass == c.klass || ScriptingClassHasParent(klass, c.klass));
    }
    case TypeKind::kInterface:
    {
        bool scriptHost = false;
        ScriptingClassPtr klass = ScriptClassOf(component, &scriptHost);
        // Both kinds of component can answer an interface: a script through its own class, an
        // engine component through the class recorded for its type.
        return klass && (klass == c.klass || ScriptingClassIsSubclassOf(klass, c.klass));
    }
    }
    return false;
}

// The components found: a game object holds a handful, kept in place; more
// spill to the temporary heap.
class ComponentResults
{
public:
    // The first 16 go in place. The 17th copies those 16 to the spill and is appended there, so
    // from then on the spill holds the complete list and an index means the same in both.
    void push_back(Orvex::Component* c)
    {
        if (m_Count < kInline)
            m_Inline[m_Count] = c;
        else
        {
            if (m_Count == kInline)
                m_Spill.assign(m_Inline, m_Inline + kInline);
            m_Spill.push_back(c);
        }
        ++m_Count;
    }
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    // The count tells which storage is current. It must match the switch in push_back: 16 results
    // are still read in place, 17 from the spill.
    Orvex::Component* operator[](size_t i) const { return m_Count <= kInline ? m_Inline[i] : m_Spill[i]; }

private:
    static constexpr size_t kInline = 16;
    Orvex::Component* m_Inline[kInline];
    size_t m_Count = 0;
    dynamic_array<Orvex::Component*> m_Spill{kMemTempAlloc};
};

class Search
{
public:
    // With single set, the walk stops at the first match.
    Search(const Classified& c, bool single) : m_Type(c), m_Single(single) {}

    // False once a single result has been found.
    bool Visit(GameObject& go)
    {
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
        {
            Orvex::Component* component = go.GetComponentAtIndex(i);
            if (!Matches(m_Type, component))
                continue;
            results.push_back(component);
            if (m_Single)
                return false;
        }
        return true;
    }

    // Goes depth first: the object itself, then its children in order, each with its whole
    // subtree. False travels up through the recursion and ends the walk at all levels.
    bool VisitDown(GameObject& go, bool includeInactive)
    {
        // The starting object is searched even when it is inactive; the filter below applies to
        // children.
        if (!Visit(go))
            return false;
        Transform* t = go.GetTransformPtr();
        if (t == nullptr)
            return true;
        for (size_t i = 0; i < t->GetChildrenCount(); ++i)
        {
            GameObject* child = t->GetChild(i).GetGameObjectPtr();
            // The child's own flag is enough for a walk from above. Skipping an inactive child
            // skips its subtree too, even children that are active themselves.
            if (child == nullptr || !(child->IsSelfActive() || includeInactive))
                continue;
            if (!VisitDown(*child, includeInactive))
                return false;
        }
        return true;
    }

    void VisitUp(GameObject& go, bool includeInactive)
    {
        for (GameObject* at = &go; at;)
        {
            // Here the filter also covers the starting object, and it uses the full active state.
            // An inactive object is just passed over; the climb goes on to its parent.
            if ((at->IsActive() || includeInactive) && !Visit(*at))
                return;
            Transform* t = at->GetTransformPtr();
            Transform* parent = t ? t->GetParent() : nullptr;
            // A missing transform, parent or parent's game object ends the climb.
            at = parent ? parent->GetGameObjectPtr() : nullptr;
        }
    }

    ComponentResults results;

private:
    Classified m_Type;
    bool m_Single;
};

// The element type for arrays when the caller does not ask for the searched type itself. It falls
// back to Object if Component cannot be found, and may still be null.
ScriptingClassPtr ComponentElementClass()
{
    // The class handles resolved at start-up; a lookup by name otherwise (a
    // runtime started without them), which costs a search of the assemblies.
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    if (core.component != nullptr)
        return core.component;
    if (ScriptingClassPtr k = FindScriptingClass("OrvexEngine.CoreModule.dll", "OrvexEngine", "Component"))
        return k;
    return FindScriptingClass("OrvexEngine.CoreModule.dll", "OrvexEngine", "Object");
}

ScriptingArrayPtr NewWrapperArray(ScriptingClassPtr elementClass, const ComponentResults& results)
{
    // No results give an array of length zero, not null.
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(void*), results.size());
    for (size_t i = 0; i < results.size(); ++i)
        ScriptingArraySetRef(array, i, GetOrCreateScriptingWrapper(results[i]));
    return array;
}

template <class T> T* FieldAddress(ScriptingObjectPtr object, ScriptingFieldPtr field)
{
    // The field's offset is applied to the object's own address, so T must match the field's real
    // type; nothing checks it.
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

struct ListFields
{
    ScriptingClassPtr listClass;
    ScriptingFieldPtr items, size, version;
};

// A list class's fields, looked up by name once per thread for the class it
// last filled (callers fill lists of one class, frame after frame). Field
// records live as long as the runtime.
const ListFields& FieldsOfList(ScriptingClassPtr listClass)
{
    // One copy per thread, so lists can be filled on several threads without a lock.
    static thread_local ListFields last{};
    // The null test keeps the zeroed initial record from passing as a hit for a null class.
    if (last.listClass != listClass || listClass == nullptr)
    {
        ListFields found{listClass, GetListItemsField(listClass), ScriptingClassGetField(listClass, "_size"),
                         ScriptingClassGetField(listClass, "_version")};
        // Raised before the record is stored, so the remembered fields are complete whenever they
        // are reused.
        if (found.items == nullptr || found.size == nullptr || found.version == nullptr)
            RaiseArgumentException("The result list is not a generic list.");
        last = found;
    }
    return last;
}

// Writes straight into the list's private fields and does not call its methods. With 3 results and
// an existing array of 8, slots 0 to 2 get wrappers, 3 to 7 become null so that old objects are
// not kept alive, and the size is set to 3. Raising the version lets enumerators already running
// over the list notice the change.
void FillList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const ComponentResults& results)
{
    const ListFields& fields = FieldsOfList(ScriptingObjectGetClass(list));
    ScriptingFieldPtr itemsField = fields.items;
    ScriptingFieldPtr sizeField = fields.size;
    ScriptingFieldPtr versionField = fields.version;
    ScriptingArrayPtr* items = FieldAddress<ScriptingArrayPtr>(list, itemsField);
    const size_t n = results.size();
    // The array is replaced only when it is missing or too short. Its old contents need no
    // copying, as all slots are written below.
    if (*items == nullptr || static_cast<size_t>(ScriptingArrayGetLength(*items)) < n)
        *items = ScriptingArrayNew(elementClass, sizeof(void*), n);
    const size_t length = static_cast<size_t>(ScriptingArrayGetLength(*items));
    for (size_t i = 0; i < length; ++i)
        ScriptingArraySetRef(*items, i, i < n ? GetOrCreateScriptingWrapper(results[i]) : nullptr);
    *FieldAddress<int32_t>(list, sizeField) = static_cast<int32_t>(n);
    *FieldAddress<int32_t>(list, versionField) += 1;
}
} // namespace

ScriptingObjectPtr FindComponentsOfType(const ComponentQuery& query)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(query.type);
    if (query.type == nullptr || klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    // Returns before any result is made, so a supplied list keeps its old contents.
    if (query.gameObject == nullptr)
        return nullptr;
    const Classified classified = Classify(klass);
    Search search(classified, query.singleResult != 0);
    // Without recursion the object's own components are searched whether or not it is active, and
    // the direction is ignored.
    if (!query.recursive)
        search.Visit(*query.gameObject);
    else if (query.upward)
        search.VisitUp(*query.gameObject, query.includeInactive != 0);
    else
        search.VisitDown(*query.gameObject, query.includeInactive != 0);

    // Handled before the list, so a single-result query leaves a supplied list untouched.
    if (query.singleResult)
        return search.results.empty() ? nullptr : GetOrCreateScriptingWrapper(search.results[0]);
    ScriptingClassPtr elementClass = query.elementClassIsType ? nullptr : ComponentElementClass();
    // The searched class serves as the element type when it was asked for, or when no common class
    // was found.
    if (elementClass == nullptr)
        elementClass = klass;
    if (query.resultList)
    {
        FillList(query.resultList, elementClass, search.results);
        // The results are in the caller's list; null here does not mean that nothing was found.
        return nullptr;
    }
    return reinterpret_cast<ScriptingObjectPtr>(NewWrapperArray(elementClass, search.results));
}

ScriptingObjectPtr FindComponentOfTypeFast(GameObject* gameObject, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (type == nullptr || klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    if (gameObject == nullptr)
        return nullptr;
    // An engine type can be asked of the game object directly, with no walk over its components
    // here. Script classes and interfaces go on to the general search.
    if (const TypeRecord* engine = FindNativeTypeForScriptClass(klass))
    {
        Orvex::Component* component = gameObject->QueryComponent(engine);
        return component ? GetOrCreateScriptingWrapper(component) : nullptr;
    }
    // The values are given by position, so they must follow the order of ComponentQuery's fields;
    // a field inserted there shifts the meaning of these.
    ComponentQuery query{gameObject, type, nullptr, 0, 1, 1, 0, 1};
    return FindComponentsOfType(query);
}
