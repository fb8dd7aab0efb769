#pragma once
// OrvexEngine.OrvexException: the engine's own exception, raised by native
// code by class name for refusals that are the script's fault.

#include "System/Exception.h"

namespace OrvexEngine
{
class OrvexException : public System::Exception
{
    ZALTRO_DECLARE(OrvexException)
    using System::Exception::ctor;
};
} // namespace OrvexEngine
