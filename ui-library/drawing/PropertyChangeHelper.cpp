/*
 * Registers the helper as an abstract sealed type, the runtime's form of a static class.
 */
#include "ui-library/drawing/PropertyChangeHelper.h"

#include "zaltro/register.h"

ZALTRO_CLASS_NAMED(OrvexEngine::UI::PropertyChangeHelper, "OrvexEngine.UI", "PropertyChangeHelper",
                   "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
}
