/*
 * Registers a static reset that clears the pointer to the published scheme.
 */
#include "ui/ColorScheme.h"

namespace {
const bool g_reset = Scene::AddStaticReset([] { ColorScheme::main = nullptr; });
}
