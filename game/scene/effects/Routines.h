#pragma once
// Routines that loop by starting a fresh instance of themselves at their
// end go through StartAgain: the new instance is made by the callback, so
// the routine's body never names itself (a direct self-call reads to the
// compiler as recursion without end, though a routine's call only builds the
// next instance and returns).

#include "core/objects/Component.h"

template <class Make> void StartAgain(OrvexEngine::NovaBehaviour* self, Make make)
{
    self->StartCoroutine(make().AsEnumerator());
}
