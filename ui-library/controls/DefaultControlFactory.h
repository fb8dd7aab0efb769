#pragma once
// Ready-made control hierarchies built from code: a new root object with a
// rect transform, its parts as children, each part's components, sprites,
// colours and anchoring, wired the way the controls expect. The caller
// passes the sprites and parents the returned root.

#include "core/math/Color.h"
#include "core/math/Vector.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"

namespace OrvexEngine::UI
{
class UIText;

class DefaultControlFactory : public System::Object
{
    ZALTRO_DECLARE(DefaultControlFactory)
public:
    // The sprites the controls' parts show. Its sprite references keep it
    // from crossing into native code.
    struct Resources
    {
        ZALTRO_DECLARE(Resources)
        Ref<Sprite> standard;         // button, slider fill, scrollbar handle, boxes, list frame
        Ref<Sprite> backgroundSprite; // panel, slider and scrollbar tracks
        Ref<Sprite> inputFieldSprite; // input field box
        Ref<Sprite> handleSprite;     // slider handle
        Ref<Sprite> checkmarkSprite;  // toggle and dropdown row checks
        Ref<Sprite> arrowSprite;      // dropdown arrow
        Ref<Sprite> maskSprite;       // viewports
    };

    static constexpr Vector2 thickSize{160, 30};
    static constexpr Vector2 thinSize{160, 20};
    static constexpr Vector2 imageSize{100, 100};
    static constexpr Color selectableColor{1, 1, 1, 1};
    static constexpr Color panelColor{1, 1, 1, 0.392f};
    static constexpr Color textColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1};

    static Ref<GameObject> MakeRoot(const char* name, Vector2 size);
    static Ref<GameObject> MakeChild(const char* name, Ref<GameObject> parent);
    static void AttachToParent(Ref<GameObject> child, Ref<GameObject> parent);
    static void SetLayerDeep(Ref<GameObject> go, int32_t layer);
    static void ApplyTextDefaults(Ref<UIText> text);

    static Ref<GameObject> MakePanel(Resources resources);
    static Ref<GameObject> MakeButton(Resources resources);
    static Ref<GameObject> MakeText(Resources resources);
    static Ref<GameObject> MakeImage(Resources resources);
    static Ref<GameObject> MakeRawImage(Resources resources);
    static Ref<GameObject> MakeSlider(Resources resources);
    static Ref<GameObject> MakeScrollbar(Resources resources);
    static Ref<GameObject> MakeToggle(Resources resources);
    static Ref<GameObject> MakeInputField(Resources resources);
    static Ref<GameObject> MakeDropdown(Resources resources);
    static Ref<GameObject> MakeScrollView(Resources resources);
};
} // namespace OrvexEngine::UI
