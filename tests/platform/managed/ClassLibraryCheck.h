#pragma once
// Helpers of the class-library tests.

#include <gtest/gtest.h>

#include <string>

#include "zaltro/box.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"
#include "zaltro/string.h"

namespace corlibtest
{
// The managed class name of the exception `f` raised, "" when none.
template <class F> std::string RaisedClass(F f)
{
    try
    {
        f();
    }
    catch (const zaltro::ManagedException& e)
    {
        return reinterpret_cast<System::Object*>(e.Object())->klass->FullName();
    }
    return std::string();
}

inline Ref<System::String> S(const char* utf8)
{
    return utf8 ? System::String::FromUtf8(utf8) : Ref<System::String>();
}
inline std::string U(const Ref<System::String>& s)
{
    return zaltro::ToUtf8(s);
}
} // namespace corlibtest
