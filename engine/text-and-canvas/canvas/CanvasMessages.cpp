/*
 * Defines two message descriptors, both flagged for sending to scripts and for tracking in the
 * supported mask.
 */
#include "engine/text-and-canvas/canvas/CanvasMessages.h"

namespace UI
{
MessageDescriptor kCanvasGroupChanged("OnCanvasGroupChanged", kMessageSendToScripts | kMessageTrackedInSupportedMask);
MessageDescriptor kCanvasHierarchyChanged("OnCanvasHierarchyChanged",
                                          kMessageSendToScripts | kMessageTrackedInSupportedMask);
} // namespace UI
