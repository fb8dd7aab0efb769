#pragma once
// The native-services plugin's iCloud key-value store as the game uses it:
// store a text or bytes under a key, request a text (the answer arrives
// later through the string-answer event) or bytes (answered to a callback).
// Bytes cross the plugin boundary as Base64 text. The engine answers
// through the two static methods below, by name.

#include "System/Exception.h"
#include "zaltro/array.h"
#include "zaltro/delegate.h"
#include "zaltro/string.h"

class CloudStore final : public System::Object
{
    ZALTRO_DECLARE(CloudStore)
    using String = System::String;
    using Bytes = zaltro::Array<uint8_t>;
    using StringAnswer = System::Action<bool, Ref<String>>; // error, text
    using DataAnswer = System::Action<bool, Ref<Bytes>>;    // error, bytes

    static inline Ref<StringAnswer> stringAnswered;

    static void StoreString(Ref<String> key, Ref<String> text);
    static void StoreData(Ref<String> key, Ref<Bytes> bytes);
    static void RequestString(Ref<String> key);
    static void RequestData(Ref<String> key, Ref<DataAnswer> callback);
    static void AddStringAnswered(Ref<StringAnswer> handler);
    static void RemoveStringAnswered(Ref<StringAnswer> handler);

    // ---- what the engine calls
    static void OnStringAnswer(bool error, Ref<String> text);
    // Text that is not Base64 is answered as an error.
    static void OnDataAnswer(Ref<System::Object> callback, bool error, Ref<String> base64);
};
