// The property-list reader behind the bundle's Info.plist, the preferences
// file and the key-value store: any input is either read into a value that
// writes and reads back to the same value, or refused with a message.
// fuzz-libs: plat_foundation
// fuzz-seeds
// fuzz-covers: platform/foundation
#include "fuzz/SeedCorpus.h"
#include "platform/foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using plat::ns::PlistValue;

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    // An application's Info.plist.
    PlistValue::Dictionary info;
    info["CFBundleIdentifier"] = PlistValue::String("com.example.orvex");
    info["CFBundleShortVersionString"] = PlistValue::String("1.2.3");
    info["UIStatusBarHidden"] = PlistValue::Bool(true);
    info["UISupportedInterfaceOrientations"] =
        PlistValue::MakeArray({PlistValue::String("UIInterfaceOrientationPortrait"),
                               PlistValue::String("UIInterfaceOrientationLandscapeLeft")});
    info["OrvexStandInAppGroups"] = PlistValue::MakeArray({PlistValue::String("group.example")});
    WriteSeed(dir, 1, plat::ns::WritePropertyList(PlistValue::MakeDictionary(info)));
    // A preferences file with every kind of value.
    PlistValue::Dictionary prefs;
    prefs["int"] = PlistValue::Integer(-9007199254740993);
    prefs["real"] = PlistValue::Real(0.1);
    prefs["float"] = PlistValue::Real(2.5, true);
    prefs["no"] = PlistValue::Bool(false);
    prefs["when"] = PlistValue::Date("2017-07-14T02:40:00Z");
    prefs["bytes"] = PlistValue::Data({0, 1, 2, 0xFF, '<', '&'});
    prefs["text"] = PlistValue::String("a < b & \"c\" \xC3\xA9");
    prefs["nested"] = PlistValue::MakeDictionary({{"list", PlistValue::MakeArray({PlistValue::Integer(1)})}});
    WriteSeed(dir, 2, plat::ns::WritePropertyList(PlistValue::MakeDictionary(prefs)));
    // Shapes written by other tools: no prolog, empty elements, entities, comments.
    WriteSeed(dir, 3, "<plist><dict><key>k</key><string/><key>e</key><array/><key>x</key><true/></dict></plist>");
    WriteSeed(dir, 4,
              "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE plist><plist version=\"1.0\"><array>"
              "<integer>0x10</integer><real>1e308</real><data>AAEC\n</data><string>&#x41;&lt;</string>"
              "</array></plist>");
    WriteSeed(dir, 5, "<plist><dict><key>k</key></dict></plist>");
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
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    PlistValue v;
    if (!plat::ns::ReadPropertyList(text, &v, &error))
    {
        // A refusal always says why.
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    // What the readers of bundles and preferences do with a value.
    if (const PlistValue* id = v.find("CFBundleIdentifier"))
        (void)id->asString();
    for (const auto& [key, item] : v.asDictionary())
        (void)item.asInteger(), (void)item.asReal(), (void)item.asBool(), (void)item.asData().size(), (void)key;
    PlistValue again;
    if (!plat::ns::ReadPropertyList(plat::ns::WritePropertyList(v), &again, &error) || !(again == v))
        __builtin_trap();
    return 0;
}
