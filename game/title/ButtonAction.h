#pragma once
// ButtonAction: one action of a title or new-game button, named in the
// scene. The stored form of the scenes keeps no click listeners, so each
// action adds its own to the button (or drop-down) on its object when the
// object first wakes: a game object as target is shown or hidden, a
// behaviour has its operation of that name run, with no argument or with
// the int argument; an operation the class has only as a static one (the
// title's quit) is run as such; a name the class has in neither form is an
// error in the log naming the class and the operation. With `button` set the action listens to that
// button instead of one on its own object, so that a scene file of its own
// can give actions to buttons another file describes.

#include <string>

#include "core/objects/Component.h"

namespace OrvexEngine::UI
{
class UIButton;
}

class ButtonAction final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ButtonAction)
    Ref<OrvexEngine::Object> target;
    Ref<System::String> method;
    // 0: no argument; 1: `intArgument`; a game object target takes `show`.
    int32_t argumentKind;
    int32_t intArgument;
    bool show;
    Ref<OrvexEngine::UI::UIButton> button;

    void Bind();
    void Run();

    // The operation `name` of `klass` that an action of `argumentKind` runs:
    // an instance one taking the int (kind 1) or nothing (any other kind),
    // else, taking nothing, a static one (`isStatic` tells which was found).
    // Null when the class has neither. The bundle's test resolves every
    // action of the game's scenes through this before a player taps one.
    static const zaltro::Method* FindOperation(zaltro::Class* klass, const std::string& name, int32_t argumentKind,
                                               bool& isStatic);
};
