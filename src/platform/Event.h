// Event lists: ordered callbacks bound when the scene is built (a button's OnClick, a drop-down's
// onChangeState). Invoking calls the listeners in the order they were added; a listener may add or remove
// listeners, which takes effect from the next Invoke.
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class EventList {
  public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    int GetListenerCount() const { return int(listeners_.size()); }

    void Invoke(Args... args) const {
        const auto snapshot = listeners_;
        for (const auto& listener : snapshot)
            if (listener) listener(args...);
    }

  private:
    std::vector<Listener> listeners_;
};
