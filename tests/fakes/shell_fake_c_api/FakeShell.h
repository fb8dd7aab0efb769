#pragma once
// A recording stand-in for the shell's C functions, so the engine's
// phone-side code can be tested without the shell: calls are logged by name
// and the answers (main view, bundle path, ...) are set by the test.
#include <string>
#include <vector>

namespace plat::ui
{
class View;
}

namespace fake_shell
{
struct Answers
{
    plat::ui::View* mainView = nullptr;
    std::string bundlePath = "/nonexistent-bundle";
    int processorCount = 2;
    int selectedApi = 3;
    // Rendering size per display handle asked by the engine (any display).
    int displayWidth = 1920, displayHeight = 1080;
    void* nextDrawable = nullptr;  // what ShellGetNextDrawableTexture answers
};

Answers& Get();
std::vector<std::string>& Calls();
void Reset();
}
