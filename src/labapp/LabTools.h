// The laboratory program's headless components: each reads its input, runs one laboratory component and
// prints or writes its result. Each returns the process exit status (0 done, 1 bad input or a file that
// could not be written, with one line on standard error).
#pragma once

#include <string>

namespace LabTools {

struct Options {
    std::string input;
    std::string out;
    int block = 0;
    int top = 10;
    bool otsuComponent = false;
    float frequency = 1000;
    int rate = 22050;
    std::string passType = "lowpass";
    float resonance = 1.41421356f;
    float duration = 1;
    int iterations = 4;
    int downsamples = 2;
};

// --out when given, else <data folder>/<fallback>.
std::string OutPath(const Options& o, const std::string& fallback);

int Vad(const Options& o);
int Fft(const Options& o);
int Otsu(const Options& o);
int Segments(const Options& o);
int Tone(const Options& o);
int HighPass(const Options& o);
int FilterSteps(const Options& o);
int Capture(const Options& o);

}  // namespace LabTools
