// The helpers are templates in the header; this file keeps the library's translation unit.
#include "util/ExtensionMethod.h"

template void ExtensionMethod::Shift<float>(std::span<float>, int64_t);
template void ExtensionMethod::Shift<int>(std::span<int>, int64_t);
