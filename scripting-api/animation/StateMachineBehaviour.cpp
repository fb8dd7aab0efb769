#include "animation/StateMachineBehaviour.h"

#include "zaltro/metadata.h"

ZALTRO_CLASS_NAMED(OrvexEngine::StateMachineBehaviour, "OrvexEngine", "StateMachineBehaviour",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    c.Base<OrvexEngine::ScriptableObject>();
    c.Ctor<&OrvexEngine::StateMachineBehaviour::ctor>();
}
