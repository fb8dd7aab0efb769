/*
 * After the frame's updates, stretches this object's anchors from the start of its parent to the
 * middle of the scrollbar handle's anchor range.
 */
#include "game/title/VolumeBarFill.h"

#include "ui-library/controls/Scrollbar.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/register.h"

namespace Rects = OrvexEngine::UI::RectGeometry;

void VolumeBarFill::Follow()
{
    Ref<OrvexEngine::UI::UIScrollbar> bar = get_gameObject()->GetComponentInParent<OrvexEngine::UI::UIScrollbar>();
    if (bar == nullptr || bar->GetHandleTarget() == nullptr)
        return;
    const Ref<OrvexEngine::Transform> handle = bar->GetHandleTarget();
    // Handle anchors of 0.4 and 0.6 give 0.5, so the fill ends halfway along.
    const float middle = (Rects::AnchorMin(handle).x + Rects::AnchorMax(handle).x) * 0.5f;
    Rects::SetAnchorMin(get_transform(), {0.0f, 0.0f});
    Rects::SetAnchorMax(get_transform(), {middle, 1.0f});
}

ZALTRO_CLASS(VolumeBarFill, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&VolumeBarFill::Follow>("LateUpdate");
}
