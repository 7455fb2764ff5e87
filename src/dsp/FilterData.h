// The band-filter component: two fixed second-order filters (a 26 Hz low-pass and a high-pass at 0.0375 of
// the sampling rate) that keep their state as long as the component lives, and a test filter that can be
// replaced. Nothing on the road of the recordings uses it; Recorder::SetEQFilter chains its two filters.
// A scene component (Recorder.filterData refers to it); it can also be made on its own, off any scene,
// as the tool and the tests do. Main thread only.
#pragma once

#include "platform/Scene.h"

class FilterData : public Component {
  public:
    // Coefficients and history of one second-order section: y = a0 x + a1 x1 + a2 x2 + b1 y1 + b2 y2
    // (the feedback coefficients are added). History is 0 after every constructor.
    struct IIRFilter {
        float a0 = 0, a1 = 0, a2 = 0;
        float b1 = 0, b2 = 0;
        float x1 = 0, x2 = 0;
        float y1 = 0, y2 = 0;

        // Second-order Butterworth low-pass (bilinear transform).
        IIRFilter(float samplingrate, float frequency);
        // Notch (band-reject) of the given bandwidth in Hz.
        IIRFilter(float samplingrate, float frequency, float Bandwidth);
        // The five coefficients as given.
        IIRFilter(float a0in, float a1in, float a2in, float b1in, float b2in);
    };

    FilterData();

    // One sample through the filter; advances its history.
    static float filter(float x0, IIRFilter& iirfilter);

    void SetTestFilter(float samplingrate, float frequency, float Bandwidth);
    void SetTestFilter(float samplingrate, float frequency);

    IIRFilter Low26;
    IIRFilter High1;
    IIRFilter test;

  private:
    // Kept for the record's layout; no operation uses them.
    [[maybe_unused]] float input = 0;
    [[maybe_unused]] float input_filtered1 = 0;
    [[maybe_unused]] float input_filtered2 = 0;
};
