// JSON text into the read transfer: any input is either refused with a
// message, or read into records of every field kind the JSON form knows
// (numbers, strings, arrays, nested objects, versioned types, references).
// fuzz-libs: web
// fuzz-seeds
// fuzz-covers: engine/web/json
#include "engine/objects/persistence/PPtr.h"
#include "engine/transfer/CurveSerialization.h"
#include "engine/transfer/SerializeValueTypes.h"
#include "engine/web/json/JsonReadTransfer.h"
#include "engine/web/json/JsonWriteTransfer.h"
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// One field for each plain kind of value. The same Transfer template runs with the reader and the
// writer, so a key name changed here changes on both sides at once. The initial values matter
// because the record is written out after the read, even if the text left a field untouched.
struct Item
{
    int32_t i = 0;
    uint8_t flag = 0;
    int64_t wide = 0;
    uint64_t hex = 0;
    float f = 0.0f;
    double d = 0.0;
    CoreString s;
    dynamic_array<int16_t> shorts;
    static const char* GetTypeString() { return "Item"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(i, "i");
        // A uint8_t looks like a small number to the transfer, so the meta argument is what marks
        // it as a boolean.
        transfer.Transfer(flag, "flag", kJsonBooleanMeta);
        transfer.Transfer(wide, "wide");
        transfer.Transfer(hex, "hex", kJsonHex64Meta);
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(s, "s");
        transfer.Transfer(shorts, "shorts");
    }
};

// Item is reached both directly and as an array element, so its Transfer also runs on elements the
// reader creates from the input.
struct Root
{
    Item item;
    dynamic_array<Item> items;
    Rectf rect;
    BitField mask;
    Gradient gradient;
    AnimationCurveTpl<float> curve;
    PPtr<Object> reference;
    dynamic_array<CoreString> names;
    static const char* GetTypeString() { return "Root"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(item, "item");
        transfer.Transfer(items, "items");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(names, "names");
    }
};

// When a seed folder is given this ends the process, so no input is fuzzed in that run.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    Root root;
    root.item.i = -3;
    // The quotes make the writer escape the string, which gives the reader an escape to undo.
    root.item.s = "text \"quoted\"";
    root.item.shorts = {1, -2, 3};
    root.items.resize(2);
    root.names = {CoreString("a"), CoreString("")};
    JsonWriteTransfer writer(0);
    root.Transfer(writer);
    CoreString text;
    writer.OutputToString(text, false);
    WriteSeed(dir, 0, text.c_str());
    // The buffer is reused, so the first form has to be saved before this call.
    writer.OutputToString(text, true);
    WriteSeed(dir, 1, text.c_str());
    // Mismatched values: NaN for an integer, a number for a string and null for an array.
    WriteSeed(dir, 2, "{\"item\":{\"i\":NaN,\"f\":-Infinity,\"s\":12,\"shorts\":null},\"mask\":{\"m_Bits\":32}}");
    // The gradient claims nine colour keys but supplies one, and two of the three items are not
    // objects.
    WriteSeed(dir, 3, "{\"gradient\":{\"key0\":{\"r\":255},\"m_NumColorKeys\":9},\"items\":[{},[],7]}");
    exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreString error;
    // The fuzzer's bytes carry no terminating zero, so the length must go along with the pointer.
    JsonReadTransfer* reader = LoadJsonDocument(reinterpret_cast<const char*>(data), size, error, 0);
    if (reader == nullptr)
        return 0;
    Root root;
    root.Transfer(*reader);
    // The record outlives the document, so nothing read into it may point back into the reader.
    DestroyJsonDocument(reader);
    // What was read writes out again.
    JsonWriteTransfer writer(0);
    root.Transfer(writer);
    CoreString text;
    // The text is not compared with the input; the pass only runs the writer over whatever values
    // the reader accepted.
    writer.OutputToString(text, false);
    return 0;
}
