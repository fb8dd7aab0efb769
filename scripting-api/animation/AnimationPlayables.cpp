/*
 * Checks the handles given to three of the playable wrappers and registers all five wrappers as
 * value types with the scripting runtime. A checked constructor passes its handle and its own
 * class to RequireType, which throws on a mismatch, and stores the handle only afterwards. The
 * same three wrappers keep a null handle in their statics, filled by the class constructor
 * registered here and handed out by get_Null.
 */
#include "animation/AnimationPlayables.h"

#include "System/Exception.h"
#include "System/Type.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"

namespace OrvexEngine::Animations
{
namespace
{
// True when the valid handle names a playable of the wrapper's class.
bool IsOfType(PlayableHandle handle, zaltro::Class* wrapper)
{
    Ref<System::Type> type = PlayableHandle::GetPlayableTypeOf(handle);
    // Compares class pointers, so only the exact class matches. A handle for which no type is
    // found counts as a mismatch.
    return type.get() != nullptr && type->_impl == wrapper;
}

// An invalid handle passes without a type query, so a wrapper can be built around a null handle.
// Only a valid handle of another class throws.
void RequireType(PlayableHandle handle, zaltro::Class* wrapper, const char16_t* message)
{
    if (handle.IsValid() && !IsOfType(handle, wrapper))
        zaltro::Throw<System::InvalidCastException>(message);
}
} // namespace

// Storage for the statics the header declares; the null handles are put in by the Cctor lambdas
// below.
AnimationLayerMixerPlayable::Statics AnimationLayerMixerPlayable::s_statics;
AnimationMixerPlayable::Statics AnimationMixerPlayable::s_statics;
AnimatorControllerPlayable::Statics AnimatorControllerPlayable::s_statics;

void AnimationLayerMixerPlayable::ctor(PlayableHandle handle)
{
    // Checked before the store, so a refused handle never reaches m_Handle.
    RequireType(handle, StaticClass(), u"Can't set handle: the playable is not an AnimationLayerMixerPlayable.");
    m_Handle = handle;
}

void AnimationMixerPlayable::ctor(PlayableHandle handle)
{
    RequireType(handle, StaticClass(), u"Can't set handle: the playable is not an AnimationMixerPlayable.");
    m_Handle = handle;
}

void AnimatorControllerPlayable::ctor(PlayableHandle handle)
{
    // SetHandle tests the current m_Handle before it replaces it, so the field needs a known value
    // first. Without this line, whatever the memory held would decide whether construction throws.
    m_Handle = PlayableHandle::get_Null();
    SetHandle(handle);
}

void AnimatorControllerPlayable::SetHandle(PlayableHandle handle)
{
    // Only a valid handle blocks a later call. A wrapper built around a null handle can still be
    // given a controller's handle once; after that, a further call throws here for as long as that
    // handle stays valid.
    if (m_Handle.IsValid())
        zaltro::Throw<System::InvalidOperationException>(
            u"Cannot call SetHandle on an AnimatorControllerPlayable that already has a valid handle.");
    // On a type mismatch this throws before the assignment, and the wrapper keeps the handle it
    // had.
    RequireType(handle, StaticClass(), u"Can't set handle: the playable is not an AnimatorControllerPlayable.");
    m_Handle = handle;
}
} // namespace OrvexEngine::Animations

using namespace OrvexEngine::Animations;

ZALTRO_VALUE(OrvexEngine::Animations::AnimationLayerMixerPlayable, "OrvexEngine.Animations",
             "AnimationLayerMixerPlayable", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &AnimationLayerMixerPlayable::m_Handle).Private();
    c.Statics(&AnimationLayerMixerPlayable::s_statics);
    // Must run before get_Null is used, since get_Null returns the handle stored here.
    c.Cctor([] { AnimationLayerMixerPlayable::s_statics.nullHandle = PlayableHandle::get_Null(); });
    c.Ctor<&AnimationLayerMixerPlayable::ctor>();
    c.Method<&AnimationLayerMixerPlayable::GetHandle>("GetHandle");
    c.StaticMethod<&AnimationLayerMixerPlayable::get_Null>("get_Null");
    c.Method<&AnimationLayerMixerPlayable::Equals>("Equals");
}

ZALTRO_VALUE(OrvexEngine::Animations::AnimationMixerPlayable, "OrvexEngine.Animations", "AnimationMixerPlayable",
             "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &AnimationMixerPlayable::m_Handle).Private();
    c.Statics(&AnimationMixerPlayable::s_statics);
    c.Cctor([] { AnimationMixerPlayable::s_statics.nullHandle = PlayableHandle::get_Null(); });
    c.Ctor<&AnimationMixerPlayable::ctor>();
    c.Method<&AnimationMixerPlayable::GetHandle>("GetHandle");
    c.StaticMethod<&AnimationMixerPlayable::get_Null>("get_Null");
    c.Method<&AnimationMixerPlayable::Equals>("Equals");
}

ZALTRO_VALUE(OrvexEngine::Animations::AnimatorControllerPlayable, "OrvexEngine.Animations",
             "AnimatorControllerPlayable", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &AnimatorControllerPlayable::m_Handle).Private();
    c.Statics(&AnimatorControllerPlayable::s_statics);
    c.Cctor([] { AnimatorControllerPlayable::s_statics.nullHandle = PlayableHandle::get_Null(); });
    c.Ctor<&AnimatorControllerPlayable::ctor>();
    // Registered for this wrapper alone: the others have no method that sets the handle after
    // construction.
    c.Method<&AnimatorControllerPlayable::SetHandle>("SetHandle");
    c.Method<&AnimatorControllerPlayable::GetHandle>("GetHandle");
    c.StaticMethod<&AnimatorControllerPlayable::get_Null>("get_Null");
    c.Method<&AnimatorControllerPlayable::Equals>("Equals");
}

// This wrapper and the offset one below have no handle constructor and no statics, so nothing here
// checks the type of the handle they carry.
ZALTRO_VALUE(OrvexEngine::Animations::AnimationClipPlayable, "OrvexEngine.Animations", "AnimationClipPlayable",
             "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &AnimationClipPlayable::m_Handle).Private();
    c.Method<&AnimationClipPlayable::GetHandle>("GetHandle");
    c.Method<&AnimationClipPlayable::Equals>("Equals");
}

ZALTRO_VALUE(OrvexEngine::Animations::AnimationOffsetPlayable, "OrvexEngine.Animations", "AnimationOffsetPlayable",
             "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &AnimationOffsetPlayable::m_Handle).Private();
    c.Method<&AnimationOffsetPlayable::GetHandle>("GetHandle");
    c.Method<&AnimationOffsetPlayable::Equals>("Equals");
}
