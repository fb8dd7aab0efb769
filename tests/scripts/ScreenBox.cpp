/*
 * Turns a canvas rectangle into screen points and then into an upright box. ScreenBox rests on
 * ScreenCorners and passes its failure on, leaving the caller's box untouched.
 */
#include "tests/scripts/ScreenBox.h"

#include "graphics/Camera.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui/Canvas.h"
#include "zaltro/array.h"

namespace screenbox
{
bool ScreenCorners(const Ref<OrvexEngine::Canvas>& canvas, const Ref<OrvexEngine::Transform>& rect,
                   OrvexEngine::Vector3 (&corners)[4])
{
    if (!canvas.get())
        return false;
    Ref<OrvexEngine::Canvas> root = canvas->get_rootCanvas();
    auto world = zaltro::Array<OrvexEngine::Vector3>::New(4);
    OrvexEngine::UI::RectGeometry::WorldCornersInto(rect, world);
    // A camera's canvas shows only through a camera that draws.
    Ref<OrvexEngine::Camera> camera;
    // With render mode 0, or no root canvas, camera stays null and the loop below copies the world
    // corners unchanged.
    if (root.get() && root->get_renderMode() != 0)
    {
        camera = root->get_worldCamera();
        if (!camera.get())
            camera = OrvexEngine::Camera::get_main();
        if (!camera.get() || !camera->get_isActiveAndEnabled())
            return false;
    }
    for (int32_t i = 0; i < 4; ++i)
    {
        corners[i] = (*world)[i];
        if (camera.get())
            corners[i] = camera->WorldToScreenPoint(corners[i]);
    }
    return true;
}

bool ScreenBox(const Ref<OrvexEngine::Canvas>& canvas, const Ref<OrvexEngine::Transform>& rect, Box& out)
{
    OrvexEngine::Vector3 corners[4];
    if (!ScreenCorners(canvas, rect, corners))
        return false;
    // The limits start inside out so that the first corner replaces all four: corners with x of
    // 10, 30, 30 and 10 give x0 = 10 and x1 = 30.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const OrvexEngine::Vector3& p : corners)
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    out = {x0, y0, x1, y1};
    return true;
}
} // namespace screenbox
