// Reads an audio file (any format libsndfile reads) as one mono channel of floats at a chosen rate:
// several channels are averaged, another sample rate is converted with libsamplerate at its best quality,
// and 16-bit files are read as value / 32768. Used by the command-line tool and the file microphone.
//
// Nothing is sized from the file's header alone (a damaged header may claim days of audio): the audio is
// read and converted in blocks, and a file longer than `longestSeconds` is refused once that much has been
// read. A file that holds fewer frames than its header says, or whose reading fails part way, is refused
// as truncated or damaged rather than taken as a shorter recording. Only regular files are opened (a FIFO
// or a device named like an audio file would block the reader). ReadAudioFileStart reads only the start
// of a file, for callers that use no more (the game's original, the tool's solve).
//
// Any thread; no state.
#pragma once

#include <atomic>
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

// Why a file was not taken (for words on screen; `AudioFileRead::error` says it in a line for the log).
enum class AudioFileProblem {
    None,
    Missing,     // no such file
    Folder,      // a folder
    NotRegular,  // a FIFO, socket or device
    Unreadable,  // no permission, an I/O error
    Empty,       // no bytes, or no frames
    NotAudio,    // nothing libsndfile reads
    Rate,        // a sample rate out of range
    Damaged,     // truncated, or reading failed part way
    Conversion,  // the rate conversion failed
    TooLong,     // longer than ReadAudioFileMono's limit (ReadAudioFileStart takes the start instead)
    Stopped,     // the caller's stop flag was set
};

struct AudioFileRead {
    // Mono at the target rate; empty unless ok().
    std::vector<float> samples;
    AudioFileProblem problem = AudioFileProblem::None;
    std::string error;
    // The file goes on past the seconds asked for (only those were read).
    bool cut = false;
    // The file's length as its header gives it, in seconds; negative when the header does not know it.
    double fileSeconds = -1;
    // How many of the file's frames were decoded (at its own rate).
    long long framesDecoded = 0;

    bool ok() const { return problem == AudioFileProblem::None; }
};

// Reads only the first `seconds` of the file as mono at `targetRate`: the frames past them are neither
// decoded nor converted (at most one read block beyond what the conversion needs), however long the file
// is. A longer file is no refusal: `cut` says it. The same refusals as ReadAudioFileMono otherwise; the
// check that the file holds as many frames as its header says is made only when it is read to its end.
// `stop`, when given, is looked at between blocks (a fraction of a second of audio each): once it is set
// the read ends as Stopped, so a thread waiting for the reader (a game that quits) is not held up.
AudioFileRead ReadAudioFileStart(const std::string& path, int targetRate, double seconds,
                                 const std::atomic<bool>* stop = nullptr);

// Checks, without reading the samples, that the file is a regular file that opens as audio with at least
// one frame at a rate that is read: true, or false with a one-line reason in `error` (missing, a folder, a
// FIFO or device, unreadable, empty, not audio, a rate out of range).
bool ProbeAudioFile(const std::string& path, std::string& error);
