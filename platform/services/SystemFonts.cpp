/*
 * Finds an installed font by family name through fontconfig and copies the answer out as strings
 * and flags. The configuration is loaded once per process, by the background thread or by the
 * first lookup, whichever gets there first. Both take g_Mutex before asking for it, so a lookup
 * that arrives during loading waits and then uses the finished configuration. Fontconfig answers
 * with the nearest font it has, so the lookup compares family names itself before it reports a
 * hit.
 */
#include "platform/services/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <strings.h>
#include <thread>

namespace plat::services
{
namespace
{
// Takes the first value only, and copies it because the pointer belongs to the pattern, which the
// caller destroys. A missing property gives an empty string.
std::string GetString(FcPattern* p, const char* object)
{
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, 0, &s) == FcResultMatch && s)
        return reinterpret_cast<const char*>(s);
    return {};
}

// The family matches when any of the font's family names (a font may carry
// several, e.g. localised ones) equals the asked one, ignoring case.
bool HasFamily(FcPattern* p, const std::string& family, std::string* matched)
{
    FcChar8* s = nullptr;
    // Asking for an index past the last family name returns something other than FcResultMatch,
    // which ends the loop.
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &s) == FcResultMatch; ++i)
        if (s && strcasecmp(reinterpret_cast<const char*>(s), family.c_str()) == 0)
        {
            *matched = reinterpret_cast<const char*>(s);
            return true;
        }
    return false;
}

std::mutex g_Mutex; // the configuration is shared

// One configuration for the process, released with the library's own caches
// at exit so nothing of it outlives the program.
struct Config
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Config()
    {
        if (config)
            FcConfigDestroy(config);
        FcFini();
    }
};

FcConfig* TheConfig()
{
    static Config c;
    return c.config;
}

// The thread of LoadSystemFontsAhead, joined at exit.
struct AheadLoader
{
    std::thread thread;
    ~AheadLoader()
    {
        if (thread.joinable())
            thread.join();
    }
};
} // namespace

void LoadSystemFontsAhead()
{
    static AheadLoader loader;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       loader.thread = std::thread(
                           []
                           {
                               std::lock_guard<std::mutex> lock(g_Mutex);
                               TheConfig();
                           });
                   });
}

SystemFont FindSystemFont(const std::string& family, bool bold, bool italic)
{
    SystemFont out;
    // An embedded null would cut c_str() short and look up a different, shorter name.
    if (family.empty() || family.find('\0') != std::string::npos)
        return out;
    std::lock_guard<std::mutex> lock(g_Mutex);
    FcConfig* config = TheConfig();
    if (!config)
        return out;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return out;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Fontconfig expects both substitutions before a match: the configured rules first, then
    // defaults for whatever is still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return out;
    std::string matchedFamily;
    if (result == FcResultMatch && HasFamily(match, family, &matchedFamily))
    {
        out.found = true;
        out.family = matchedFamily;
        out.path = GetString(match, FC_FILE);
        out.name = GetString(match, FC_POSTSCRIPT_NAME);
        if (out.name.empty())
            out.name = GetString(match, FC_FULLNAME);
        out.style = GetString(match, FC_STYLE);
        // These defaults stand when the font carries no weight or slant.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Weights above bold count as bold too, and an oblique slant counts as italic.
        out.bold = weight >= FC_WEIGHT_BOLD;
        out.italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return out;
}
} // namespace plat::services
