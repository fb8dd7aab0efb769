/*
 * Pairs a native behaviour with a managed ScriptProbe and logs what the script does as text
 * events. MakeScriptHost builds the pair, the bridge then calls the probe's methods or steps its
 * coroutines, and TakeScriptEvents returns the events so far as one string. HostOf is how the
 * bridge gets from a component to the coroutine list inside its behaviour. The test environment
 * calls RegisterScriptHostFixture before the type indices are built and InstallScriptHostFixture
 * once the runtime is up.
 */
#include "tests/Runtime/Nova/ScriptHostFixture.h"

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/messages/InvokeEntryPoints.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Exception.h"
#include "core/coroutines/YieldInstruction.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

ORVEX_DEFINE_OBJECT_CLASS(ScriptHostBehaviour, "ScriptHostBehaviour", "", 951, false, false)

namespace novatests
{
namespace
{
void Record(const std::string& event)
{
    ScriptEvents().push_back(event);
}

template <class T> std::string Text(T v)
{
    std::string s = std::to_string(v);
    // Trim a float's trailing zeros so the tables read naturally.
    if (s.find('.') != std::string::npos)
    {
        // "1.500000" becomes "1.5", and "2.000000" becomes "2." and then loses the point below.
        // Integers have no point and skip this, so 100 keeps its zeros.
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

// The result points into the behaviour and is good only as long as that lives. Null means the
// component hosts no coroutines.
CoroutineList* HostOf(Orvex::Component* component)
{
    if (auto* b = dynamic_object_cast<ScriptHostBehaviour>(component))
        return &b->coroutines;
    return nullptr;
}
} // namespace

std::vector<std::string>& ScriptEvents()
{
    static std::vector<std::string> events;
    return events;
}

// Joins the events with single spaces, as in "NoArg TakesInt:5", and empties the list, so each
// call reports only what happened since the last one. No events give an empty string.
std::string TakeScriptEvents()
{
    std::string all;
    for (const std::string& e : ScriptEvents())
        all += (all.empty() ? "" : " ") + e;
    ScriptEvents().clear();
    return all;
}

void ScriptProbe::NoArg()
{
    Record("NoArg");
}
void ScriptProbe::TakesInt(int32_t v)
{
    Record("TakesInt:" + Text(v));
}
void ScriptProbe::TakesFloat(float v)
{
    Record("TakesFloat:" + Text(v));
}
void ScriptProbe::TakesDouble(double v)
{
    Record("TakesDouble:" + Text(v));
}
void ScriptProbe::TakesLong(int64_t v)
{
    Record("TakesLong:" + Text(v));
}
// Needs a non-null string, unlike the object variants below, which record "null".
void ScriptProbe::TakesString(Ref<System::String> s)
{
    Record("TakesString:" + s->ToUtf8());
}
void ScriptProbe::TakesObject(Ref<System::Object> o)
{
    Record(std::string("TakesObject:") + (o.get() ? "set" : "null"));
}
void ScriptProbe::TakesWrapper(Ref<OrvexEngine::Object> o)
{
    Record(std::string("TakesWrapper:") + (o.get() ? "set" : "null"));
}
void ScriptProbe::TwoParams(int32_t, int32_t)
{
    Record("TwoParams");
}
void ScriptProbe::Throws()
{
    zaltro::Throw<System::InvalidOperationException>(u"script failed");
}
void ScriptProbe::DestroysItsGameObject()
{
    // Recorded first, because the next lines destroy the game object that carries this script's
    // own behaviour.
    Record("DestroysItsGameObject");
    // m_CachedPtr leads back to the native behaviour that the script was bound to.
    auto* behaviour = reinterpret_cast<ScriptHostBehaviour*>(m_CachedPtr);
    DestroyObjectWithChecks(behaviour->GetGameObjectPtr());
}
void ScriptProbe::Tick()
{
    ++ticks;
    Record("Tick");
}

// Nothing is recorded before the yield, so the event appears only once the wait is over. The other
// Wait methods follow the same pattern.
zaltro::Iterator ScriptProbe::WaitNull()
{
    co_yield nullptr;
    Record("WaitNull");
}

zaltro::Iterator ScriptProbe::WaitSeconds(float seconds)
{
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(seconds);
    Record("WaitSeconds");
}

zaltro::Iterator ScriptProbe::WaitFixed()
{
    co_yield zaltro::New<OrvexEngine::WaitForFixedUpdate>();
    Record("WaitFixed");
}

zaltro::Iterator ScriptProbe::WaitEndOfFrame()
{
    co_yield zaltro::New<OrvexEngine::WaitForEndOfFrame>();
    Record("WaitEndOfFrame");
}

// Finishes within its first step and never waits.
zaltro::Iterator ScriptProbe::Ends()
{
    Record("Ends");
    co_return;
}

zaltro::Iterator ScriptProbe::ThrowsAtFirstStep()
{
    zaltro::Throw<System::InvalidOperationException>(u"first step failed");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the plain call instead of the iterator's first step.
    co_return;
}

// The first step succeeds, so the exception comes out of a later resume, not out of starting the
// coroutine.
zaltro::Iterator ScriptProbe::ThrowsAfterWait()
{
    co_yield nullptr;
    zaltro::Throw<System::InvalidOperationException>(u"later step failed");
}

zaltro::Iterator ScriptProbe::Outer()
{
    Record("Outer:start");
    // Yields a whole iterator. If the runner finishes it before resuming this one, the events read
    // "Outer:start Inner:1 Inner:end Outer:resumed".
    co_yield Inner();
    Record("Outer:resumed");
}

zaltro::Iterator ScriptProbe::Inner()
{
    co_yield nullptr;
    Record("Inner:1");
    co_yield nullptr;
    Record("Inner:end");
}

zaltro::Iterator ScriptProbe::WaitFor(Ref<OrvexEngine::Coroutine> other)
{
    co_yield other;
    Record("WaitFor");
}

zaltro::Iterator ScriptProbe::WaitAsync(Ref<OrvexEngine::AsyncOperation> op)
{
    co_yield op;
    Record("WaitAsync");
}

// Each event follows its wait, so Counts(3) needs four steps: the first records nothing, and the
// next three record 1, 2 and 3. With 0 or less it ends at once without an event.
zaltro::Iterator ScriptProbe::Counts(int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
    {
        co_yield nullptr;
        Record("Counts:" + Text(i + 1));
    }
}

// Waits on the argument if it is a coroutine; any other object means a fixed sleep of five
// seconds.
zaltro::Iterator ScriptProbe::Sleeps(Ref<System::Object> what)
{
    if (zaltro::IsInst<OrvexEngine::Coroutine>(what).get() != nullptr)
        co_yield what;
    else
        co_yield zaltro::New<OrvexEngine::WaitForSeconds>(5.0f);
    Record("Sleeps");
}

ScriptHost MakeScriptHost(const char* name)
{
    ScriptHost h;
    // The component names end with nullptr, which closes the variable argument list.
    h.gameObject = CreateGameObject(name, "Transform", "ScriptHostBehaviour", nullptr);
    h.behaviour = h.gameObject->QueryComponent<ScriptHostBehaviour>();
    ScriptingObjectPtr instance = ScriptingObjectNew(ScriptProbe::StaticClass());
    // The downcast holds because the instance was created from ScriptProbe's own class one line
    // earlier.
    h.script = static_cast<ScriptProbe*>(BindScriptingObject(instance, h.behaviour));
    // The IDs are copied now so that a test can still ask about both objects after they are
    // destroyed, when the pointers no longer serve.
    h.behaviourID = h.behaviour->GetInstanceID();
    h.gameObjectID = h.gameObject->GetInstanceID();
    return h;
}

// Adds a further host to an existing game object, with a script class of the caller's choice. Only
// the native behaviour is returned.
ScriptHostBehaviour* AddScriptHost(GameObject& gameObject, zaltro::Class* scriptClass)
{
    auto* b = static_cast<ScriptHostBehaviour*>(
        AddComponent(gameObject, &ScriptHostBehaviour::s_TypeRecord, nullptr, nullptr));
    BindScriptingObject(ScriptingObjectNew(scriptClass), b);
    return b;
}

void RegisterScriptHostFixture()
{
    TypeRegistry::RegisterType({&ScriptHostBehaviour::s_TypeRecord});
}

// From here on the bridge asks HostOf for a component's coroutine list.
void InstallScriptHostFixture()
{
    SetScriptHostQuery(&HostOf);
}
} // namespace novatests

using novatests::ScriptProbe;

ZALTRO_CLASS(ScriptProbe, "NovaTests", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Object>();
    c.Field("ticks", &ScriptProbe::ticks);
    c.Method<&ScriptProbe::NoArg>("NoArg");
    c.Method<&ScriptProbe::TakesInt>("TakesInt");
    c.Method<&ScriptProbe::TakesFloat>("TakesFloat");
    c.Method<&ScriptProbe::TakesDouble>("TakesDouble");
    c.Method<&ScriptProbe::TakesLong>("TakesLong");
    c.Method<&ScriptProbe::TakesString>("TakesString");
    c.Method<&ScriptProbe::TakesObject>("TakesObject");
    c.Method<&ScriptProbe::TakesWrapper>("TakesWrapper");
    c.Method<&ScriptProbe::TwoParams>("TwoParams");
    c.Method<&ScriptProbe::Throws>("Throws");
    c.Method<&ScriptProbe::DestroysItsGameObject>("DestroysItsGameObject");
    // The only method marked private here, so reaching it by name takes a lookup that includes
    // non-public methods.
    c.Method<&ScriptProbe::Tick>("Tick").Private();
    c.Method<&ScriptProbe::WaitNull>("WaitNull");
    c.Method<&ScriptProbe::WaitSeconds>("WaitSeconds");
    c.Method<&ScriptProbe::WaitFixed>("WaitFixed");
    c.Method<&ScriptProbe::WaitEndOfFrame>("WaitEndOfFrame");
    c.Method<&ScriptProbe::Ends>("Ends");
    c.Method<&ScriptProbe::ThrowsAtFirstStep>("ThrowsAtFirstStep");
    c.Method<&ScriptProbe::ThrowsAfterWait>("ThrowsAfterWait");
    c.Method<&ScriptProbe::Outer>("Outer");
    c.Method<&ScriptProbe::Inner>("Inner");
    c.Method<&ScriptProbe::WaitFor>("WaitFor");
    c.Method<&ScriptProbe::WaitAsync>("WaitAsync");
    c.Method<&ScriptProbe::Counts>("Counts");
    c.Method<&ScriptProbe::Sleeps>("Sleeps");
}

// Implemented by two classes on separate branches: DerivedProbe below ScriptProbe, and
// MarkedBehaviourWrapper directly below OrvexEngine::Object.
ZALTRO_INTERFACE(novatests::IMarked, "NovaTests", "IMarked", "NovaTests.dll")
{
    c.Method<&novatests::IMarked::Mark>("Mark").Virtual().Abstract();
}

ZALTRO_CLASS_NAMED(novatests::DerivedProbe, "NovaTests", "DerivedProbe", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    // The probe's methods are inherited, so only Mark is registered here.
    c.Base<ScriptProbe>();
    c.Implements<novatests::IMarked>();
    c.Method<&novatests::DerivedProbe::Mark>("Mark").Virtual();
}

ZALTRO_CLASS_NAMED(novatests::MarkedBehaviourWrapper, "NovaTests", "MarkedBehaviourWrapper", "NovaTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Object>();
    c.Implements<novatests::IMarked>();
    c.Method<&novatests::MarkedBehaviourWrapper::Mark>("Mark").Virtual();
}
