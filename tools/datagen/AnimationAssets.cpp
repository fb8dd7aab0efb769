/*
 * Completes animation clips and animator controllers from their JSON description. For a
 * controller, ControllerReader checks the text and fills a controllerdesc::Controller, turning
 * names into indices; BuildControllerConstant makes the runtime constant from it, and
 * AttachBehaviours then links script assets to states using the path ids in that constant. The
 * steps depend on each other in this order. Failures return false through one shared error string
 * that starts with the line of the offending entry.
 */
#include "tools/datagen/AnimationAssets.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/controller/AnimatorController.h"
#include "engine/animation/controller/ControllerBuilder.h"

namespace
{
std::string At(const JsonNode& node)
{
    return "line " + std::to_string(node.line) + ": ";
}

// Returns false in every case, so that a caller can report and leave in one statement.
bool Fail(const JsonNode& node, const std::string& what, std::string& error)
{
    error = At(node) + what;
    return false;
}

// Refuses unknown keys so that a misspelt one is reported at its line instead of being silently
// ignored. It does not demand that any key is present; the typed readers do that.
bool OnlyKeys(const JsonNode& node, std::initializer_list<const char*> keys, const char* what, std::string& error)
{
    if (node.kind != JsonNode::Kind::Object)
        return Fail(node, std::string(what) + " must be an object", error);
    for (const auto& m : node.members)
    {
        bool known = false;
        for (const char* k : keys)
            known = known || m.first == k;
        if (!known)
            return Fail(m.second, std::string(what) + " has no entry \"" + m.first + "\"", error);
    }
    return true;
}

// Optional typed entries: absent leaves `out` as it is.
bool Number(const JsonNode& node, const char* key, float& out, std::string& error)
{
    const JsonNode* v = node.Find(key);
    if (v == nullptr)
        return true;
    // The check comes before the assignment, so a refused entry leaves `out` unchanged too.
    if (v->kind != JsonNode::Kind::Number || !std::isfinite(v->number))
        return Fail(*v, std::string("\"") + key + "\" must be a finite number", error);
    out = float(v->number);
    return true;
}

// Both bounds are inclusive. A number with a fraction is refused, not rounded.
bool Integer(const JsonNode& node, const char* key, int64_t low, int64_t high, int64_t& out, std::string& error)
{
    const JsonNode* v = node.Find(key);
    if (v == nullptr)
        return true;
    if (v->kind != JsonNode::Kind::Number || !v->integral || v->integer < low || v->integer > high)
        return Fail(*v,
                    std::string("\"") + key + "\" must be a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high),
                    error);
    out = v->integer;
    return true;
}

bool Flag(const JsonNode& node, const char* key, bool& out, std::string& error)
{
    const JsonNode* v = node.Find(key);
    if (v == nullptr)
        return true;
    if (v->kind != JsonNode::Kind::Bool)
        return Fail(*v, std::string("\"") + key + "\" must be true or false", error);
    out = v->boolean;
    return true;
}

// `required` matters only when the entry is absent. An empty string is refused even for an
// optional entry, so callers can take an empty result to mean that the entry was not given.
bool Text(const JsonNode& node, const char* key, bool required, std::string& out, std::string& error)
{
    const JsonNode* v = node.Find(key);
    if (v == nullptr)
        return !required || Fail(node, std::string("\"") + key + "\" is missing", error);
    if (v->kind != JsonNode::Kind::String || v->text.empty())
        return Fail(*v, std::string("\"") + key + "\" must be a non-empty string", error);
    out = v->text;
    return true;
}

// Null has two meanings that only `ok` tells apart: the entry is absent (ok is true) or it is no
// array (ok is false and the error is set). Callers must test `ok` before they treat null as an
// empty list.
const JsonNode* List(const JsonNode& node, const char* key, std::string& error, bool& ok)
{
    const JsonNode* v = node.Find(key);
    ok = v == nullptr || v->kind == JsonNode::Kind::Array;
    if (!ok)
        Fail(*v, std::string("\"") + key + "\" must be an array", error);
    return ok ? v : nullptr;
}

// Builds a controller description from its text; state and clip names are
// turned into indices here so that a wrong name is reported at its line.
struct ControllerReader
{
    // In the order of the controller's clips, since a position here is stored as the clip index.
    // Both members are references and must outlive the reader.
    const std::vector<std::string>& clipNames;
    std::string& error;

    // Looks names up in c.parameters, so the parameters must have been read before any state
    // machine.
    bool Conditions(const JsonNode& node, std::vector<controllerdesc::Condition>& out,
                    const controllerdesc::Controller& c)
    {
        bool ok = true;
        const JsonNode* list = List(node, "conditions", error, ok);
        if (!ok)
            return false;
        if (list == nullptr)
            return true;
        static const std::pair<const char*, uint32_t> kModes[] = {
            {"if", kConditionIf},     {"ifNot", kConditionIfNot},   {"greater", kConditionGreater},
            {"less", kConditionLess}, {"equals", kConditionEquals}, {"notEqual", kConditionNotEqual},
        };
        for (const JsonNode& n : list->items)
        {
            if (!OnlyKeys(n, {"mode", "parameter", "threshold"}, "a condition", error))
                return false;
            controllerdesc::Condition cond;
            std::string mode;
            if (!Text(n, "mode", true, mode, error) || !Text(n, "parameter", true, cond.parameter, error) ||
                !Number(n, "threshold", cond.threshold, error))
                return false;
            // The mode table serves as the list of valid names; a mode that matches none of them
            // is reported instead of falling back to a default.
            bool known = false;
            for (const auto& [name, value] : kModes)
                if (mode == name)
                    cond.mode = value, known = true;
            if (!known)
                return Fail(n, "\"" + mode + "\" is no condition mode (if, ifNot, greater, less, equals, notEqual)",
                            error);
            // A misspelt parameter is caught here, while its line is still known.
            bool declared = false;
            for (const controllerdesc::Parameter& p : c.parameters)
                declared = declared || p.name == cond.parameter;
            if (!declared)
                return Fail(n, "no parameter named \"" + cond.parameter + "\"", error);
            out.push_back(cond);
        }
        return true;
    }

    // `list` is either one state's transitions or the machine's "anyState" entries. `machine` is
    // passed along because destinations are looked up among the states of that machine only.
    bool Transitions(const JsonNode* list, const JsonNode& machine, std::vector<controllerdesc::Transition>& out,
                     const controllerdesc::Controller& c)
    {
        if (list == nullptr)
            return true;
        for (const JsonNode& n : list->items)
        {
            if (!OnlyKeys(n,
                          {"to", "duration", "offset", "exitTime", "hasExitTime", "fixedDuration", "interruption",
                           "orderedInterruption", "canTransitionToSelf", "conditions", "name"},
                          "a transition", error))
                return false;
            controllerdesc::Transition t;
            std::string to;
            // Starts from the description's own default, so an absent entry keeps it. The wider
            // type is what Integer writes to; its range check makes the cast back lossless.
            int64_t interruption = t.interruptionSource;
            if (!Text(n, "to", true, to, error) || !Number(n, "duration", t.duration, error) ||
                !Number(n, "offset", t.offset, error) || !Number(n, "exitTime", t.exitTime, error) ||
                !Flag(n, "hasExitTime", t.hasExitTime, error) || !Flag(n, "fixedDuration", t.fixedDuration, error) ||
                !Integer(n, "interruption", kInterruptionNone, kInterruptionDestinationThenSource, interruption,
                         error) ||
                !Flag(n, "orderedInterruption", t.orderedInterruption, error) ||
                !Flag(n, "canTransitionToSelf", t.canTransitionToSelf, error) || !Text(n, "name", false, t.name, error))
                return false;
            t.interruptionSource = int32_t(interruption);
            if (t.duration < 0)
                return Fail(n, "a transition's \"duration\" cannot be negative", error);
            // The destination is stored as an index, so the name has to be resolved now; a wrong
            // one is reported at the transition's line.
            if (!StateIndex(machine, n, to, t.destination) || !Conditions(n, t.conditions, c))
                return false;
            out.push_back(std::move(t));
        }
        return true;
    }

    // Searches the JSON list, not the states built so far. The index is valid for both, because
    // Machine adds exactly one state per list item, in order, or fails. With states "idle" and
    // "run", the name "run" gives 1.
    bool StateIndex(const JsonNode& machine, const JsonNode& at, const std::string& name, uint32_t& out)
    {
        const JsonNode* states = machine.Find("states");
        for (size_t i = 0; states && i < states->items.size(); ++i)
            if (const JsonNode* n = states->items[i].Find("name"); n && n->text == name)
                return out = uint32_t(i), true;
        return Fail(at, "this state machine has no state \"" + name + "\"", error);
    }

    bool Machine(const JsonNode& n, controllerdesc::StateMachine& sm, const controllerdesc::Controller& c)
    {
        if (!OnlyKeys(n, {"states", "anyState", "defaultState"}, "a state machine", error))
            return false;
        bool ok = true;
        const JsonNode* states = List(n, "states", error, ok);
        if (!ok)
            return false;
        if (states == nullptr || states->items.empty())
            return Fail(n, "a state machine needs its \"states\"", error);
        for (const JsonNode& s : states->items)
        {
            // "behaviours" is accepted here but not read: AttachBehaviours handles it once the
            // constant exists.
            if (!OnlyKeys(s,
                          {"name", "clip", "speed", "speedParameter", "cycleOffset", "loop", "writeDefaults",
                           "transitions", "behaviours"},
                          "a state", error))
                return false;
            controllerdesc::State state;
            std::string clip;
            if (!Text(s, "name", true, state.name, error) || !Text(s, "clip", false, clip, error) ||
                !Number(s, "speed", state.speed, error) ||
                !Text(s, "speedParameter", false, state.speedParameter, error) ||
                !Number(s, "cycleOffset", state.cycleOffset, error) || !Flag(s, "loop", state.loop, error) ||
                !Flag(s, "writeDefaults", state.writeDefaults, error))
                return false;
            // Names must be unique within a machine because transitions and the default state
            // refer to states by name.
            for (const controllerdesc::State& other : sm.states)
                if (other.name == state.name)
                    return Fail(s, "a second state named \"" + state.name + "\"", error);
            // A state without a clip is allowed and keeps the tree it was created with.
            if (!clip.empty())
            {
                int32_t index = -1;
                // If two clips share a name, the first one wins, as later matches find the index
                // already set.
                for (size_t i = 0; i < clipNames.size(); ++i)
                    if (clipNames[i] == clip && index < 0)
                        index = int32_t(i);
                if (index < 0)
                    return Fail(s, "\"" + clip + "\" is not in the controller's \"m_AnimationClips\"", error);
                // A clip is expressed as a motion tree with a single node.
                state.tree.resize(1);
                state.tree[0].clip = index;
            }
            sm.states.push_back(std::move(state));
        }
        // Transitions after every state is known, so they may point forward.
        for (size_t i = 0; i < states->items.size(); ++i)
        {
            // Item i of the list and sm.states[i] are the same state, since the first loop added
            // them one to one.
            const JsonNode* list = List(states->items[i], "transitions", error, ok);
            if (!ok || !Transitions(list, n, sm.states[i].transitions, c))
                return false;
        }
        const JsonNode* any = List(n, "anyState", error, ok);
        if (!ok || !Transitions(any, n, sm.anyState, c))
            return false;
        std::string defaultState;
        if (!Text(n, "defaultState", false, defaultState, error))
            return false;
        // Without the entry, sm.defaultState keeps its initial value. The dereference holds
        // because a non-empty name can only have come from an entry that exists.
        return defaultState.empty() || StateIndex(n, *n.Find("defaultState"), defaultState, sm.defaultState);
    }

    // The order is fixed by what refers to what: conditions inside the machines name parameters,
    // and layers refer to machines by index. Reading them in another order would refuse valid
    // descriptions.
    bool Read(const JsonNode& n, controllerdesc::Controller& c)
    {
        if (!OnlyKeys(n, {"parameters", "layers", "stateMachines"}, "a controller", error))
            return false;
        bool ok = true;
        // When the entry is no array, List gives null and the loop is skipped; the check of `ok`
        // after it then ends the read.
        if (const JsonNode* list = List(n, "parameters", error, ok))
            for (const JsonNode& p : list->items)
            {
                if (!OnlyKeys(p, {"name", "type", "default"}, "a parameter", error))
                    return false;
                controllerdesc::Parameter param;
                std::string type;
                if (!Text(p, "name", true, param.name, error) || !Text(p, "type", true, type, error))
                    return false;
                for (const controllerdesc::Parameter& other : c.parameters)
                    if (other.name == param.name)
                        return Fail(p, "a second parameter named \"" + param.name + "\"", error);
                // Stays 0 when an int parameter has no "default". The kind of default expected
                // follows the type: a number, a whole number in the 32-bit range, or true or false
                // for both bool and trigger.
                int64_t whole = 0;
                if (type == "float")
                    param.type = kValueFloat, ok = Number(p, "default", param.defaultFloat, error);
                else if (type == "int")
                    param.type = kValueInt, ok = Integer(p, "default", INT32_MIN, INT32_MAX, whole, error),
                    param.defaultInt = int32_t(whole);
                else if (type == "bool" || type == "trigger")
                    param.type = type == "bool" ? kValueBool : kValueTrigger,
                    ok = Flag(p, "default", param.defaultBool, error);
                else
                    return Fail(p, "\"" + type + "\" is no parameter type (float, int, bool, trigger)", error);
                if (!ok)
                    return false;
                c.parameters.push_back(param);
            }
        if (!ok)
            return false;
        const JsonNode* machines = List(n, "stateMachines", error, ok);
        if (!ok)
            return false;
        if (machines)
            for (const JsonNode& m : machines->items)
            {
                // The machine is filled in place. The reference from back() stays valid, because
                // Machine sees the controller as const and cannot grow the vector.
                c.stateMachines.emplace_back();
                if (!Machine(m, c.stateMachines.back(), c))
                    return false;
            }
        const JsonNode* layers = List(n, "layers", error, ok);
        if (!ok)
            return false;
        if (layers == nullptr || layers->items.empty())
            return Fail(n, "a controller needs its \"layers\"", error);
        for (const JsonNode& l : layers->items)
        {
            if (!OnlyKeys(l, {"name", "stateMachine", "weight", "blending", "mask"}, "a layer", error))
                return false;
            controllerdesc::Layer layer;
            int64_t machine = 0, blending = 0;
            // The upper bound is the last machine's index, so with two machines 0 and 1 are
            // accepted. With none the bound is -1 and any given index is refused; a layer that
            // omits the entry passes with 0 and is caught by the next check.
            if (!Text(l, "name", true, layer.name, error) ||
                !Integer(l, "stateMachine", 0, int64_t(c.stateMachines.size()) - 1, machine, error) ||
                !Number(l, "weight", layer.weight, error) || !Integer(l, "blending", 0, 1, blending, error))
                return false;
            if (c.stateMachines.empty())
                return Fail(l, "a layer needs a state machine to play", error);
            layer.stateMachine = uint32_t(machine);
            layer.blending = int32_t(blending);
            // The skeleton mask: the transforms (paths below the animator) the
            // layer animates, each with its weight.
            std::vector<std::pair<std::string, float>> mask;
            const JsonNode* elements = List(l, "mask", error, ok);
            if (!ok)
                return false;
            for (size_t e = 0; elements && e < elements->items.size(); ++e)
            {
                const JsonNode& m = elements->items[e];
                if (!OnlyKeys(m, {"path", "weight"}, "a mask element", error))
                    return false;
                // A path listed without a weight counts fully.
                std::pair<std::string, float> element{"", 1.0f};
                if (!Text(m, "path", true, element.first, error) || !Number(m, "weight", element.second, error))
                    return false;
                mask.push_back(element);
            }
            // Keeps masks and layers in step: the mask must get the index its layer is about to
            // receive. For the third layer this sets the size to 2 and the push puts the mask at
            // index 2. A layer without a "mask" gets an empty one.
            c.layerMasks.resize(c.layers.size());
            c.layerMasks.push_back(mask);
            c.layers.push_back(layer);
        }
        return true;
    }
};
// Each state's "behaviours" (script assets by name) join the controller's
// behaviour list once, and each layer playing the state's machine gets the
// run of their indices under the state's full path id.
bool AttachBehaviours(AnimatorController& controller, const ControllerConstant& constant,
                      const controllerdesc::Controller& desc, const JsonNode& text,
                      const AnimationAssetFinder& findAsset, std::string& error)
{
    // Holds the two lists filled below: a flat list of behaviour indices, and ranges that map a
    // state and layer to a run in it.
    StateMachineBehaviourVectorDescription& ranges = controller.m_StateMachineBehaviourVectorDescription;
    const JsonNode* machines = text.Find("stateMachines");
    for (size_t l = 0; l < desc.layers.size(); ++l)
    {
        const uint32_t m = desc.layers[l].stateMachine;
        // The index needs no check, since Read accepted only layers whose machine exists.
        const JsonNode* states = machines ? machines->items[m].Find("states") : nullptr;
        for (size_t i = 0; states && i < states->items.size(); ++i)
        {
            bool ok = true;
            const JsonNode* list = List(states->items[i], "behaviours", error, ok);
            if (!ok)
                return false;
            if (list == nullptr || list->items.empty())
                continue;
            StateRangePair pair;
            // State i of the text is state i of the constant. Two layers that play the same
            // machine get separate ranges, told apart by the layer index.
            pair.first.m_StateID = constant.m_StateMachineArray[m]->m_StateConstantArray[uint32_t(i)]->m_FullPathID;
            pair.first.m_LayerIndex = int32_t(l);
            // The run starts where the flat list ends now, and its count is the growth once the
            // loop is done: with 3 indices present and 2 added, start is 3 and count is 2.
            pair.second.m_StartIndex = uint32_t(ranges.m_StateMachineBehaviourIndices.size());
            for (const JsonNode& name : list->items)
            {
                Object* asset = nullptr;
                // The finder can fail, which is an error, or succeed with a null asset, which is
                // not: that behaviour is skipped below.
                if (name.kind != JsonNode::Kind::String || !findAsset(name.text, asset))
                    return Fail(name, "a state's behaviour is the name of a script asset described before it", error);
                // A program without the script's class leaves the asset, and so the behaviour, out.
                auto* behaviour = dynamic_object_cast<NovaBehaviour>(asset);
                if (behaviour == nullptr)
                {
                    // Tells an asset of the wrong kind, which is an error, from one that was left
                    // out.
                    if (asset != nullptr)
                        return Fail(name, "\"" + name.text + "\" is not a script asset", error);
                    continue;
                }
                // A script asset used by several states is stored once. The search compares
                // instance ids and stops at the size of the list when the asset is new, which is
                // exactly the index the push then gives it.
                uint32_t index = 0;
                while (index < controller.m_StateMachineBehaviours.size() &&
                       controller.m_StateMachineBehaviours[index].GetInstanceID() != behaviour->GetInstanceID())
                    ++index;
                if (index == controller.m_StateMachineBehaviours.size())
                    controller.m_StateMachineBehaviours.push_back(PPtr<NovaBehaviour>(behaviour));
                ranges.m_StateMachineBehaviourIndices.push_back(index);
            }
            pair.second.m_Count = uint32_t(ranges.m_StateMachineBehaviourIndices.size()) - pair.second.m_StartIndex;
            // When every behaviour was left out, no index was added and the state gets no range.
            if (pair.second.m_Count == 0)
                continue;
            ranges.m_StateMachineBehaviourRanges.push_back(pair);
        }
    }
    return true;
}
} // namespace

// Must name the same keys that FinishAnimationAsset looks up.
bool IsAnimationAssetEntry(const std::string& key)
{
    return key == "loopTime" || key == "loopPose" || key == "controller";
}

// Which entries are allowed depends on the kind of the asset, and an entry that does not belong to
// it is an error, not ignored. An asset that is neither clip nor controller succeeds as long as it
// has none of the three.
bool FinishAnimationAsset(Object& asset, const JsonNode& description, const AnimationAssetFinder& findAsset,
                          std::string& error)
{
    const JsonNode* loopTime = description.Find("loopTime");
    const JsonNode* loopPose = description.Find("loopPose");
    const JsonNode* controller = description.Find("controller");
    if (auto* clip = dynamic_object_cast<AnimationClip>(&asset))
    {
        if (controller)
            return Fail(*controller, "a clip has no \"controller\"", error);
        if (loopTime && loopTime->kind != JsonNode::Kind::Bool)
            return Fail(*loopTime, "\"loopTime\" must be true or false", error);
        if (loopPose && loopPose->kind != JsonNode::Kind::Bool)
            return Fail(*loopPose, "\"loopPose\" must be true or false", error);
        // The build comes before the muscle clip is fetched, because the loop pose flag is written
        // into its result. An absent "loopTime" means no looping, while an absent "loopPose"
        // leaves the flag as the build set it.
        clip->BuildMuscleClipFromCurves(loopTime && loopTime->boolean);
        // Loop pose spreads the clip's start-to-stop difference over its cycle.
        if (ClipMuscleConstant* muscle = clip->GetMuscleClip(); muscle && loopPose)
            muscle->m_LoopBlend = loopPose->boolean;
        return true;
    }
    auto* animatorController = dynamic_object_cast<AnimatorController>(&asset);
    if (loopTime)
        return Fail(*loopTime, "only a clip has a \"loopTime\"", error);
    if (loopPose)
        return Fail(*loopPose, "only a clip has a \"loopPose\"", error);
    if (animatorController == nullptr)
        return controller == nullptr || Fail(*controller, "only an animator controller has a \"controller\"", error);
    if (controller == nullptr)
        return Fail(description, "an animator controller needs its \"controller\"", error);
    std::vector<std::string> clipNames;
    // A null clip still takes a place, under an empty name, so that the positions match
    // m_AnimationClips. No state can select it, as Text refuses empty clip names.
    for (const PPtr<AnimationClip>& c : animatorController->m_AnimationClips)
    {
        const AnimationClip* clip = c;
        clipNames.emplace_back(clip ? clip->GetName() : "");
    }
    controllerdesc::Controller desc;
    ControllerReader reader{clipNames, error};
    if (!reader.Read(*controller, desc))
        return false;
    std::vector<std::pair<uint32_t, std::string>> names;
    // The constant comes from the controller's own allocator, and the controller is given it
    // below. `names` receives the hashes used in the constant with their texts.
    ControllerConstant* constant = BuildControllerConstant(desc, animatorController->GetAllocator(), &names);
    if (constant == nullptr)
        return Fail(*controller, "the controller cannot be built", error);
    // The stored size only hints how much to reserve when it is read back.
    animatorController->SetControllerConstant(constant, 4096);
    // Registers each text under its hash with the controller.
    for (const auto& [hash, name] : names)
        animatorController->AddName(hash, name.c_str());
    // Runs last because it reads the states' path ids from the finished constant. If it fails, the
    // constant and the names have already been set on the asset.
    return AttachBehaviours(*animatorController, *constant, desc, *controller, findAsset, error);
}
