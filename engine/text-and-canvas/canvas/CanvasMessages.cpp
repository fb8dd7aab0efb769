#include "engine/text-and-canvas/canvas/CanvasMessages.h"

namespace UI
{
MessageDescriptor kCanvasGroupChanged("OnCanvasGroupChanged", kMessageSendToScripts | kMessageTrackedInSupportedMask);
} // namespace UI
