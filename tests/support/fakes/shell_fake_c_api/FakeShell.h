#pragma once
// A recording stand-in for the shell's C functions, so the engine's
// phone-side code can be tested without the shell: calls are logged by name
// and the answers (main view, bundle path, ...) are set by the test.
#include <string>
#include <vector>

namespace plat::eagl
{
class Context;
}

namespace plat::ui
{
class View;
class ViewController;
} // namespace plat::ui

namespace fake_shell
{
struct Answers
{
    plat::ui::View* mainView = nullptr;
    std::string bundlePath = "/nonexistent-bundle";
    int processorCount = 2;
    int selectedApi = 3;
    // Device facts; null texts answer null.
    std::string documentsPath = "/nonexistent-home/Documents";
    std::string libraryPath = "/nonexistent-home/Library";
    std::string cachesPath = "/nonexistent-home/Library/Caches";
    const char* preferredLanguage = "en-US";
    const char* deviceName = "Orvex Device";
    const char* systemName = "iOS";
    const char* systemVersion = "10.3.3";
    std::string deviceModel = "iPhone9,1";
    const char* vendorIdentifier = "00000000-0000-4000-8000-000000000001";
    const char* advertisingIdentifier = nullptr;
    bool advertisingTracking = false;
    bool excludeFromBackupResult = true;
    unsigned deviceGeneration = 31;
    bool deviceGenerationFlagged = false;
    float screenDPI = 326;
    // Rendering size per display handle asked by the engine (any display).
    int displayWidth = 1920, displayHeight = 1080;
    void* nextDrawable = nullptr; // what ShellGetNextDrawableTexture answers
    // The OpenGL ES contexts the shell answers with, and the last one made
    // current (null too).
    plat::eagl::Context* mainEAGLContext = nullptr;
    plat::eagl::Context* mainSurfaceGLES = nullptr;
    plat::eagl::Context* mainSurfaceGLESForContext = nullptr;
    plat::eagl::Context* madeCurrent = nullptr;
    plat::ui::ViewController* rootViewController = nullptr;
    bool gyroAvailable = false;
    bool headingAvailable = false;
    // The keyboard's answers.
    bool keyboardCreated = false, keyboardActive = false, keyboardDone = false, keyboardCanceled = false;
    std::string keyboardText;
    int selectionLocation = 0, selectionLength = 0;
};

// Per-frame calls are counted rather than logged.
struct Counters
{
    int sensorsUpdate = 0;
    int padsUpdate = 0;
};
Counters& Count();

Answers& Get();
std::vector<std::string>& Calls();
void Reset();
} // namespace fake_shell
