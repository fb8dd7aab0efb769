// The director's place in the frame: its steps go into the frame step table
// when the playable system starts and come out again when it stops.
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"

namespace
{
void InstallDirectorSteps(FrameStepTable& t, bool install)
{
    t.directorPreFrame = install ? &DirectorSampleTimeStep : nullptr;
    t.directorFixedPrepare = install ? &DirectorSampleFixedTimeStep : nullptr;
    t.directorStage0 = install ? &DirectorPhaseStep0 : nullptr;
    t.directorStage1 = install ? &DirectorPhaseStep1 : nullptr;
    t.directorStage2 = install ? &DirectorPhaseStep2 : nullptr;
    t.directorStage3 = install ? &DirectorPhaseStep3 : nullptr;
    t.directorStage4 = install ? &DirectorPhaseStep4 : nullptr;
    t.directorUpdate = install ? &DirectorPendingEvaluationsStep : nullptr;
    t.directorLateStages = install ? &DirectorPhaseStep5 : nullptr;
    t.directorStage6 = install ? &DirectorPhaseStep6 : nullptr;
}
} // namespace

void InitializePlayableSystem()
{
    GetPlayableGraphRegistry().Initialize();
    InstallDirectorSteps(gFrameSteps, true);
}

void CleanupPlayableSystem()
{
    InstallDirectorSteps(gFrameSteps, false);
    GetPlayableGraphRegistry().Cleanup();
}
