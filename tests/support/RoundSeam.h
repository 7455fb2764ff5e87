// The one way a test writes the recorder's round without playing up to it: for a case whose subject is a
// reader of the round (the menu's Previous and Next at a given place, the timer's limit at a step), where
// recording a whole round first would only hide what the case looks at. Everything else goes through the
// recorder's own calls.
#pragma once

#include "recording/Recorder.h"

struct RoundSeam {
    static RoundState& Of(Recorder& recorder) { return recorder.round_; }
};
