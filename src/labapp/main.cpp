// talomir-lab: runs each component of the analysis laboratory on a chosen WAV or image and shows its
// result. The components that need no window run headless; `vad --window`, `compute` and `blur` open one
// (SDL's offscreen driver when there is no display). Files go to the game's data folder
// ($XDG_DATA_HOME/talomir/) unless --out names another place.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

#include "labapp/LabScenes.h"
#include "labapp/LabTools.h"
#include "platform/JobRunner.h"
#include "platform/Log.h"
#include "util/Version.h"

int main(int argc, char** argv) {
    CLI::App app{"talomir-lab - the analysis laboratory of Talomir: each component on a WAV or image"};
    app.set_version_flag("--version", std::string("talomir-lab ") + TalomirVersion());
    app.require_subcommand(1);
    bool verbose = false;
    app.add_flag("--verbose", verbose, "show the components' log lines");

    LabTools::Options o;
    LabScenes::WindowRun window;

    auto* vad = app.add_subcommand("vad",
                                   "spectral voice-activity detector: energy row PNG, marked WAV, measures "
                                   "(--window: the debug bars drawn as lines in a window)");
    vad->add_option("wav", o.input, "audio file")->required()->check(CLI::ExistingFile);
    bool vadWindow = false;
    vad->add_flag("--window", vadWindow, "show the energy row and the six rows of debug bars");
    vad->add_option("--frames", window.frames,
                    "with --window: quit after N frames, leaving a screenshot in the pictures folder");

    auto* fft = app.add_subcommand("fft", "FFT magnitudes of one block of a WAV (2048-point, zero-padded)");
    fft->add_option("wav", o.input, "audio file")->required()->check(CLI::ExistingFile);
    fft->add_option("--block", o.block, "block index (1024 samples each)");
    fft->add_option("--top", o.top, "print the N strongest bins (0: every bin)");

    auto* otsu =
        app.add_subcommand("otsu", "Otsu binarisation of a picture (or a generated one) saved as PNG");
    otsu->add_option("image", o.input, "PNG or JPEG file; without one a generated picture")
        ->check(CLI::ExistingFile);
    otsu->add_flag("--component", o.otsuComponent,
                   "use the scene component's textures (no mips, point filter)");

    auto* segments = app.add_subcommand("segments", "energy-threshold speech segments of a WAV");
    segments->add_option("wav", o.input, "audio file")->required()->check(CLI::ExistingFile);

    app.add_subcommand("tone", "the test tone: one second of 1000 Hz written to a WAV");

    auto* highpass = app.add_subcommand("highpass", "the 500 Hz high-pass listening test written to a WAV");
    highpass->add_option("wav", o.input, "audio file")->required()->check(CLI::ExistingFile);

    auto* filter = app.add_subcommand("filter", "Filter / FilterButterworth coefficients and first steps");
    filter->add_option("--frequency", o.frequency, "cut-off, Hz");
    filter->add_option("--rate", o.rate, "sample rate, Hz");
    filter->add_option("--type", o.passType, "highpass or lowpass")
        ->check(CLI::IsMember({"highpass", "lowpass"}));
    filter->add_option("--resonance", o.resonance, "resonance (sqrt(2): Butterworth)");

    auto* compute = app.add_subcommand("compute",
                                       "the compute shader's 256 x 256 texture saved as PNG (needs GL "
                                       "ES 3.1 or desktop GL 4.3)");
    auto* blur =
        app.add_subcommand("blur", "the screen blur of a picture or a test scene, screenshot saved as PNG");
    blur->add_option("image", o.input, "PNG or JPEG shown full-screen; without one a test scene")
        ->check(CLI::ExistingFile);
    blur->add_option("--duration", o.duration, "seconds over which the passes are spread");
    blur->add_option("--iterations", o.iterations, "passes after the first");
    blur->add_option("--downsamples", o.downsamples, "the passes run at 1 / N of the screen's size");
    for (auto* c : {compute, blur}) {
        c->add_option("--width", window.width, "window width");
        c->add_option("--height", window.height, "window height");
    }
    app.add_subcommand("capture", "the unfinished command-list capture: shows that it captures nothing");

    for (auto* c : app.get_subcommands({}))
        c->add_option("--out", o.out, "output file (default: in the data folder)");

    CLI11_PARSE(app, argc, argv);
    Log::SetEchoToStderr(verbose);

    // The runner of the game's processing, stopped when the chosen component's run returns.
    struct SharedRunner {
        SharedRunner() { JobRunner::Start(); }
        ~SharedRunner() { JobRunner::Stop(); }
    } runner;

    auto* chosen = app.get_subcommands().front();
    const std::string name = chosen->get_name();
    if (name == "vad") return vadWindow ? LabScenes::RunVadWindow(o.input, window) : LabTools::Vad(o);
    if (name == "fft") return LabTools::Fft(o);
    if (name == "otsu") return LabTools::Otsu(o);
    if (name == "segments") return LabTools::Segments(o);
    if (name == "tone") return LabTools::Tone(o);
    if (name == "highpass") return LabTools::HighPass(o);
    if (name == "filter") return LabTools::FilterSteps(o);
    if (name == "capture") return LabTools::Capture(o);
    if (name == "compute") return LabScenes::RunCompute(LabTools::OutPath(o, "compute.png"), window);
    if (name == "blur")
        return LabScenes::RunBlur(o.input, LabTools::OutPath(o, "blur.png"), o.duration, o.iterations,
                                  o.downsamples, window);
    return 1;
}
