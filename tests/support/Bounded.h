// A call that must return: run on a thread of its own and waited for at most a generous bound. A call
// that does not return (an open() that waits for the other end of a FIFO, say) ends the whole test
// program with a line that names it, so the run fails instead of hanging. The bound is no measure of
// speed: a call that returns at all returns in a tiny part of it.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace testenv {

template <class F>
auto ReturnsWithin(const std::string& what, F call, std::chrono::seconds bound = std::chrono::seconds(60)) {
    using Result = decltype(call());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(call));
    std::future<Result> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(bound) != std::future_status::ready) {
        std::fprintf(stderr, "%s: did not return within %lld s (blocked); ending the test program\n",
                     what.c_str(), (long long)bound.count());
        std::fflush(stderr);
        std::_Exit(1);
    }
    return result.get();
}

}  // namespace testenv
