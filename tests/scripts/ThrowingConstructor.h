#pragma once
// A script behaviour whose constructor raises, for the data tools' tests: a
// bundle that stores one must fail to build, naming it.
#include "core/objects/Component.h"

namespace SampleScripts
{
class ThrowingConstructor : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ThrowingConstructor)
public:
    int32_t count;

    void ctor();
};
} // namespace SampleScripts
