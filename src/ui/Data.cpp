/*
 * Registers a static reset that clears the pointer to the published template holder.
 */
#include "ui/Data.h"

namespace {
const bool g_reset = Scene::AddStaticReset([] { Data::main = nullptr; });
}
