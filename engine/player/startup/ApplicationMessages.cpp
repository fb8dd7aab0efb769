#include "engine/player/startup/ApplicationMessages.h"

#include "engine/objects/TypeRegistry.h"

MessageDescriptor kOnApplicationPause("OnApplicationPause", 0, &kTypeRecordBool);
MessageDescriptor kOnApplicationFocus("OnApplicationFocus", 0, &kTypeRecordBool);
MessageDescriptor kOnApplicationQuit("OnApplicationQuit", 0);
