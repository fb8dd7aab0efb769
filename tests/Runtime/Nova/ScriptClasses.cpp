/*
 * Holds the longer callbacks of the test scripts and registers each script class with its base,
 * fields and methods. Most callbacks append a word to the single list behind Calls(), so a test
 * drives the engine and then compares the order of the words. Static members carry what a word
 * cannot: the textures' wrappers, a hook to run during rendering and a counter that numbers
 * instances. The list and these statics outlive a test and nothing here resets them, so each test
 * has to start from a known state.
 */
#include "tests/Runtime/Nova/ScriptClasses.h"

#include "System/Exception.h"
#include "core/objects/MarkerAttributes.h"
#include "zaltro/exception.h"

namespace novatests
{
// Returns the live list, so a test clears it through the same reference.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// These keep the arguments of the latest call only. Null means no call yet or a null argument; the
// entry in Calls() tells the two apart.
System::Object* ImageFilterScript::s_Source = nullptr;
System::Object* ImageFilterScript::s_Destination = nullptr;

void ImageFilterScript::OnRenderImage(Ref<OrvexEngine::RenderTexture> source,
                                      Ref<OrvexEngine::RenderTexture> destination)
{
    Calls().push_back("OnRenderImage");
    s_Source = reinterpret_cast<System::Object*>(source.get());
    s_Destination = reinterpret_cast<System::Object*>(destination.get());
}

// While null, OnRenderObject only records. A test that sets the hook should set it back, as it
// applies to all instances.
void (*RenderObjectScript::s_During)(System::Object* self) = nullptr;

void RenderObjectScript::OnRenderObject()
{
    // Recorded before the hook runs, so whatever the hook adds to the list comes after this entry.
    Calls().push_back("OnRenderObject");
    if (s_During)
        s_During(reinterpret_cast<System::Object*>(this));
}

void FailingAwake::Awake()
{
    // Recorded before the throw, so the list proves that Awake was reached although it failed.
    Calls().push_back("Awake");
    zaltro::Throw<System::InvalidOperationException>(u"awake failed");
}
} // namespace novatests

using namespace novatests;

ZALTRO_CLASS_NAMED(Recorder, "NovaTests", "Recorder", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("health", &Recorder::health);
    c.Method<&Recorder::Awake>("Awake");
    c.Method<&Recorder::OnEnable>("OnEnable");
    c.Method<&Recorder::Start>("Start");
    c.Method<&Recorder::Update>("Update");
    c.Method<&Recorder::LateUpdate>("LateUpdate");
    c.Method<&Recorder::FixedUpdate>("FixedUpdate");
    c.Method<&Recorder::OnDisable>("OnDisable");
    c.Method<&Recorder::OnDestroy>("OnDestroy");
}

ZALTRO_CLASS_NAMED(FailingAwake, "NovaTests", "FailingAwake", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&FailingAwake::Awake>("Awake");
    c.Method<&FailingAwake::OnEnable>("OnEnable");
    c.Method<&FailingAwake::Start>("Start");
    c.Method<&FailingAwake::OnDisable>("OnDisable");
}

// Start returns null and records nothing, while Update records "DerivedUpdate". The other
// callbacks come from Recorder, so Awake still records "Awake".
ZALTRO_CLASS_NAMED(CoroutineStart, "NovaTests", "CoroutineStart", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<Recorder>();
    c.Method<&CoroutineStart::Start>("Start");
    c.Method<&CoroutineStart::Update>("Update");
}

ZALTRO_CLASS_NAMED(ImageFilterScript, "NovaTests", "ImageFilterScript", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&ImageFilterScript::Start>("Start");
    c.Method<&ImageFilterScript::OnRenderImage>("OnRenderImage");
}

ZALTRO_CLASS_NAMED(OpaqueImageFilter, "NovaTests", "OpaqueImageFilter", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<ImageFilterScript>();
    // Registers the base class's function again under this class, which gives the attribute a
    // method of its own to sit on. The body stays shared, and the base's registration stays
    // without the attribute.
    c.Method<&ImageFilterScript::OnRenderImage>("OnRenderImage").Attr<OrvexEngine::ImageEffectOpaque>();
}

ZALTRO_CLASS_NAMED(LDRImageFilter, "NovaTests", "LDRImageFilter", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<ImageFilterScript>();
    c.Method<&ImageFilterScript::OnRenderImage>("OnRenderImage").Attr<OrvexEngine::ImageEffectTransformsToLDR>();
}

ZALTRO_CLASS_NAMED(OpaqueLDRImageFilter, "NovaTests", "OpaqueLDRImageFilter", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<ImageFilterScript>();
    c.Method<&ImageFilterScript::OnRenderImage>("OnRenderImage")
        .Attr<OrvexEngine::ImageEffectOpaque>()
        .Attr<OrvexEngine::ImageEffectTransformsToLDR>();
}

// Each entry misses the callback's shape in its own way: Update returns an enumerator, LateUpdate
// takes a number, OnRenderImage takes one argument instead of two, and FixedUpdate is static. The
// bodies record nothing, so a wrongful call would not show in Calls().
ZALTRO_CLASS_NAMED(WrongSignatures, "NovaTests", "WrongSignatures", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&WrongSignatures::Update>("Update");
    c.Method<&WrongSignatures::LateUpdate>("LateUpdate");
    c.Method<&WrongSignatures::OnRenderImage>("OnRenderImage");
    c.Method<&WrongSignatures::OnTransformParentChanged>("OnTransformParentChanged");
    c.Method<&WrongSignatures::OnTransformChildrenChanged>("OnTransformChildrenChanged");
    c.StaticMethod<&WrongSignatures::FixedUpdate>("FixedUpdate");
}

ZALTRO_CLASS_NAMED(MessageListener, "NovaTests", "MessageListener", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&MessageListener::OnTransformParentChanged>("OnTransformParentChanged");
    // Level 3 is recorded as "Level 3", so the entry also proves that the number arrived.
    c.Method<&MessageListener::OnLevelWasLoaded>("OnLevelWasLoaded");
}

// Abstract exists only in these attributes; the C++ class has no pure virtual method.
ZALTRO_CLASS_NAMED(AbstractScript, "NovaTests", "AbstractScript", "NovaTests.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    c.Base<OrvexEngine::NovaBehaviour>();
}

// Has no engine base, unlike the behaviours and script objects around it.
ZALTRO_CLASS_NAMED(PlainClass, "NovaTests", "PlainClass", "NovaTests.dll", zaltro::TypeAttr::Public) {}

ZALTRO_CLASS_NAMED(Settings, "NovaTests", "Settings", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::ScriptableObject>();
}

// Raised before use, so the first instance to wake gets tag 1. Tags keep climbing across tests
// unless a test sets this back to 0.
int32_t DisableRecorder::s_Count = 0;
ZALTRO_CLASS_NAMED(DisableRecorder, "NovaTests", "DisableRecorder", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::ScriptableObject>();
    c.Field("tag", &DisableRecorder::tag);
    c.Method<&DisableRecorder::Awake>("Awake");
    c.Method<&DisableRecorder::OnDisable>("OnDisable");
}

// Awake is inherited, so both classes draw from one counter. If a DisableRecorder wakes first and
// one of these second, disabling them in that order records "Disable 1" and "Early 2".
ZALTRO_CLASS_NAMED(EarlyDisableRecorder, "NovaTests", "EarlyDisableRecorder", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<DisableRecorder>();
    c.Method<&EarlyDisableRecorder::OnDisable>("OnDisable");
}

ZALTRO_CLASS_NAMED(RenderObjectScript, "NovaTests", "RenderObjectScript", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&RenderObjectScript::Start>("Start");
    c.Method<&RenderObjectScript::OnRenderObject>("OnRenderObject");
}
