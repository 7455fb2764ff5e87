// Reads an audio file (any format libsndfile reads) as one mono channel of floats at a chosen rate:
// several channels are averaged, another sample rate is converted with libsamplerate at its best quality,
// and 16-bit files are read as value / 32768. Used by the command-line tool and the file microphone.
//
// Nothing is sized from the file's header alone (a damaged header may claim days of audio): the audio is
// read and converted in blocks, and a file longer than `longestSeconds` is refused once that much has been
// read. A file that holds fewer frames than its header says, or whose reading fails part way, is refused
// as truncated or damaged rather than taken as a shorter recording. Only regular files are opened (a FIFO
// or a device named like an audio file would block the reader).
//
// Any thread; no state.
#pragma once

#include <string>
#include <vector>

// Sample rates outside this range are refused before anything is read or converted.
inline constexpr int kLowestAudioFileRate = 1000;
inline constexpr int kHighestAudioFileRate = 384000;
// The longest file read by default: one hour.
inline constexpr double kLongestAudioFileSeconds = 3600;

// Fills `out` and returns true; on failure returns false with a one-line reason in `error` (a missing file,
// an empty file, a file that is not audio, a rate out of range, a truncated or damaged file, a file longer
// than `longestSeconds`, a failed conversion) and leaves `out` empty. `tooLong`, when given, tells whether
// the file was refused for its length alone.
bool ReadAudioFileMono(const std::string& path, int targetRate, std::vector<float>& out, std::string& error,
                       double longestSeconds = kLongestAudioFileSeconds, bool* tooLong = nullptr);

// Checks, without reading the samples, that the file is a regular file that opens as audio with at least
// one frame at a rate that is read: true, or false with a one-line reason in `error` (missing, a folder, a
// FIFO or device, unreadable, empty, not audio, a rate out of range).
bool ProbeAudioFile(const std::string& path, std::string& error);
