#pragma once
// The UI element that draws any texture (not a sprite) as one quad over its
// pixel-snapped rectangle, showing the part of the texture inside a window
// of texture coordinates; a negative window width or height mirrors it.

#include "ui-library/masking/MaskableUIDrawable.h"

namespace OrvexEngine::UI
{
class UIRawImage : public MaskableUIDrawable
{
    ZALTRO_DECLARE(UIRawImage)
public:
    Ref<Texture> texture;
    Rect uvWindow;

    void ctor();

    Ref<Texture> GetTexture() { return texture; }
    void SetTexture(Ref<Texture> value);
    Rect GetUVWindow() { return uvWindow; }
    void SetUVWindow(Rect value);

    Ref<Texture> GetMainTexture() override;
    void SnapToNativeSize() override;
    void OnPopulateMesh(Ref<VertexHelper> vh) override;
    using UIDrawable::OnPopulateMesh;
};
} // namespace OrvexEngine::UI
