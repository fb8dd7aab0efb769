// The sample frame on Metal, threaded against direct: the headless player on
// the sample bundle with the Metal framework present, 600 ticks, once with
// the default threaded device client and once with "-force-gfx-direct",
// five runs of each, alternating, so that a change in the machine's load
// touches both alike. The player's --frame-times file gives each tick's
// main-thread time; a run's figure is the median over the ticks after the
// first 60 (start-up and the first uploads). The report gives each mode's
// median of the five run medians and their ratio (goal: threaded at most
// 0.9 of direct).
//
//   bench_sample_frame [--runs=N] (default 5)
#include "tests/support/BuildTreePath.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
constexpr int kTicks = 600, kSkipped = 60;

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One player run; the median main-thread time per tick in ms, or -1.
double RunOnce(const std::string& root, bool direct, int index)
{
    const std::string home = root + "/home-" + std::to_string(index);
    const std::string times = root + "/times-" + std::to_string(index) + ".txt";
    const std::string log = root + "/log-" + std::to_string(index) + ".txt";
    fs::create_directories(home);
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --bundle='" +
                                ORVEX_SAMPLE_BUNDLE_DIR + "' --home='" + home +
                                "' --frameworks=+Metal --frames=" + std::to_string(kTicks) + " --frame-times='" +
                                times + "'" + (direct ? " -force-gfx-direct" : "") + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "player run failed (%s); see %s\n", direct ? "direct" : "threaded", log.c_str());
        return -1.0;
    }
    std::ifstream in(times);
    std::string header;
    std::getline(in, header);
    std::vector<double> ms;
    long long tick, wall, collections, pause;
    for (std::string line; std::getline(in, line);)
        if (std::sscanf(line.c_str(), "%lld %lld %lld %lld", &tick, &wall, &collections, &pause) == 4 &&
            tick > kSkipped)
            ms.push_back(double(wall) / 1e6);
    std::ifstream logIn(log);
    const std::string text((std::istreambuf_iterator<char>(logIn)), std::istreambuf_iterator<char>());
    const bool threaded = text.find("GfxDevice: creating device client; threaded=1") != std::string::npos;
    if (threaded == direct)
        std::fprintf(stderr, "run %d: the log does not show the %s device\n", index, direct ? "direct" : "threaded");
    return Median(ms);
}
} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
    char pattern[] = "/tmp/orvex-bench-sample-frame-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root)
        return 1;
    std::vector<double> threaded, direct;
    for (int r = 0; r < runs; ++r)
    {
        const double t = RunOnce(root, false, 2 * r);
        const double d = RunOnce(root, true, 2 * r + 1);
        if (t < 0 || d < 0)
            return 1;
        threaded.push_back(t);
        direct.push_back(d);
        std::printf("run %d: threaded %.3f ms, direct %.3f ms per tick\n", r + 1, t, d);
    }
    const double mt = Median(threaded), md = Median(direct);
    const auto [tLo, tHi] = std::minmax_element(threaded.begin(), threaded.end());
    const auto [dLo, dHi] = std::minmax_element(direct.begin(), direct.end());
    std::printf("sample frame on Metal, median main-thread time per tick after tick %d (%d runs each):\n", kSkipped,
                runs);
    std::printf("  threaded %.3f ms (%.3f to %.3f)\n  direct   %.3f ms (%.3f to %.3f)\n  threaded / direct %.3f "
                "(goal at most 0.9)\n",
                mt, *tLo, *tHi, md, *dLo, *dHi, md > 0 ? mt / md : 0.0);
    std::error_code error;
    fs::remove_all(root, error);
    return 0;
}
