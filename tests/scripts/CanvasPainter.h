#pragma once
// A script of the sample scene that stands in for the UI library: on Start it
// gives its game object's canvas renderer a quad over its area (in canvas
// pixels), the default UI material and its colour, and clips it to a
// rectangle when asked.
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/objects/Component.h"

namespace SampleScripts
{
class CanvasPainter : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(CanvasPainter)
public:
    // Stored with the scene.
    OrvexEngine::Color color;
    OrvexEngine::Rect area;
    bool clip;
    OrvexEngine::Rect clipArea;

    void Start();
};
} // namespace SampleScripts
