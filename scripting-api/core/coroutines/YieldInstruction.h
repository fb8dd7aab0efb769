#pragma once
// The objects a coroutine yields to say when it wants to run again. They carry
// data only: the engine's scheduler recognises their classes and reads their
// fields. A custom instruction is itself an enumerator that the scheduler
// steps each frame until it stops waiting.

#include "System/Collections/IEnumerator.h"
#include "zaltro/object.h"

namespace OrvexEngine
{
class YieldInstruction : public System::Object
{
    ZALTRO_DECLARE(YieldInstruction)
public:
    void ctor() {}
};

// Resumes at the end of the frame, after rendering.
class WaitForEndOfFrame : public YieldInstruction
{
    ZALTRO_DECLARE(WaitForEndOfFrame)
public:
    void ctor() {}
};

// Resumes after the next fixed-rate update.
class WaitForFixedUpdate : public YieldInstruction
{
    ZALTRO_DECLARE(WaitForFixedUpdate)
public:
    void ctor() {}
};

// Resumes after this many seconds of scaled game time, never in the frame it
// was yielded in.
class WaitForSeconds : public YieldInstruction
{
    ZALTRO_DECLARE(WaitForSeconds)
public:
    float m_Seconds;

    // Stored as given: the scheduler reports values it cannot wait for.
    void ctor(float seconds) { m_Seconds = seconds; }
};

// Base of script-defined waits: stepped like a nested enumerator whose
// MoveNext answers whether it still waits.
class CustomYieldInstruction : public System::Object, public System::Collections::IEnumerator
{
    ZALTRO_DECLARE(CustomYieldInstruction)
public:
    void ctor() {}
    virtual bool get_keepWaiting() = 0;
    bool MoveNext() override { return get_keepWaiting(); }
    Ref<System::Object> get_Current() override { return nullptr; }
    void Reset() override {}
};

// Waits for real time, unaffected by the game's time scale.
class WaitForRealSeconds : public CustomYieldInstruction
{
    ZALTRO_DECLARE(WaitForRealSeconds)
public:
    float m_WaitUntilTime;

    void ctor(float seconds);
    bool get_keepWaiting() override;
};
} // namespace OrvexEngine
