/*
 * Turns a parsed JSON graph into the kit's assembly bytes and hands them to the package. The three
 * lists are checked for shape first, then their entries go through small typed readers that either
 * fill an out parameter or set the error and return false, so the first bad value ends the run.
 * Rules that span several nodes are left to the kit, which reads the finished bytes back. The
 * package is touched only after that reading succeeds, so a refused graph leaves it as it was.
 */
#include "tools/datagen/ProceduralGraphDescriptions.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/textures/procedural/SubstanceArchive.h"
#include "platform/proceduralkit/ProceduralKit.h"

namespace
{
namespace pk = proceduralkit;

// The value is required: a missing node fails like a wrong one, but without a source position in
// the message. Both bounds are inclusive, and `out` is left alone on failure.
bool Integer(const JsonNode* node, const char* what, int64_t lo, int64_t hi, int64_t& out, std::string& error)
{
    if (node == nullptr || node->kind != JsonNode::Kind::Number || !node->integral || node->integer < lo ||
        node->integer > hi)
        return error = (node ? SourceAt(*node) : std::string()) + what + " must be a whole number from " +
                       std::to_string(lo) + " to " + std::to_string(hi),
               false;
    out = node->integer;
    return true;
}

// An absent list succeeds as an empty one, which makes "inputs", "params" and "defaults" optional.
// On a bad item `out` still holds the items before it, so callers must not use it after false.
bool Floats(const JsonNode* node, const char* what, std::vector<float>& out, std::string& error)
{
    out.clear();
    if (node == nullptr)
        return true;
    if (node->kind != JsonNode::Kind::Array)
        return error = SourceAt(*node) + what + " must be an array of numbers", false;
    for (const JsonNode& item : node->items)
    {
        if (item.kind != JsonNode::Kind::Number || !std::isfinite(item.number))
            return error = SourceAt(item) + what + " must hold finite numbers", false;
        out.push_back(float(item.number));
    }
    return true;
}

bool Text(const JsonNode* node, const char* what, std::string& out, std::string& error)
{
    if (node == nullptr || node->kind != JsonNode::Kind::String)
        return error = (node ? SourceAt(*node) : std::string()) + what + " must be a string", false;
    out = node->text;
    return true;
}

// A null return with `ok` true means the key is absent, which is allowed. A value of the wrong
// kind is still returned, so callers must test `ok` and not the pointer.
const JsonNode* List(const JsonNode& graph, const char* key, std::string& error, bool& ok)
{
    const JsonNode* list = graph.Find(key);
    ok = list == nullptr || list->kind == JsonNode::Kind::Array;
    if (!ok)
        error = SourceAt(*list) + "\"" + key + "\" of a graph must be an array";
    return list;
}
} // namespace

bool FillProceduralGraph(SubstanceArchive& package, const JsonNode& description, std::string& error)
{
    // The kit's channel shuffles are made by its linker, never written.
    static const std::pair<const char*, uint8_t> kOps[] = {
        {"constant", pk::kOpConstant}, {"gradient", pk::kOpGradient}, {"noise", pk::kOpValueNoise},
        {"blend", pk::kOpBlend},       {"levels", pk::kOpLevels},     {"normal", pk::kOpNormalFromHeight},
        {"input", pk::kOpInputValue},  {"image", pk::kOpInputImage}};
    if (description.kind != JsonNode::Kind::Object)
        return error = SourceAt(description) + "\"graph\" must be an object", false;
    for (const auto& m : description.members)
        if (m.first != "nodes" && m.first != "outputs" && m.first != "inputs")
            return error = SourceAt(m.second) + "\"graph\" has no entry \"" + m.first + "\"", false;
    // The lookups after the first run only while `ok` holds. List overwrites the flag, so an
    // unconditional later call could hide an earlier failure.
    bool ok = true;
    const JsonNode* nodes = List(description, "nodes", error, ok);
    const JsonNode* outputs = ok ? List(description, "outputs", error, ok) : nullptr;
    const JsonNode* inputs = ok ? List(description, "inputs", error, ok) : nullptr;
    if (!ok)
        return false;
    pk::Graph g;
    if (nodes)
        for (const JsonNode& n : nodes->items)
        {
            std::string op;
            if (!Text(n.Find("op"), "a node's \"op\"", op, error))
                return false;
            pk::GraphNode node;
            size_t kind = 0;
            while (kind < std::size(kOps) && op != kOps[kind].first)
                ++kind;
            if (kind == std::size(kOps))
                return error = SourceAt(n) + "no node operation is named \"" + op + "\"", false;
            node.op = kOps[kind].second;
            // Node references pass through float. The bound used below, 4294967040, is the largest
            // float under 2^32, so what reaches the cast fits uint32_t; -1 or 5e9 becomes
            // 0xFFFFFFFF instead.
            std::vector<float> links;
            if (!Floats(n.Find("inputs"), "a node's \"inputs\"", links, error) ||
                !Floats(n.Find("params"), "a node's \"params\"", node.params, error))
                return false;
            // A reference the kit cannot hold is left for its reading to refuse.
            for (float l : links)
                node.inputs.push_back(l >= 0 && l < 4294967040.0f ? uint32_t(l) : uint32_t(0xFFFFFFFFu));
            g.nodes.push_back(std::move(node));
        }
    if (outputs)
        for (const JsonNode& o : outputs->items)
        {
            int64_t uid = 0, node = 0;
            std::string name;
            if (!Integer(o.Find("uid"), "an output's \"uid\"", 1, 0xFFFFFFFF, uid, error) ||
                !Integer(o.Find("node"), "an output's \"node\"", 0, 0xFFFFFFFF, node, error) ||
                !Text(o.Find("name"), "an output's \"name\"", name, error))
                return false;
            g.outputs.push_back({uint32_t(uid), uint32_t(node), name});
        }
    if (inputs)
        for (const JsonNode& i : inputs->items)
        {
            int64_t uid = 0, type = 0;
            pk::GraphInput input;
            std::vector<float> defaults;
            if (!Integer(i.Find("uid"), "an input's \"uid\"", 1, 0xFFFFFFFF, uid, error) ||
                !Integer(i.Find("type"), "an input's \"type\"", 0, 10, type, error) ||
                !Text(i.Find("name"), "an input's \"name\"", input.identifier, error) ||
                !Floats(i.Find("defaults"), "an input's \"defaults\"", defaults, error))
                return false;
            // Must come before the memcpy below, which copies as many floats as were given. Two
            // defaults copy 8 bytes and leave the remaining places as GraphInput set them up.
            if (defaults.size() > 4)
                return error = SourceAt(i) + "an input has at most 4 defaults", false;
            input.uid = uint32_t(uid);
            input.type = int32_t(type);
            std::memcpy(input.defaults, defaults.data(), defaults.size() * sizeof(float));
            g.inputs.push_back(input);
        }
    // The bytes are written first and then read into a throwaway graph, so what is checked is
    // exactly what the package will store.
    const std::vector<uint8_t> assembly = pk::WriteAssembly(g);
    pk::Graph check;
    if (pk::ReadAssembly(assembly.data(), assembly.size(), check) != pk::kOk)
        return error = SourceAt(description) +
                       "the graph does not hold together (a node reads a later node, lacks parameters or inputs, "
                       "or an output names no node)",
               false;
    package.SetAssembly(assembly);
    return true;
}
