// Reads an audio file (any format libsndfile reads) as one mono channel of floats at a chosen rate:
// several channels are averaged, another sample rate is converted with libsamplerate at its best quality,
// and 16-bit files are read as value / 32768. Used by the command-line tool and the file microphone.
// Any thread; no state.
#pragma once

#include <string>
#include <vector>

// Fills `out` and returns true; on failure returns false with a one-line reason in `error` (a missing file,
// an empty file, a file that is not audio, a failed conversion) and leaves `out` empty.
bool ReadAudioFileMono(const std::string& path, int targetRate, std::vector<float>& out, std::string& error);

// Checks, without reading the samples, that the file opens as audio with at least one frame: true, or
// false with a one-line reason in `error` (missing, a folder, unreadable, empty, not audio).
bool ProbeAudioFile(const std::string& path, std::string& error);
