// Temporary files that are written and then renamed into place, and their clean-up after a kill.
//
// A writer names its temporary file "<stem>.tmp-<pid>-XXXXXX" (mkostemp fills the X's), so that a later
// run can tell a temporary of a writer that has ended (killed, or crashed before its rename) from one
// that another running process is writing now: only the first kind is removed. Names of the older kind,
// "<stem>.tmp-XXXXXX" without a process id, are removed too.
//
// Any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace TempFiles {

// The mkostemp pattern of a temporary of `stem` in `folder` for this process.
std::string Pattern(const std::filesystem::path& folder, std::string_view stem);

// Removes from `folder` the temporaries whose stem passes `matches` and whose writer has ended (never
// those of this process). Returns how many were removed; a folder that cannot be read gives 0.
int RemoveStale(const std::filesystem::path& folder,
                const std::function<bool(std::string_view stem)>& matches);

}  // namespace TempFiles
