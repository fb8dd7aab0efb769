#pragma once
// The scripts' web requests: the internal calls behind the managed request,
// its upload and download handlers and the operation that sending returns.
// Each managed wrapper keeps its native object's address in its first field.
#include "Runtime/Nova/fields/ScriptingServices.h"

void OrvexWebRequest_InternalCreate(ScriptingObjectPtr self);
void OrvexWebRequest_InternalDestroy(ScriptingObjectPtr self);
ScriptingObjectPtr OrvexWebRequest_InternalBegin(ScriptingObjectPtr self);
void OrvexWebRequest_InternalSetMethod(ScriptingObjectPtr self, int32_t method);
void OrvexWebRequest_InternalSetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method);
ScriptingStringPtr OrvexWebRequest_get_error(ScriptingObjectPtr self);
ScriptingStringPtr OrvexWebRequest_InternalGetUrl(ScriptingObjectPtr self);
void OrvexWebRequest_InternalSetUrl(ScriptingObjectPtr self, ScriptingStringPtr url);
int64_t OrvexWebRequest_get_responseCode(ScriptingObjectPtr self);
bool OrvexWebRequest_get_isDone(ScriptingObjectPtr self);
bool OrvexWebRequest_get_isNetworkError(ScriptingObjectPtr self);
void OrvexWebRequest_InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name,
                                              ScriptingStringPtr value);
ScriptingObjectPtr OrvexWebRequest_GetUploadHandler(ScriptingObjectPtr self);
void OrvexWebRequest_set_uploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler);
ScriptingObjectPtr OrvexWebRequest_GetDownloadHandler(ScriptingObjectPtr self);
void OrvexWebRequest_set_downloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler);
void UploadHandler_InternalCreateRaw(ScriptingObjectPtr self, ScriptingArrayPtr data);
void UploadHandler_InternalDestroy(ScriptingObjectPtr self);
void UploadHandlerRaw_InternalSetContentType(ScriptingObjectPtr self, ScriptingStringPtr type);
void DownloadHandler_InternalCreateBuffer(ScriptingObjectPtr self);
void DownloadHandler_InternalDestroy(ScriptingObjectPtr self);
ScriptingStringPtr DownloadHandler_GetContentType(ScriptingObjectPtr self);
ScriptingArrayPtr DownloadHandlerBuffer_InternalGetData(ScriptingObjectPtr self);

// Registers the calls, and the hooks that let the handlers release their
// handles on their wrappers.
void RegisterWebRequestInternalCalls();
