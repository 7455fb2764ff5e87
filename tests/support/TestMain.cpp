// The main() of every test program: each process gets its own temporary HOME and XDG folders, so no test
// reads or writes the user's real preferences, music or pictures, and Mesa keeps no shader cache.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <system_error>

#include "TestEnv.h"

namespace testenv {
namespace {
std::filesystem::path g_home;
std::atomic<int> g_counter{0};
}  // namespace

const std::filesystem::path& Home() { return g_home; }

std::filesystem::path FreshDir(const std::string& hint) {
    auto dir = g_home / "t" / (hint + "-" + std::to_string(g_counter.fetch_add(1)));
    std::filesystem::create_directories(dir);
    return dir;
}

int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    if (status == -1) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

}  // namespace testenv

// The leak checker (ASan builds) and the libraries under SDL's video:
// - Mesa's drivers are loaded and unloaded by SDL for every window; what they still hold when they are
//   unloaded looks like a leak from an unknown module. Loading them once more here, never to be unloaded,
//   keeps that memory reachable and their frames named.
// - SDL's X11 video keeps a D-Bus connection buffer until exit (libdbus's own; tests under xvfb-run).
// - SDL's pulseaudio driver (SDL 2.26) never releases the libpulse operations its device-list callbacks
//   start (libpulse's own allocations; the sound-server tests pin the library so the frames are named).
// (Not in the browser build, which loads no libraries at run time.)
#if !defined(__EMSCRIPTEN__)
namespace {
const bool g_glDriversPinned = [] {
    for (const char* lib :
         {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libEGL_mesa.so.0", "libGLX_mesa.so.0"})
        dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();
}  // namespace
#endif
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libpulse.so.0\n";
}

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "talomir-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        perror("mkdtemp");
        return 1;
    }
    testenv::g_home = pattern;
    auto set = [](const char* name, const std::filesystem::path& value) {
        std::filesystem::create_directories(value);
        setenv(name, value.c_str(), 1);
    };
    set("HOME", testenv::g_home);
    set("XDG_CONFIG_HOME", testenv::g_home / ".config");
    set("XDG_DATA_HOME", testenv::g_home / ".local/share");
    set("XDG_CACHE_HOME", testenv::g_home / ".cache");
    set("XDG_MUSIC_DIR", testenv::g_home / "Music");
    set("XDG_PICTURES_DIR", testenv::g_home / "Pictures");
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    unsetenv("TALOMIR_PREFS_DIR");
    // Tests run as a development build: analytics events go to the log, not to a file (the tests of the
    // events file unset it).
    setenv("TALOMIR_DEVELOPMENT", "1", 1);

    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();

    std::error_code ec;
    std::filesystem::remove_all(testenv::g_home, ec);
    return result;
}
