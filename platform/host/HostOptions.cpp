/*
 * Turns the command line into a HostConfig and a list of leftover arguments. ParseHostOptions
 * walks the arguments once, left to right, writes the value of a recognised switch straight into
 * the config and appends the others to the leftovers in their order. It returns at the first bad
 * value, so after an Error the config may already hold the switches before it. Two small helpers
 * check whole numbers and cut comma lists. The help text is a separate literal that has to be kept
 * in step with the switch chain by hand.
 */
#include "platform/host/HostOptions.h"

#include "platform/frameworks/FrameworkRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace plat::host
{
namespace
{
// Checks the characters first and the range second, because strtoll alone would also take leading
// blanks, a plus sign or trailing text such as "5x". *out is written only on success, so a
// caller's default survives a refusal.
bool ParseInt(const std::string& s, int64_t lo, int64_t hi, int64_t* out)
{
    // The largest int64_t has 19 digits, so longer text is refused before it is converted.
    if (s.empty() || s.size() > 19)
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] >= '0' && s[i] <= '9') && !(i == 0 && s[i] == '-'))
            return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail. Nineteen nines pass the length test and are caught this way.
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// Empty pieces are dropped, so "A,,B," gives A and B, and an empty string gives an empty list.
// Callers may therefore read the first character of each piece.
std::vector<std::string> SplitCommas(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    // For "A,B" the pieces start at 0 and 2, and the last step sets start to 4, past the size of
    // 3, which ends the loop. A trailing comma leaves start equal to the size, which makes one
    // more round that adds nothing.
    while (start <= s.size())
    {
        size_t comma = s.find(',', start);
        if (comma == std::string::npos)
            comma = s.size();
        if (comma > start)
            out.push_back(s.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}
} // namespace

// The limits on values are enforced in ParseHostOptions and not listed here: a window scale of 10,
// for instance, is refused there.
std::string HelpText()
{
    return "usage: orvex-player [host options] [engine switches]\n"
           "  --bundle=DIR          application bundle (Info.plist, Data/)\n"
           "  --home=DIR            sandbox home (Documents, Library, ...)\n"
           "  --headless            virtual 60 Hz clock, no window (default without a display)\n"
           "  --window[=SCALE]      SDL window in the view's shape, real clock, mouse as touch 0, keys\n"
           "  --gl=egl|none         headless GL: EGL surfaceless, or no GL at all\n"
           "  --gl-version=M.N      headless: the OpenGL ES driver pretends to report context version M.N\n"
           "  --device=MODEL        device profile, e.g. iPhone9,1\n"
           "  --system-version=V    override the profile's system version\n"
           "  --languages=A,B       preferred languages\n"
           "  --frames=N            stop after N display-link ticks\n"
           "  --end=terminate|none  what happens after the last frame\n"
           "  --script=FILE         input and life-cycle script\n"
           "  --capture=DIR         write presented frames as PNG\n"
           "  --audio-wav=FILE      headless: write the audio mix to FILE (WAV)\n"
           "  --capture-every=K     capture every K-th presented frame\n"
           "  --draw-every=N        headless: draw and present only every N-th tick's frame (and each frame the\n"
           "                        script captures); the others update, lay out and take input undrawn\n"
           "  --trace=FILE          one JSON line per tick\n"
           "  --frame-times=FILE    per tick its main-thread wall and CPU time, collection pauses and presents\n"
           "                        (ns); in a window also a line a second on the error stream\n"
           "  --frameworks=LIST     frameworks present, e.g. GameKit,GameController or +Metal,-GameKit\n"
           "  --gamecenter=FILE     Game Center fixture (JSON); without one Game Center is unavailable\n"
           "  --icloud=FILE         key-value store file (two homes may share one)\n"
           "  --icloud-latency=N    ticks before a key-value store answer arrives (default 1)\n"
           "  --help                this text\n";
}

// Switches take effect in command-line order, and a repeated switch replaces the earlier value.
// cfg, rest and error must not be null; rest is appended to, not cleared.
ParseResult ParseHostOptions(int argc, const char* const* argv, HostConfig* cfg, std::vector<std::string>* rest,
                             std::string* error)
{
    bool passAll = false;
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i] ? argv[i] : "";
        // "--" is only two characters long, so it lands in this branch too. The first one is
        // dropped and turns on passAll; a second one is passed on like any other argument.
        if (passAll || arg.size() < 3 || arg.compare(0, 2, "--") != 0)
        {
            if (!passAll && arg == "--")
            {
                passAll = true;
                continue;
            }
            rest->push_back(arg);
            continue;
        }
        // Only the first '=' splits, so a value may contain more of them. For "--end=none" eq is
        // 5, the name is the 3 characters from 2 on, and the value is "none".
        size_t eq = arg.find('=');
        std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        bool hasValue = eq != std::string::npos;
        std::string value = hasValue ? arg.substr(eq + 1) : std::string();
        // Refuses both "--home" and "--home=". Switches with a number or a fixed set of words do
        // without it, since their own checks already reject an empty value.
        auto need = [&]()
        {
            if (hasValue && !value.empty())
                return true;
            *error = "--" + name + " needs a value";
            return false;
        };
        int64_t n = 0;
        if (name == "help")
            return ParseResult::Help;
        else if (name == "bundle")
        {
            if (!need())
                return ParseResult::Error;
            cfg->bundle = value;
        }
        else if (name == "home")
        {
            if (!need())
                return ParseResult::Error;
            cfg->home = value;
        }
        else if (name == "headless" && !hasValue)
            cfg->kind = HostKind::Headless;
        else if (name == "window")
        {
            // --headless writes the same field, so the later of the two switches decides. A
            // --headless with a value is not matched above and ends up in the leftovers.
            cfg->kind = HostKind::Windowed;
            if (hasValue)
            {
                char* end = nullptr;
                double s = std::strtod(value.c_str(), &end);
                // An empty value needs its own test, because strtod then leaves end on the
                // terminator as if all had been read. The range is written as a negated "inside"
                // test so that "nan", which strtod accepts, fails it as well.
                if (value.empty() || *end || !(s >= 0.25 && s <= 8))
                {
                    *error = "--window scale must be a number from 0.25 to 8";
                    return ParseResult::Error;
                }
                cfg->windowScale = s;
            }
        }
        else if (name == "gl")
        {
            if (value == "egl")
                cfg->gl = GlMode::Egl;
            else if (value == "none")
                cfg->gl = GlMode::None;
            else
            {
                *error = "--gl must be egl or none";
                return ParseResult::Error;
            }
        }
        else if (name == "gl-version")
        {
            // "3.1" splits at position 1 into major 3 and minor 1. The minor part is limited to
            // 0..9, so "3.10" is refused, and so is "3.0.1" because its second dot is not a digit.
            const size_t dot = value.find('.');
            int64_t major = 0, minor = 0;
            if (dot == std::string::npos || !ParseInt(value.substr(0, dot), 0, 99, &major) ||
                !ParseInt(value.substr(dot + 1), 0, 9, &minor))
            {
                *error = "--gl-version must be MAJOR.MINOR, e.g. 3.0";
                return ParseResult::Error;
            }
            cfg->glMajorVersion = int(major);
            cfg->glMinorVersion = int(minor);
        }
        else if (name == "device")
        {
            if (!need())
                return ParseResult::Error;
            if (!DeviceProfile::Named(value, &cfg->device))
            {
                *error = "unknown device model " + value;
                return ParseResult::Error;
            }
        }
        else if (name == "system-version")
        {
            if (!need())
                return ParseResult::Error;
            cfg->device.systemVersion = value;
        }
        else if (name == "languages")
        {
            if (!need())
                return ParseResult::Error;
            cfg->device.languages = SplitCommas(value);
        }
        else if (name == "frames")
        {
            // Zero is a valid count here. The upper bound is 2 to the power of 40, the same as the
            // input script's highest tick.
            if (!ParseInt(value, 0, int64_t(1) << 40, &n))
            {
                *error = "--frames must be a count";
                return ParseResult::Error;
            }
            cfg->frames = n;
        }
        else if (name == "end")
        {
            if (value != "terminate" && value != "none")
            {
                *error = "--end must be terminate or none";
                return ParseResult::Error;
            }
            cfg->terminateAtEnd = value == "terminate";
        }
        else if (name == "script")
        {
            if (!need())
                return ParseResult::Error;
            cfg->script = value;
        }
        else if (name == "audio-wav")
        {
            if (!need())
                return ParseResult::Error;
            cfg->audioWav = value;
        }
        else if (name == "capture")
        {
            if (!need())
                return ParseResult::Error;
            cfg->captureDir = value;
        }
        else if (name == "capture-every")
        {
            // The lower bound of 1 rules out an interval of zero, and the upper one makes the cast
            // to int below lossless.
            if (!ParseInt(value, 1, 1000000, &n))
            {
                *error = "--capture-every must be a positive count";
                return ParseResult::Error;
            }
            cfg->captureEvery = int(n);
        }
        else if (name == "draw-every")
        {
            if (!ParseInt(value, 1, 1000000, &n))
            {
                *error = "--draw-every must be a positive count";
                return ParseResult::Error;
            }
            cfg->drawEvery = int(n);
        }
        else if (name == "trace")
        {
            if (!need())
                return ParseResult::Error;
            cfg->trace = value;
        }
        else if (name == "frame-times")
        {
            if (!need())
                return ParseResult::Error;
            cfg->frameTimes = value;
        }
        else if (name == "frameworks")
        {
            // Asks only for the '=', unlike need(): "--frameworks=" is legal and means that no
            // framework is present.
            if (!hasValue)
            {
                *error = "--frameworks needs a list";
                return ParseResult::Error;
            }
            cfg->frameworks.clear();
            std::vector<std::string> edits = SplitCommas(value);
            // The first entry's sign decides for the whole list whether it edits the default pair
            // or starts from nothing. "+Metal,-GameKit" starts with GameKit and GameController and
            // ends as GameController and Metal.
            bool editing = !edits.empty() && (edits[0][0] == '+' || edits[0][0] == '-');
            std::vector<std::string> base =
                editing ? std::vector<std::string>{"GameKit", "GameController"} : std::vector<std::string>{};
            for (const std::string& e : edits)
            {
                // The name is looked up without its sign, so removing an unknown framework is an
                // error just like adding one.
                std::string bare = (e[0] == '+' || e[0] == '-') ? e.substr(1) : e;
                const auto& known = frameworks::KnownFrameworks();
                if (std::find(known.begin(), known.end(), bare) == known.end())
                {
                    *error = "unknown framework " + bare;
                    return ParseResult::Error;
                }
                if (e[0] == '+')
                    base.push_back(e.substr(1));
                else if (e[0] == '-')
                    std::erase(base, e.substr(1));
                else
                    base.push_back(e);
            }
            // Stored only when every entry was accepted; after an unknown name the config keeps
            // the list emptied above.
            cfg->frameworks = base;
        }
        else if (name == "gamecenter")
        {
            if (!need())
                return ParseResult::Error;
            cfg->gameCenter = value;
        }
        else if (name == "icloud")
        {
            if (!need())
                return ParseResult::Error;
            cfg->icloud = value;
        }
        else if (name == "icloud-latency")
        {
            if (!ParseInt(value, 0, 100000, &n))
            {
                *error = "--icloud-latency must be a tick count from 0 to 100000";
                return ParseResult::Error;
            }
            cfg->icloudLatency = int(n);
        }
        else
            rest->push_back(arg); // not ours: the shell or engine may know it
    }
    return ParseResult::Ok;
}
} // namespace plat::host
