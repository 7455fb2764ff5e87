// The round as it stands: where the player is, the pieces of the original and what was recorded of them.
//
// Who writes what: the recorder owns the one RoundState of the game and is the only writer; everyone else
// (the screens, the scorer, the stars, the controller) reads it through Recorder::round(), a const
// reference. A reader that outlives a frame keeps a RoundSource rather than the reference, so that it
// sees nothing once the recorder is gone.
//
// Main thread only: it changes in the recorder's control calls and frame tasks, and readers read it there.
#pragma once

#include <functional>
#include <vector>

#include "dsp/TrimInfo.h"
#include "platform/AudioClip.h"

struct RoundState {
    // 0 the original, 1 the pieces' solves, 2 every piece solved, 3 the result, 4 the final view. Changed
    // when the screens have left the old step (Recorder::EnterStep).
    int step = 0;
    // The current piece: an index into `pieces`, or pieces.size() once the player has gone past the last.
    int piece = 0;
    // The highest piece reached by solving (Next may go up to it); 0 at a new round.
    int solved = 0;
    // The slices of the processed original, in order (empty before the first original).
    std::vector<TrimInfo> pieces;
    // The trimmed original, forward (null before the first).
    AudioClipPtr original;
    // One entry per piece: its processed solve, null while it has none.
    std::vector<AudioClipPtr> solves;
    // The pieces' solves put together (steps 3 and 4; null before the first).
    AudioClipPtr result;
};

// Where a reader finds the round from frame to frame: null while there is none (no recorder).
using RoundSource = std::function<const RoundState*()>;
