#pragma once
// The enumeration interfaces: data-less abstract classes inherited beside the
// managed base class.

#include "zaltro/object.h"

namespace System
{
class IDisposable
{
    ZALTRO_DECLARE(IDisposable)
    virtual void Dispose() = 0;
};
} // namespace System

namespace System::Collections
{
class IEnumerator
{
    ZALTRO_DECLARE(IEnumerator)
    virtual bool MoveNext() = 0;
    virtual Ref<System::Object> get_Current() = 0;
    virtual void Reset() = 0;
};

class IEnumerable
{
    ZALTRO_DECLARE(IEnumerable)
    virtual Ref<IEnumerator> GetEnumerator() = 0;
};
} // namespace System::Collections
