/*
 * Gives the end-to-end tests their files, their fixture bundles and their player processes.
 * Bundles are written in a forked child that registers the engine's classes, and failures come
 * back as text, with an empty string for success. Players run as separate programs whose output
 * goes to files, which are read back once the process has ended. Starting and finishing a player
 * are separate steps, so the same code serves a plain run, a run with a time limit and several
 * runs at once. Everything made here lies under one temporary root per test process.
 */
#include "tests/e2e/E2eSupport.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/GI/GIModule.h"

#include "data/SampleBundle.h"
#include "engine/animation/animator/Animator.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameManager.h"
#include "engine/player/PlayerClasses.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/shaders/materials/Material.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/gui/GUIBindings.h"
#include "engine/text-and-canvas/gui/GUIManager.h"
#include "engine/textures/TexturesModule.h"
#include "tests/support/BuildTreePath.h"
#include "tools/datagen/ArchivePackCommand.h"
#include "tools/datagen/BundleText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
// Each test runs in a process of its own; everything it makes under the
// temporary folder lives in one folder that goes when the process ends, unless
// a test failed, when it stays for a look.
const std::string& ProcessTempRoot()
{
    // Set up once, on the first call. Process ids are reused, so a folder kept by an earlier
    // failed run may have the same name and is removed first.
    static const std::string root = []
    {
        std::string path = ::testing::TempDir() + "orvex-e2e-" + std::to_string(getpid());
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        std::filesystem::create_directories(path, ec);
        // The handler builds the path again instead of using root. It is registered while root is
        // still being initialised, so at exit root is destroyed before the handler runs.
        std::atexit(
            []
            {
                std::string kept = ::testing::TempDir() + "orvex-e2e-" + std::to_string(getpid());
                if (::testing::UnitTest::GetInstance()->Failed())
                    std::fprintf(stderr, "test files kept in %s\n", kept.c_str());
                else
                {
                    std::error_code ignored;
                    std::filesystem::remove_all(kept, ignored);
                }
            });
        return path;
    }();
    return root;
}
} // namespace

// The folder returned is empty: a second call with the same name in one process deletes what the
// first call's user put there. If the command fails, the test is marked as failed but the path is
// still returned.
std::string MakeTempDir(const std::string& name)
{
    std::string base = ProcessTempRoot() + "/" + name;
    std::string cmd = "rm -rf '" + base + "' && mkdir -p '" + base + "'";
    if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot make " << base;
    return base;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
// WriteFixtureBundle relies on this when the child left no reason.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A missing file gives no lines. A last line without a newline is still included.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Replaces an existing file. The folder must already exist, otherwise the stream fails to open and
// the result is false.
bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// The folder is read in no particular order, so the paths are sorted. Callers that take the last
// one as the latest frame depend on names that sort by time. A folder that cannot be opened gives
// an empty list.
std::vector<std::string> ListPngs(const std::string& dir)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0)
                out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Returns an empty string on success, otherwise the reason. The class registrations happen in the
// child, so the test's own process stays free of them and can launch a player later.
std::string WriteFixtureBundle(const std::string& dir, const FixtureOptions& options)
{
    // The child cannot return a string, so it leaves its reason in this file. The file lies beside
    // the bundle folder, not in it, and so does not become part of the bundle.
    std::string errorPath = dir + ".error";
    // Writes out buffered output before the fork; the child would otherwise hold a copy and could
    // print it a second time.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        RegisterAudioClasses();
        RegisterTextureClasses();
        RegisterAllNativeClasses();
        RegisterPlayerClasses();
        // The sample's first scene keeps a material among its assets.
        RegisterMaterialClassAndNames();
        RegisterAnimationClasses();
        // Lights, as scenes of lit fixtures hold them.
        RegisterGIModule();
        TextRendering::RegisterFontClass();
        TypeRegistry::BuildRuntimeTypeIndices();
        RegisterGameManagerClasses();
        // The default GUI skin's styles are stored through the GUI module.
        InitializeIMGUIModule();
        RegisterIMGUIInternalCalls();
        BundleDescription description;
        std::string error;
        bool ok = false;
        // A description file wins over description text, and the sample is used when neither is
        // given. If the text cannot be written to its file, no branch sets an error and the reason
        // reported is "failed".
        if (!options.descriptionFile.empty())
            ok = ReadBundleDescription(options.descriptionFile, description, error);
        else if (options.description.empty())
            ok = DescribeSampleBundle(ORVEX_DATA_DIR, description, error);
        else if (WriteFile(dir + ".json", options.description))
            ok = ReadBundleDescription(dir + ".json", description, error);
        if (ok)
        {
            description.fault = options.fault;
            // The description's own player settings first, then the options.
            auto described = description.managerOverrides[kManagerPlayerSettings];
            // The earlier override was copied out first, because the new function replaces it in
            // the map and calls it. The copy is empty if there was none, hence the test inside. As
            // the options are applied last, even their default values replace what the description
            // set.
            description.managerOverrides[kManagerPlayerSettings] = [options, described](Object& manager)
            {
                if (described)
                    described(manager);
                PlayerSettings& p = static_cast<PlayerSettings&>(manager);
                p.defaultScreenOrientation = options.defaultScreenOrientation;
                p.accelerometerFrequency = options.accelerometerFrequency;
                p.iosAppInBackgroundBehavior = options.appInBackgroundBehavior;
            };
            // Build settings are wrapped only when an option asks for a change. Batching can only
            // be switched off here; leaving the option true keeps the description's own value.
            if (!options.dynamicBatching || !options.buildVersion.empty())
            {
                auto build = description.managerOverrides[kManagerBuildSettings];
                description.managerOverrides[kManagerBuildSettings] = [build, options](Object& manager)
                {
                    if (build)
                        build(manager);
                    BuildSettings& settings = static_cast<BuildSettings&>(manager);
                    if (!options.dynamicBatching)
                        settings.enableDynamicBatching = false;
                    if (!options.buildVersion.empty())
                        settings.m_Version = options.buildVersion.c_str();
                };
            }
            ok = WriteBundle(dir, description, error);
        }
        if (!ok)
            WriteFile(errorPath, error.empty() ? "failed" : error);
        // Leaves at once, without running the exit handlers and static destructors the child
        // inherited from the test process.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // A failed fork is tested first, because waitpid with -1 would wait for any child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return "cannot run the bundle writer";
    // The exit status only has a meaning after a normal exit. A child ended by a signal has
    // written no reason, so the general message is returned.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::string why = ReadFile(errorPath);
        return why.empty() ? "bundle writer failed" : why;
    }
    return {};
}

// Replaces the loose files under Data with one archive. Returns an empty string on success,
// otherwise the reason.
std::string PackBundleData(const std::string& bundleDir, int blockCodec)
{
    const std::string data = bundleDir + "/Data";
    std::vector<ArchiveWriterFile> all, packed;
    std::string error;
    if (!CollectArchiveFiles(data, all, error))
        return error;
    // boot.config and everything under Managed/ stay as loose files. The comparison covers the
    // eight characters of "Managed/", so a file named "ManagedData" would still be packed.
    for (ArchiveWriterFile& f : all)
        if (f.path != "boot.config" && f.path.compare(0, 8, "Managed/") != 0)
            packed.push_back(std::move(f));
    if (packed.empty())
        return "no data files in " + data;
    ArchiveWriterOptions options;
    options.blockCompression = {blockCodec};
    // The archive goes into the same folder, but the file list was collected earlier, so it does
    // not contain itself. The loose files are removed only after it has been written.
    if (!WriteArchiveBytes(data + "/data.orvexhub", BuildArchive(packed, options)))
        return "cannot write the archive";
    std::error_code ec;
    for (const ArchiveWriterFile& f : packed)
        if (!std::filesystem::remove(data + "/" + f.path, ec))
            return "cannot remove " + f.path;
    return {};
}

namespace
{
// A player that may still be running. The pid stays below zero if the fork failed; otherwise the
// process has to be waited for once to collect its status.
struct StartedPlayer
{
    pid_t pid = -1;
    std::string outPath, errPath;
};

StartedPlayer StartPlayer(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    // Numbers the runs, so that players running at the same time write to different files, such as
    // run-1.out and run-2.out.
    static int s_Run = 0;
    StartedPlayer started;
    std::string base = ProcessTempRoot() + "/run-" + std::to_string(++s_Run);
    started.outPath = base + ".out";
    started.errPath = base + ".err";
    std::fflush(nullptr);
    started.pid = fork();
    if (started.pid == 0)
    {
        int out = open(started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0)
            _exit(127);
        // The player inherits descriptors 1 and 2 across execv, so all it prints lands in the two
        // files.
        dup2(out, 1);
        dup2(err, 2);
        // putenv keeps the pointer and makes no copy, so the strings must stay alive until execv.
        // Only the child's environment changes.
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(ORVEX_PLAYER_PATH));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ORVEX_PLAYER_PATH, argv.data());
        // Reached only when execv fails. The test then sees exit code 127, as it does when the
        // output files cannot be opened.
        _exit(127);
    }
    return started;
}

// Waits without a limit, then reads the output, which is complete by then. A player ended by a
// signal gets 128 plus its number, so SIGSEGV (11) gives 139. If the fork failed, the exit code
// keeps its initial value.
PlayerRun FinishPlayer(const StartedPlayer& started)
{
    PlayerRun run;
    int status = 0;
    if (started.pid > 0 && waitpid(started.pid, &status, 0) == started.pid)
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(started.outPath);
    run.err = ReadFile(started.errPath);
    return run;
}
} // namespace

PlayerRun RunPlayer(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    return FinishPlayer(StartPlayer(args, env));
}

PlayerRun RunPlayerWithin(double seconds, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    const StartedPlayer started = StartPlayer(args, env);
    if (started.pid <= 0)
        return FinishPlayer(started);
    // The steady clock is not moved by changes to the system time, so the limit stays true.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;)
    {
        // With WNOHANG the call returns 0 while the player runs. It comes before the deadline
        // check, so a player that has just finished is not reported as timed out.
        const pid_t done = waitpid(started.pid, &status, WNOHANG);
        if (done == started.pid)
        {
            PlayerRun run;
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            run.out = ReadFile(started.outPath);
            run.err = ReadFile(started.errPath);
            return run;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // SIGKILL cannot be caught or ignored, so the wait after it ends, and it also collects the
    // process. The exit code is set to kPlayerTimedOut rather than the 137 that this signal would
    // give.
    kill(started.pid, SIGKILL);
    waitpid(started.pid, &status, 0);
    PlayerRun run;
    run.exitCode = kPlayerTimedOut;
    run.out = ReadFile(started.outPath);
    run.err = ReadFile(started.errPath);
    return run;
}

// Starts every player before waiting for the first, so they overlap. Results are in the order of
// starting, whichever ends first. One that ends early simply waits to be collected, its output
// already in its own files.
std::vector<PlayerRun> RunPlayerTogether(int count, const std::vector<std::string>& args,
                                         const std::vector<std::string>& env)
{
    std::vector<StartedPlayer> started;
    for (int i = 0; i < count; ++i)
        started.push_back(StartPlayer(args, env));
    std::vector<PlayerRun> runs;
    for (const StartedPlayer& s : started)
        runs.push_back(FinishPlayer(s));
    return runs;
}
