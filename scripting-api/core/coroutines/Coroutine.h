#pragma once
// The handle scripts receive for a running coroutine. It refers to the
// engine's record of the coroutine, which outlives the coroutine's end while
// this handle exists, so that waiting on a finished coroutine still works.

#include <cstdint>

#include "core/coroutines/YieldInstruction.h"

namespace OrvexEngine
{
class Coroutine : public YieldInstruction
{
    ZALTRO_DECLARE(Coroutine)
public:
    intptr_t m_Ptr;

    void ctor() { YieldInstruction::ctor(); }
    void Finalize() override;
};
} // namespace OrvexEngine
