// The laboratory program's scenes that need the renderer: the VAD's debug bars in a window, the compute
// shader's texture, and the blur of a screenshot. Each opens the window itself (SDL's offscreen driver
// when there is no display) and returns the process exit status.
#pragma once

#include <string>

namespace LabScenes {

struct WindowRun {
    int width = 540;
    int height = 960;
    int frames = 0;  // 0: until the window is closed (VAD) or the work is done
};

// The VAD workbench on a clip: the energy row on a quad and the six rows of debug bars over it.
int RunVadWindow(const std::string& wavPath, const WindowRun& run);
// The compute shader's 256 x 256 texture saved as a PNG at `outPath`.
int RunCompute(const std::string& outPath, const WindowRun& run);
// A picture (a PNG/JPEG file, or a generated test scene when `imagePath` is empty) on the screen, blurred
// with StartBlurImage(duration, iterations, downsamples); the screenshot after the last pass saved at
// `outPath`.
int RunBlur(const std::string& imagePath, const std::string& outPath, float duration, int iterations,
            int downsamples, const WindowRun& run);

}  // namespace LabScenes
