#pragma once
// The base of every visible UI element. It owns the tint colour, the material
// choice and the raycast flag, turns changes into dirty marks queued in the
// rebuild queue, and in the render stage hands its geometry and material to
// its canvas renderer. It stays listed under its canvas so the graphic
// raycaster can find it.

#include "System/Exception.h"
#include "core/events/Pools.h"
#include "ui-library/drawing/Tweens.h"
#include "ui-library/drawing/UIRebuildQueue.h"
#include "ui-library/drawing/VertexHelper.h"
#include "ui-library/events/UIComponentBase.h"
#include "ui/Canvas.h"
#include "zaltro/delegate.h"

namespace OrvexEngine::UI
{
// Components that change the material an element draws with.
class MaterialModifier
{
    ZALTRO_DECLARE(MaterialModifier)
    virtual Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) = 0;
};

// Components that change an element's geometry after it is built.
class IMeshModifier
{
    ZALTRO_DECLARE(IMeshModifier)
    virtual void ModifyMesh(Ref<Mesh> mesh) = 0;
    virtual void ModifyMesh(Ref<VertexHelper> vh) = 0;
};

class UIDrawable : public EventSystems::UIComponentBase, public RebuildableElement
{
    ZALTRO_DECLARE(UIDrawable)
public:
    using ColorTweenDriver = TweenRunner<ColorTween>;

    Ref<Material> customMaterial;
    Color tintColor;
    bool receivesRaycasts;
    Ref<Transform> cachedRectTransform;
    Ref<CanvasRenderer> cachedCanvasRenderer;
    Ref<Canvas> cachedCanvas;
    bool verticesDirty;
    bool materialDirty;
    Ref<System::Action<>> layoutDirtyCallbacks;
    Ref<System::Action<>> verticesDirtyCallbacks;
    Ref<System::Action<>> materialDirtyCallbacks;
    Ref<ColorTweenDriver> colorTweenRunner;
    bool legacyMeshPath;

    void ctor();

    virtual Color GetColor() { return tintColor; }
    virtual void SetColor(Color value);
    virtual bool GetReceivesRaycasts() { return receivesRaycasts; }
    virtual void SetReceivesRaycasts(bool value) { receivesRaycasts = value; }
    bool GetLegacyMeshPath() { return legacyMeshPath; }
    void SetLegacyMeshPath(bool value) { legacyMeshPath = value; }

    virtual void MarkAllDirty();
    virtual void MarkLayoutDirty();
    virtual void MarkVerticesDirty();
    virtual void MarkMaterialDirty();
    void AddLayoutDirtyCallback(Ref<System::Action<>> callback);
    void RemoveLayoutDirtyCallback(Ref<System::Action<>> callback);
    void AddVerticesDirtyCallback(Ref<System::Action<>> callback);
    void RemoveVerticesDirtyCallback(Ref<System::Action<>> callback);
    void AddMaterialDirtyCallback(Ref<System::Action<>> callback);
    void RemoveMaterialDirtyCallback(Ref<System::Action<>> callback);

    int32_t GetDepth();
    Ref<Transform> GetRectTransform();
    Ref<CanvasRenderer> GetCanvasRenderer();
    Ref<Canvas> GetCanvas();
    void CacheCanvas();

    static Ref<Material> GetSharedDefaultMaterial();
    virtual Ref<Material> GetDefaultMaterial() { return GetSharedDefaultMaterial(); }
    virtual Ref<Material> GetMaterial();
    virtual void SetMaterial(Ref<Material> value);
    virtual Ref<Material> GetRenderMaterial();
    virtual Ref<Texture> GetMainTexture();

    void PerformStage(RebuildStage stage) override;
    void LayoutPassDone() override {}
    void GraphicPassDone() override {}
    Ref<Transform> GetTransform() override { return get_transform(); }
    bool IsDestroyedElement() override { return IsDestroyed(); }

    virtual void PushMaterial();
    virtual void PushGeometry();
    virtual void OnPopulateMesh(Ref<VertexHelper> vh);
    [[deprecated("Use OnPopulateMesh(VertexHelper vh) instead.")]] virtual void OnPopulateMesh(Ref<Mesh> mesh);
    virtual void SnapToNativeSize() {}
    static Ref<Mesh> GetWorkMesh();
    static Ref<VertexHelper> GetSharedVertexHelper();

    virtual bool AcceptsRaycast(Vector2 screenPoint, Ref<Camera> eventCamera);
    Vector2 SnapPointToPixels(Vector2 point);
    Rect GetPixelSnappedRect();

    virtual void FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useColor);
    virtual void FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        FadeColor(target, duration, ignoreTimeScale, useAlpha, true);
    }
    virtual void FadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    static Color AlphaOnlyColor(float alpha) { return Color{0, 0, 0, alpha}; }

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;
    void OnDidApplyAnimationProperties() override { MarkAllDirty(); }

private:
    // The canvas renderer's colour setter, the listener of colour fades.
    void SetRendererColor(Color c) { GetCanvasRenderer()->SetColor(c); }
    bool PixelSnapApplies();
};

// The enabled drawables of every canvas, for the graphic raycaster.
class UIDrawableRegistry : public System::Object
{
    ZALTRO_DECLARE(UIDrawableRegistry)
public:
    using DrawableSet = IndexedSet<Ref<UIDrawable>>;
    using DrawableList = System::Collections::Generic::List<Ref<UIDrawable>>;
    using Map = System::Collections::Generic::Dictionary<Ref<Canvas>, Ref<DrawableSet>>;

    Ref<Map> drawablesByCanvas;

    void ctor();
    static Ref<UIDrawableRegistry> GetInstance();
    static void Register(Ref<Canvas> canvas, Ref<UIDrawable> drawable);
    static void Unregister(Ref<Canvas> canvas, Ref<UIDrawable> drawable);
    // The canvas's live list, not a copy; an empty list for a canvas without drawables.
    static Ref<DrawableList> GetForCanvas(Ref<Canvas> canvas);
};
} // namespace OrvexEngine::UI
