// Signalsmith Stretch (a header-only peer, present only beside the project's checkout) behind the
// benchmarks' engine interface.

#include <cstring> // first: its fft.h uses std::memcpy without including it

#include "ShifterEngines.h"

#include "signalsmith-stretch.h"

namespace ShifterBench {

namespace {

template <typename S>
class StretchEngine : public Engine
{
public:
	std::string name () const override
	{
		return std::string ("Signalsmith Stretch (presetDefault)") + (std::is_same_v<S, double> ? " (64-bit)" : "");
	}

	void start (double semitones, size_t lead) override
	{
		stretch.presetDefault (1, static_cast<S> (kRate));
		stretch.setTransposeSemitones (static_cast<S> (semitones));
		stretch.reset ();
		delay.assign (lead, S (0));
	}

	void process (const float* in, float* out, int32_t n) override
	{
		std::copy (in, in + n, input);
		S* inputs[1] = {input};
		S* outputs[1] = {output};
		stretch.process (inputs, n, outputs, n);
		// Its output is as long as its input: a lead only delays it.
		for (int32_t i = 0; i < n; ++i)
		{
			if (delay.empty ())
				out[i] = static_cast<float> (output[i]);
			else
			{
				delay.push_back (output[i]);
				out[i] = static_cast<float> (delay.front ());
				delay.pop_front ();
			}
		}
	}

	double reportedLatency () const override
	{
		return static_cast<double> (stretch.inputLatency () + stretch.outputLatency ());
	}

private:
	signalsmith::stretch::SignalsmithStretch<S> stretch;
	std::deque<S> delay;
	S input[kBlock];
	S output[kBlock];
};

} // namespace

std::unique_ptr<Engine> makeStretchEngine (bool doublePrecision)
{
	if (doublePrecision)
		return std::make_unique<StretchEngine<double>> ();
	return std::make_unique<StretchEngine<float>> ();
}

} // namespace ShifterBench
