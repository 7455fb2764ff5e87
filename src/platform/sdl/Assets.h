// Where the game's data files (shaders) are: $TALOMIR_ASSETS_DIR when set, else the source tree's assets/
// folder the build was made from (running from a clone), else an assets/ or ../share/talomir/assets
// folder beside the program. Main thread.
#pragma once

#include <filesystem>

namespace Assets {

// The folder (found once); empty with an error line when none exists.
const std::filesystem::path& Folder();
// A file under the folder.
std::filesystem::path Path(const std::filesystem::path& relative);

}  // namespace Assets
