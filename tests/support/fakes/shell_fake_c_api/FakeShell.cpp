/*
 * Implements the shell's C entry points on top of three process-wide objects: the answers, the
 * call log and the per-frame counters. A test sets fields through Get(), runs engine code that
 * calls the entry points, then reads Calls() and Count() to see what was asked. Actions mostly
 * just append their name to the log, queries mostly read an answer or return a fixed value, and a
 * few functions do both. Some actions also write back into the answers, so a later query sees
 * their effect. State lasts from one test to the next until Reset() is called, and nothing locks
 * it, so calls must not overlap across threads.
 */
#include "tests/support/fakes/shell_fake_c_api/FakeShell.h"

#include "Classes/ShellApi.h"

#include <cstdlib>

namespace fake_shell
{
// The function-local static is built on first use, so it is ready even for a caller that runs
// during static initialisation. The reference is to the live object: changing a field changes the
// next answer at once.
Answers& Get()
{
    static Answers s_Answers;
    return s_Answers;
}

std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

Counters& Count()
{
    static Counters s_Counters;
    return s_Counters;
}

// Assigns into the existing objects, so references from Get(), Calls() and Count() stay valid.
// Text pointers handed out earlier from string answers must not be used afterwards. Object
// pointers a test had set are dropped, not deleted, and remain the test's to free.
void Reset()
{
    Calls().clear();
    Get() = Answers{};
    Count() = Counters{};
}
} // namespace fake_shell

namespace
{
// The name is copied into a std::string, so the argument need not outlive the call. Arguments of
// the entry point are not logged here; functions that log them build their own text.
void Record(const char* name)
{
    fake_shell::Calls().push_back(name);
}
} // namespace

// C linkage keeps the names unmangled, so the engine's C-style references link to these
// definitions. It also means that two entry points cannot share a name with different parameters.
extern "C"
{
    plat::ui::ViewController* ShellGetRootViewController(void)
    {
        return fake_shell::Get().rootViewController;
    }
    plat::ui::View* ShellGetMainView(void)
    {
        return fake_shell::Get().mainView;
    }
    int ShellGetContentOrientation(void)
    {
        return 1;
    }
    void ShellDestroyDisplayLink(void)
    {
        Record("ShellDestroyDisplayLink");
    }
    // Web connections: recorded; no connection is ever made.
    void* ShellWebCreateRequest(void*, const char*, void*, const char*)
    {
        Record("ShellWebCreateRequest");
        // The null handle goes back to the caller, and the other web functions ignore the handle
        // they are given, so they can be called with it and still be logged.
        return nullptr;
    }
    void ShellWebStartRequest(void*, const void*, size_t, int, uint64_t)
    {
        Record("ShellWebStartRequest");
    }
    void ShellWebWaitRequest(void*)
    {
        Record("ShellWebWaitRequest");
    }
    void ShellWebAbortRequest(void*)
    {
        Record("ShellWebAbortRequest");
    }
    void ShellWebDestroyRequest(void*)
    {
        Record("ShellWebDestroyRequest");
    }
    void ShellRunQuitHandler(void)
    {
        Record("ShellRunQuitHandler");
    }
    void ShellNotifyGfxInited(void)
    {
        Record("ShellNotifyGfxInited");
    }
    void ShellPresent(const void*)
    {
        Record("ShellPresent");
    }
    void ShellInitRendering(void)
    {
        Record("ShellInitRendering");
    }
    // The bundle, the device, both command queues and the main surfaces are fixed at null whatever
    // a test sets. Of the Metal objects only the next drawable is settable.
    plat::ns::Bundle* ShellGetMetalBundle(void)
    {
        return nullptr;
    }
    void* ShellGetMetalDevice(void)
    {
        return nullptr;
    }
    plat::eagl::Context* ShellGetMainEAGLContext(void)
    {
        return fake_shell::Get().mainEAGLContext;
    }
    int OrvexSelectedRenderingAPI(void)
    {
        return fake_shell::Get().selectedApi;
    }
    void ShellEndFrameRendering(void)
    {
        Record("ShellEndFrameRendering");
    }
    OrvexDisplaySurfaceBase* ShellGetMainDisplaySurface(void)
    {
        return nullptr;
    }
    void ShellDestroyDisplaySurfaces(void)
    {
        Record("ShellDestroyDisplaySurfaces");
    }
    int ShellGetDisplayCount(void)
    {
        return 1;
    }
    void ShellGetDisplaySystemResolution(plat::ui::Screen* screen, int* width, int* height)
    {
        // With a null screen the outputs are left untouched, so the caller's earlier values
        // remain. Any other screen gets the same size, 1920 by 1080 by default.
        if (!screen)
            return;
        *width = fake_shell::Get().displayWidth;
        *height = fake_shell::Get().displayHeight;
    }
    void ShellGetDisplayRenderingResolution(plat::ui::Screen* screen, int* width, int* height)
    {
        // Logged before the null check, so a query with a null screen still appears in the log.
        // The system resolution query above leaves no entry.
        Record("ShellGetDisplayRenderingResolution");
        if (!screen)
            return;
        *width = fake_shell::Get().displayWidth;
        *height = fake_shell::Get().displayHeight;
    }
    int ShellIsDisplayPresentDisabled(plat::ui::Screen*)
    {
        return 0;
    }
    plat::eagl::Context* ShellGetMainDisplaySurfaceGLES(void)
    {
        return fake_shell::Get().mainSurfaceGLES;
    }
    plat::eagl::Context* ShellGetMainDisplaySurfaceGLESForContext(void)
    {
        return fake_shell::Get().mainSurfaceGLESForContext;
    }
    void ShellStartFrameRendering(void)
    {
        Record("ShellStartFrameRendering");
    }
    void ShellMakeEAGLContextCurrent(plat::eagl::Context* context)
    {
        Record("ShellMakeEAGLContextCurrent");
        // Kept for the test to inspect. ShellGetCurrentEAGLContext does not read it and answers
        // null regardless.
        fake_shell::Get().madeCurrent = context;
    }
    plat::eagl::Context* ShellGetCurrentEAGLContext(void)
    {
        return nullptr;
    }
    plat::mtl::CommandQueue* ShellGetMainSurfaceCommandQueue(void)
    {
        return nullptr;
    }
    plat::mtl::CommandQueue* ShellGetMainSurfaceSecondCommandQueue(void)
    {
        return nullptr;
    }
    RenderSurfaceBase* ShellGetMainSurface(void)
    {
        return nullptr;
    }
    RenderSurfaceBase* ShellGetMainSurfaceLayer(void)
    {
        return nullptr;
    }
    void ShellAcquireDrawableMetal(void)
    {
        Record("ShellAcquireDrawableMetal");
    }
    plat::mtl::Texture* ShellGetNextDrawableTexture(OrvexDisplaySurfaceBase*)
    {
        Record("ShellGetNextDrawableTexture");
        // The stored address is only cast, never dereferenced here, so a test may use any distinct
        // address as a marker and compare it later.
        return reinterpret_cast<plat::mtl::Texture*>(fake_shell::Get().nextDrawable);
    }
    void ShellAttemptRotationToDeviceOrientation(void)
    {
        Record("ShellAttemptRotationToDeviceOrientation");
    }
    const char* ShellGetBundlePath(void)
    {
        // The pointer refers to the string inside the answers. It holds until that string is
        // changed or Reset() runs; the documents, library, caches and device model texts work the
        // same way.
        return fake_shell::Get().bundlePath.c_str();
    }
    int ShellGetProcessorCount(void)
    {
        return fake_shell::Get().processorCount;
    }
    const char* ShellGetDocumentsPath(void)
    {
        return fake_shell::Get().documentsPath.c_str();
    }
    const char* ShellGetLibraryPath(void)
    {
        return fake_shell::Get().libraryPath.c_str();
    }
    const char* ShellGetCachesPath(void)
    {
        return fake_shell::Get().cachesPath.c_str();
    }
    bool ShellSetExcludeFromBackup(const char*, bool exclude)
    {
        // The path is not logged, only the flag: true gives "ShellSetExcludeFromBackup(1)". The
        // result comes from the answers, so a test can make the call fail.
        Record(exclude ? "ShellSetExcludeFromBackup(1)" : "ShellSetExcludeFromBackup(0)");
        return fake_shell::Get().excludeFromBackupResult;
    }
    const char* ShellGetPreferredLanguages(void)
    {
        return fake_shell::Get().preferredLanguage;
    }
    const char* const* ShellGetFallbackFontOrder(void)
    {
        // Static storage keeps the array alive after the return. It has four entries and no
        // closing null, so a reader has to stop by count, unlike the names list below, which ends
        // in null.
        static const char* const kOrder[4] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC",
                                              "Apple SD Gothic Neo"};
        return kOrder;
    }
    const char* const* ShellGetFallbackFontNames(void)
    {
        static const char* const kNames[3] = {"Hiragino Kaku Gothic ProN", ".LastResort", nullptr};
        return kNames;
    }
    const char* ShellGetDeviceName(void)
    {
        return fake_shell::Get().deviceName;
    }
    const char* ShellGetSystemName(void)
    {
        return fake_shell::Get().systemName;
    }
    const char* ShellGetSystemVersion(void)
    {
        return fake_shell::Get().systemVersion;
    }
    const char* ShellGetDeviceModel(void)
    {
        return fake_shell::Get().deviceModel.c_str();
    }
    unsigned ShellGetDeviceGeneration(void)
    {
        return fake_shell::Get().deviceGeneration;
    }
    bool ShellIsDeviceGenerationInSet(void)
    {
        const unsigned g = fake_shell::Get().deviceGeneration;
        // Worked out from the generation number, so the default 31 gives false and 30 gives true.
        // The flagged query below is a separate answer and does not follow the number.
        return g == 27 || g == 30 || g == 35 || g == 36;
    }
    bool ShellIsDeviceGenerationFlagged(void)
    {
        return fake_shell::Get().deviceGenerationFlagged;
    }
    float ShellGetScreenDPI(void)
    {
        return fake_shell::Get().screenDPI;
    }
    const char* ShellGetVendorIdentifier(void)
    {
        return fake_shell::Get().vendorIdentifier;
    }
    const char* ShellGetAdvertisingIdentifier(void)
    {
        return fake_shell::Get().advertisingIdentifier;
    }
    bool ShellIsAdvertisingTrackingEnabled(void)
    {
        return fake_shell::Get().advertisingTracking;
    }
    void ShellUnsupportedEntry(void)
    {
        Record("ShellUnsupportedEntry");
        // Ends the whole test process without unwinding, so no code after the call runs.
        std::abort();
    }
    void ShellInstallExceptionLogger(void)
    {
        Record("ShellInstallExceptionLogger");
    }
    int ShellLogToSystemLog(int, const char*, va_list)
    {
        // The format and its arguments are left unread; only the fact of the call is kept.
        Record("ShellLogToSystemLog");
        return 1;
    }
    void ShellSensorsInit(void)
    {
        Record("ShellSensorsInit");
    }
    void ShellSensorsUpdate(void)
    {
        // Counted so that a run of many frames does not bury the other calls in the log.
        ++fake_shell::Count().sensorsUpdate;
    }
    void ShellSensorsStop(void)
    {
        Record("ShellSensorsStop");
    }
    bool ShellIsGyroAvailable(void)
    {
        return fake_shell::Get().gyroAvailable;
    }
    void ShellPadsUpdate(void)
    {
        ++fake_shell::Count().padsUpdate;
    }
    bool ShellIsHeadingAvailable(void)
    {
        return fake_shell::Get().headingAvailable;
    }
    void ShellKeyboardSetParams(unsigned type, int autocorrection, int multiline, int secure, int alert,
                                const char* text, const char* placeholder)
    {
        // Type 0 with autocorrection 1, the other flags 0, text "abc" and no placeholder logs
        // "ShellKeyboardSetParams(0,1,0,0,0,abc,null)". The null checks are needed because
        // appending a null char pointer to a std::string is undefined.
        fake_shell::Calls().push_back("ShellKeyboardSetParams(" + std::to_string(type) + "," +
                                      std::to_string(autocorrection) + "," + std::to_string(multiline) + "," +
                                      std::to_string(secure) + "," + std::to_string(alert) + "," +
                                      (text ? text : "null") + "," + (placeholder ? placeholder : "null") + ")");
        // From here ShellKeyboardIsCreated answers true until a test clears the field or calls
        // Reset(). The text goes into the log alone; keyboardText is left as it was.
        fake_shell::Get().keyboardCreated = true;
    }
    // Showing and hiding are only logged. The active, done and cancelled answers change when the
    // test sets them.
    void ShellKeyboardShow(void)
    {
        Record("ShellKeyboardShow");
    }
    void ShellKeyboardHide(void)
    {
        Record("ShellKeyboardHide");
    }
    void ShellKeyboardSetText(const char* text)
    {
        fake_shell::Calls().push_back(std::string("ShellKeyboardSetText(") + (text ? text : "null") + ")");
        // Null is stored as empty text though logged as "null". The assignment can invalidate a
        // pointer obtained earlier from ShellKeyboardGetText.
        fake_shell::Get().keyboardText = text ? text : "";
    }
    const char* ShellKeyboardGetText(void)
    {
        return fake_shell::Get().keyboardText.c_str();
    }
    bool ShellKeyboardIsActive(void)
    {
        return fake_shell::Get().keyboardActive;
    }
    bool ShellKeyboardIsDone(void)
    {
        return fake_shell::Get().keyboardDone;
    }
    bool ShellKeyboardWasCanceled(void)
    {
        return fake_shell::Get().keyboardCanceled;
    }
    void ShellKeyboardSetInputHidden(int hidden)
    {
        fake_shell::Calls().push_back("ShellKeyboardSetInputHidden(" + std::to_string(hidden) + ")");
    }
    bool ShellKeyboardIsCreated(void)
    {
        return fake_shell::Get().keyboardCreated;
    }
    // Both pointers must be valid, since each is written without a check.
    void ShellKeyboardGetSelection(int* location, int* length)
    {
        *location = fake_shell::Get().selectionLocation;
        *length = fake_shell::Get().selectionLength;
    }
}
