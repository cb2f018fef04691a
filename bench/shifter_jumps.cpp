// Output level across sudden changes of the shift, through the DSP host as the processor drives
// it (48 kHz, blocks of 512, a 0.5 sine, "Process Mode" Responsive unless asked otherwise).
//
// For every change, applied at one block start after the chain has played the old setting for
// 2 s: the steady peak before (the last second before the change), the peak after the change (the
// second after it) and the steady peak after (1.5 to 2.5 s after it), and how far the peak after
// the change rises above the larger steady peak, in dB. The automation rows set a value at random
// every block for 10 s and report the peak, the number of samples above the input's peak times 2
// (6 dB) and above 1.0.
//
// Usage: shifter_jumps [--double] [--mode 0|1|2] [--frequency Hz] [--block n]

#include "dsp/DSP.h"
#include "plugin/ParamIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Steinberg::Vst;

constexpr int32_t kRate = 48000;
int32_t blockSize = 512; // --block changes it
constexpr double kAmplitude = 0.5;

struct Options
{
	bool useDouble = false;
	int32_t mode = 0;
	double frequency = 440;
};

template <typename T>
class Host
{
public:
	struct Value
	{
		uint32_t id;
		double value;
	};

	Host (const Options& o, std::initializer_list<Value> values) : frequency (o.frequency)
	{
		for (int32_t id = 0; id < kNumParams; ++id)
		{
			const double v = id == kParamFactoryPreset ? 0.0 : ParamDefTable[id].defaultValue;
			if (id < kNumPluginParams)
				params[id] = v;
			else
				gui[id - kNumPluginParams] = v;
		}
		params[kParamProcessMode] = o.mode;
		for (const Value& v : values)
			params[v.id] = v.value;
		dsp = std::make_unique<Tamso::CDSP<T>> (params, gui, std::vector<double> {});
		dsp->setSampleRate (kRate);
		dsp->updateSettings ();
		dsp->reset ();
		dsp->setMaxBlockSize (blockSize);
	}

	/** A parameter change as the processor applies it at a block start. */
	void set (uint32_t id, double value)
	{
		params[id] = value;
		dsp->setParameter (id);
	}

	/** Plays the next n samples of the sine, rounded up to whole blocks; returns the output. */
	std::vector<double> play (size_t n)
	{
		std::vector<double> out;
		out.reserve (n);
		std::vector<T> block (blockSize);
		for (size_t done = 0; done < n; done += blockSize)
		{
			playBlock (block);
			out.insert (out.end (), block.begin (), block.end ());
		}
		return out;
	}

	void playBlock (std::vector<T>& block)
	{
		for (auto& v : block)
		{
			v = static_cast<T> (kAmplitude * std::sin (2.0 * M_PI * frequency * static_cast<double> (position) / kRate));
			++position;
		}
		int32_t silence = 0;
		T* channels[1] = {block.data ()};
		dsp->processBlock (block.data (), blockSize, &silence);
		dsp->applyOutputRampMono (channels, blockSize);
	}

private:
	double frequency;
	double params[kNumPluginParams] = {};
	double gui[kNumGuiSettings] = {};
	std::unique_ptr<Tamso::CDSP<T>> dsp;
	long position = 0;
};

double peak (const std::vector<double>& x, size_t from, size_t to)
{
	double p = 0;
	for (size_t i = from; i < std::min (to, x.size ()); ++i)
		p = std::max (p, std::fabs (x[i]));
	return p;
}

double dB (double ratio)
{
	return 20.0 * std::log10 (ratio);
}

struct Jump
{
	const char* label;
	bool harmonizer;
	double start, end, control; // list index, list index, 0..100 before the change
	uint32_t id;                // what changes
	double value;               // to this
};

template <typename T>
void measureJump (const Options& o, const Jump& j)
{
	Host<T> host (o, {{kParamType, j.harmonizer ? 1.0 : 0.0},
	                  {kParamControlStart, j.start},
	                  {kParamControlEnd, j.end},
	                  {kParamControl, j.control}});
	const size_t second = kRate;
	const auto before = host.play (2 * second);
	host.set (j.id, j.value);
	const auto after = host.play (5 * second / 2);
	const double steadyBefore = peak (before, second, 2 * second);
	const double peakAfter = peak (after, 0, second);
	const double steadyAfter = peak (after, 3 * second / 2, 5 * second / 2);
	std::printf ("| %s | %.3f | %.3f | %.3f | %+.1f |\n", j.label, steadyBefore, peakAfter, steadyAfter,
	             dB (peakAfter / std::max (steadyBefore, steadyAfter)));
}

struct Automation
{
	const char* label;
	bool harmonizer;
	uint32_t id; // set to a random value every block
	double maxValue;
	bool whole; // list items (whole values) or any value of the range
};

template <typename T>
void measureAutomation (const Options& o, const Automation& a)
{
	Host<T> host (o, {{kParamType, a.harmonizer ? 1.0 : 0.0},
	                  {kParamControlStart, 26},
	                  {kParamControlEnd, 38},
	                  {kParamControl, 0}});
	host.play (kRate);
	std::mt19937 rng (7);
	std::uniform_real_distribution<double> dist (0.0, a.maxValue);
	std::vector<T> block (blockSize);
	double p = 0;
	long above6dB = 0, aboveOne = 0;
	for (int32_t b = 0; b < 10 * kRate / blockSize; ++b)
	{
		double v = dist (rng);
		if (a.whole)
			v = std::min (std::floor (v + 0.5), a.maxValue);
		host.set (a.id, v);
		host.playBlock (block);
		for (T s : block)
		{
			const double m = std::fabs (static_cast<double> (s));
			p = std::max (p, m);
			above6dB += m > 2.0 * kAmplitude;
			aboveOne += m > 1.0;
		}
	}
	std::printf ("| %s | %.3f (%+.1f dB over the input) | %ld | %ld |\n", a.label, p, dB (p / kAmplitude), above6dB,
	             aboveOne);
}

template <typename T>
void runAll (const Options& o)
{
	static const char* modes[] = {"Responsive", "Stable", "Maximum"};
	std::printf ("%s, %s, %.1f Hz sine of peak %.2f, blocks of %d at %d Hz\n\n", std::is_same_v<T, float> ? "float" : "double",
	             modes[o.mode], o.frequency, kAmplitude, blockSize, kRate);
	// "Control Start"/"Control End" list index = semitones + 26 within -24..+24; 0/52 = -48/+48.
	const Jump jumps[] = {
		{"\"Control Start\" -12 -> +12 (Control 0)", false, 14, 13, 0, kParamControlStart, 38},
		{"\"Control Start\" -48 -> +48", false, 0, 13, 0, kParamControlStart, 52},
		{"\"Control Start\" -1 -> +48", false, 25, 13, 0, kParamControlStart, 52},
		{"\"Control Start\" -1 -> +12", false, 25, 13, 0, kParamControlStart, 38},
		{"\"Control\" 0 -> 100, Start \"0\", End \"+12\", Harmonizer", true, 26, 38, 0, kParamControl, 100},
		{"\"Control Start\" +12 -> -12", false, 38, 13, 0, kParamControlStart, 14},
		{"\"Control Start\" +48 -> -48", false, 52, 13, 0, kParamControlStart, 0},
		{"\"Control Start\" +7 -> -5", false, 33, 13, 0, kParamControlStart, 21},
		{"\"Control Start\" 0 -> +12", false, 26, 13, 0, kParamControlStart, 38},
		{"\"Control Start\" +12 -> 0", false, 38, 13, 0, kParamControlStart, 26},
		{"\"Control\" 100 -> 0, Start \"0\", End \"+12\", Harmonizer", true, 26, 38, 100, kParamControl, 0},
		{"\"Control Start\" -48 -> +48, Harmonizer", true, 0, 38, 0, kParamControlStart, 52},
	};
	std::printf ("| change (at one block start) | steady peak before | peak after the change | steady peak after | "
	             "rise over the larger steady peak (dB) |\n|---|---|---|---|---|\n");
	for (const Jump& j : jumps)
		measureJump<T> (o, j);

	const Automation automations[] = {
		{"\"Control Start\" random item every block, 10 s", false, kParamControlStart, 52, true},
		{"\"Control\" random every block (Start \"0\", End \"+12\"), 10 s", false, kParamControl, 100, false},
		{"\"Control Start\" random item every block, Harmonizer, 10 s", true, kParamControlStart, 52, true},
	};
	std::printf ("\n| automation | peak | samples above 2 x input peak | samples above 1.0 |\n|---|---|---|---|\n");
	for (const Automation& a : automations)
		measureAutomation<T> (o, a);
	std::printf ("\n");
}

} // namespace

int main (int argc, char** argv)
{
	Options o;
	for (int i = 1; i < argc; ++i)
	{
		if (std::strcmp (argv[i], "--double") == 0)
			o.useDouble = true;
		else if (std::strcmp (argv[i], "--mode") == 0 && i + 1 < argc)
			o.mode = std::clamp (std::atoi (argv[++i]), 0, 2);
		else if (std::strcmp (argv[i], "--frequency") == 0 && i + 1 < argc)
			o.frequency = std::atof (argv[++i]);
		else if (std::strcmp (argv[i], "--block") == 0 && i + 1 < argc)
			blockSize = std::clamp (std::atoi (argv[++i]), 16, 4096);
		else
		{
			std::fprintf (stderr, "usage: %s [--double] [--mode 0|1|2] [--frequency Hz] [--block n]\n", argv[0]);
			return 2;
		}
	}
	if (o.useDouble)
		runAll<double> (o);
	else
		runAll<float> (o);
	return 0;
}
