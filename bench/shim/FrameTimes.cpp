// Frame times of any SDL + GL program, for bench/frame_p99.sh: preloaded (LD_PRELOAD), it wraps
// SDL_GL_SwapWindow, SDL_Delay and SDL_WaitEventTimeout and writes one line per presented frame to the
// file named by TALOMIR_FRAME_TIMES: the wall clock at the swap's return (CLOCK_REALTIME, seconds) and the
// frame's busy time in microseconds, i.e. the time since the previous swap returned less the time spent
// sleeping in SDL_Delay or waiting in SDL_WaitEventTimeout in between. The busy time is the work of the
// frame (events, logic, drawing, the swap) whatever the loop's cap, so the game and a bare loop compare
// on it. Lines are flushed every 30 frames and at exit. Only the sleeps of the thread that swaps count.
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct SDL_Window;
union SDL_Event;

namespace {

double Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Log {
    FILE* out = nullptr;
    double lastSwap = -1;
    double slept = 0;
    int unflushed = 0;
    // The thread that swaps; sleeps of other threads (SDL's audio thread) are not the frame's.
    pthread_t loop{};
    bool loopKnown = false;
    bool OnLoop() const { return loopKnown && pthread_equal(pthread_self(), loop); }
    Log() {
        if (const char* path = std::getenv("TALOMIR_FRAME_TIMES")) out = std::fopen(path, "w");
    }
    ~Log() {
        if (out) std::fclose(out);
    }
    void Swapped() {
        const double now = Now(CLOCK_MONOTONIC);
        if (out && lastSwap >= 0) {
            std::fprintf(out, "%.6f %.0f\n", Now(CLOCK_REALTIME), (now - lastSwap - slept) * 1e6);
            if (++unflushed >= 30) {
                std::fflush(out);
                unflushed = 0;
            }
        }
        lastSwap = now;
        slept = 0;
        loop = pthread_self();
        loopKnown = true;
    }
};

Log& TheLog() {
    static Log log;
    return log;
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void SDL_GL_SwapWindow(SDL_Window* window) {
    static auto real = Next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    real(window);
    TheLog().Swapped();
}

void SDL_Delay(uint32_t ms) {
    static auto real = Next<void (*)(uint32_t)>("SDL_Delay");
    const double start = Now(CLOCK_MONOTONIC);
    real(ms);
    if (TheLog().OnLoop()) TheLog().slept += Now(CLOCK_MONOTONIC) - start;
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    static auto real = Next<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
    const double start = Now(CLOCK_MONOTONIC);
    const int got = real(event, timeout);
    if (TheLog().OnLoop()) TheLog().slept += Now(CLOCK_MONOTONIC) - start;
    return got;
}
}
