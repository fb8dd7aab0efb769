// Reads arbitrary bytes as a stored canvas and as a stored canvas renderer,
// through the binary read and through the converting read of their own type
// trees, then wakes the canvas and checks its consistency. Short or hostile
// data is refused, never read past.
// fuzz-libs: textcanvas serialize
// fuzz-seeds
// fuzz-covers: engine/text-and-canvas/canvas engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log/Console.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
void Quiet(void*, const char*, size_t) {}

// Seeds: a default canvas and one with every field changed.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    for (int variant = 0; variant < 2; ++variant)
    {
        ObjectPtr<UI::Canvas> canvas = MakeObject<UI::Canvas>();
        if (variant == 1)
        {
            canvas->SetRenderMode(UI::kRenderModeScreenSpaceCamera);
            canvas->SetPlaneDistance(12.0f);
            canvas->SetPixelPerfect(true);
            canvas->SetSortingBucketNormalizedSize(0.5f);
            canvas->SetAdditionalShaderChannels(31);
            canvas->SetSortingOrder(-7);
            canvas->SetTargetDisplay(2);
        }
        const std::vector<uint8_t> bytes = WriteObject(*canvas);
        WriteSeed(dir, variant + 1, std::string(bytes.begin(), bytes.end()));
    }
    // The build runs the target once to write its seeds; that run fuzzes nothing.
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterAllNativeClasses();
    UI::RegisterCanvasClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    WriteSeedsIfAsked();
    SetConsolePrintHook(&Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    {
        ObjectPtr<UI::Canvas> canvas = MakeObject<UI::Canvas>();
        ReadObject(*canvas, bytes);
        canvas->CheckConsistency();
        (void)canvas->GetRenderMode();
    }
    {
        ObjectPtr<UI::Canvas> shape = MakeObject<UI::Canvas>();
        const TypeTree tree = BuildTree(*shape);
        ObjectPtr<UI::Canvas> canvas = MakeObject<UI::Canvas>();
        ConvertRead(*canvas, tree, bytes);
        canvas->CheckConsistency();
    }
    {
        ObjectPtr<UI::CanvasRenderer> renderer = MakeObject<UI::CanvasRenderer>();
        ReadObject(*renderer, bytes);
        ObjectPtr<UI::CanvasRenderer> shape = MakeObject<UI::CanvasRenderer>();
        const TypeTree tree = BuildTree(*shape);
        ObjectPtr<UI::CanvasRenderer> converted = MakeObject<UI::CanvasRenderer>();
        ConvertRead(*converted, tree, bytes);
    }
    return 0;
}
