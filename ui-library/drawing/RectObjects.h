#pragma once
// New game objects whose transform is a rect transform from the start (a
// plain transform cannot be swapped for one afterwards), for the parts the
// library builds in code.

#include "core/objects/GameObject.h"
#include "zaltro/icall.h"
#include "zaltro/string.h"

namespace OrvexEngine::UI
{
inline Ref<GameObject> NewRectObject(Ref<System::String> name)
{
    Ref<GameObject> go(zaltro::AllocRaw<GameObject>());
    ZALTRO_ICALL("OrvexEngine.GameObject::Internal_CreateRectGameObject(OrvexEngine.GameObject,System.String)",
                 void (*)(GameObject*, System::String*))
    (go.get(), name.get());
    return go;
}
} // namespace OrvexEngine::UI
