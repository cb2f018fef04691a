#pragma once
// Test and demo signals for the offline host and the tests: one channel of samples as doubles,
// deterministic for given arguments.

#include <cstdint>
#include <vector>

namespace Tamso::Host {

/** amplitude * sin(2 pi frequency i / rate + phase), i = 0 .. count - 1. */
std::vector<double> makeSine (int64_t count, double rate, double frequency, double amplitude = 0.5, double phase = 0.0);

/** count zeros. */
std::vector<double> makeSilence (int64_t count);

/** Uniform white noise in [-amplitude, amplitude) from a fixed-seed generator. */
std::vector<double> makeNoise (int64_t count, double amplitude = 0.5, uint32_t seed = 1);

/** A sung vowel: a band-limited glottal pulse train (harmonics up to 12 kHz with a falling
    tilt) whose pitch glides slowly from 165 Hz up four semitones with a 5.3 Hz vibrato that
    fades in, shaped by three formant resonators moving from "ah" towards "oh", with a soft
    attack and release. Peak normalised to amplitude. */
std::vector<double> makeDemoVoice (int64_t count, double rate, double amplitude = 0.5);

} // namespace Tamso::Host
