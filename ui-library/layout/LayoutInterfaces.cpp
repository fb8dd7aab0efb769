#include "ui-library/layout/LayoutInterfaces.h"

#include "zaltro/register.h"

using namespace OrvexEngine::UI;

ZALTRO_INTERFACE(ILayoutSizeSource, "OrvexEngine.UI", "ILayoutSizeSource", "OrvexEngine.UI.dll")
{
    c.Method<&ILayoutSizeSource::ComputeWidthInputs>("ComputeWidthInputs");
    c.Method<&ILayoutSizeSource::ComputeHeightInputs>("ComputeHeightInputs");
    c.Method<&ILayoutSizeSource::widthMin>("get_widthMin");
    c.Method<&ILayoutSizeSource::widthPreferred>("get_widthPreferred");
    c.Method<&ILayoutSizeSource::widthFlexible>("get_widthFlexible");
    c.Method<&ILayoutSizeSource::heightMin>("get_heightMin");
    c.Method<&ILayoutSizeSource::heightPreferred>("get_heightPreferred");
    c.Method<&ILayoutSizeSource::heightFlexible>("get_heightFlexible");
    c.Method<&ILayoutSizeSource::sizePriority>("get_sizePriority");
}
ZALTRO_INTERFACE(ILayoutDriver, "OrvexEngine.UI", "ILayoutDriver", "OrvexEngine.UI.dll")
{
    c.Method<&ILayoutDriver::DriveWidth>("DriveWidth");
    c.Method<&ILayoutDriver::DriveHeight>("DriveHeight");
}
ZALTRO_INTERFACE(ILayoutGroupDriver, "OrvexEngine.UI", "ILayoutGroupDriver", "OrvexEngine.UI.dll") {}
ZALTRO_INTERFACE(ILayoutSelfDriver, "OrvexEngine.UI", "ILayoutSelfDriver", "OrvexEngine.UI.dll") {}
ZALTRO_INTERFACE(ILayoutExclusion, "OrvexEngine.UI", "ILayoutExclusion", "OrvexEngine.UI.dll")
{
    c.Method<&ILayoutExclusion::excludeFromLayout>("get_excludeFromLayout");
}
