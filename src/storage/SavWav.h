// The WAV image of an audio clip (16-bit PCM RIFF/WAVE, one "fmt " and one "data" chunk, little-endian),
// the file writer of the test exports, and silence trimming of clips. Static and stateless; main thread.
//
// Sample conversion: x × 32767 in single precision, truncated toward zero. Values in [-1, 1] convert
// exactly so (1 -> 32767, -1 -> -32767, 0.5 -> 16383); values beyond are clamped to ±32767 rather than
// wrapped (a wrap turns 1.5 into -16386, a loud click); a non-finite value gives 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/AudioClip.h"

struct SavWav {
    static constexpr int HEADER_SIZE = 44;

    // One value, as written.
    static int16_t ConvertSample(float x) {
        float product = x * 32767.f;
        // Written without branches so that long buffers convert in vector registers: NaN and ±inf fail
        // the first test and give 0; the clamp keeps finite values within ±32767.
        product = std::fabs(product) <= 3.4e38f ? product : 0.f;
        product = std::min(std::max(product, -32767.f), 32767.f);
        return int16_t(int32_t(product));
    }

    // The complete image: the 44-byte header and every value of the clip (frames × channels) from its start.
    static std::vector<uint8_t> ConvertToWavBytes(const AudioClip& clip);
    // The same image of interleaved values held elsewhere (frames = values / channels).
    static std::vector<uint8_t> ConvertToWavBytes(std::span<const float> values, int channels, int frequency);
    // The converted values alone, 2 bytes each, without a header.
    static std::vector<uint8_t> ConvertToBytes(const AudioClip& clip);
    // Converts values into out (2 bytes each, little-endian); out holds 2 × values.size() bytes.
    static void ConvertValues(std::span<const float> values, uint8_t* out);
    // The 44-byte header of an image of `dataBytes` data bytes (chunk size 36 + dataBytes).
    static std::vector<uint8_t> Header(int channels, int frequency, uint32_t dataBytes);

    // Writes the clip as <data folder>/<filename> (".wav" appended unless the name ends with it in any
    // case), creating the folder. Logs the full path. Returns false, with an error line, when the folder or
    // the file cannot be written; the file is closed on every path.
    static bool Save(const std::string& filename, const AudioClip& clip);
    // The application's data folder: <UserDirs::DataHome()>/talomir ($XDG_DATA_HOME/talomir when that is
    // absolute, else ~/.local/share/talomir).
    static std::filesystem::path DataFolder();

    // Creates (or replaces) the file and writes HEADER_SIZE zero bytes; check is_open() on the result.
    static std::fstream CreateEmpty(const std::filesystem::path& filepath);
    // Writes the clip's converted values at the current position. False when the write failed.
    static bool ConvertAndWrite(std::fstream& file, const AudioClip& clip);
    // Writes the header at offset 0; the chunk size is the file's current length - 8.
    static bool WriteHeader(std::fstream& file, const AudioClip& clip);

    // A clip "TempClip" without the leading and trailing values whose magnitude is not above `min`.
    // Whole frames are kept (a frame is kept when any of its values is above min), so the channels stay
    // in step. When nothing is above min the clip holds one silent frame (and an error line is logged).
    static AudioClipPtr TrimSilence(const AudioClip& clip, float min);
    static AudioClipPtr TrimSilence(std::span<const float> samples, float min, int channels, int frequency);
    static AudioClipPtr TrimSilence(std::span<const float> samples, float min, int channels, int frequency,
                                    bool _3D, bool stream);
};
