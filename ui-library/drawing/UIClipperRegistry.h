#pragma once
// Every enabled rectangular clip provider, run once per frame by the rebuild
// queue after layout is final and before the drawables rebuild; and the
// intersection of clip rectangles.

#include "core/events/Pools.h"
#include "core/math/Geometry.h"

namespace OrvexEngine::UI
{
class ClipRectProvider
{
    ZALTRO_DECLARE(ClipRectProvider)
    virtual void ApplyClipping() = 0;
};

class UIClipperRegistry : public System::Object
{
    ZALTRO_DECLARE(UIClipperRegistry)
public:
    Ref<IndexedSet<Ref<ClipRectProvider>>> clippers;

    void ctor() { clippers = zaltro::New<IndexedSet<Ref<ClipRectProvider>>>(); }
    static Ref<UIClipperRegistry> GetInstance();
    static void Register(Ref<ClipRectProvider> provider);
    static void Unregister(Ref<ClipRectProvider> provider);
    static void CullAll();
};

class UIRectMask2D;

class ClipRectUtility : public System::Object
{
    ZALTRO_DECLARE(ClipRectUtility)
public:
    // The intersection of the clippers' canvas rectangles; not valid (and
    // the zero rect) when it is empty or there are no clippers.
    static Rect FindCullAndClipWorldRect(Ref<System::Collections::Generic::List<Ref<UIRectMask2D>>> clippers,
                                         bool& valid);
    static Rect Intersect(Rect a, Rect b);
};
} // namespace OrvexEngine::UI
