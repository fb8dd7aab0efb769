#include "tests/player/PlayerTestSupport.h"
#include "Modules/Audio/Public/AudioModule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/animation/animator/Animator.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/time/EngineClock.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/player/PlayerClasses.h"
#include "engine/shaders/materials/Material.h"
#include "engine/text-and-canvas/TextRenderingModule.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/textures/TexturesModule.h"

namespace
{
// The device's shell hooks: the player tests stand in for the shell.
void RecordPresent(const void* frameStats)
{
    ++GetShellCalls().presents;
    GetShellCalls().lastStats = frameStats;
}

void RecordGfxInited()
{
    ++GetShellCalls().gfxInited;
}

int AnswerRenderingAPI()
{
    return GetShellCalls().renderingAPI;
}

// Installed before any test runs: fixtures create the device in their
// member initialisers.
struct InstallShellHooks
{
    InstallShellHooks()
    {
        GfxDeviceShellHooks hooks;
        hooks.present = RecordPresent;
        hooks.notifyGfxInited = RecordGfxInited;
        hooks.selectedRenderingAPI = AnswerRenderingAPI;
        SetGfxDeviceShellHooks(hooks);
        SetGfxDeviceFactory(MakeNullGfxDevice);
    }
} s_InstallShellHooks;
} // namespace

void RegisterPlayerTestClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterAudioClasses();
    RegisterTextureClasses();
    RegisterAllNativeClasses();
    RegisterPlayerClasses();
    // The sample bundle's first scene holds 2D bodies and colliders, and a camera.
    Physics2DSettings::RegisterModule();
    RegisterCameraModule();
    // ... and a material among its assets.
    RegisterMaterialClassAndNames();
    // The sample bundle's first scene also holds an animated beacon.
    RegisterAnimationClasses();
    // ... and the UI font and a text mesh: the module as the player registers
    // it, so that shutting the engine down empties its generator cache (whose
    // meshes the shut-down destroys) before a later test starts it again.
    TextRendering::RegisterTextRenderingModule();
    // ... and an overlay canvas with canvas renderers and a canvas group.
    UI::RegisterCanvasClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    RegisterGameManagerClasses();
}

GfxDevice* MakeNullGfxDevice()
{
    return NewWithLabel(GfxDevice, kMemGfxDevice);
}

std::atomic<uint64_t> VirtualClock::s_Nanoseconds{0};

VirtualClock::VirtualClock()
{
    s_Nanoseconds = 1000000000ull;
    SetEngineClockSource(&VirtualClock::Read);
}

VirtualClock::~VirtualClock()
{
    SetEngineClockSource(nullptr);
}

void VirtualClock::Advance(double seconds)
{
    s_Nanoseconds.fetch_add(static_cast<uint64_t>(seconds * 1e9 + 0.5));
}

uint64_t VirtualClock::Read()
{
    return s_Nanoseconds.load();
}

ShellCallRecord& GetShellCalls()
{
    static ShellCallRecord s_Record;
    return s_Record;
}

namespace
{
void CaptureConsole(void* userData, const char* text, size_t length)
{
    static_cast<ConsoleCapture*>(userData)->text.append(text, length);
}
} // namespace

ConsoleCapture::ConsoleCapture()
{
    SetConsolePrintHook(CaptureConsole, this);
}

ConsoleCapture::~ConsoleCapture()
{
    SetConsolePrintHook(nullptr);
}
