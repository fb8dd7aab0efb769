#pragma once
// The error a Game Center completion handler receives; null means success.
#include <memory>
#include <string>

namespace plat::gamekit
{
struct Error
{
    int code = 0;
    std::string localizedDescription;
};
using ErrorPtr = std::shared_ptr<const Error>;

// Error codes the stand-in answers with.
enum ErrorCode : int
{
    kErrorUnknown = 1,
    kErrorNotAuthenticated = 6,
    kErrorGameUnrecognized = 15,
    kErrorNotSupported = 16,
    kErrorNotAvailable = 3,
};

inline ErrorPtr MakeError(int code, std::string text)
{
    return std::make_shared<const Error>(Error{code, std::move(text)});
}
} // namespace plat::gamekit
