#pragma once
// The pitch shifters the shifter benchmarks compare, behind one interface: Tamso's Zavoz Odurez
// (float or double), Rubber Band, SoundTouch and Signalsmith Stretch where they are available.
// Every engine is driven as a plug-in drives it: blocks in, the same number of samples out, at
// 48 kHz, mono; the peers through a FIFO, since they hand out output in their own portions.

#include "dsp/PitchShifter.h"

#if TAMSO_HAVE_RUBBERBAND
#include <rubberband/RubberBandStretcher.h>
#endif
#if TAMSO_HAVE_SOUNDTOUCH
#include <soundtouch/SoundTouch.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ShifterBench {

constexpr double kRate = 48000;
constexpr int32_t kBlock = 512;

class Engine
{
public:
	virtual ~Engine () = default;
	virtual std::string name () const = 0;
	/** Starts afresh for a shift in semitones; lead: extra output delay in samples (peers only). */
	virtual void start (double semitones, size_t lead = 0) = 0;
	/** The smallest lead with which the last run would never have run short of output. */
	virtual size_t requiredLead () const { return 0; }
	/** n samples in, n samples out (n <= kBlock). */
	virtual void process (const float* in, float* out, int32_t n) = 0;
	/** The latency the engine reports, in samples. */
	virtual double reportedLatency () const = 0;
};

/** The Zavoz Odurez alone, "Mix" 100, set up as the DSP host sets it up. */
template <typename T>
class TamsoEngine : public Engine
{
public:
	TamsoEngine (int32_t mode, bool perBinLowBand = false) : mode (mode), perBinLowBand (perBinLowBand) {}

	std::string name () const override
	{
		static const char* names[] = {"Responsive", "Stable", "Maximum"};
		return std::string ("Tamso ") + names[mode] + (perBinLowBand ? " (per-bin low band)" : "") +
		       (std::is_same_v<T, double> ? " (64-bit)" : "");
	}

	void start (double semitones, size_t) override
	{
		shifter = std::make_unique<Shifter> (T (600), T (0.1), T (25), 0.5, T (1));
		if (mode == 1)
			shifter->flags |= Tamso::kLargeFft;
		else if (mode == 2)
			shifter->flags |= Tamso::kLargeFft | Tamso::kHalfHop;
		shifter->perBinLowBand = perBinLowBand;
		// The ratio as the DSP host computes it in single precision.
		shifter->pitchRatio = static_cast<T> (std::clamp (exp2f (static_cast<float> (semitones) * 0.0833334f), 0.0625f, 16.0f));
		shifter->setSampleRate (static_cast<T> (kRate));
		shifter->setMaxBlockSize (kBlock);
		shifter->flags |= Tamso::kShifterEnabled;
		shifter->mixRamp.jumpTo (T (1)); // "Mix" 100
	}

	void process (const float* in, float* out, int32_t n) override
	{
		if constexpr (std::is_same_v<T, float>)
		{
			if (out != in)
				std::memcpy (out, in, sizeof (float) * static_cast<size_t> (n));
			shifter->process (out, n, false);
		}
		else
		{
			std::copy (in, in + n, buffer);
			shifter->process (buffer, n, false);
			std::copy (buffer, buffer + n, out);
		}
	}

	double reportedLatency () const override { return shifter ? shifter->latencySamples : 0; }

private:
	using Shifter = Tamso::CPitchShifter<T, 1, 11, 5, 8, 1, 0, 0, 2, 0, 4, 32, 3>;
	int32_t mode;
	bool perBinLowBand;
	std::unique_ptr<Shifter> shifter;
	double buffer[kBlock];
};

/** Output portions of a peer, handed out n at a time behind a constant lead of zeros. A peer
    that hands out less than a block at times needs a lead to play without gaps; requiredLead()
    tells the smallest one for the last run (a plug-in wrapping it would add that latency). */
class Fifo
{
public:
	void reset (size_t lead)
	{
		data.assign (lead, 0.0f);
		pushed = 0;
		popped = 0;
		shortfall = 0;
	}
	void push (const float* x, size_t n)
	{
		data.insert (data.end (), x, x + n);
		pushed += static_cast<long> (n);
	}
	void pop (float* out, int32_t n)
	{
		popped += n;
		shortfall = std::max (shortfall, popped - pushed);
		const auto have = static_cast<int32_t> (std::min<size_t> (data.size (), static_cast<size_t> (n)));
		const int32_t missing = n - have;
		std::fill (out, out + missing, 0.0f);
		std::copy (data.begin (), data.begin () + have, out + missing);
		data.erase (data.begin (), data.begin () + have);
	}
	size_t requiredLead () const { return static_cast<size_t> (std::max (shortfall, 0L)); }

private:
	std::deque<float> data;
	long pushed = 0, popped = 0, shortfall = 0;
};

#if TAMSO_HAVE_RUBBERBAND
class RubberBandEngine : public Engine
{
public:
	explicit RubberBandEngine (bool r3) : r3 (r3) {}

	std::string name () const override { return r3 ? "Rubber Band R3 (real-time)" : "Rubber Band R2 (real-time)"; }

	void start (double semitones, size_t lead) override
	{
		using RB = RubberBand::RubberBandStretcher;
		const RB::Options options = RB::OptionProcessRealTime | (r3 ? RB::OptionEngineFiner : RB::OptionEngineFaster);
		stretcher = std::make_unique<RB> (static_cast<size_t> (kRate), 1, options, 1.0, std::exp2 (semitones / 12.0));
		fifo.reset (lead);
		scratch.assign (16384, 0.0f);
	}

	void process (const float* in, float* out, int32_t n) override
	{
		const float* inputs[1] = {in};
		stretcher->process (inputs, static_cast<size_t> (n), false);
		for (int available = stretcher->available (); available > 0; available = stretcher->available ())
		{
			const auto take = std::min<size_t> (static_cast<size_t> (available), scratch.size ());
			float* outputs[1] = {scratch.data ()};
			const size_t got = stretcher->retrieve (outputs, take);
			fifo.push (scratch.data (), got);
			if (got == 0)
				break;
		}
		fifo.pop (out, n);
	}

	double reportedLatency () const override { return stretcher ? static_cast<double> (stretcher->getStartDelay ()) : 0; }
	size_t requiredLead () const override { return fifo.requiredLead (); }

private:
	bool r3;
	std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
	Fifo fifo;
	std::vector<float> scratch;
};
#endif

#if TAMSO_HAVE_SOUNDTOUCH
class SoundTouchEngine : public Engine
{
public:
	std::string name () const override { return "SoundTouch"; }

	void start (double semitones, size_t lead) override
	{
		touch = std::make_unique<soundtouch::SoundTouch> ();
		touch->setSampleRate (static_cast<unsigned> (kRate));
		touch->setChannels (1);
		touch->setPitchSemiTones (semitones);
		fifo.reset (lead);
		scratch.assign (16384, 0.0f);
	}

	void process (const float* in, float* out, int32_t n) override
	{
		touch->putSamples (in, static_cast<unsigned> (n));
		for (unsigned got = touch->receiveSamples (scratch.data (), static_cast<unsigned> (scratch.size ())); got > 0;
		     got = touch->receiveSamples (scratch.data (), static_cast<unsigned> (scratch.size ())))
			fifo.push (scratch.data (), got);
		fifo.pop (out, n);
	}

	double reportedLatency () const override
	{
		return touch ? static_cast<double> (touch->getSetting (SETTING_INITIAL_LATENCY)) : 0;
	}
	size_t requiredLead () const override { return fifo.requiredLead (); }

private:
	std::unique_ptr<soundtouch::SoundTouch> touch;
	Fifo fifo;
	std::vector<float> scratch;
};
#endif

/** The benchmarks' tone: 220 Hz, eight harmonics falling as 1/k, vibrato of +-20 cents at
    5.5 Hz, level 0.25. */
inline double vibratoF0 (double t)
{
	return 220.0 * std::exp2 (0.2 / 12.0 * std::sin (2.0 * M_PI * 5.5 * t));
}

inline std::vector<float> harmonicSignal (double seconds)
{
	std::vector<float> x (static_cast<size_t> (seconds * kRate));
	double phase = 0;
	for (size_t i = 0; i < x.size (); ++i)
	{
		phase += 2.0 * M_PI * vibratoF0 (double (i) / kRate) / kRate;
		double v = 0;
		for (int h = 1; h <= 8; ++h)
			v += std::sin (h * phase) / h;
		x[i] = static_cast<float> (0.25 * v);
	}
	return x;
}

#if TAMSO_HAVE_STRETCH
/** Signalsmith Stretch with presetDefault, in its own translation unit (built with its own
    optimisation flags: StretchEngine.cpp). */
std::unique_ptr<Engine> makeStretchEngine (bool doublePrecision);
#endif

/** Every engine that is built in: Tamso's three modes (float, and double where wanted), then
    the peers. */
inline std::vector<std::unique_ptr<Engine>> peerEngines (bool withRubberBandR2)
{
	std::vector<std::unique_ptr<Engine>> engines;
#if TAMSO_HAVE_STRETCH
	engines.push_back (makeStretchEngine (false));
	engines.push_back (makeStretchEngine (true));
#endif
#if TAMSO_HAVE_RUBBERBAND
	if (withRubberBandR2)
		engines.push_back (std::make_unique<RubberBandEngine> (false));
	engines.push_back (std::make_unique<RubberBandEngine> (true));
#endif
#if TAMSO_HAVE_SOUNDTOUCH
	engines.push_back (std::make_unique<SoundTouchEngine> ());
#endif
	return engines;
}

} // namespace ShifterBench
