// Where the game's data files (shaders) are, the first folder holding shaders/ of: $TALOMIR_ASSETS_DIR;
// the installed place beside the program (bin/../share/talomir/assets); an assets/ folder beside the
// program; the source tree's assets/ folder the build was made from (running from a clone); ../assets.
// Main thread.
#pragma once

#include <filesystem>

namespace Assets {

// The folder (found once); empty with an error line when none exists.
const std::filesystem::path& Folder();
// A file under the folder.
std::filesystem::path Path(const std::filesystem::path& relative);

}  // namespace Assets
