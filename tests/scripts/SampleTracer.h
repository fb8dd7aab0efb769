#pragma once
// A script behaviour of the sample bundle's first scene that exists only for
// the end-to-end tests: it prints one line per callback it receives (its
// first few updates only), prefixed with its stored label, so that a test
// reading the player's output sees the order of Awake, Start and Update, and
// when a coroutine's wait and an Invoke came due, counted in updates.

#include "core/objects/Component.h"
#include "zaltro/iterator.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace SampleScripts
{
class SampleTracer : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SampleTracer)
public:
    Ref<System::String> label; // stored with the scene
    int32_t updates;

    void Awake();
    void Start();
    void Update();
    // Started from Start: waits a tenth of a second of game time.
    zaltro::Iterator WaitAndTrace();
    // Invoked by name from Start after a twentieth of a second.
    void Invoked();

private:
    void Trace(const char* what);
};
} // namespace SampleScripts
