// The native-services plugin: the internal calls through which the game's
// scripts reach the iCloud key-value store and the share sheet.
//
// Bytes cross the boundary as Base64 text (the scripts' side encodes and
// decodes them); the store keeps them as bytes. Requests are answered on the
// main run loop a few host ticks later, as the store answers: a text through
// the scripts' string-answer entry, bytes to the callback the request passed,
// both static methods of the game's `CloudStore` class reached by name. The
// callback is held by a collector handle until its answer has been given, so
// a collection in between cannot take it.
//
// The calls are registered when the program is loaded, before any script
// runs; a script that calls them without this plugin linked in gets the
// missing-method error instead.

#include "Classes/Plugins/NativeServices.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cloudkvs/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/ShareSheet.h"
#include "platform/uikit/Image.h"
#include "zaltro/array.h"
#include "zaltro/gc.h"
#include "zaltro/icall.h"
#include "zaltro/invoke.h"
#include "zaltro/metadata.h"
#include "zaltro/string.h"

namespace
{
using plat::cloudkvs::KeyValueStore;

std::string Utf8(System::String* text)
{
    return text ? text->ToUtf8() : std::string();
}

// The scripts' answer entry `name` with `params` parameters, or null (logged)
// when the game's classes are not in this program.
const zaltro::Method* AnswerEntry(const char* name, int params)
{
    zaltro::Image* image = zaltro::FindImage(nativeservices::kAnswerImage);
    zaltro::Class* k = image ? zaltro::ClassFromName(image, "", nativeservices::kAnswerClass) : nullptr;
    const zaltro::Method* m = k ? zaltro::ClassFindMethod(k, name, params, zaltro::kMethodStaticOnly) : nullptr;
    if (!m)
        plat::LogFormat("Native services: no script entry %s.%s to answer to\n", nativeservices::kAnswerClass, name);
    return m;
}

void Invoke(const zaltro::Method* m, void** args)
{
    System::Object* exception = nullptr;
    zaltro::RuntimeInvoke(m, nullptr, args, &exception);
    if (exception)
        plat::LogFormat("Native services: the script's answer raised an exception\n");
}

void StoreString(System::String* key, System::String* text)
{
    if (!key)
        return;
    if (!KeyValueStore::Default().setString(Utf8(key), Utf8(text)))
        plat::LogFormat("Native services: the text of key %s was not stored\n", Utf8(key).c_str());
}

void StoreData(System::String* key, System::String* base64)
{
    if (!key)
        return;
    std::vector<uint8_t> bytes;
    if (!plat::ns::DecodeBase64(Utf8(base64), &bytes))
    {
        plat::LogFormat("Native services: the bytes of key %s are not Base64; nothing stored\n", Utf8(key).c_str());
        return;
    }
    if (!KeyValueStore::Default().setData(Utf8(key), bytes))
        plat::LogFormat("Native services: the bytes of key %s were not stored\n", Utf8(key).c_str());
}

void RequestString(System::String* key)
{
    KeyValueStore::Default().requestString(Utf8(key),
                                           [](bool error, const std::string& text)
                                           {
                                               const zaltro::Method* m = AnswerEntry("OnStringAnswer", 2);
                                               if (!m)
                                                   return;
                                               Ref<System::String> managed =
                                                   error ? Ref<System::String>() : System::String::FromUtf8(text);
                                               void* args[] = {&error, managed.get()};
                                               Invoke(m, args);
                                           });
}

void RequestData(System::String* key, System::Object* callback)
{
    const uint64_t handle = callback ? zaltro::GCHandleNew(callback, false) : 0;
    KeyValueStore::Default().requestData(Utf8(key),
                                         [handle](bool error, const std::vector<uint8_t>& bytes)
                                         {
                                             System::Object* target = handle ? zaltro::GCHandleTarget(handle) : nullptr;
                                             if (const zaltro::Method* m = AnswerEntry("OnDataAnswer", 3))
                                             {
                                                 Ref<System::String> text =
                                                     error ? Ref<System::String>()
                                                           : System::String::FromUtf8(plat::ns::EncodeBase64(bytes));
                                                 void* args[] = {target, &error, text.get()};
                                                 Invoke(m, args);
                                             }
                                             if (handle)
                                                 zaltro::GCHandleFree(handle);
                                         });
}

// The message and, when the scripts passed one, the picture as PNG bytes.
// Answers the share's number in the outbox, 0 when it could not be written.
int32_t Share(System::String* message, zaltro::Array<uint8_t>* png)
{
    std::shared_ptr<plat::ui::Image> image;
    if (png && png->get_Length() > 0)
    {
        std::vector<uint8_t> bytes(png->begin(), png->end());
        image = plat::ui::Image::WithPNGData(std::move(bytes));
        if (!image)
            plat::LogFormat("Native services: the shared picture is not a PNG image; the message goes alone\n");
    }
    const int n = plat::services::PresentShareSheet(Utf8(message), image);
    if (n == 0)
        plat::LogFormat("Native services: the share could not be written to the outbox\n");
    return n;
}

// Where share N's file lies, for the game to tell the user; empty when the
// outbox has no share N.
System::String* SharedFilePath(int32_t n)
{
    return System::String::FromUtf8(plat::services::SharedFilePath(n)).get();
}

const bool registered = []
{
    auto add = [](const char* name, auto fn) { zaltro::AddInternalCall(name, reinterpret_cast<void*>(fn)); };
    add("Orvex.NativeServices.CloudStore::StoreString", &StoreString);
    add("Orvex.NativeServices.CloudStore::StoreData", &StoreData);
    add("Orvex.NativeServices.CloudStore::RequestString", &RequestString);
    add("Orvex.NativeServices.CloudStore::RequestData", &RequestData);
    add("Orvex.NativeServices.ShareSheet::Share", &Share);
    add("Orvex.NativeServices.ShareSheet::SharedFilePath", &SharedFilePath);
    return true;
}();
} // namespace

bool nativeservices::IsRegistered()
{
    return registered;
}
