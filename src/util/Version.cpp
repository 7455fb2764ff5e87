/*
 * Returns the version text fixed at compile time by the TALOMIR_VERSION macro.
 */
#include "util/Version.h"

const char* TalomirVersion() { return TALOMIR_VERSION; }
