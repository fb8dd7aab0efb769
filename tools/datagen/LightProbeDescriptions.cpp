/*
 * Fills a light probes asset from its JSON description and registers the light's animation binding
 * for clips. FillLightProbes checks the description's shape first, then builds the cells from the
 * positions, and last stores one set of harmonics per position. Every failure puts a reason that
 * starts with the source line into `error`.
 */
#include "tools/datagen/LightProbeDescriptions.h"

#include <cmath>

#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "engine/animation/AnimationBindingCache.h"
#include "engine/platform-ios/LightAnimationBinding.h"
#include "tools/datagen/ProbeTetrahedralizer.h"

namespace
{
// The numbers of an array of `size` finite numbers.
bool Numbers(const JsonNode& node, size_t size, const char* what, float* out, std::string& error)
{
    // The comma expression sets the message and then yields false, a form used for the failures
    // throughout these functions.
    if (node.kind != JsonNode::Kind::Array || node.items.size() != size)
        return error = SourceAt(node) + what + " must be an array of " + std::to_string(size) + " numbers", false;
    for (size_t i = 0; i < size; ++i)
    {
        // Elements are converted one at a time, so a bad third number leaves the first two already
        // written to `out`.
        if (node.items[i].kind != JsonNode::Kind::Number || !std::isfinite(node.items[i].number))
            return error = SourceAt(node.items[i]) + what + " must hold finite numbers", false;
        out[i] = float(node.items[i].number);
    }
    return true;
}
} // namespace

bool FillLightProbes(LightProbes& probes, const JsonNode& description, std::string& error)
{
    if (description.kind != JsonNode::Kind::Object)
        return error = SourceAt(description) + "\"probes\" must be an object", false;
    // Unknown entries are refused by name, so a misspelt "colors" is reported at its own line and
    // not as a missing entry.
    for (const auto& m : description.members)
        if (m.first != "positions" && m.first != "colours" && m.first != "coefficients")
            return error = SourceAt(m.second) + "\"probes\" has no entry \"" + m.first + "\"", false;
    const JsonNode* positions = description.Find("positions");
    const JsonNode* colours = description.Find("colours");
    const JsonNode* coefficients = description.Find("coefficients");
    if (positions == nullptr || positions->kind != JsonNode::Kind::Array)
        return error = SourceAt(description) + "\"probes\" needs its \"positions\" array", false;
    // The two tests are equal when both entries are missing and when both are given; either case
    // is refused. After this exactly one pointer is set, which the choice of `lighting` relies on.
    if ((colours == nullptr) == (coefficients == nullptr))
        return error = SourceAt(description) + "\"probes\" gives either \"colours\" or \"coefficients\"", false;
    const JsonNode& lighting = colours ? *colours : *coefficients;
    if (lighting.kind != JsonNode::Kind::Array || lighting.items.size() != positions->items.size())
        return error = SourceAt(lighting) + "\"probes\" needs one " + (colours ? "colour" : "set of coefficients") +
                       " per position (" + std::to_string(positions->items.size()) + ")",
               false;

    dynamic_array<Vector3f> points;
    for (const JsonNode& p : positions->items)
    {
        float xyz[3];
        if (!Numbers(p, 3, "a probe position", xyz, error))
            return false;
        points.push_back(Vector3f{xyz[0], xyz[1], xyz[2]});
    }
    ProbeTetrahedralization& cells = probes.GetWritableTetrahedralization();
    // The reason left by the tetrahedralizer gets the line of the positions array put in front.
    if (!TetrahedralizeProbes(points, cells, error))
        return error = SourceAt(*positions) + error, false;
    dynamic_array<SphericalHarmonicsL2>& baked = probes.GetWritableBakedCoefficients();
    // The cells are already written by now, so a bad entry below returns false with the probes
    // partly filled. Coefficients are added in the order of the positions, which keeps index i of
    // both lists on the same probe.
    baked.clear();
    for (const JsonNode& l : lighting.items)
    {
        SphericalHarmonicsL2 sh;
        if (colours)
        {
            float rgb[3];
            if (!Numbers(l, 3, "a probe colour", rgb, error))
                return false;
            sh.AddAmbient(ColorRGBAf(rgb[0], rgb[1], rgb[2], 1.0f));
        }
        else if (!Numbers(l, SphericalHarmonicsL2::kFloatCount, "a probe's coefficients", sh.sh, error))
            return false;
        baked.push_back(sh);
    }
    return true;
}

void LinkLightDescriptions()
{
    GetAnimationBindingCache().RegisterCustomBinding(&Light::s_TypeRecord, kLightAnimationBinding,
                                                     &GetLightAnimationBinding());
}
