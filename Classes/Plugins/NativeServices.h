#pragma once
// The native-services plugin: the iCloud key-value store (store a text or
// bytes, request a text answered through the scripts' string-answer entry,
// request bytes answered to a callback) and the share sheet, as internal
// calls of the managed classes `Orvex.NativeServices.CloudStore` and
// `Orvex.NativeServices.ShareSheet`. They are registered when the program
// is loaded.

namespace nativeservices
{
// The scripts' class whose static `OnStringAnswer` (error, text) and
// `OnDataAnswer` (callback, error, Base64 text) receive the answers.
constexpr const char* kAnswerImage = "Game.dll";
constexpr const char* kAnswerClass = "CloudStore";

// True once the calls are registered (always, once the program has loaded).
bool IsRegistered();
} // namespace nativeservices
