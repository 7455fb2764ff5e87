// A system error number in the player's words, in English or Russian: what a panel says after "Could not
// save to ~/Music/Talomir:" or "could not write to ~/.config/talomir:". Lower case, no full stop.
//
// The errors a file write meets (a full disk, a read-only disk, no permission, a file in a folder's place,
// a file-size limit, …) have their own words; any other error gives the system's own text.
#pragma once

#include <string>

std::string ErrorWords(int error, bool russian = false);
