// Shared helpers of the test programs: a private temporary home per process, fresh folders for a test,
// and the paths of the source and build trees.
#pragma once

#include <filesystem>
#include <string>

namespace testenv {

// The temporary HOME the test program runs in (made before any test starts; removed at exit).
const std::filesystem::path& Home();

// A new empty folder under the temporary home, unique within the process.
std::filesystem::path FreshDir(const std::string& hint = "dir");

inline std::filesystem::path SourceDir() { return TALOMIR_SOURCE_DIR; }
inline std::filesystem::path BinaryDir() { return TALOMIR_BINARY_DIR; }

// Runs a shell command and returns its exit status (-1 when it could not run).
int Shell(const std::string& command);

}  // namespace testenv
