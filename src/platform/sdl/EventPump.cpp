/*
 * Drains SDL's event queue and hands each event to the registered handlers in the order they were
 * added. The id from AddHandler is what RemoveHandler needs.
 */
#include "platform/sdl/EventPump.h"

#include <SDL.h>

#include <utility>
#include <vector>

namespace {
struct Entry {
    int id;
    EventPump::Handler handler;
};
std::vector<Entry>& Handlers() {
    static std::vector<Entry> handlers;
    return handlers;
}
int g_nextId = 1;
}  // namespace

namespace EventPump {

int AddHandler(Handler handler) {
    int id = g_nextId++;
    Handlers().push_back({id, std::move(handler)});
    return id;
}

void RemoveHandler(int id) { std::erase_if(Handlers(), [id](const Entry& e) { return e.id == id; }); }

void Dispatch(const SDL_Event& event) {
    // A handler may add or remove handlers: walk a copy.
    auto snapshot = Handlers();
    // A handler removed during this walk still gets this event; one added gets the next.
    for (const auto& e : snapshot) e.handler(event);
}

void Pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Dispatch(event);
}

}  // namespace EventPump
