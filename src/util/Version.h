#pragma once

// The game's version, "major.minor.patch".
const char* TalomirVersion();
