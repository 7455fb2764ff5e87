// What the player is told when audio devices come and go: the microphone unplugged while the game runs
// (during a recording or not) and plugged back, the sound device lost and found again, and no sound device
// at all. Each text in English and Russian; the game controller shows them as toasts.
#pragma once

namespace DeviceMessages {

struct Text {
    const char* en;
    const char* ru;
};

// The microphone went away and something recorded stands: the take that ran, or the round so far.
inline constexpr Text kMicrophoneLostKept{
    "The microphone was disconnected. What you recorded so far is kept.",
    "Микрофон отключён. Уже записанное сохранено."};
// The microphone went away with nothing recorded to keep (or a take its own error refuses).
inline constexpr Text kMicrophoneLost{"The microphone was disconnected.", "Микрофон отключён."};
inline constexpr Text kMicrophoneBack{"A microphone is connected. You can record again.",
                                      "Микрофон подключён. Можно снова записывать."};
inline constexpr Text kSoundLost{"The sound device was disconnected. The game goes on without sound.",
                                 "Звуковое устройство отключено. Игра продолжается без звука."};
inline constexpr Text kSoundBack{"A sound device is connected. The sound is back.",
                                 "Звуковое устройство подключено. Звук снова слышен."};
inline constexpr Text kNoSound{"No sound device found. The game goes on without sound.",
                               "Звуковое устройство не найдено. Игра продолжается без звука."};

// How long the device toasts stay, in seconds (a plain toast stays 1.5 s).
inline constexpr float kToastSeconds = 4.f;
// The same for what is missing at the start, told while the first panels come up.
inline constexpr float kStartToastSeconds = 7.f;

}  // namespace DeviceMessages
