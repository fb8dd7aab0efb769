#pragma once
// The light probes asset in bundle descriptions: an asset of class
// "LightProbes" takes "probes": {"positions": [[x, y, z], ...]} with either
// "colours": [[r, g, b], ...] (a flat colour each, the constant term of its
// harmonics) or "coefficients": [[27 numbers], ...] (red's nine, then green's,
// then blue's). The tools build the probes' cells from the positions.
#include <string>

#include "tools/datagen/JsonText.h"

class LightProbes;

// Clips are built here into the bindings the player resolves: a float curve
// on a light's value ("m_Intensity") takes the light's custom binding.
void LinkLightDescriptions();

// False with the reason (and the line) on a malformed entry, a count that
// differs from the positions', or positions without volume.
bool FillLightProbes(LightProbes& probes, const JsonNode& description, std::string& error);
