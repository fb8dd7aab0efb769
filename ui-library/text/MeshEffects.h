#pragma once
// Mesh effects: components beside a UI drawable that rewrite its geometry
// after it is built and before it reaches the canvas renderer. The base finds
// the drawable and asks it to rebuild whenever the effect is switched or
// animated; the shadow draws a tinted, offset copy behind the element, the
// outline four diagonal copies, and the position effect copies each vertex's
// position into its second texture coordinate for shaders.

#include "ui-library/drawables/UIDrawable.h"

namespace OrvexEngine::UI
{
class BaseMeshEffect : public EventSystems::UIComponentBase, public IMeshModifier
{
    ZALTRO_DECLARE(BaseMeshEffect)
public:
    Ref<UIDrawable> cachedDrawable;

    void ctor() { UIComponentBase::ctor(); }
    Ref<UIDrawable> GetDrawable();
    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
    virtual void ModifyMeshObject(Ref<Mesh> mesh);
    void ModifyMesh(Ref<Mesh> mesh) override { ModifyMeshObject(mesh); }
    void ModifyMesh(Ref<VertexHelper> vh) override = 0;

protected:
    void MarkDrawableVertices();
};

class UIShadow : public BaseMeshEffect
{
    ZALTRO_DECLARE(UIShadow)
public:
    using VertexList = System::Collections::Generic::List<UIVertex>;

    Color shadowColor;
    Vector2 shadowOffset;
    bool scaleByVertexAlpha;

    static constexpr float kOffsetLimit = 600;

    void ctor();
    Color GetShadowColor() { return shadowColor; }
    void SetShadowColor(Color v);
    Vector2 GetShadowOffset() { return shadowOffset; }
    void SetShadowOffset(Vector2 v);
    bool GetScaleByVertexAlpha() { return scaleByVertexAlpha; }
    void SetScaleByVertexAlpha(bool v);
    void AppendShadowCopies(Ref<VertexList> list, Color32 c, int32_t start, int32_t end, float dx, float dy);
    void ModifyMesh(Ref<VertexHelper> vh) override;
    using BaseMeshEffect::ModifyMesh;
};

class UIOutline : public UIShadow
{
    ZALTRO_DECLARE(UIOutline)
public:
    void ctor() { UIShadow::ctor(); }
    void ModifyMesh(Ref<VertexHelper> vh) override;
    using BaseMeshEffect::ModifyMesh;
};

class UIPositionAsUV1 : public BaseMeshEffect
{
    ZALTRO_DECLARE(UIPositionAsUV1)
public:
    void ctor() { BaseMeshEffect::ctor(); }
    void ModifyMesh(Ref<VertexHelper> vh) override;
    using BaseMeshEffect::ModifyMesh;
};
} // namespace OrvexEngine::UI
