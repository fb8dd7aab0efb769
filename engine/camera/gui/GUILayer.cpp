// Sections: elements, the element set, the layer, registration.
#include "engine/camera/gui/GUILayer.h"

#include <algorithm>
#include <utility>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"

// Draws GUI elements over a camera's view and finds the one under a screen point. Elements do not
// belong to a layer: enabling or disabling one queues its id in a single shared set, and
// GUILayer::Render applies that queue before it draws. Render and HitTest both filter by game
// object layer and use local z as depth. The set exists between the layer class's initialisation
// and clean-up, and its users check for null outside that time.
ORVEX_DEFINE_OBJECT_CLASS(GUIElement, "GUIElement", "", GUIElement::kClassID, true, false)
ORVEX_DEFINE_OBJECT_CLASS(GUILayer, "GUILayer", "", GUILayer::kClassID, false, false)

namespace
{
GUIElementSet* s_ElementSet = nullptr;
} // namespace

// ---------------------------------------------------------------- elements

GUIElement::GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

GUIElement::~GUIElement() = default;

void GUIElement::RenderGUIElement(const Rectf&, ShaderPassContext&) {}

Rectf GUIElement::GetScreenRect(const Camera&)
{
    return Rectf();
}

// An element without a transform counts as depth 0.
float GUIElement::GetLocalZ() const
{
    const Transform* transform = QueryComponent<Transform>();
    return transform ? transform->GetLocalPosition().z : 0.0f;
}

// Queues the id rather than a pointer, so an element destroyed later is simply skipped when its id
// no longer resolves.
void GUIElement::AddToManager()
{
    if (GUIElementSet* set = GetGUIElementSet())
        set->QueueInsert(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (GUIElementSet* set = GetGUIElementSet())
        set->QueueErase(GetInstanceID());
}

bool GUIElementLocalZLess(const GUIElement* a, const GUIElement* b)
{
    return a->GetLocalZ() < b->GetLocalZ();
}

// The left and top-most limits differ in kind: the lower bound is included and the upper one is
// not. With neighbours at x 0 and x 100, each 100 wide, a point at x 100 hits only the second.
bool GUIElementContainsPoint(const Rectf& rect, const Vector2f& point)
{
    return rect.x <= point.x && point.x < rect.x + rect.width && rect.y <= point.y && point.y < rect.y + rect.height;
}

// ---------------------------------------------------------------- the element set

GUIElementSet* GetGUIElementSet()
{
    return s_ElementSet;
}

void CreateGUIElementSet()
{
    if (s_ElementSet == nullptr)
        s_ElementSet = NewWithLabel(GUIElementSet, kMemRenderer);
}

void DestroyGUIElementSet()
{
    // The global is emptied as the set is handed over for deletion, so later calls to
    // GetGUIElementSet see null.
    if (s_ElementSet != nullptr)
        DeleteWithLabel(std::exchange(s_ElementSet, nullptr), kMemRenderer);
}

// ---------------------------------------------------------------- the layer

GUILayer::GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

GUILayer::~GUILayer() = default;

namespace
{
// An element without a game object counts as layer 0. The range check guards the shift, which is
// undefined for a negative or too large layer; layer 5 tests the bit of value 32.
bool InMask(const GUIElement& element, uint32_t mask)
{
    const GameObject* go = element.GetGameObjectPtr();
    const int32_t layer = go ? go->GetLayer() : 0;
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}
} // namespace

// Draws in ascending local z, so elements with a higher z come later and cover those below.
void GUILayer::Render(uint32_t cullingMask, ShaderPassContext& context, int32_t x, int32_t y, int32_t width,
                      int32_t height)
{
    GUIElementSet* set = GetGUIElementSet();
    if (set == nullptr)
        return;
    set->ApplyPendingChanges();
    if (set->GetElements().empty())
        return;
    std::vector<GUIElement*> elements;
    for (InstanceID id : set->GetElements())
        if (auto* element = dynamic_object_cast<GUIElement>(PPtrToObject(id)))
            elements.push_back(element);
    // Equal depths keep the set's order.
    std::stable_sort(elements.begin(), elements.end(), &GUIElementLocalZLess);
    GfxDevice& device = GetGfxDevice();
    const bool srgb = device.GetSRGBWrite();
    // Elements are drawn with sRGB conversion off; the device's earlier setting is put back after
    // the last one.
    device.SetSRGBWrite(false);
    const Rectf screen{float(x), float(y), float(width), float(height)};
    for (GUIElement* element : elements)
        if (InMask(*element, cullingMask))
            element->RenderGUIElement(screen, context);
    device.SetSRGBWrite(srgb);
}

// Returns the matching element with the highest z, or null if the layer has no camera, the point
// is outside its viewport or nothing is hit.
GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    const Camera* camera = QueryComponent<Camera>();
    GUIElementSet* set = GetGUIElementSet();
    if (camera == nullptr || set == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written as a negated test so that a NaN coordinate is refused as well.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    const CameraHostServices& host = GetCameraHostServices();
    const float screenWidth = host.screenWidth ? float(host.screenWidth()) : 0.0f;
    const float screenHeight = host.screenHeight ? float(host.screenHeight()) : 0.0f;
    // From viewport fractions to pixels of the whole screen: (0.5, 0.25) on 1920 x 1080 gives
    // (960, 270).
    const Vector2f p(screenWidth * v.x, screenHeight * v.y);
    // Elements on layer 2 cannot be hit, even when the camera's mask includes that layer and
    // Render draws them.
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);
    GUIElement* best = nullptr;
    float bestZ = 0.0f;
    // Pending changes wait for the next render.
    for (InstanceID id : set->GetElements())
    {
        auto* element = dynamic_object_cast<GUIElement>(PPtrToObject(id));
        if (element == nullptr || !InMask(*element, mask))
            continue;
        if (!GUIElementContainsPoint(element->GetScreenRect(*camera), p))
            continue;
        const float z = element->GetLocalZ();
        // The comparison is strict, so among equal depths the first in the set's order is kept.
        if (best == nullptr || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void GUILayer::InitializeClass()
{
    CreateGUIElementSet();
}

void GUILayer::CleanupClass()
{
    DestroyGUIElementSet();
}

// ---------------------------------------------------------------- registration

void RegisterGUILayerClasses()
{
    // A repeated call finds the layer's own record registered and does nothing.
    if (TypeRegistry::FindByClassID(GUILayer::kClassID) == &GUILayer::s_TypeRecord)
        return;
    TypeRegistry::RegisterType({&GUIElement::s_TypeRecord});
    TypeRegistry::RegisterType({&GUILayer::s_TypeRecord, &GUILayer::InitializeClass, nullptr, &GUILayer::CleanupClass});
}
