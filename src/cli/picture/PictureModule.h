// The contract between talomir-cli and its drawing module, libtalomir-picture.so.
//
// The tool loads the module (and with it cairo, FreeType and zlib) only when a picture is asked for, so
// that every other run starts as fast as before. The two sides meet through plain C structs and one C
// function: the tool links its C++ runtime statically and the module has its own, so no C++ object, no
// allocation and no exception crosses between them. Every pointer is owned by the caller and only read
// during the call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever a struct below changes: the tool refuses a module built for another layout.
#define TALOMIR_PICTURE_ABI 1
// The entry point's name, as dlsym finds it.
#define TALOMIR_PICTURE_ENTRY "TalomirDrawRoundPicture"

// One slice (or solve) on a strip, in samples of the strip's buffer, in drawing order.
typedef struct TalomirPictureSlice {
    int64_t from;  // first sample
    int64_t to;    // end sample (exclusive)
    int stars;     // 0 to 3 earned stars shown above it, or -1 for none
} TalomirPictureSlice;

// One horizontal strip: a waveform with what the analysis found in it.
typedef struct TalomirPictureStrip {
    const char* caption;   // UTF-8, drawn at the strip's top left; may be NULL
    uint32_t colour;       // waveform colour, 0xRRGGBB
    const float* samples;  // the buffer drawn, left to right...
    int64_t sampleCount;
    int reversed;           // ...or, when not 0, read from its end to its start
    const float* envelope;  // one value per window of `windowSamples` samples; may be NULL
    int64_t envelopeCount;
    int windowSamples;
    int hasThreshold;  // the silence threshold, drawn over the envelope when set
    float threshold;
    const TalomirPictureSlice* slices;  // may be NULL
    int64_t sliceCount;
    int shadeGroups;  // shade runs of touching slices as speech groups and the gaps between them as pauses
} TalomirPictureStrip;

typedef struct TalomirPicture {
    int abi;  // TALOMIR_PICTURE_ABI
    int width, height;
    int sampleRate;
    const char* title;     // UTF-8 title line
    const char* subtitle;  // UTF-8 line under it; may be NULL
    const char* refusal;   // when set: the reason a recording was refused, written across the picture
    const char* fontFile;  // regular TrueType face; a NULL or unreadable path falls back to fontconfig
    const char* boldFontFile;
    const TalomirPictureStrip* strips;  // drawn top to bottom on one shared time axis
    int stripCount;
    // Receives the PNG file's bytes in order, possibly in several calls; returns 0 to stop.
    int (*write)(void* context, const uint8_t* data, size_t size);
    void* writeContext;
} TalomirPicture;

// Loads what the first picture of `width` x `height` would load on its way (the fonts, cairo's own
// set-up, the glyphs most pictures use, the image's memory), so that a caller can have it done on another
// thread while it still has other work. Optional; not while a picture is being drawn.
#define TALOMIR_PICTURE_PREPARE "TalomirPrepareRoundPicture"
typedef void (*TalomirPrepareRoundPictureFn)(const char* fontFile, const char* boldFontFile, int width,
                                             int height);
void TalomirPrepareRoundPicture(const char* fontFile, const char* boldFontFile, int width, int height);

// Draws the picture and hands its PNG bytes to `write`. Returns 0 on success; otherwise writes a one-line
// reason (NUL-terminated, cut to `errorSize`) into `error` and returns non-zero.
typedef int (*TalomirDrawRoundPictureFn)(const TalomirPicture* picture, char* error, size_t errorSize);
int TalomirDrawRoundPicture(const TalomirPicture* picture, char* error, size_t errorSize);

#ifdef __cplusplus
}
#endif
