// Paths and device facts the engine asks of the shell, and the system log.
// Texts are private copies made on first use and kept for the process, so
// callers may keep the pointers.
#include "Classes/ShellPlatformInfo.h"

#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "platform/core/Log.h"
#include "platform/darwin/SysInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Advertising.h"
#include "platform/uikit/Device.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace
{
// A text shorter than the prefix compares unequal, so "iPad" does not start with "iPad5,".
bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The decimal number after the first comma; -1 when there is none.
int NumberAfterComma(const std::string& model)
{
    size_t comma = model.find(',');
    // The digit test keeps atoi from turning "iPad4,x" into 0 or accepting a sign. "iPad4,7" gives
    // 7 and "x86_64" gives -1.
    if (comma == std::string::npos || comma + 1 >= model.size() || model[comma + 1] < '0' || model[comma + 1] > '9')
        return -1;
    return std::atoi(model.c_str() + comma + 1);
}

// A text slot filled once; an empty answer leaves it empty for the next try.
struct TextSlot
{
    std::string text;
    bool filled = false;
    // `compute` runs once per slot and `text` is not assigned again, so the returned pointer holds
    // as long as the slot does.
    template <typename F> const char* Get(F compute)
    {
        if (!filled)
        {
            text = compute();
            filled = true;
        }
        return text.c_str();
    }
};
} // namespace

// Maps a hardware model text to the engine's generation code. Specific models are tested first,
// then the bare family names, so an unlisted "iPhone10,3" still gets 10001, while a text of no
// known family gets 0.
uint32_t DeviceGenerationForModel(const std::string& m)
{
    const int n = NumberAfterComma(m);
    if (m == "iPhone2,1")
        return 3;
    if (StartsWith(m, "iPhone3,"))
        return 8;
    if (StartsWith(m, "iPhone4,"))
        return 11;
    // "iPhone5,1" and "iPhone5,2" give 13, higher numbers such as "iPhone5,3" give 17.
    if (StartsWith(m, "iPhone5,"))
        return n > 2 ? 17 : 13;
    if (StartsWith(m, "iPhone6,"))
        return 18;
    if (StartsWith(m, "iPhone7,2"))
        return 21;
    if (StartsWith(m, "iPhone7,1"))
        return 22;
    if (StartsWith(m, "iPhone8,1"))
        return 25;
    if (StartsWith(m, "iPhone8,2"))
        return 26;
    if (StartsWith(m, "iPhone8,4"))
        return 29;
    if (StartsWith(m, "iPhone9,1") || StartsWith(m, "iPhone9,3"))
        return 31;
    if (StartsWith(m, "iPhone9,2") || StartsWith(m, "iPhone9,4"))
        return 32;
    if (m == "iPod4,1")
        return 9;
    if (StartsWith(m, "iPod5,"))
        return 14;
    if (StartsWith(m, "iPod7,"))
        return 33;
    if (StartsWith(m, "iPad2,"))
        return n > 4 ? 15 : 10;
    if (StartsWith(m, "iPad3,"))
        return n > 3 ? 16 : 12;
    // Numbers 1 to 3 give 19, 4 to 6 give 20, and 7 upwards give 23.
    if (StartsWith(m, "iPad4,"))
        return n >= 7 ? 23 : (n < 4 ? 19 : 20);
    // For these families 0 means the number is not in the table: "iPad6,11" gives 34 at once, but
    // "iPad6,5" leaves 0 and falls through to 10002 below.
    uint32_t g = 0;
    if (StartsWith(m, "iPad5,"))
        g = (n == 1 || n == 2) ? 28 : (n >= 3 ? 24 : 0);
    else if (StartsWith(m, "iPad6,"))
        g = (n == 7 || n == 8) ? 27 : (n == 3 || n == 4) ? 30 : (n == 11 || n == 12) ? 34 : 0;
    else if (StartsWith(m, "iPad7,"))
        g = (n == 1 || n == 2) ? 35 : (n == 3 || n == 4) ? 36 : 0;
    if (g != 0)
        return g;
    // These prefixes match whole families, so they have to stay below the specific tests.
    if (StartsWith(m, "iPhone"))
        return 10001;
    if (StartsWith(m, "iPad"))
        return 10002;
    if (StartsWith(m, "iPod"))
        return 10003;
    return 0;
}

// Takes the codes of DeviceGenerationForModel. Only the exceptions are listed between 8 and 36;
// the rest of that range shares 326, so code 25 gives 326 and code 22 gives 401. A code outside it
// without its own case, such as 0, gives 0.
float ScreenDPIForGeneration(uint32_t g)
{
    switch (g)
    {
    case 3:
    case 15:
        return 163;
    case 10:
        return 132;
    case 12:
    case 16:
    case 19:
    case 24:
    case 27:
    case 30:
    case 34:
    case 35:
    case 36:
        return 264;
    case 22:
    case 26:
    case 32:
        return 401;
    case 10001:
    case 10003:
        return 326;
    case 10002:
        return 264;
    default:
        return g >= 8 && g <= 36 ? 326 : 0;
    }
}

bool IsDeviceGenerationFlaggedFor(uint32_t g, bool systemVersion10OrNewer)
{
    // Both conditions must hold: "iPhone9,1" maps to 31 and is flagged from system version 10.0
    // on, but not on 9.3.
    return systemVersion10OrNewer && (g == 30 || g == 31 || g == 32 || g == 35 || g == 36);
}

// Only the first two letters count, so "zh-Hans" and "zh-Hant" get the same order. Each table must
// keep exactly four names, because ShellGetFallbackFontNames copies four without checking.
const char* const* FallbackFontOrderForLanguage(const char* language)
{
    static const char* const kDefault[4] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo"};
    static const char* const kKorean[4] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"};
    static const char* const kChinese[4] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"};
    if (language == nullptr)
        return kDefault;
    if (std::strncmp(language, "ko", 2) == 0)
        return kKorean;
    if (std::strncmp(language, "zh", 2) == 0)
        return kChinese;
    return kDefault;
}

extern "C" const char* ShellGetBundlePath(void)
{
    static const std::string s_Path = plat::ns::Bundle::Main()->bundlePath();
    return s_Path.c_str();
}

extern "C" const char* ShellGetDocumentsPath(void)
{
    static const std::string s_Path = plat::ns::FileManager::UserDomainPath(plat::ns::SearchPath::Documents);
    return s_Path.c_str();
}

extern "C" const char* ShellGetLibraryPath(void)
{
    static const std::string s_Path = plat::ns::FileManager::UserDomainPath(plat::ns::SearchPath::Library);
    return s_Path.c_str();
}

extern "C" const char* ShellGetCachesPath(void)
{
    static const std::string s_Path = plat::ns::FileManager::UserDomainPath(plat::ns::SearchPath::Caches);
    return s_Path.c_str();
}

extern "C" bool ShellSetExcludeFromBackup(const char* path, bool exclude)
{
    if (path == nullptr)
        return false;
    return plat::ns::FileManager::SetExcludedFromBackup(path, exclude);
}

extern "C" const char* ShellGetPreferredLanguages(void)
{
    // Kept once found; an empty list is asked again next time.
    static std::string s_Language;
    // The text doubles as the found mark: it is filled only with a non-empty language, and from
    // then on the defaults are not read again.
    if (!s_Language.empty())
        return s_Language.c_str();
    auto languages = plat::ns::UserDefaults::Standard().objectForKey("AppleLanguages");
    // The order of the tests matters: the kind is checked before the value is read as an array,
    // and emptiness before front(), which is undefined on an empty array.
    if (!languages || languages->kind() != plat::ns::PlistValue::Kind::Array || languages->asArray().empty())
        return nullptr;
    const plat::ns::PlistValue& first = languages->asArray().front();
    if (first.kind() != plat::ns::PlistValue::Kind::String || first.asString().empty())
        return nullptr;
    s_Language = first.asString();
    return s_Language.c_str();
}

extern "C" const char* const* ShellGetFallbackFontOrder(void)
{
    // Fixed by the first call. If no language was found then, the default order stays, even when a
    // later call of ShellGetPreferredLanguages finds one.
    static const char* const* s_Order = FallbackFontOrderForLanguage(ShellGetPreferredLanguages());
    return s_Order;
}

extern "C" const char* const* ShellGetFallbackFontNames(void)
{
    // Four ordered names, twelve others and the closing null make 17 entries.
    static const char* s_Names[17] = {};
    static const bool s_Built = []
    {
        const char* const* order = ShellGetFallbackFontOrder();
        for (int i = 0; i < 4; ++i)
            s_Names[i] = order[i];
        static const char* const kRest[12] = {".Sukhumvit Set UI",   "AppleGothic",     "Noto Sans Yi",
                                              "Helvetica",           "Helvetica Neue",  "Arial Hebrew",
                                              "Kohinoor Devanagari", "Kohinoor Bangla", "Kohinoor Telugu",
                                              "Lao Sangam MN",       "Geeza Pro",       ".LastResort"};
        // Fills entries 4 to 15, so ".LastResort" lands at 15, right before the null that ends the
        // list for callers.
        for (int i = 0; i < 12; ++i)
            s_Names[4 + i] = kRest[i];
        s_Names[16] = nullptr;
        return true;
    }();
    (void)s_Built;
    return s_Names;
}

extern "C" const char* ShellGetDeviceName(void)
{
    static TextSlot s_Slot;
    return s_Slot.Get([] { return plat::ui::Device::Current().name(); });
}

extern "C" const char* ShellGetSystemName(void)
{
    static TextSlot s_Slot;
    return s_Slot.Get([] { return plat::ui::Device::Current().systemName(); });
}

extern "C" const char* ShellGetSystemVersion(void)
{
    static TextSlot s_Slot;
    return s_Slot.Get([] { return plat::ui::Device::Current().systemVersion(); });
}

extern "C" const char* ShellGetDeviceModel(void)
{
    static TextSlot s_Slot;
    return s_Slot.Get(
        []
        {
            std::string machine;
            // The machine name is a text such as "iPhone9,1", the form DeviceGenerationForModel
            // takes apart. A failed read gives an empty text, which maps to generation 0.
            return plat::darwin::SysctlByName("hw.machine", &machine) ? machine : std::string();
        });
}

extern "C" int ShellGetProcessorCount(void)
{
    // Read each time: the system's count never changes within a run, and the
    // host may switch device profiles between in-process runs.
    std::string text;
    // Answers 0 when the count cannot be read.
    return plat::darwin::SysctlByName("hw.ncpu", &text) ? std::atoi(text.c_str()) : 0;
}

extern "C" unsigned ShellGetDeviceGeneration(void)
{
    static uint32_t s_Generation = 0;
    // Here 0 means not known yet, so a recognised model is mapped once, while an unrecognised one
    // is mapped again on each call.
    if (s_Generation == 0)
        s_Generation = DeviceGenerationForModel(ShellGetDeviceModel());
    return s_Generation;
}

extern "C" bool ShellIsDeviceGenerationInSet(void)
{
    const uint32_t g = ShellGetDeviceGeneration();
    return g == 27 || g == 30 || g == 35 || g == 36;
}

extern "C" bool ShellIsDeviceGenerationFlagged(void)
{
    // ComputeSystemVersionFlags has to run first; until then the version flag is false and so is
    // this answer. Nothing is cached, so later calls follow the flag.
    return IsDeviceGenerationFlaggedFor(ShellGetDeviceGeneration(), g_ShellFlags.ios100OrNewer);
}

extern "C" float ShellGetScreenDPI(void)
{
    // The start value is negative because 0 is a real answer for an unknown device and must count
    // as computed.
    static float s_DPI = -1.0f;
    if (s_DPI < 0)
        s_DPI = ScreenDPIForGeneration(ShellGetDeviceGeneration());
    return s_DPI;
}

extern "C" const char* ShellGetVendorIdentifier(void)
{
    static TextSlot s_Slot;
    return s_Slot.Get([] { return plat::ui::Device::Current().identifierForVendor(); });
}

extern "C" const char* ShellGetAdvertisingIdentifier(void)
{
    // Read on every call; the copy is replaced only when the identifier changed.
    static std::string s_Identifier;
    static bool s_Have = false;
    auto manager = plat::services::AdvertisingIdentifierManager::Shared();
    if (!manager)
        return nullptr;
    std::string now = manager->advertisingIdentifier();
    // Assigning can move the text, so a pointer from an earlier call holds only while the
    // identifier stays the same.
    if (!s_Have || now != s_Identifier)
    {
        s_Identifier = std::move(now);
        s_Have = true;
    }
    return s_Identifier.c_str();
}

extern "C" bool ShellIsAdvertisingTrackingEnabled(void)
{
    auto manager = plat::services::AdvertisingIdentifierManager::Shared();
    // Without the advertising framework tracking counts as disabled.
    return manager && manager->isAdvertisingTrackingEnabled();
}

extern "C" void ShellUnsupportedEntry(void)
{
    // Stops the process on the spot: no unwinding, no exit handlers, and no call of the terminate
    // handler below.
    __builtin_trap();
}

namespace
{
// Written by ShellInstallExceptionLogger and read by LogUncaughtException when the program ends.
std::terminate_handler s_PreviousTerminate = nullptr;

std::string Demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // A name that cannot be demangled is used as it is; "St13runtime_error" becomes
    // "std::runtime_error". The text is copied before the buffer, which __cxa_demangle allocated
    // with malloc, is freed.
    std::string out = status == 0 && readable ? readable : name;
    std::free(readable);
    return out;
}

// The call stack where the exception left the program: nothing has been
// unwound when no handler was found, so it still holds the throwing frames.
std::string CallStackSymbols()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string out;
    // backtrace_symbols gives null when it runs out of memory; the loop is then skipped and the
    // result is empty.
    for (int i = 0; symbols && i < count; ++i)
    {
        out += symbols[i];
        out += '\n';
    }
    // The array and its texts are one allocation, so a single free releases them all.
    std::free(symbols);
    return out;
}

// Logs the exception's name, reason and call stack, then hands over to the
// handler that was there before.
[[noreturn]] void LogUncaughtException()
{
    // std::terminate can also be called with no exception in flight; then nothing is logged and
    // control goes straight to the earlier handler.
    if (std::exception_ptr e = std::current_exception())
    {
        const std::type_info* type = abi::__cxa_current_exception_type();
        const std::string name = type ? Demangled(type->name()) : std::string("unknown");
        std::string reason;
        try
        {
            // Throwing it again is how the handler gets at what(). Both catches below keep it from
            // leaving this function; a thrown int, for example, is logged with its type name and
            // an empty reason.
            std::rethrow_exception(e);
        }
        catch (const std::exception& ex)
        {
            reason = ex.what();
        }
        catch (...)
        {
        }
        plat::LogFormat("Uncaught exception: %s: %s\n%s", name.c_str(), reason.c_str(), CallStackSymbols().c_str());
    }
    if (s_PreviousTerminate)
        s_PreviousTerminate();
    // Reached when there was no earlier handler or it returned, since a terminate handler must not
    // return.
    std::abort();
}
} // namespace

extern "C" void ShellInstallExceptionLogger(void)
{
    std::terminate_handler previous = std::set_terminate(&LogUncaughtException);
    // On a second install the earlier handler is this logger itself. Storing it would make
    // LogUncaughtException call itself without end and lose the real predecessor.
    if (previous != &LogUncaughtException)
        s_PreviousTerminate = previous;
}

// The log type is ignored and the answer is 1 whatever happens. The call uses up `args`, so the
// caller must not read from it again before va_end.
extern "C" int ShellLogToSystemLog(int, const char* format, va_list args)
{
    plat::LogFormatV(format, args);
    return 1;
}
