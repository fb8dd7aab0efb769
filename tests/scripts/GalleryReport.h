#pragma once
// Scripts of the animation show's gallery. A lamp counts the updates it is
// given, which stop while its animator's clip turns it off. The report
// prints, every LateUpdate (after the animator has written them), the
// sprite's colour, the tag's anchored position, the arm's and the leg's
// places and whether the lamp is on with its count.
#include "core/objects/Component.h"
#include "core/objects/Transform.h"
#include "graphics/Sprite.h"
#include "ui/Canvas.h"

namespace SampleScripts
{
class GalleryLamp : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GalleryLamp)
public:
    int32_t updates;

    void Update();
};

class GalleryReport : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GalleryReport)
public:
    // Stored with the scene.
    Ref<OrvexEngine::SpriteRenderer> tint;
    Ref<OrvexEngine::RectTransform> tag;
    Ref<OrvexEngine::Transform> arm;
    Ref<OrvexEngine::Transform> leg;
    Ref<GalleryLamp> lamp;

    void LateUpdate();
};
} // namespace SampleScripts
