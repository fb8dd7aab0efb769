#pragma once
// A minimal script host for the coroutine, message and Invoke tests: an engine
// behaviour with a coroutine list whose managed wrapper is a script instance,
// and the script class whose methods record what ran.

#include <string>
#include <vector>

#include "Runtime/Nova/coroutines/Coroutine.h"
#include "core/coroutines/AsyncOperation.h"
#include "core/coroutines/Coroutine.h"
#include "core/objects/Object.h"
#include "engine/objects/Behaviour.h"
#include "zaltro/iterator.h"

class GameObject;

class ScriptHostBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ScriptHostBehaviour, Behaviour)
public:
    ScriptHostBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), coroutines(this) {}
    CoroutineList coroutines;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

namespace novatests
{
// What the scripts did, in order.
std::vector<std::string>& ScriptEvents();
std::string TakeScriptEvents(); // joined by spaces, then cleared

class ScriptProbe : public OrvexEngine::Object
{
    ZALTRO_DECLARE(ScriptProbe)
public:
    int32_t ticks;

    // Messages.
    void NoArg();
    void TakesInt(int32_t v);
    void TakesFloat(float v);
    void TakesDouble(double v);
    void TakesLong(int64_t v);
    void TakesString(Ref<System::String> s);
    void TakesObject(Ref<System::Object> o);
    void TakesWrapper(Ref<OrvexEngine::Object> o);
    void TwoParams(int32_t a, int32_t b);
    void Throws();
    void DestroysItsGameObject();
    void Tick();

    // Coroutines; each records its name when it resumes after its wait.
    zaltro::Iterator WaitNull();
    zaltro::Iterator WaitSeconds(float seconds);
    zaltro::Iterator WaitFixed();
    zaltro::Iterator WaitEndOfFrame();
    zaltro::Iterator Ends();
    zaltro::Iterator ThrowsAtFirstStep();
    zaltro::Iterator ThrowsAfterWait();
    zaltro::Iterator Outer();
    zaltro::Iterator Inner();
    zaltro::Iterator WaitFor(Ref<OrvexEngine::Coroutine> other);
    zaltro::Iterator WaitAsync(Ref<OrvexEngine::AsyncOperation> op);
    zaltro::Iterator Counts(int32_t steps); // one step per frame, each recorded
    // Waits on a coroutine handle, or five seconds for anything else.
    zaltro::Iterator Sleeps(Ref<System::Object> what);
};

class IMarked
{
    ZALTRO_DECLARE(IMarked)
    virtual int32_t Mark() = 0;
};

class DerivedProbe : public ScriptProbe, public IMarked
{
    ZALTRO_DECLARE(DerivedProbe)
public:
    int32_t Mark() override { return 1; }
};

// The managed class of the plain test behaviour in the component searches.
class MarkedBehaviourWrapper : public OrvexEngine::Object, public IMarked
{
    ZALTRO_DECLARE(MarkedBehaviourWrapper)
public:
    int32_t Mark() override { return 2; }
};

struct ScriptHost
{
    GameObject* gameObject;
    ScriptHostBehaviour* behaviour;
    ScriptProbe* script;
    int32_t behaviourID;
    int32_t gameObjectID;
};
// A new active game object with a script host bound to a new ScriptProbe.
ScriptHost MakeScriptHost(const char* name = "host");
// A script host on an existing game object, with a script of the class.
ScriptHostBehaviour* AddScriptHost(GameObject& gameObject, zaltro::Class* scriptClass);
// Registers the fixture's engine type; call before the runtime type indices
// are built.
void RegisterScriptHostFixture();
// After the runtime has started.
void InstallScriptHostFixture();
} // namespace novatests
