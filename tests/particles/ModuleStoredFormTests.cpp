// The per-particle modules' stored fields: each module node's direct fields
// in their stored order, with the alignment marks after the last flag.
#include <gtest/gtest.h>

#include <vector>

#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

using namespace particle_test;

namespace
{
struct StoredModule
{
    const char* node;
    std::vector<const char*> fields; // "name type" of the depth-2 nodes, in order; "!" marks 4-byte alignment after
};

const StoredModule kModules[] = {
    {"VelocityModule", {"enabled bool!", "x MinMaxCurve", "y MinMaxCurve", "z MinMaxCurve", "inWorldSpace bool!"}},
    {"ClampVelocityModule",
     {"enabled bool!", "x MinMaxCurve", "y MinMaxCurve", "z MinMaxCurve", "magnitude MinMaxCurve", "separateAxis bool",
      "inWorldSpace bool", "multiplyDragByParticleSize bool", "multiplyDragByParticleVelocity bool!", "dampen float",
      "drag MinMaxCurve"}},
    {"NoiseModule",
     {"enabled bool!", "strength MinMaxCurve", "strengthY MinMaxCurve", "strengthZ MinMaxCurve", "separateAxes bool!",
      "frequency float", "damping bool!", "octaves int", "octaveMultiplier float", "octaveScale float", "quality int",
      "scrollSpeed MinMaxCurve", "remap MinMaxCurve", "remapY MinMaxCurve", "remapZ MinMaxCurve", "remapEnabled bool!",
      "positionAmount MinMaxCurve", "rotationAmount MinMaxCurve", "sizeAmount MinMaxCurve"}},
};

// The depth-2 lines under the module's depth-1 node, as "name type" plus "!" when aligned.
std::vector<std::string> ModuleFields(const std::string& tree, const char* node)
{
    std::vector<std::string> out;
    // A depth-1 line starts with "1 ", the name and the type, and for these nodes the type equals
    // the name. The closing space keeps a node whose type merely begins with this name from
    // matching.
    const std::string head = std::string("1 ") + node + " " + node + " ";
    size_t at = tree.find(head);
    if (at == std::string::npos)
        return out;
    at = tree.find('\n', at) + 1;
    // The walk ends at the next line of depth 1 or 0, which belongs to another node. Deeper lines
    // stay inside the loop and are dropped by the "2 " test below.
    while (at < tree.size() && tree[at] != '1' && tree[at] != '0')
    {
        const size_t end = tree.find('\n', at);
        const std::string line = tree.substr(at, end - at);
        at = end + 1;
        if (line.rfind("2 ", 0) != 0)
            continue;
        char name[128], type[128];
        int size = 0;
        unsigned flags = 0;
        // The width 127 leaves room for the terminating zero in the 128-byte buffers. The flags
        // are read as hex, and bit 0x4000 becomes the "!", so an aligned flag named enabled gives
        // "enabled bool!".
        if (sscanf(line.c_str(), "2 %127s %127s %d %x", name, type, &size, &flags) != 4)
            continue;
        out.push_back(std::string(name) + " " + type + ((flags & 0x4000) ? "!" : ""));
    }
    return out;
}
} // namespace

TEST(ModuleStoredForm, FieldsInStoredOrder)
{
    auto ps = MakeObject<ParticleSystem>();
    const std::string tree = DescribeTree(BuildTree(*ps));
    for (const StoredModule& m : kModules)
    {
        SCOPED_TRACE(m.node);
        const std::vector<std::string> fields = ModuleFields(tree, m.node);
        // A node that is not found gives an empty list and fails here with the whole tree printed.
        // The assert has to stop the test, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(fields.size(), m.fields.size()) << tree;
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i], m.fields[i]);
    }
}
