#include "ui/ObjectTemplates.h"

namespace {
const bool g_reset = Scene::AddStaticReset([] { ObjectTemplates::main = nullptr; });
}
