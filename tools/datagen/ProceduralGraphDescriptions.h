#pragma once
// The procedural package in bundle descriptions: an asset of class
// "SubstanceArchive" takes "graph": {"nodes": [...], "outputs": [...],
// "inputs": [...]}, written into the package as the kit's graph assembly.
//   node:   {"op": "constant" | "gradient" | "noise" | "blend" | "levels" |
//            "normal" | "input", "inputs": [earlier node indices], "params": [numbers]}
//   output: {"uid": n, "node": index, "name": "text"}
//   input:  {"uid": n, "type": kit input type, "name": "text", "defaults": [up to 4 numbers]}
// The kit's own reading of the assembly checks counts, parameters and node
// references, so a graph it would refuse is refused here too.
#include <string>

#include "tools/datagen/JsonText.h"

class SubstanceArchive;

bool FillProceduralGraph(SubstanceArchive& package, const JsonNode& description, std::string& error);
