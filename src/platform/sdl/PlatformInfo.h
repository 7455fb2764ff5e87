// What the real platform layer runs on: the SDL version it was built with and runs against.
#pragma once

#include <string>

std::string SdlVersionText();
