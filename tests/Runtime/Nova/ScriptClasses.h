#pragma once
// Script classes of the bridge's tests: behaviours that record their
// callbacks, and classes whose callbacks have the wrong signatures.

#include <string>
#include <vector>

#include "System/Collections/IEnumerator.h"
#include "core/objects/Component.h"
#include "graphics/Renderer.h"
#include "zaltro/register.h"

namespace novatests
{
// Every callback a recording behaviour received, "Name" per call.
std::vector<std::string>& Calls();

class Recorder : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Recorder)
public:
    int32_t health;
    void Awake() { Calls().push_back("Awake"); }
    void OnEnable() { Calls().push_back("OnEnable"); }
    void Start() { Calls().push_back("Start"); }
    void Update() { Calls().push_back("Update"); }
    void LateUpdate() { Calls().push_back("LateUpdate"); }
    void FixedUpdate() { Calls().push_back("FixedUpdate"); }
    void OnDisable() { Calls().push_back("OnDisable"); }
    void OnDestroy() { Calls().push_back("OnDestroy"); }
};

// Awake raises: the behaviour is disabled and never starts.
class FailingAwake : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(FailingAwake)
public:
    void Awake();
    void OnEnable() { Calls().push_back("OnEnable"); }
    void Start() { Calls().push_back("Start"); }
    void OnDisable() { Calls().push_back("OnDisable"); }
};

// Start written as a coroutine; Update hides the base class's.
class CoroutineStart : public Recorder
{
    ZALTRO_DECLARE(CoroutineStart)
public:
    Ref<System::Collections::IEnumerator> Start() { return nullptr; }
    void Update() { Calls().push_back("DerivedUpdate"); }
};

// Callbacks the engine cannot call.
class WrongSignatures : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(WrongSignatures)
public:
    Ref<System::Collections::IEnumerator> Update() { return nullptr; }
    void LateUpdate(int32_t) {}
    void OnRenderImage(Ref<System::Object>) {}
    void OnTransformParentChanged(int32_t, int32_t) {}
    void OnTransformChildrenChanged(int32_t) {}
    static void FixedUpdate() {}
};

// OnRenderImage, as each of the four combinations of the image-effect
// attributes declares it; it records the wrappers it was handed.
class ImageFilterScript : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ImageFilterScript)
public:
    void Start() { Calls().push_back("Start"); }
    void OnRenderImage(Ref<OrvexEngine::RenderTexture> source, Ref<OrvexEngine::RenderTexture> destination);
    static System::Object* s_Source;
    static System::Object* s_Destination;
};
class OpaqueImageFilter : public ImageFilterScript
{
    ZALTRO_DECLARE(OpaqueImageFilter)
};
class LDRImageFilter : public ImageFilterScript
{
    ZALTRO_DECLARE(LDRImageFilter)
};
class OpaqueLDRImageFilter : public ImageFilterScript
{
    ZALTRO_DECLARE(OpaqueLDRImageFilter)
};

// Draws after each camera's scene; the test's hook runs inside the call.
class RenderObjectScript : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(RenderObjectScript)
public:
    void Start() { Calls().push_back("Start"); }
    void OnRenderObject();
    static void (*s_During)(System::Object* self);
};

// Native messages: one without an argument and one with a number.
class MessageListener : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MessageListener)
public:
    void OnTransformParentChanged() { Calls().push_back("ParentChanged"); }
    void OnLevelWasLoaded(int32_t level) { Calls().push_back("Level " + std::to_string(level)); }
};

class AbstractScript : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(AbstractScript)
};

class PlainClass : public System::Object
{
    ZALTRO_DECLARE(PlainClass)
};

class Settings : public OrvexEngine::ScriptableObject
{
    ZALTRO_DECLARE(Settings)
};

// Script objects that record their disable callbacks, "<name> <tag>", the
// tag numbering the instances in the order of their Awake.
class DisableRecorder : public OrvexEngine::ScriptableObject
{
    ZALTRO_DECLARE(DisableRecorder)
public:
    int32_t tag;
    static int32_t s_Count;
    void Awake() { tag = ++s_Count; }
    void OnDisable() { Calls().push_back("Disable " + std::to_string(tag)); }
};
class EarlyDisableRecorder : public DisableRecorder
{
    ZALTRO_DECLARE(EarlyDisableRecorder)
public:
    void OnDisable() { Calls().push_back("Early " + std::to_string(tag)); }
};
} // namespace novatests
