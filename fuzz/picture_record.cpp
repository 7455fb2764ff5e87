// The picture of a round folder (score --picture and assemble --picture draw it): any bytes as
// DIR/analysis.json beside a short original.wav, through the record's reading for the picture (slices,
// envelope, threshold) and the drawing module. A refusal has its reason; a picture drawn is a PNG file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "FuzzSupport.h"
#include "cli/OutputFile.h"
#include "cli/Picture.h"
#include "platform/Log.h"

namespace {
std::filesystem::path g_dir, g_picture;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    // The drawing module of this build.
    ::setenv("TALOMIR_PICTURE_MODULE", TALOMIR_PICTURE_MODULE_FILE, 1);
    g_dir = fuzz::ScratchDir("picture");
    g_picture = fuzz::ScratchDir("picture-out") / "round.png";
    // Two seconds of a tone that comes and goes, as the round's original.
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (i / 2205) % 2 ? 0.4f * float((i / 20) % 2) - 0.2f : 0.f;
    std::string error;
    if (!cli::WriteWavAtomically(g_dir / "original.wav", tone, error)) std::abort();
    // The module must load and draw, or every input would be refused alike.
    cli::RoundPicture p;
    p.title = "fuzz";
    p.strips.emplace_back();
    p.strips.back().samples = tone;
    cli::PictureTarget target;
    target.wanted = true;
    target.path = g_picture;
    target.width = 480;
    target.height = 300;
    if (!cli::WriteRoundPicture(p, target, error)) {
        std::fprintf(stderr, "fuzz_picture_record: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EmptyDir(g_dir, "original.wav");
    fuzz::WriteFile(g_dir / "analysis.json", data, size);
    cli::PictureTarget target;
    target.wanted = true;
    target.path = g_picture;
    target.width = 480;
    target.height = 300;
    std::string error;
    // Stars for the first slices, as score gives them.
    const int stars[] = {3, -1, 0, 2, 1};
    if (!cli::WriteFolderPicture(g_dir, stars, target, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    char signature[8] = {};
    std::ifstream(g_picture, std::ios::binary).read(signature, sizeof signature);
    if (std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0) __builtin_trap();
    std::filesystem::remove(g_picture);
    return 0;
}
