/*
 * Registers the two test types with the zaltro runtime under their UiTests names, each with its
 * base class, plus the touch list field and the drawable's constructor.
 */
#include "tests/ui-library/canvas/ScriptedTouchInput.h"

#include "zaltro/register.h"

ZALTRO_CLASS_NAMED(UiCanvasTests::ScriptedTouches, "UiTests", "ScriptedTouches", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::EventSystems::InputSource>();
    c.Field("touches", &UiCanvasTests::ScriptedTouches::touches);
}
ZALTRO_CLASS_NAMED(UiCanvasTests::QuadFace, "UiTests", "QuadFace", "GraphicsApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::UI::UIDrawable>();
    c.Ctor<&UiCanvasTests::QuadFace::ctor>();
}
