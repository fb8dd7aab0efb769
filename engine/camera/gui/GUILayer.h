#pragma once
// Screen-space GUI elements and the camera component that draws them.
// A GUIElement is a behaviour with a screen rectangle per camera and a draw
// operation; while active and enabled it is a member of the one global
// element set. A GUILayer on a camera's game object makes the camera draw
// the set's elements after the scene, sorted by depth (their transforms'
// local z), and answers which element lies under a screen point.
#include <cstdint>
#include <set>
#include <vector>

#include "engine/camera/GUITextureSupport.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassIDs.h"

class Camera;
struct ShaderPassContext;

class GUIElement : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)
public:
    static constexpr int32_t kClassID = kClassID_GUIElement;
    GUIElement(MemoryLabel label, ObjectCreationMode mode);
    ~GUIElement() override;

    // Draws the element into the camera's screen rectangle; nothing here.
    virtual void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context);
    // The element's screen rectangle for the camera; empty here.
    virtual Rectf GetScreenRect(const Camera& camera);

    // Its depth among the elements: the local z of its transform (0 without one).
    float GetLocalZ() const;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
};

// The order the layer draws its elements in: lower local z first.
bool GUIElementLocalZLess(const GUIElement* a, const GUIElement* b);
// Whether the rectangle (x, y, width, height) holds the point: x <= p.x <
// x + width and y <= p.y < y + height.
bool GUIElementContainsPoint(const Rectf& rect, const Vector2f& point);

// Exists between the layer class's initialisation (CreateGUIElementSet) and
// its clean-up (DestroyGUIElementSet, which frees the pending list and gives
// every node back to the pool); null outside.
GUIElementSet* GetGUIElementSet();
void CreateGUIElementSet();
void DestroyGUIElementSet();

class GUILayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
public:
    static constexpr int32_t kClassID = kClassID_GUILayer;
    GUILayer(MemoryLabel label, ObjectCreationMode mode);
    ~GUILayer() override;

    // Draws the elements whose layer is in the mask, lowest local z first,
    // with sRGB writes off.
    void Render(uint32_t cullingMask, ShaderPassContext& context, int32_t x, int32_t y, int32_t width, int32_t height);
    // The element under the screen point with the greatest local z, among
    // those the camera's culling mask (less layer 2) shows; null when none,
    // or when the point lies outside the camera's viewport.
    GUIElement* HitTest(const Vector2f& screenPosition);

    static void InitializeClass();
    static void CleanupClass();
};

// Registers both classes with their set's life cycle.
void RegisterGUILayerClasses();
