#pragma once
// Valid stored controllers of masked and additive layers: the layer-mask fuzz
// target's seeds and the base of the unit test's damaged copies. Variant 0:
// a base layer and an additive layer masked to "Arm"; 1: an override layer
// whose mask leaves "Arm/Hand" out at weight 0; 2: three layers, the last two
// masked alike.
#include <cstdint>
#include <vector>

#include "engine/animation/controller/AnimatorController.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "tests/support/SerializeTestUtil.h"

inline std::vector<uint8_t> LayerMaskSeedBytes(int variant)
{
    using namespace controllerdesc;
    Controller d;
    d.parameters = {{"blend", kValueFloat}};
    StateMachine sm;
    State a;
    a.name = "A";
    a.tree.resize(1);
    a.tree[0].clip = 0;
    State b;
    b.name = "B";
    b.tree.resize(3);
    b.tree[0].type = kBlendTree1D;
    b.tree[0].parameterX = "blend";
    b.tree[0].children = {1, 2};
    b.tree[0].thresholds = {0, 1};
    b.tree[1].clip = 1;
    b.tree[2].clip = 2;
    sm.states = {a, b};
    d.stateMachines.push_back(sm);
    StateMachine upper;
    State u;
    u.name = "U";
    u.tree.resize(1);
    u.tree[0].clip = variant == 1 ? 2 : 1;
    upper.states = {u};
    d.stateMachines.push_back(upper);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    d.layerMasks.push_back({});
    const int layers = variant == 2 ? 3 : 2;
    for (int l = 1; l < layers; ++l)
    {
        d.layers.push_back(Layer{"Upper" + std::to_string(l), 1, 0.5f, variant == 1 ? 0 : 1});
        d.layerMasks.push_back({{"Arm", 1.0f}, {"Arm/Hand", variant == 1 ? 0.0f : 0.5f}});
    }
    auto controller = MakeObject<AnimatorController>();
    controller->SetControllerConstant(BuildControllerConstant(d, controller->GetAllocator()), 1024);
    controller->m_AnimationClips.resize(3);
    return WriteObject(*controller);
}
