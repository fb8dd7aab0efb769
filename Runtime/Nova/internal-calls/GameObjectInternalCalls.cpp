// Native side of the object, game-object, component and behaviour calls that
// go beyond names and destruction: cloning, creation, components by type,
// layers, tags, activity, finding by path and by tag, and the objects of a
// type.

#include <cstdio>
#include <cstring>

#include "Runtime/Nova/ModuleCallWrappers.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/objects/ComponentSearch.h"
#include "Runtime/Nova/objects/ScriptObjectHelpers.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/loading/RuntimeSceneManager.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/CloneObject.h"

namespace
{
// Carries out managed calls on objects, game objects, components and behaviours. A typical call
// turns the wrapper into its native object, narrows it to the needed type or raises, does the
// engine work and wraps the result. Adding a component is the longest path: it separates script
// classes from engine types, finds or makes the script asset, adds required components by calling
// back into itself, then builds and wakes the behaviour. Searches first collect native objects,
// then filter them and copy their wrappers into a managed array. RegisterGameObjectInternalCalls
// publishes the calls.
GameObject& GameObjectOf(ScriptingObjectPtr self)
{
    GameObject* go = dynamic_object_cast<GameObject>(GetNativeObjectOrThrow(&self));
    if (go == nullptr)
        RaiseNullReferenceException("%s", "");
    return *go;
}

// Same contract as GameObjectOf, for components: a live object of another kind raises a
// null-reference exception, so callers can use the result without testing it.
Orvex::Component& ComponentOf(ScriptingObjectPtr self)
{
    auto* component = dynamic_object_cast<Orvex::Component>(GetNativeObjectOrThrow(&self));
    if (component == nullptr)
        RaiseNullReferenceException("%s", "");
    return *component;
}

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr source)
{
    return GetOrCreateScriptingWrapper(InstantiateObject(GetNativeObjectOrThrow(&source)));
}

// The position and rotation arrive as addresses, not values, and are dereferenced without a test,
// so the managed side must pass two valid ones.
ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr source, const Vector3f* position,
                                                                   const Quaternionf* rotation)
{
    return GetOrCreateScriptingWrapper(InstantiateObject(GetNativeObjectOrThrow(&source), *position, *rotation));
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    // The managed enum is signed and the native flags are a bit set. The cast keeps the bits as
    // they are, so -1 sets all 32 of them.
    GetNativeObjectOrThrow(&self)->SetHideFlags(static_cast<uint32_t>(flags));
}

// Accepts a game object or one of its components and marks the whole game object. Unlike most
// calls here it does not raise for a wrapper without a native object; it just returns.
void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    Object* object = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(target));
    if (object == nullptr)
        return;
    GameObject* go = dynamic_object_cast<GameObject>(object);
    // For a component the cast above gave null, and its owner takes that place. The owner can
    // itself be null, which the next test catches.
    if (auto* component = dynamic_object_cast<Orvex::Component>(object))
        go = component->GetGameObjectPtr();
    if (go == nullptr || go->GetTransformPtr() == nullptr)
        return;
    // A child is refused with a warning and left unmarked. The warning carries the id of the
    // object that was passed in, which may be the component and not its game object.
    if (go->GetTransformPtr()->GetParent() != nullptr)
    {
        LogReport("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", 0, "", 0,
                  kLogModeScriptingWarning, object->GetInstanceID());
        return;
    }
    // Without a scene manager the request is dropped silently.
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        scenes->DontDestroyOnLoad(go);
}

} // namespace

// Wrappers of the live objects of a class, in ascending instance-id order.
// Modes: 0 every object that is not hidden; 1 as 0, but only active scene
// objects (a script object hosted without a game object passes); 2 every
// object, hidden ones included.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr type, int mode)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(RequireNonNull(type));
    if (klass == nullptr)
    {
        LogReport("FindAllObjectsOfType: Invalid Type", 0, "", 0, kLogModeScriptingError);
        return nullptr;
    }
    const TypeRecord* native = GetNativeTypeForScriptClass(klass);
    // Gives the native type that the search can ask the engine for. Several script classes can
    // share one native type, so this is a coarse first step and the managed class is checked
    // later.
    if (native == nullptr)
    {
        const CoreString message = CoreString("FindAllObjectsOfType: The type has to be derived from "
                                              "OrvexEngine.Object. Type is ") +
                                   ScriptingClassGetName(klass) + ".";
        LogReport(message.c_str(), 0, "", 0, kLogModeScriptingError);
        return nullptr;
    }
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindAllObjectsOfType(native, found, true);
    dynamic_array<ScriptingObjectPtr> matches(kMemTempAlloc);
    constexpr uint32_t kHidden = 4;
    for (Object* o : found)
    {
        // Tests a single bit, so other flags do not matter: flags 5 contain it and are skipped in
        // modes 0 and 1, while flags 1 pass. Mode 2 does not look at the flags.
        if (mode != 2 && (o->GetHideFlags() & kHidden) != 0)
            continue;
        if (mode == 1)
        {
            // Persistent objects are not part of a scene, so mode 1 leaves them out before looking
            // at activity.
            if (o->IsPersistent())
                continue;
            // Activity is asked of the game object itself, or of a component's owner. An object
            // that is neither has no activity to test and passes mode 1 at this point.
            if (auto* go = dynamic_object_cast<GameObject>(o))
            {
                if (!go->IsActive())
                    continue;
            }
            else if (auto* component = dynamic_object_cast<Orvex::Component>(o))
            {
                GameObject* owner = component->GetGameObjectPtr();
                auto* behaviour = dynamic_object_cast<NovaBehaviour>(o);
                // A behaviour without an owner would fail the activity test below. This lets it
                // through when its script kind is 1; a component of another sort without an owner
                // is dropped.
                const bool scriptObject = behaviour && owner == nullptr && behaviour->GetScriptKind() == 1;
                if (!scriptObject && (owner == nullptr || !owner->IsActive()))
                    continue;
            }
        }
        // The managed class is known through the wrapper, so one is obtained, and created if
        // needed, even for an object that the next test rejects.
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(o);
        // Separates classes that the native query cannot tell apart. If classes A and B both
        // derive from NovaBehaviour, a search for A also collects B's instances, and they are
        // dropped here.
        if (wrapper && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            matches.push_back(wrapper);
    }
    // Allocated after filtering, so the length is exact and no slot is left unfilled. A search
    // without matches returns an empty array; null is kept for an invalid type.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(void*), matches.size());
    for (size_t i = 0; i < matches.size(); ++i)
        ScriptingArraySetRef(array, i, matches[i]);
    return array;
}

namespace
{
// Managed searches are fixed to mode 1, so they do not return hidden, persistent or inactive
// objects.
ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, 1);
}

// The managed object exists first and is passed in to receive its native half. This is the reverse
// of the calls that create a native object and then ask for a wrapper.
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr wrapper, ScriptingStringPtr name)
{
    // The default name replaces a null one. An empty string is a given name and is used as it
    // stands.
    const CoreString text = name ? ScriptingStringToUTF8(name) : CoreString("New Game Object");
    GameObject* go = CreateGameObject(text.c_str(), "Transform", nullptr);
    // Creation may already have led to a wrapper for the new object. Binding a second one would
    // leave two managed objects for one native object, so the existing one is kept.
    if (go && wrapper && GetLiveScriptingWrapper(go) == nullptr)
        BindScriptingObject(wrapper, go);
}

// A new game object whose transform is a rect transform from the start: a
// plain transform cannot be swapped for one later.
void GameObject_Internal_CreateRectGameObject(ScriptingObjectPtr wrapper, ScriptingStringPtr name)
{
    const CoreString text = name ? ScriptingStringToUTF8(name) : CoreString("New Game Object");
    GameObject* go = CreateGameObject(text.c_str(), "RectTransform", nullptr);
    if (go && wrapper && GetLiveScriptingWrapper(go) == nullptr)
        BindScriptingObject(wrapper, go);
}

// The script asset of a class, made on the spot when the build has none.
NovaScript* ScriptForClass(ScriptingClassPtr klass)
{
    NovaManager* manager = GetNovaManagerIfLoaded();
    if (manager == nullptr)
        return nullptr;
    // The normal case: a known class reuses its asset, so its behaviours share one script.
    if (NovaScript* script = manager->FindScriptForClass(klass))
        return script;
    NovaScript* script = CreateObjectFromCode<NovaScript>();
    // The class is set before the script wakes, and the script is handed to the manager after
    // that, so a later lookup meets a complete asset and need not make another.
    script->InitFromClass(klass);
    script->AwakeAfterLoad(kAwakeCreatedFromCode);
    manager->AddScript(script->GetInstanceID());
    return script;
}

// A script behaviour gets its class before it wakes, so Awake reaches the script.
Orvex::Component* AddScriptBehaviour(GameObject& go, NovaScript& script, CoreString& error)
{
    if (go.IsDestroying())
    {
        error = "Can't add a script to a game object that is being destroyed.";
        return nullptr;
    }
    // Produced by type record instead of a constructor. The static cast below relies on the record
    // named here being NovaBehaviour's, and it leaves a null result null.
    Object* o = Object::ProduceFromFactory(&Orvex::Component::s_TypeRecord, &NovaBehaviour::s_TypeRecord, 0,
                                           kMemBaseObject, kCreateObjectDefault);
    auto* behaviour = static_cast<NovaBehaviour*>(o);
    if (behaviour == nullptr)
    {
        error = "Can't create a script behaviour.";
        return nullptr;
    }
    behaviour->Reset();
    // Attached before the script is set and before waking, so the behaviour already has its game
    // object when script code first runs.
    go.AddComponentInternal(behaviour);
    behaviour->ResetForNewComponent();
    behaviour->SetScriptObject(script.GetInstanceID(), &script, nullptr);
    behaviour->AwakeAfterLoad(kAwakeCreatedFromCode);
    // Comes after the script is set, since the messages an object can handle depend on the classes
    // of its components.
    go.UpdateSupportedMessages();
    MessageData added(&Orvex::Component::s_TypeRecord, behaviour);
    // Sent last, so receivers are told about a component that is attached, scripted and awake.
    go.SendNativeMessage(kDidAddComponent, added);
    return behaviour;
}

// Declared ahead because the two functions call each other: adding a component adds its
// requirements, and a requirement is added as a component.
ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type);

// The components a script class asks for on its game object (its own and its
// bases' attributes) are added first, each only when the object has none.
bool AddRequiredComponents(ScriptingObjectPtr self, GameObject& go, ScriptingClassPtr klass)
{
    ScriptingArrayPtr required = GetRequiredComponentTypes(klass);
    // A class without requirements gives a count of zero and goes straight to success.
    const int64_t count = ScriptingArrayGetLength(required);
    for (int64_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr type = *ScriptingArrayRefAddress(required, size_t(i));
        // Checked at each step and not once up front, so a type listed twice is added the first
        // time and found the second.
        if (type == nullptr || FindComponentOfTypeFast(&go, type) != nullptr)
            continue;
        // An object has one transform: a kind of transform asked for where
        // one already stands is left to the one there.
        ScriptingClassPtr needed = ScriptingClassFromSystemType(type);
        // The native type is looked up by class name. A script class normally has no record of
        // that name, so the transform test does not apply to it.
        const TypeRecord* native = needed ? TypeRegistry::FindByName(ScriptingClassGetName(needed), false) : nullptr;
        if (native && native->IsDerivedFrom(&Transform::s_TypeRecord) && go.QueryComponent(&Transform::s_TypeRecord))
            continue;
        // Goes through the full call, so a required component brings its own requirements with it
        // before it is added.
        if (GameObject_Internal_AddComponentWithType(self, type) == nullptr)
        {
            ScriptingClassPtr need = ScriptingClassFromSystemType(type);
            char text[512];
            std::snprintf(text, sizeof(text), "Adding component '%s' failed because it requires '%s'.",
                          ScriptingClassGetName(klass), need ? ScriptingClassGetName(need) : "(null)");
            LogReport(text, 0, "", 0, kLogModeLog, go.GetInstanceID());
            // What was added earlier in the loop stays. If a class needs X and then Y, and Y
            // fails, X remains on the object while the requested component is not added.
            return false;
        }
    }
    return true;
}

// Sorts the request into three cases: NovaBehaviour itself is refused, a class derived from it
// gets a script behaviour, and any other class must name an engine type. Except for a null or
// foreign self, which raises, failures return null.
ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    GameObject& go = GameObjectOf(self);
    // A null type skips the conversion and is reported together with a type that has no class.
    ScriptingClassPtr klass = type ? ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
    {
        LogReport("AddComponent asking for invalid type", 0, "", 0, kLogModeScriptingWarning, go.GetInstanceID());
        return nullptr;
    }
    const char* className = ScriptingClassGetName(klass);
    // Both name and namespace are compared, so a user class that is also called NovaBehaviour but
    // lives in another namespace is not refused here.
    const bool isNovaBehaviourItself = std::strcmp(className, "NovaBehaviour") == 0 &&
                                       std::strcmp(ScriptingClassGetNamespace(klass), "OrvexEngine") == 0;
    if (isNovaBehaviourItself)
    {
        LogReport("AddComponent with NovaBehaviour is not allowed. Create a class that derives from NovaBehaviour and "
                  "add it instead.",
                  0, "", 0, kLogModeError, go.GetInstanceID());
        return nullptr;
    }
    CoreString error;
    Orvex::Component* component = nullptr;
    ScriptingClassPtr scriptBase = GetScriptClassForNativeType(&NovaBehaviour::s_TypeRecord);
    if (scriptBase && ScriptingClassHasParent(klass, scriptBase))
    {
        // The script is resolved before the requirements are touched, so a class for which none
        // can be had leaves the game object unchanged.
        NovaScript* script = ScriptForClass(klass);
        if (script == nullptr)
            return nullptr;
        // Returns without another log entry, because AddRequiredComponents has already named the
        // component that could not be added.
        if (!AddRequiredComponents(self, go, klass))
            return nullptr;
        component = AddScriptBehaviour(go, *script, error);
    }
    else
    {
        // Engine types are matched by the bare class name; the namespace plays no part in this
        // lookup.
        const TypeRecord* native = TypeRegistry::FindByName(className, false);
        if (native == nullptr)
        {
            char text[512];
            std::snprintf(text, sizeof(text), "AddComponent asking for \"%s\" which is not a Orvex engine type.",
                          className);
            LogReport(text, 0, "", 0, kLogModeScriptingWarning, go.GetInstanceID());
            return nullptr;
        }
        component = AddComponent(go, native, nullptr, &error);
    }
    // Both branches meet here, and the text logged is whatever the failing one wrote to error.
    if (component == nullptr)
    {
        LogReport(error.c_str(), 0, "", 0, kLogModeLog, go.GetInstanceID());
        return nullptr;
    }
    return GetOrCreateScriptingWrapper(component);
}

// Takes the component at index 0 as the transform instead of searching by type. This depends on
// the transform being first in the list, so code that reorders components must keep it there.
ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    GameObject& go = GameObjectOf(self);
    return go.GetComponentCount() ? GetOrCreateScriptingWrapper(go.GetComponentAtIndex(0)) : nullptr;
}

int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return GameObjectOf(self).GetLayer();
}

void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer)
{
    GameObject& go = GameObjectOf(self);
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails, 32
    // fails, and 0 to 31 pass.
    if (static_cast<uint32_t>(layer) >= 32u)
    {
        LogReport("A game object can only be in one layer. The layer needs to be in the range [0...31]", 0, "", 0,
                  kLogModeError, go.GetInstanceID());
        return;
    }
    go.SetLayer(layer);
}

void GameObject_SetActive(ScriptingObjectPtr self, bool value)
{
    GameObjectOf(self).SetActive(value);
}

bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return GameObjectOf(self).IsSelfActive();
}

// Uses the same IsActive test that FindAllObjectsOfType applies in mode 1, whereas activeSelf
// reports the object's own setting.
bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return GameObjectOf(self).IsActive();
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    // The object stores a number and the tag manager supplies the text. A number with no text, or
    // with an empty one, raises instead of returning an empty string.
    const char* text = GetTagManager().TagToString(GameObjectOf(self).GetTag());
    if (text == nullptr || *text == 0)
        RaiseOrvexException("GameObject has undefined tag!");
    return ScriptingStringNew(text);
}

ScriptingArrayPtr GameObject_FindGameObjectsWithTag(ScriptingStringPtr tag)
{
    const CoreString text = ScriptingStringToUTF8(tag);
    if (tag == nullptr || text.empty())
        RaiseArgumentException("Tag: tag name is null or empty.");
    const int32_t id = GetTagManager().StringToTag(text.c_str());
    // Compared while the id is still signed; the cast to unsigned in the loop below would hide the
    // -1. An undefined tag is an error, while a defined tag that no object carries gives an empty
    // array.
    if (id == -1)
        RaiseOrvexException("Tag: %s is not defined.", text.c_str());
    dynamic_array<GameObject*> found(kMemTempAlloc);
    // Follows the links between tagged active objects, so inactive ones are not found. The list
    // mixes tags, hence the comparison. Native pointers alone are gathered here, and wrappers are
    // created after the walk, so that work does not happen in the middle of the list.
    for (GameObject* go = GetFirstTaggedActiveGameObject(); go; go = go->m_ActiveNext)
        if (go->GetTag() == static_cast<uint32_t>(id))
            found.push_back(go);
    ScriptingClassPtr klass = GetScriptClassForNativeType(&GameObject::s_TypeRecord);
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(void*), found.size());
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetRef(array, i, GetOrCreateScriptingWrapper(found[i]));
    return array;
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr name)
{
    // A null name is answered with null and not an exception, unlike the tag search above.
    if (name == nullptr)
        return nullptr;
    // The temporary string lasts until the whole expression is done, which keeps the path valid
    // while the search runs.
    return GetOrCreateScriptingWrapper(FindGameObjectByPath(ScriptingStringToUTF8(name).c_str()));
}

ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    Orvex::Component& component = ComponentOf(self);
    GameObject* go = component.GetGameObjectPtr();
    // A component can exist without a game object, as the script objects in FindAllObjectsOfType
    // do. Asking such a one for its transform raises, while get_gameObject below has no such test.
    if (go == nullptr)
        RaiseOrvexException("The component is not attached to any game object!");
    return go->GetComponentCount() ? GetOrCreateScriptingWrapper(go->GetComponentAtIndex(0)) : nullptr;
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(ComponentOf(self).GetGameObjectPtr());
}

// Narrower than ComponentOf: a component that is not a Behaviour has no enabled state and raises
// here.
Behaviour& BehaviourOf(ScriptingObjectPtr self)
{
    auto* behaviour = dynamic_object_cast<Behaviour>(GetNativeObjectOrThrow(&self));
    if (behaviour == nullptr)
        RaiseNullReferenceException("%s", "");
    return *behaviour;
}

bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return BehaviourOf(self).GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, bool value)
{
    BehaviourOf(self).SetEnabled(value != 0);
}

// Answered by whether the behaviour is currently added to its manager, not by combining the
// enabled flag with the owner's activity.
bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return BehaviourOf(self).IsAddedToManager();
}
// The managed instance already exists and gets its native object here. CreateInstanceFromType
// below starts from a type and returns the instance.
void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    CreateScriptableObjectForInstance(self);
}

ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type)
{
    // A null type is refused before creation starts, so the creating function receives a real type
    // object.
    return CreateScriptableObjectFromType(RequireNonNull(type), true);
}
} // namespace

// The functions are local to this source, so the addresses taken here are how the scripting
// runtime reaches them. The strings must match the managed class and method names exactly, and a
// new call stays unreachable from scripts until it has an entry here.
void RegisterGameObjectInternalCalls()
{
    RegisterInternalCall("OrvexEngine.ScriptableObject::Internal_CreateScriptableObject",
                         reinterpret_cast<const void*>(&ScriptableObject_Internal_CreateScriptableObject));
    RegisterInternalCall("OrvexEngine.ScriptableObject::CreateInstanceFromType",
                         reinterpret_cast<const void*>(&ScriptableObject_CreateInstanceFromType));
    RegisterInternalCall("OrvexEngine.Object::Internal_CloneSingle",
                         reinterpret_cast<const void*>(&Object_Internal_CloneSingle));
    RegisterInternalCall("OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                         reinterpret_cast<const void*>(&Object_INTERNAL_CALL_Internal_InstantiateSingle));
    RegisterInternalCall("OrvexEngine.Object::set_hideFlags", reinterpret_cast<const void*>(&Object_set_hideFlags));
    RegisterInternalCall("OrvexEngine.Object::DontDestroyOnLoad",
                         reinterpret_cast<const void*>(&Object_DontDestroyOnLoad));
    RegisterInternalCall("OrvexEngine.Object::FindObjectsOfType",
                         reinterpret_cast<const void*>(&Object_FindObjectsOfType));
    RegisterInternalCall("OrvexEngine.GameObject::Internal_CreateGameObject",
                         reinterpret_cast<const void*>(&GameObject_Internal_CreateGameObject));
    RegisterInternalCall("OrvexEngine.GameObject::Internal_CreateRectGameObject",
                         reinterpret_cast<const void*>(&GameObject_Internal_CreateRectGameObject));
    RegisterInternalCall("OrvexEngine.GameObject::Internal_AddComponentWithType",
                         reinterpret_cast<const void*>(&GameObject_Internal_AddComponentWithType));
    RegisterInternalCall("OrvexEngine.GameObject::get_transform",
                         reinterpret_cast<const void*>(&GameObject_get_transform));
    RegisterInternalCall("OrvexEngine.GameObject::get_layer", reinterpret_cast<const void*>(&GameObject_get_layer));
    RegisterInternalCall("OrvexEngine.GameObject::set_layer", reinterpret_cast<const void*>(&GameObject_set_layer));
    RegisterInternalCall("OrvexEngine.GameObject::SetActive", reinterpret_cast<const void*>(&GameObject_SetActive));
    RegisterInternalCall("OrvexEngine.GameObject::get_activeSelf",
                         reinterpret_cast<const void*>(&GameObject_get_activeSelf));
    RegisterInternalCall("OrvexEngine.GameObject::get_activeInHierarchy",
                         reinterpret_cast<const void*>(&GameObject_get_activeInHierarchy));
    RegisterInternalCall("OrvexEngine.GameObject::get_tag", reinterpret_cast<const void*>(&GameObject_get_tag));
    RegisterInternalCall("OrvexEngine.GameObject::FindGameObjectsWithTag",
                         reinterpret_cast<const void*>(&GameObject_FindGameObjectsWithTag));
    RegisterInternalCall("OrvexEngine.GameObject::Find", reinterpret_cast<const void*>(&GameObject_Find));
    RegisterInternalCall("OrvexEngine.Component::get_transform",
                         reinterpret_cast<const void*>(&Component_get_transform));
    RegisterInternalCall("OrvexEngine.Component::get_gameObject",
                         reinterpret_cast<const void*>(&Component_get_gameObject));
    RegisterInternalCall("OrvexEngine.Behaviour::get_enabled", reinterpret_cast<const void*>(&Behaviour_get_enabled));
    RegisterInternalCall("OrvexEngine.Behaviour::set_enabled", reinterpret_cast<const void*>(&Behaviour_set_enabled));
    RegisterInternalCall("OrvexEngine.Behaviour::get_isActiveAndEnabled",
                         reinterpret_cast<const void*>(&Behaviour_get_isActiveAndEnabled));
}
