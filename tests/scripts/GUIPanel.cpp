#include "tests/scripts/GUIPanel.h"

#include "zaltro/metadata.h"

namespace SampleScripts
{
void GUIPanel::OnGUI()
{
    // In GUI coordinates: pixels from the top left corner of the screen.
    OrvexEngine::GUI::Box(OrvexEngine::Rect{10, 10, 160, 60}, System::String::FromUtf8(""));
    OrvexEngine::GUI::Label(OrvexEngine::Rect{20, 24, 140, 36}, text.get() ? text : System::String::FromUtf8(""));
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::GUIPanel, "SampleScripts", "GUIPanel", "Assembly-Tests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("text", &SampleScripts::GUIPanel::text);
    c.Method<&SampleScripts::GUIPanel::OnGUI>("OnGUI");
}
