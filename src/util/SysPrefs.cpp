// Sys: preferences shortcuts for bools, vectors, colours and bool arrays.
#include <string>

#include "platform/Prefs.h"
#include "util/Sys.h"

namespace {
// One component gets one entry, so key "Pos" with suffix "_X" is stored as "Pos_X". Each save
// function and its load function must use the same suffixes, or stored values are no longer found.
std::string Key(std::string_view key, const char* suffix) {
    return std::string(key) + suffix;
}
}  // namespace

void Sys::SaveBool(std::string_view key, bool value) {
    Prefs::SetInt(key, BoolToInt(value));
}
// A stored number above 0 reads as true; a missing key, 0 or a negative number reads as false.
bool Sys::LoadBool(std::string_view key) {
    return Prefs::GetInt(key, 0) > 0;
}
void Sys::SaveInt(std::string_view key, int value) {
    Prefs::SetInt(key, value);
}
int Sys::LoadInt(std::string_view key) {
    return Prefs::GetInt(key, 0);
}
void Sys::SaveFloat(std::string_view key, float value) {
    Prefs::SetFloat(key, value);
}
float Sys::LoadFloat(std::string_view key) {
    return Prefs::GetFloat(key, 0.f);
}

void Sys::SaveVector2(std::string_view key, glm::vec2 value) {
    Prefs::SetFloat(Key(key, "_X"), value.x);
    Prefs::SetFloat(Key(key, "_Y"), value.y);
}

// Each component falls back to 0 on its own, so a key with only its "_X" entry loads as (x, 0).
glm::vec2 Sys::LoadVector2(std::string_view key) {
    return {Prefs::GetFloat(Key(key, "_X"), 0.f), Prefs::GetFloat(Key(key, "_Y"), 0.f)};
}

void Sys::SaveColor(std::string_view key, glm::vec4 value) {
    Prefs::SetFloat(Key(key, "_R"), value.r);
    Prefs::SetFloat(Key(key, "_G"), value.g);
    Prefs::SetFloat(Key(key, "_B"), value.b);
    Prefs::SetFloat(Key(key, "_A"), value.a);
}

// Alpha falls back to 1 and the other channels to 0, so a colour that was never saved loads as
// opaque black.
glm::vec4 Sys::LoadColor(std::string_view key) {
    return {Prefs::GetFloat(Key(key, "_R"), 0.f), Prefs::GetFloat(Key(key, "_G"), 0.f),
            Prefs::GetFloat(Key(key, "_B"), 0.f), Prefs::GetFloat(Key(key, "_A"), 1.f)};
}

// One character stands for each element in order: {true, false, true} is stored as "101".
void Sys::SaveBoolArray(std::string_view key, const std::vector<bool>& values) {
    std::string text;
    for (bool v : values) text += v ? '1' : '0';
    Prefs::SetString(key, text);
}

std::vector<bool> Sys::LoadBoolArray(std::string_view key) {
    std::vector<bool> out;
    // Each character as a digit; anything that is not a digit above 0 reads as false.
    for (char c : Prefs::GetString(key, "")) out.push_back(c > '0' && c <= '9');
    // The length comes from the stored text alone, so a missing key gives an empty vector.
    return out;
}
