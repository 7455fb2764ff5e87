// The one place that takes SDL's events off its queue. The window's frame loop calls Pump() once per
// frame (the input slot of the frame); every facility that cares about events (window, input, audio
// devices) adds a handler. Handlers run on the main thread, in the order they were added.
#pragma once

#include <functional>

union SDL_Event;

namespace EventPump {

using Handler = std::function<void(const SDL_Event&)>;

// Returns an id for RemoveHandler.
int AddHandler(Handler handler);
void RemoveHandler(int id);

// Takes every pending event off SDL's queue and hands it to the handlers.
void Pump();

// Hands one event to the handlers as if it came from the queue (tests, and events a facility makes).
void Dispatch(const SDL_Event& event);

}  // namespace EventPump
