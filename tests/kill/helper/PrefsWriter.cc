// Writes the preferences store of a folder again and again until it is killed (the kill test).
//   kill_prefs_writer DIR         counts on from the stored "count", a store write per step, for 60 s at most
//   kill_prefs_writer DIR once    one step, then exits 0 (the next run after a kill)
// Every step stores "count" and a note whose length changes, so that files of different sizes replace
// each other.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Prefs.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    setenv("TALOMIR_PREFS_DIR", argv[1], 1);
    const bool once = argc > 2 && std::strcmp(argv[2], "once") == 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int count = Prefs::GetInt("count", 0);
    do {
        ++count;
        Prefs::SetString("note", std::string(size_t(100 + count % 3000), char('a' + count % 26)));
        Prefs::SetFloat("level", float(count) * 0.25f);
        Prefs::SetInt("count", count);
    } while (!once && std::chrono::steady_clock::now() < end);
    return 0;
}
