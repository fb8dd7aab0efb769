#pragma once
// Registers of the optional modules' interfaces. A module publishes its
// interface object at start-up and clears it at shut-down; the register takes
// no ownership. Getters answer null while the module is absent.

class IAudio;
class IIMGUI;
class IPhysics;
class IPhysics2D;
class IRaycast;
class IAnimation;
class IUISystem;
class IParticleSystem;
class IEnlighten;
class ITransport;
class ITerrain;
class IOcclusionCulling;
class IVRDevice;
namespace TextRendering
{
class ITextRendering;
}
// The immediate-mode GUI module object is published under its interface.
typedef IIMGUI IMGUIModule;

IAudio* GetAudioInterface();
void SetAudioInterface(IAudio* audio);

IIMGUI* GetIMGUIInterface();
void SetIMGUIInterface(IIMGUI* imgui);

IPhysics* GetPhysicsInterface();
void SetPhysicsInterface(IPhysics* physics);

IPhysics2D* GetPhysics2DInterface();
void SetPhysics2DInterface(IPhysics2D* physics2D);

IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);

IAnimation* GetAnimationInterface();
void SetAnimationInterface(IAnimation* animation);

TextRendering::ITextRendering* GetTextRenderingInterface();
void SetTextRenderingInterface(TextRendering::ITextRendering* textRendering);

IUISystem* GetUISystemInterface();
void SetUISystemInterface(IUISystem* uiSystem);

IParticleSystem* GetParticleSystemInterface();
void SetParticleSystemInterface(IParticleSystem* particleSystem);

IEnlighten* GetEnlightenInterface();
void SetEnlightenInterface(IEnlighten* enlighten);

// Stored for the low-level transport module, whose clean-up clears it.
void SetTransportInterface(ITransport* transport);
ITransport* GetTransportInterface();

// Nothing registers these in this program (the occlusion setter serves a
// module that would, and the tests).
ITerrain* GetTerrainInterface();
IOcclusionCulling* GetOcclusionCullingInterface();
void SetOcclusionCullingInterface(IOcclusionCulling* occlusion);
IVRDevice* GetVRDeviceInterface();
