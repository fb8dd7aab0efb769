#pragma once
// Destroying objects the UI created itself: while playing, a game object is
// first taken out of its parent so that layouts and lists stop seeing it at
// once, and the destroy itself waits for the end of the frame.

#include "core/objects/Object.h"

namespace OrvexEngine::UI
{
class UIObjectUtility : public System::Object
{
    ZALTRO_DECLARE(UIObjectUtility)
public:
    static void Destroy(Ref<OrvexEngine::Object> obj);
    static void DestroyImmediate(Ref<OrvexEngine::Object> obj);
};
} // namespace OrvexEngine::UI
