/*
 * Registers the abstract base class for animator state scripts and the sealed marker attribute
 * that goes with it, giving each just its base class and an empty constructor under its runtime
 * name.
 */
#include "animation/StateMachineBehaviour.h"

#include "zaltro/metadata.h"

ZALTRO_CLASS_NAMED(OrvexEngine::StateMachineBehaviour, "OrvexEngine", "StateMachineBehaviour",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    c.Base<OrvexEngine::ScriptableObject>();
    c.Ctor<&OrvexEngine::StateMachineBehaviour::ctor>();
}

ZALTRO_CLASS_NAMED(OrvexEngine::SharedBetweenAnimatorsAttribute, "OrvexEngine", "SharedBetweenAnimatorsAttribute",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Attribute>();
    c.Ctor<&OrvexEngine::SharedBetweenAnimatorsAttribute::ctor>();
}
