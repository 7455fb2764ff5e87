// The main() of every test program: each process gets its own temporary HOME and XDG folders, so no test
// reads or writes the user's real preferences, music or pictures, and Mesa keeps no shader cache.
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

    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();

    std::error_code ec;
    std::filesystem::remove_all(testenv::g_home, ec);
    return result;
}
