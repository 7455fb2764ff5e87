// talomir-cli: the game's processing on audio files.
#include <cstdio>
#include <cstring>

#include "util/Version.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("talomir-cli %s\n", TalomirVersion());
            return 0;
        }
    }
    std::printf("talomir-cli %s - the reverse-singing game's processing on audio files\n", TalomirVersion());
    return 0;
}
