#pragma once
// The scripts' culling group: a native group behind the native pointer field,
// released by Dispose, and the visibility events the engine delivers to its
// state-changed callback. Its finaliser does not release the group quietly:
// a group that was never disposed reports it, since its native side belongs
// to the main thread.
#include <cstdint>

#include "System/Exception.h"
#include "core/objects/Object.h"
#include "zaltro/delegate.h"

namespace OrvexEngine
{
// One visibility change, 8 bytes as the engine writes them.
struct CullingGroupEvent
{
    ZALTRO_DECLARE(CullingGroupEvent)
    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;
    uint8_t m_Reserved0;
    uint8_t m_Reserved1;
    int32_t get_index() const { return m_Index; }
};

class CullingGroup : public System::Object
{
    ZALTRO_DECLARE(CullingGroup)
public:
    using StateChanged = System::Action<CullingGroupEvent>;
    // The native group; 0 once disposed.
    intptr_t m_Ptr;
    Ref<StateChanged> m_OnStateChanged;

    void ctor();
    void Dispose();
    void Finalize() override;
    Ref<StateChanged> get_onStateChanged() { return m_OnStateChanged; }
    void set_onStateChanged(Ref<StateChanged> callback) { m_OnStateChanged = callback; }
    // Called by the engine with `count` events from `events`.
    static void SendEvents(Ref<CullingGroup> group, intptr_t events, int32_t count);

private:
    void FinalizerFailure();
};
} // namespace OrvexEngine
