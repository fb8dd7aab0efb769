#pragma once
// The layout participants' interfaces. Components first report the sizes
// they want (size sources), then drivers set rectangles: group drivers place
// their children, self drivers (fitters) set only their own rectangle.
// Axis 0 is the width, axis 1 the height; a negative size is no opinion.

#include "core/objects/Component.h"

namespace OrvexEngine::UI
{
class ILayoutSizeSource
{
    ZALTRO_DECLARE(ILayoutSizeSource)
    virtual void ComputeWidthInputs() = 0;
    virtual void ComputeHeightInputs() = 0;
    virtual float widthMin() = 0;
    virtual float widthPreferred() = 0;
    virtual float widthFlexible() = 0;
    virtual float heightMin() = 0;
    virtual float heightPreferred() = 0;
    virtual float heightFlexible() = 0;
    virtual int32_t sizePriority() = 0;
};

class ILayoutDriver
{
    ZALTRO_DECLARE(ILayoutDriver)
    virtual void DriveWidth() = 0;
    virtual void DriveHeight() = 0;
};

// Markers: the kind of driver. A driver implements one of them besides
// ILayoutDriver (a C++ base shared with it would be ambiguous).
class ILayoutGroupDriver
{
    ZALTRO_DECLARE(ILayoutGroupDriver)
};

class ILayoutSelfDriver
{
    ZALTRO_DECLARE(ILayoutSelfDriver)
};

class ILayoutExclusion
{
    ZALTRO_DECLARE(ILayoutExclusion)
    virtual bool excludeFromLayout() = 0;
};
} // namespace OrvexEngine::UI
