// The game's entry point.
#include <cstdio>
#include <cstring>

#include "platform/sdl/PlatformInfo.h"
#include "util/Version.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "talomir %s - the reverse-singing game\n"
                "Usage: talomir [--help] [--version]\n",
                TalomirVersion());
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("talomir %s (%s)\n", TalomirVersion(), SdlVersionText().c_str());
            return 0;
        }
    }
    std::fprintf(stderr, "talomir: the game window is not built yet; try --help\n");
    return 1;
}
