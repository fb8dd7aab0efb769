/*
 * Keeps the shared list of clip providers and computes the common area of nested rectangle masks.
 * Providers register and unregister through static calls that reach one registry instance, and
 * CullAll then asks each listed provider to apply its clipping. The rectangle functions are
 * separate from that list: they work on the masks passed in and report whether any area is left.
 */
#include "ui-library/drawing/UIClipperRegistry.h"

#include <algorithm>

#include "ui-library/masking/UIRectMask2D.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
Ref<UIClipperRegistry> UIClipperRegistry::GetInstance()
{
    // Created on the first call and kept for the rest of the run, so all the static methods share
    // one list.
    static Ref<UIClipperRegistry> instance = zaltro::New<UIClipperRegistry>();
    return instance;
}

void UIClipperRegistry::Register(Ref<ClipRectProvider> provider)
{
    // Null is turned away here because CullAll calls each entry without a check.
    if (provider.get() == nullptr)
        return;
    GetInstance()->clippers->AddUnique(provider);
}

void UIClipperRegistry::Unregister(Ref<ClipRectProvider> provider)
{
    GetInstance()->clippers->Remove(provider);
}

void UIClipperRegistry::CullAll()
{
    // A provider may unregister others while this runs; the count is read
    // before every call.
    Ref<IndexedSet<Ref<ClipRectProvider>>> all = GetInstance()->clippers;
    for (int32_t i = 0; i < all->get_Count(); ++i)
        all->get_Item(i)->ApplyClipping();
}

Rect ClipRectUtility::FindCullAndClipWorldRect(Ref<System::Collections::Generic::List<Ref<UIRectMask2D>>> clippers,
                                               bool& valid)
{
    // Stays false on both early returns, so callers must test it and not read the zero rectangle
    // as a clip area.
    valid = false;
    if (clippers->get_Count() == 0)
        return Rect{0, 0, 0, 0};
    Rect current = clippers->get_Item(0)->GetCanvasRect();
    // Starting at 0 intersects the first rectangle with itself, which leaves an ordinary rectangle
    // unchanged. Spans of 0 to 100 and 60 to 160 leave 60 to 100.
    for (int32_t i = 0; i < clippers->get_Count(); ++i)
        current = Intersect(current, clippers->get_Item(i)->GetCanvasRect());
    // An empty intersection cannot grow again, so one pair of masks without overlap makes the
    // whole result invalid.
    if (current.m_Width <= 0 || current.m_Height <= 0)
        return Rect{0, 0, 0, 0};
    valid = true;
    const float xMax = current.m_XMin + current.m_Width, yMax = current.m_YMin + current.m_Height;
    return Rect{current.m_XMin, current.m_YMin, xMax - current.m_XMin, yMax - current.m_YMin};
}

Rect ClipRectUtility::Intersect(Rect a, Rect b)
{
    const float xMin = std::max(a.m_XMin, b.m_XMin);
    const float xMax = std::min(a.m_XMin + a.m_Width, b.m_XMin + b.m_Width);
    const float yMin = std::max(a.m_YMin, b.m_YMin);
    const float yMax = std::min(a.m_YMin + a.m_Height, b.m_YMin + b.m_Height);
    // Rectangles that only touch pass this test and give a zero width or height, which
    // FindCullAndClipWorldRect then rejects.
    if (xMax >= xMin && yMax >= yMin)
        return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
    return Rect{0, 0, 0, 0};
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_INTERFACE(ClipRectProvider, "OrvexEngine.UI", "ClipRectProvider", "OrvexEngine.UI.dll")
{
    c.Method<&ClipRectProvider::ApplyClipping>("ApplyClipping");
}
ZALTRO_CLASS_NAMED(UIClipperRegistry, "OrvexEngine.UI", "UIClipperRegistry", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Field("clippers", &UIClipperRegistry::clippers).Private();
}
ZALTRO_CLASS_NAMED(ClipRectUtility, "OrvexEngine.UI", "ClipRectUtility", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
}
