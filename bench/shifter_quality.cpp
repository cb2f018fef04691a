// Quality and speed of the Zavoz Odurez shifter against Rubber Band (R2 and R3 engines, real-time
// mode), SoundTouch and Signalsmith Stretch, on the same generated signals in the same run (each
// peer where it is available; see ShifterEngines.h). shifter_speed compares the speed alone.
//
// Every engine is driven as a plug-in would drive it: blocks of 512 samples in, 512 out, at 48 kHz
// (the peers through a FIFO, since they hand out output in their own portions). Figures:
//  - pitch error in cents of the output fundamental: a sine, a harmonic tone with vibrato, a
//    two-note chord (both notes), a gliding voice-like pulse train (median per frame);
//  - purity of the shifted sine: energy within 10 Hz of the target against all the rest, in dB;
//  - for noise bursts, the shift of the spectral centroid against the requested shift, in cents;
//  - latency: as the engine reports it, and as measured at a tone's onset in the block stream;
//  - realtime factor: audio seconds per CPU second, 10 s of the harmonic tone at +7.
//
// Usage: shifter_quality [--quick]   (--quick: shorter runs, for a smoke test)

#include "ShifterEngines.h"

#include "dsp/AlignedArray.h"
#include "dsp/RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ShifterBench;
using Signal = std::vector<float>;

/** Runs x through the engine; a peer that ran short of output runs again behind the lead it
    needed, so that no gap reaches the measurements. */
Signal runEngine (Engine& engine, double semitones, const Signal& x)
{
	Signal y (x.size ());
	size_t lead = 0;
	for (int pass = 0; pass < 2; ++pass)
	{
		engine.start (semitones, lead);
		for (size_t i = 0; i + kBlock <= x.size (); i += kBlock)
			engine.process (x.data () + i, y.data () + i, kBlock);
		if (pass == 1 || engine.requiredLead () == 0)
			break;
		lead = engine.requiredLead ();
	}
	return y;
}

double threadCpuSeconds ()
{
	timespec t {};
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
	return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

//------------------------------------------------------------------------------------------------
// Signals (fixed seeds)

Signal sineSignal (double freq, double seconds)
{
	Signal x (static_cast<size_t> (seconds * kRate));
	for (size_t i = 0; i < x.size (); ++i)
		x[i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * freq * double (i) / kRate));
	return x;
}

constexpr double kChord[2] = {261.6256, 391.9954}; // C4 and G4

Signal chordSignal (double seconds)
{
	Signal x (static_cast<size_t> (seconds * kRate));
	for (size_t i = 0; i < x.size (); ++i)
	{
		double v = 0;
		for (double f : kChord)
			for (int h = 1; h <= 4; ++h)
				v += std::sin (2.0 * M_PI * f * h * double (i) / kRate) / h;
		x[i] = static_cast<float> (0.2 * v);
	}
	return x;
}

/** A voice-like pulse train gliding from 150 to 300 Hz over the signal (exponentially). */
double glideF0 (double t, double seconds)
{
	return 150.0 * std::exp2 (std::min (t / seconds, 1.0));
}

Signal glideSignal (double seconds)
{
	Signal x (static_cast<size_t> (seconds * kRate));
	double phase = 0;
	for (size_t i = 0; i < x.size (); ++i)
	{
		const double f0 = glideF0 (double (i) / kRate, seconds);
		phase += 2.0 * M_PI * f0 / kRate;
		double v = 0;
		for (int h = 1; h * f0 < 4000.0; ++h)
		{
			// Two formant bumps over a 1/k slope.
			const double f = h * f0;
			const double formant = 1.0 + 2.0 * std::exp (-std::pow ((f - 700.0) / 250.0, 2)) + std::exp (-std::pow ((f - 1200.0) / 300.0, 2));
			v += formant * std::sin (h * phase) / h;
		}
		x[i] = static_cast<float> (0.12 * v);
	}
	return x;
}

/** Noise low-passed at about 3 kHz, in bursts of 100 ms every 400 ms. */
Signal noiseBurstSignal (double seconds)
{
	Signal x (static_cast<size_t> (seconds * kRate));
	std::mt19937 rng (1234);
	std::normal_distribution<double> dist (0.0, 0.3);
	const double a = std::exp (-2.0 * M_PI * 3000.0 / kRate);
	double s1 = 0, s2 = 0;
	for (size_t i = 0; i < x.size (); ++i)
	{
		s1 = (1 - a) * dist (rng) + a * s1;
		s2 = (1 - a) * s1 + a * s2;
		const bool on = std::fmod (double (i) / kRate, 0.4) < 0.1;
		x[i] = on ? static_cast<float> (2.0 * s2) : 0.0f;
	}
	return x;
}

//------------------------------------------------------------------------------------------------
// Measurements

class Spectrum
{
public:
	/** Hann-windowed, zero-padded transform of x[start, start + length). */
	Spectrum (const Signal& x, size_t start, size_t length) : mag (kSize / 2)
	{
		Tamso::AlignedArray<double> frame (kSize);
		Tamso::AlignedArray<std::complex<double>> y (kSize);
		for (size_t i = 0; i < length && start + i < x.size (); ++i)
			frame[i] = static_cast<double> (x[start + i]) * (0.5 - 0.5 * std::cos (2.0 * M_PI * double (i) / double (length)));
		Tamso::RealFft fft;
		fft.setup (kSize);
		fft.forward (frame.data (), y.data ());
		for (size_t k = 0; k < kSize / 2; ++k)
			mag[k] = std::abs (y[k]);
	}

	double binHz () const { return kRate / kSize; }

	/** Interpolated frequency of the strongest bin within [lo, hi] Hz. */
	double peakIn (double lo, double hi) const
	{
		auto k0 = static_cast<size_t> (std::max (2.0, lo / binHz ()));
		auto k1 = static_cast<size_t> (std::min (double (kSize / 2 - 2), hi / binHz ()));
		size_t best = k0;
		for (size_t k = k0; k <= k1; ++k)
			if (mag[k] > mag[best])
				best = k;
		const double a = std::log (mag[best - 1] + 1e-300), b = std::log (mag[best] + 1e-300), c = std::log (mag[best + 1] + 1e-300);
		const double den = a - 2.0 * b + c;
		const double offset = den != 0.0 ? 0.5 * (a - c) / den : 0.0;
		return (double (best) + offset) * binHz ();
	}

	/** Energy within width Hz of f against the energy elsewhere in 20 Hz .. 20 kHz, in dB. */
	double purityDb (double f, double width) const
	{
		double in = 0, out = 0;
		for (size_t k = 0; k < kSize / 2; ++k)
		{
			const double hz = double (k) * binHz ();
			if (hz < 20.0 || hz > 20000.0)
				continue;
			(std::fabs (hz - f) <= width ? in : out) += mag[k] * mag[k];
		}
		return 10.0 * std::log10 (in / std::max (out, 1e-300));
	}

	double centroid () const
	{
		double num = 0, den = 0;
		for (size_t k = 0; k < kSize / 2; ++k)
		{
			const double p = mag[k] * mag[k];
			num += p * double (k) * binHz ();
			den += p;
		}
		return num / std::max (den, 1e-300);
	}

private:
	static constexpr size_t kSize = size_t (1) << 17;
	std::vector<double> mag;
};

double cents (double ratio)
{
	return 1200.0 * std::log2 (ratio);
}

/** YIN period estimate (Hz) of a frame at x[start]; 0 when none. */
double yinFrequency (const Signal& x, size_t start)
{
	constexpr int32_t w = 1024, tauMax = 720, tauMin = 20;
	if (start + w + tauMax >= x.size ())
		return 0;
	std::vector<double> d (tauMax + 1, 0.0);
	for (int32_t tau = 1; tau <= tauMax; ++tau)
	{
		double sum = 0;
		for (int32_t j = 0; j < w; ++j)
		{
			const double diff = double (x[start + j]) - double (x[start + j + tau]);
			sum += diff * diff;
		}
		d[tau] = sum;
	}
	double running = 0;
	std::vector<double> cmnd (tauMax + 1, 1.0);
	for (int32_t tau = 1; tau <= tauMax; ++tau)
	{
		running += d[tau];
		cmnd[tau] = running > 0 ? d[tau] * tau / running : 1.0;
	}
	int32_t best = -1;
	for (int32_t tau = tauMin; tau < tauMax; ++tau)
		if (cmnd[tau] < 0.15)
		{
			while (tau + 1 < tauMax && cmnd[tau + 1] < cmnd[tau])
				++tau;
			best = tau;
			break;
		}
	if (best < 0)
		return 0;
	const double a = d[best - 1], b = d[best], c = d[best + 1];
	const double den = a - 2.0 * b + c;
	const double offset = den != 0.0 ? 0.5 * (a - c) / den : 0.0;
	return kRate / (best + offset);
}

/** Samples from the onset of a tone at input sample `onset` until the output envelope reaches
    half its steady level. */
double measuredLatency (Engine& engine, double semitones)
{
	const size_t onset = 24000;
	Signal x (72000, 0.0f);
	for (size_t i = onset; i < x.size (); ++i)
		x[i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 1000.0 * double (i - onset) / kRate));
	const Signal y = runEngine (engine, semitones, x);
	auto envelope = [&y] (size_t at) {
		double sum = 0;
		for (size_t i = at; i < at + 64; ++i)
			sum += double (y[i]) * double (y[i]);
		return std::sqrt (sum / 64.0);
	};
	const double steady = envelope (60000);
	for (size_t i = onset - 2048; i + 64 < y.size (); ++i)
		if (envelope (i) >= 0.5 * steady)
			return double (i + 32) - double (onset + 32); // input envelope: half level at ~onset + 32
	return -1;
}

struct ShiftFigures
{
	double sineCents, purity, harmonicCents, chordCents, glideCents, noiseCents;
};

struct EngineFigures
{
	std::string name;
	double reported = 0, measured = 0, realtime = 0;
	std::vector<ShiftFigures> shifts;
};

} // namespace

int main (int argc, char** argv)
{
	const bool quick = argc > 1 && std::strcmp (argv[1], "--quick") == 0;
	const double seconds = quick ? 2.0 : 3.0;
	const double speedSeconds = quick ? 2.0 : 10.0;
	const double shifts[] = {-12, -5, 7, 12};

	std::vector<std::unique_ptr<Engine>> engines;
	for (int32_t mode : {0, 1, 2})
		engines.push_back (std::make_unique<TamsoEngine<float>> (mode));
	engines.push_back (std::make_unique<TamsoEngine<float>> (0, true));
	for (auto& peer : peerEngines (true))
		engines.push_back (std::move (peer));

	const Signal sine = sineSignal (440.0, seconds);
	const Signal harmonic = harmonicSignal (seconds);
	const Signal chord = chordSignal (seconds);
	const Signal glide = glideSignal (seconds);
	const Signal bursts = noiseBurstSignal (seconds);
	const Signal speedSignal = harmonicSignal (speedSeconds);
	const size_t segment = 48000 * 3 / 4; // analysed from 1 s on (every engine's latency is far shorter)
	const size_t from = 48000;
	const double inputCentroid = Spectrum (bursts, from, segment).centroid ();

	std::vector<EngineFigures> figures;
	for (auto& engine : engines)
	{
		EngineFigures e;
		e.name = engine->name ();
		e.measured = measuredLatency (*engine, 7);
		e.reported = engine->reportedLatency ();

		engine->start (7, 0);
		Signal out (speedSignal.size ());
		const double t0 = threadCpuSeconds ();
		for (size_t i = 0; i + kBlock <= speedSignal.size (); i += kBlock)
			engine->process (speedSignal.data () + i, out.data () + i, kBlock);
		e.realtime = speedSeconds / (threadCpuSeconds () - t0);

		for (double s : shifts)
		{
			const double ratio = std::exp2 (s / 12.0);
			ShiftFigures f {};
			{
				const Spectrum sp (runEngine (*engine, s, sine), from, segment);
				const double target = 440.0 * ratio;
				f.sineCents = cents (sp.peakIn (target * 0.9, target * 1.1) / target);
				f.purity = sp.purityDb (target, 10.0);
			}
			{
				const Spectrum sp (runEngine (*engine, s, harmonic), from, segment);
				const double target = 220.0 * ratio;
				f.harmonicCents = cents (sp.peakIn (target * 0.94, target * 1.06) / target);
			}
			{
				const Spectrum sp (runEngine (*engine, s, chord), from, segment);
				double sum = 0;
				for (double note : kChord)
				{
					const double target = note * ratio;
					sum += std::fabs (cents (sp.peakIn (target * 0.97, target * 1.03) / target));
				}
				f.chordCents = sum / 2.0;
			}
			{
				const Signal y = runEngine (*engine, s, glide);
				const double delay = std::max (e.measured, 0.0);
				std::vector<double> errors;
				for (size_t at = from / 2; at + 4096 < y.size (); at += 1200)
				{
					const double measured = yinFrequency (y, at);
					const double t = (double (at) + 512.0 + 360.0 - delay) / kRate; // frame centre, aligned
					if (measured > 0 && t > 0)
						errors.push_back (std::fabs (cents (measured / (glideF0 (t, seconds) * ratio))));
				}
				std::sort (errors.begin (), errors.end ());
				f.glideCents = errors.empty () ? NAN : errors[errors.size () / 2];
			}
			{
				const Spectrum sp (runEngine (*engine, s, bursts), from, segment);
				f.noiseCents = cents (sp.centroid () / inputCentroid) - 100.0 * s;
			}
			e.shifts.push_back (f);
		}
		figures.push_back (e);
		std::fprintf (stderr, "measured %s\n", e.name.c_str ());
	}

	std::printf ("Pitch shifters at 48 kHz, blocks of 512%s\n\n", quick ? " (quick run)" : "");
	std::printf ("| engine | latency reported (ms) | latency measured (ms) | realtime factor (+7) |\n|---|---|---|---|\n");
	for (const auto& e : figures)
		std::printf ("| %s | %.1f | %.1f | %.1f |\n", e.name.c_str (), 1000.0 * e.reported / kRate, 1000.0 * e.measured / kRate,
		             e.realtime);
	for (size_t i = 0; i < std::size (shifts); ++i)
	{
		std::printf ("\nShift %+g semitones: pitch error in cents (sine, harmonic tone, chord mean |error|, glide median "
		             "|error|), sine purity in dB, noise-burst centroid error in cents\n\n",
		             shifts[i]);
		std::printf ("| engine | sine | purity | harmonic | chord | glide | noise centroid |\n|---|---|---|---|---|---|---|\n");
		for (const auto& e : figures)
		{
			const ShiftFigures& f = e.shifts[i];
			std::printf ("| %s | %+.2f | %.1f | %+.2f | %.2f | %.2f | %+.0f |\n", e.name.c_str (), f.sineCents, f.purity,
			             f.harmonicCents, f.chordCents, f.glideCents, f.noiseCents);
		}
	}
	return 0;
}
