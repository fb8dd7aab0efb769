#pragma once
// The engine core image and the core-library classes and methods that the
// bridge and the serialization of script fields use, filled each time the
// script manager wakes after loading.

#include "Runtime/Nova/classes/ScriptingTypes.h"

struct CommonScriptingClasses
{
    ScriptingImagePtr engineCoreImage; // the image of OrvexEngine.Object's class
    ScriptingClassPtr enumClass;
    ScriptingClassPtr iEnumerator;
    ScriptingClassPtr systemObject;
    ScriptingClassPtr systemType;
    ScriptingClassPtr valueType;
    ScriptingClassPtr attribute;
    ScriptingClassPtr fixedBufferAttribute;
    ScriptingClassPtr intPtr;
    ScriptingClassPtr uInt16;
    ScriptingClassPtr uInt32;
    ScriptingClassPtr uInt64;
    ScriptingClassPtr int16;
    ScriptingClassPtr int32;
    ScriptingClassPtr int64;
    ScriptingClassPtr boolean;
    ScriptingClassPtr multicastDelegate;
    ScriptingClassPtr attributeUsageAttribute;
    ScriptingClassPtr hashtable;
    ScriptingClassPtr arrayList;
    ScriptingClassPtr dateTime;
    ScriptingClassPtr iDictionary;
    ScriptingClassPtr iList;
    ScriptingClassPtr sByte;
    ScriptingClassPtr byte;
    ScriptingClassPtr charClass;
    ScriptingClassPtr string;
    ScriptingClassPtr single;
    ScriptingClassPtr singleArray; // one-dimensional array of System.Single
    ScriptingClassPtr doubleClass;
    ScriptingMethodPtr iEnumeratorMoveNext;
    ScriptingMethodPtr iEnumeratorGetCurrent;
    ScriptingMethodPtr iDisposableDispose;
};

// The record of the script manager (a process-wide record before it exists).
const CommonScriptingClasses& GetCommonScriptingClasses();
// Looks every entry up again; the script manager calls it after rebuilding
// the class tables.
void FillCommonScriptingClasses();
