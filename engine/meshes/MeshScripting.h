#pragma once
// The native side of the scripts' access to a mesh's vertex channels and
// indices: managed arrays in, managed arrays out, converted from and to the
// channel's stored format, writes forwarded to the mesh's own setters (which
// check counts and readability).
#include <cstdint>

#include "Runtime/Nova/classes/ScriptingTypes.h"

class Mesh;

namespace MeshScripting
{
// Format argument: 0 floats; any other value 32-bit colours (channel 2 only).
constexpr int32_t kChannelFormatFloat = 0;

// One element per vertex; null for a channel outside 0..7 or a vector
// dimension other than 2, 3 or 4.
ScriptingArrayPtr GetAllocArrayFromChannel(Mesh& mesh, int32_t channel, int32_t format, int32_t dimension);
// `count` elements of `values` (null with count 0 empties the channel).
void SetArrayForChannel(Mesh& mesh, int32_t channel, int32_t format, int32_t dimension, ScriptingArrayPtr values,
                        int32_t count);
ScriptingArrayPtr GetIndices(Mesh& mesh, int32_t subMesh);
// Sub-mesh -1 first makes the mesh one sub-mesh and then means sub-mesh 0.
void SetTriangles(Mesh& mesh, int32_t subMesh, ScriptingArrayPtr indices, int32_t count, bool calculateBounds);
void PrintErrorCantAccessChannel(Mesh& mesh, int32_t channel);
const char* ChannelName(int32_t channel);
} // namespace MeshScripting
