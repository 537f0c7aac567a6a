#pragma once
// What the sonar reports with each ping, kept by a page until its next
// refresh: signal meters, start and end frequency (kHz), number of pulses and
// pulse duration (ms) per band. Values a ping cannot carry (a meter above
// 32767, more than 4 pulses, a negative frequency) and indices outside the
// page's meters or bands are ignored.

#include <vector>

namespace nerivade {

class PingReadings {
public:
    PingReadings(int meters, int bands)
        : meters_(static_cast<std::size_t>(meters)), start_(static_cast<std::size_t>(bands)),
          end_(static_cast<std::size_t>(bands)), pulses_(static_cast<std::size_t>(bands)),
          duration_(static_cast<std::size_t>(bands))
    {
    }

    void SetSignalLevel(int value, int meter);
    void SetFrequencies(float start, float end, int band);
    void SetPulseCount(int count, int band);
    void SetPulseDuration(float ms, int band);

    int Meters() const { return static_cast<int>(meters_.size()); }
    int Bands() const { return static_cast<int>(start_.size()); }
    int Meter(int i) const { return In(i, meters_) ? meters_[static_cast<std::size_t>(i)] : 0; }
    float Start(int b) const { return In(b, start_) ? start_[static_cast<std::size_t>(b)] : 0.0f; }
    float End(int b) const { return In(b, end_) ? end_[static_cast<std::size_t>(b)] : 0.0f; }
    int Pulses(int b) const { return In(b, pulses_) ? pulses_[static_cast<std::size_t>(b)] : 0; }
    float Duration(int b) const { return In(b, duration_) ? duration_[static_cast<std::size_t>(b)] : 0.0f; }

private:
    template <class V>
    static bool In(int i, const V& v) { return i >= 0 && i < static_cast<int>(v.size()); }

    std::vector<int> meters_;
    std::vector<float> start_, end_;
    std::vector<int> pulses_;
    std::vector<float> duration_;
};

}  // namespace nerivade
