// The player's words, in English and Russian, for an audio file taken as the original (dropped on the
// window, or given with --original): why it was not taken, and that only its start is played with.
//
// Any thread (no state).
#pragma once

#include <string>

#include "platform/AudioFile.h"

namespace LangFile {

// "Could not read notes.txt: it is not an audio file." `name` is the file as the player knows it (its
// name, without the folders).
std::string RefusalText(const std::string& name, AudioFileProblem problem, bool russian);

// "Only the first 60 s of lecture.wav are played with."
std::string CutText(const std::string& name, int seconds, bool russian);

}  // namespace LangFile
