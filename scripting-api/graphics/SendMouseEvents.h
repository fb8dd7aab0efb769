#pragma once
// OrvexEngine.SendMouseEvents: the pointer (mouse position and first button,
// fed on the phone by touch-to-mouse emulation) turned into per-object mouse
// messages. Once a frame the engine calls DoSendMouseEvents by name; it finds,
// for each camera whose viewport holds the pointer, the object under it in
// three slots (GUI layer, 3D colliders, 2D colliders) and sends each object
// its press, release, drag, hover, enter and exit messages.

#include <cstdint>

#include "graphics/Camera.h"

namespace OrvexEngine
{
class GameObject;

class SendMouseEvents : public System::Object
{
    ZALTRO_DECLARE(SendMouseEvents)
public:
    struct HitInfo
    {
        ZALTRO_DECLARE(HitInfo)
        Ref<GameObject> target;
        Ref<Camera> camera;

        // Both ends alive (a destroyed object counts as missing).
        static bool IsSet(const HitInfo& hit);
        static bool SameHit(const HitInfo& a, const HitInfo& b);
        void SendMessage(Ref<System::String> name) const;
    };

    struct Statics
    {
        bool mouseUsed;
        Ref<zaltro::Array<HitInfo>> lastHit;
        Ref<zaltro::Array<HitInfo>> mouseDownHit;
        Ref<zaltro::Array<HitInfo>> currentHit;
        Ref<zaltro::Array<Ref<Camera>>> cameras;
    };
    ZALTRO_STATICS(Statics)

    // The hit slots.
    static constexpr int32_t kGuiLayerSlot = 0;
    static constexpr int32_t kColliderSlot = 1;
    static constexpr int32_t kCollider2DSlot = 2;

    // Engine-called.
    static void SetMouseMoved();
    static void DoSendMouseEvents(int32_t skipRTCameras);

    static void SendEvents(int32_t slot, HitInfo hit);
    static void HitTestLegacyGUI(Ref<Camera> camera, Vector3 mousePosition, HitInfo& hit);
};
} // namespace OrvexEngine
