// SDL2's audio devices behind the microphone service and the audio players.
//
// Install() starts SDL's audio subsystem, installs the SDL microphone backend (SDL's capture devices) and
// the SDL output (one output device, mono at kOutputRate Hz, that mixes every player), and handles the
// device events from the event pump: a device removed in use gives a warning line, its capture stops, and
// players go on by the clock; an output device added while there is none takes the sound again. Without any
// device (no audio driver, nothing plugged in) the game still runs: starting a capture fails with a clear
// line and players follow the clock. Shutdown() undoes Install and puts the headless backends back.
//
// Threads: SDL calls the capture and output callbacks on its own device threads. The capture callback
// only appends to the lock-free capture buffer (no waiting, no allocation). The output callback mixes
// under SDL's device lock, which the main thread holds only for a few field writes. Install, Shutdown
// and everything else: main thread.
#pragma once

#include <cstdint>
#include <string>

namespace SdlAudio {

// Device buffers, in sample frames. The capture's is short (23 ms at 22050 Hz): the server keeps what a
// late device thread has not taken yet, so nothing is lost. The output's is longer (46 ms): when a busy
// machine keeps the device thread from the next buffer past what the server still holds, the server
// plays silence there and the rest of the sound comes late, a gap the player hears. Some 50 ms from a
// press of Play to the sound is not felt in this game, where nothing is played along to.
inline constexpr int kBufferSamples = 512;
inline constexpr int kOutputBufferSamples = 1024;
inline constexpr int kOutputRate = 22050;

// True when SDL's audio subsystem started (devices may still be missing).
bool Install();
void Shutdown();
// At the end of the game: closes the devices (their threads end) and puts the headless backends back as
// Shutdown does, but leaves SDL's audio subsystem to the process's exit instead of waiting for its quit.
void CloseDevicesForExit();

// SDL's id of the open capture on `device` and of the output device; 0 when none (tests push device
// events with them).
uint32_t CaptureDeviceId(const std::string& device);
uint32_t OutputDeviceId();

}  // namespace SdlAudio
