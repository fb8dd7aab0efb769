#pragma once
// Builds a controller constant from a plain description: the data tools and
// tests describe layers, state machines, states, transitions, blend trees and
// parameters by name, and get the blob with every name turned into its id and
// the precomputed data of the 2D blend kinds filled in.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/controller/ControllerConstant.h"
#include "engine/animation/memory/AnivexAllocator.h"

namespace controllerdesc
{
struct Condition
{
    uint32_t mode = kConditionIf;
    std::string parameter;
    float threshold = 0;
};

struct Transition
{
    // A state index, kSelectorStateEncoding + selector index, or kNoDestination.
    uint32_t destination = 0;
    float duration = 0.25f;
    float offset = 0;
    float exitTime = 0.9f;
    bool hasExitTime = false;
    bool fixedDuration = false;
    int32_t interruptionSource = kInterruptionNone;
    bool orderedInterruption = true;
    bool canTransitionToSelf = false;
    std::vector<Condition> conditions;
    std::string name;
};

struct BlendNode
{
    uint32_t type = kBlendTree1D;
    std::string parameterX, parameterY;
    std::vector<uint32_t> children;
    std::vector<float> thresholds;
    std::vector<Vector2f> positions;
    std::vector<std::string> directParameters;
    bool normalize = false;
    int32_t clip = -1; // a leaf when set
    float duration = 1;
    float cycleOffset = 0;
    bool mirror = false;
};

struct State
{
    std::string name;
    std::vector<BlendNode> tree; // empty: no motion
    // The trees of the motion sets of synced layers (1, 2, ...) that play
    // motions of their own; past the list's end a motion set plays `tree`.
    std::vector<std::vector<BlendNode>> syncedTrees;
    float speed = 1;
    std::string speedParameter;
    std::string timeParameter; // a float that sets the state's normalized time
    float cycleOffset = 0;
    bool loop = true;
    bool writeDefaults = true;
    bool mirror = false;
    bool ikOnFeet = true;
    std::vector<Transition> transitions;
};

struct SelectorTransition
{
    uint32_t destination = 0;
    std::vector<Condition> conditions;
};

struct Selector
{
    std::string name;
    bool isEntry = true;
    std::vector<SelectorTransition> transitions;
};

struct StateMachine
{
    std::vector<State> states;
    std::vector<Transition> anyState;
    std::vector<Selector> selectors;
    uint32_t defaultState = 0;
};

struct Parameter
{
    std::string name;
    uint32_t type = kValueFloat;
    float defaultFloat = 0;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

struct Layer
{
    std::string name;
    uint32_t stateMachine = 0;
    float weight = 1;
    int32_t blending = 0;
    bool ikPass = true;
    // A synced layer whose motions' lengths count towards the states' time.
    bool syncedAffectsTiming = false;
    // The parts of a human pose the layer lays over the ones below (none
    // unless set).
    HumanPoseMask bodyMask = {};
};

struct Controller
{
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;
    std::vector<StateMachine> stateMachines;
    // Per layer (none past the list's end), its skeleton mask: transform
    // paths (names joined by "/") with their weights.
    std::vector<std::vector<std::pair<std::string, float>>> layerMasks;
};
} // namespace controllerdesc

uint32_t AnimatorNameID(const std::string& name);

// Every name goes to `names` with its id (for the controller's name table).
ControllerConstant* BuildControllerConstant(const controllerdesc::Controller& desc,
                                            anivex::memory::Allocator& allocator,
                                            std::vector<std::pair<uint32_t, std::string>>* names = nullptr);
