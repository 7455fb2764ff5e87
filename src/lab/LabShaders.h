// The laboratory's compute shaders (src/lab/shaders/*.comp), built into it: the build writes their text
// into a source file of the library, so the laboratory runs them without the game's asset folder.
#pragma once

#include <string>
#include <string_view>

// The source of the built-in shader of that name (the file's name without .comp), or nullptr.
const std::string* LabShaderSource(std::string_view name);
