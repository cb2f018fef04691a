// Randomized but reproducible host behaviour against the built bundle. A careless or hostile host
// calls set-up, activation, processing, state and controller operations in any order and with any
// values: odd bus arrangements, unsupported rates and sample sizes, blocks longer than announced,
// damaged process data, non-finite samples, parameter changes of any id and value, random and
// truncated state streams, forged messages. After every step:
//  - no guard zone behind a channel buffer is overwritten;
//  - every output sample the plug-in wrote is finite when the block's input was finite (it
//    promises to treat non-finite input samples as silence at the chain entry);
//  - a channel the plug-in flags silent holds no sound it wrote;
//  - every stored value is finite and inside its parameter's range;
//  - a complete or truncated state stream is taken exactly as far as it reaches.
// At the end the state survives a getState -> setState -> getState round trip byte for byte and
// every value the controller holds is a finite normalized value.
//
// Each sequence is fixed by its seed (a generator of its own, independent of the standard
// library): a failure names the seed and the step and prints the steps that led to it.

#include "PluginTestSupport.h"

#include "FaultyStream.h"

#include "plugin/ParamIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::AllocationCounter;
using Tamso::Host::BlockLayout;
using Tamso::Host::FaultyStream;
using Tamso::Host::PluginInstance;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN ();
constexpr double kInf = std::numeric_limits<double>::infinity ();
/** What a host leaves in an output buffer before process: finite, exact in float, and no value a
    plug-in would write. */
constexpr double kUnwritten = 1000000.5;

//------------------------------------------------------------------------------------------------
/** splitmix64: the same seed gives the same sequence with any compiler and standard library. */
class Dice
{
public:
	explicit Dice (uint64_t seed) : state (seed) {}

	uint64_t next ()
	{
		uint64_t z = (state += 0x9E3779B97F4A7C15ull);
		z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
		z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
		return z ^ (z >> 31);
	}
	/** 0 .. n-1 */
	int32 below (int64_t n) { return n <= 1 ? 0 : static_cast<int32> (next () % static_cast<uint64_t> (n)); }
	/** [0, 1) */
	double unit () { return static_cast<double> (next () >> 11) * 0x1p-53; }
	bool chance (double p) { return unit () < p; }
	template <typename T, size_t N>
	T pick (const T (&items)[N])
	{
		return items[below (static_cast<int64_t> (N))];
	}

private:
	uint64_t state;
};

/** A value no host should send, but some do. */
double oddValue (Dice& dice)
{
	const double values[] = {kNaN,
	                         kInf,
	                         -kInf,
	                         -1.0,
	                         -1e-300,
	                         -0.0,
	                         0.0,
	                         std::numeric_limits<double>::denorm_min (),
	                         1e-310,
	                         1.0,
	                         std::nextafter (1.0, 2.0),
	                         std::nextafter (0.0, -1.0),
	                         1.5,
	                         2.0,
	                         1e300,
	                         -1e300,
	                         std::numeric_limits<double>::max ()};
	return dice.pick (values);
}

/** A normalized value: mostly in [0, 1], now and then anything. */
double normalizedValue (Dice& dice)
{
	return dice.chance (0.75) ? dice.unit () : oddValue (dice);
}

/** Any parameter id: mostly registered ones, also the program change, the reset request and ids
    nobody registered. */
ParamID anyParamId (Dice& dice)
{
	const int32 r = dice.below (20);
	if (r < 14)
		return static_cast<ParamID> (dice.below (kNumParams));
	if (r < 16)
		return kPresetParamID;
	if (r < 17)
		return kResetParamID;
	if (r < 18)
		return static_cast<ParamID> (kNumParams + dice.below (8));
	if (r < 19)
		return 0xFFFFFFFFu;
	return static_cast<ParamID> (dice.next ());
}

SpeakerArrangement anyArrangement (Dice& dice)
{
	const SpeakerArrangement arrangements[] = {SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::kStereo,
	                                           SpeakerArr::kMono,   SpeakerArr::kMono,   SpeakerArr::kEmpty,
	                                           SpeakerArr::k51,     SpeakerArr::k30Cine, kSpeakerL,
	                                           kSpeakerR,           ~SpeakerArrangement (0)};
	if (dice.chance (0.05))
		return static_cast<SpeakerArrangement> (dice.next ());
	return dice.pick (arrangements);
}

double anyRate (Dice& dice)
{
	const double rates[] = {44100.0,  48000.0,   48000.0, 88200.0, 96000.0,  96000.0,     176400.0, 192000.0,
	                        352800.0, 384000.0,  705600.0, 768000.0, 0.0,    -48000.0,    kNaN,     kInf,
	                        -kInf,    1e12,      22050.0,  12345.0,  48000.5, 2147483648.0, -2147483649.0,
	                        1e-300,   47999.999};
	return dice.pick (rates);
}

double supportedRate (Dice& dice)
{
	const double rates[] = {44100.0, 48000.0, 48000.0, 48000.0, 88200.0, 96000.0, 96000.0, 176400.0, 192000.0,
	                        384000.0, 768000.0};
	return dice.pick (rates);
}

int32 channelsOf (SpeakerArrangement arrangement)
{
	return SpeakerArr::getChannelCount (arrangement);
}

/** What the processor keeps of a stored value (the state stream's documented rule). */
double sanitized (ParamID id, double value)
{
	const ParamDef& d = ParamDefTable[id];
	if (d.notAvailable || !std::isfinite (value))
		return d.defaultValue;
	if (d.kind != Range)
		value = std::round (value);
	return std::clamp (value, d.minValue, d.maxValue);
}

std::string number (double v)
{
	char text[32];
	std::snprintf (text, sizeof text, "%.17g", v);
	return text;
}

std::string hex (uint64_t v)
{
	char text[24];
	std::snprintf (text, sizeof text, "0x%llx", static_cast<unsigned long long> (v));
	return text;
}

std::string idName (ParamID id)
{
	if (id == kPresetParamID)
		return "'prst'";
	if (id == kResetParamID)
		return "'rest'";
	return std::to_string (id);
}

//------------------------------------------------------------------------------------------------
/** Aborts the test executable with a message when a sequence runs far longer than it should (a
    hang inside the plug-in); the step it was on is printed by the sequence's own log. */
class Watchdog
{
public:
	explicit Watchdog (std::chrono::seconds limit)
	: thread ([this, limit] {
		std::unique_lock<std::mutex> lock (mutex);
		if (!condition.wait_for (lock, limit, [this] { return done; }))
		{
			std::fprintf (stderr, "host sequence watchdog: no progress for %lld s, last step: %s\n",
			              static_cast<long long> (limit.count ()), current.c_str ());
			std::abort ();
		}
	})
	{
	}
	~Watchdog ()
	{
		{
			std::lock_guard<std::mutex> lock (mutex);
			done = true;
		}
		condition.notify_all ();
		thread.join ();
	}
	void at (const std::string& step)
	{
		std::lock_guard<std::mutex> lock (mutex);
		current = step;
	}

private:
	std::mutex mutex;
	std::condition_variable condition;
	bool done = false;
	std::string current;
	std::thread thread;
};

//------------------------------------------------------------------------------------------------
struct SequenceOptions
{
	uint64_t seed = 1;
	int32 preferredSampleSize = kSample32;
	int steps = 300;
};

/** One host that plays a random sequence of calls against one plug-in instance. */
class HostSequence
{
public:
	HostSequence (PluginInstance& plugin, std::unique_ptr<PluginInstance> other, const SequenceOptions& options,
	              Watchdog& watchdog)
	: plugin (plugin)
	, other (std::move (other))
	, options (options)
	, dice (options.seed)
	, watchdog (watchdog)
	, hostSampleSize (options.preferredSampleSize)
	{
	}

	/** Runs the steps; stops at the first failed check (reported with the log). */
	void run ()
	{
		for (step = 1; step <= options.steps && !failed; ++step)
		{
			const int32 r = dice.below (100);
			if (r < 40)
				processStep ();
			else if (r < 46)
				busArrangementStep ();
			else if (r < 52)
				setupStep ();
			else if (r < 57)
				activationStep ();
			else if (r < 61)
				processingStep ();
			else if (r < 68)
				restartStep ();
			else if (r < 76)
				loadStateStep ();
			else if (r < 79)
				saveStateStep ();
			else if (r < 91)
				controllerStep ();
			else
				messageStep ();
			if (!failed)
				checkStoredValues ();
		}
		if (!failed)
			finalChecks ();
	}

	bool hasFailed () const { return failed; }
	/** Blocks whose first output channel the plug-in wrote (the chain or its silence ran). */
	int blocksWritten () const { return writtenBlocks; }

private:
	PluginInstance& plugin;
	std::unique_ptr<PluginInstance> other; // a second instance whose controller's address gets replayed
	SequenceOptions options;
	Dice dice;
	Watchdog& watchdog;
	int step = 0;
	bool failed = false;
	std::deque<std::string> history;
	int64_t processedSamples = 0;
	int writtenBlocks = 0;

	// What the host believes it set up.
	int32 hostSampleSize;
	int32 hostMaxBlock = 1024;
	double hostRate = 48000.0;
	int64 hostClock = 3'600'000'000'000LL;

	//--- bookkeeping
	void note (std::string text)
	{
		text = "#" + std::to_string (step) + " " + text;
		watchdog.at ("seed " + std::to_string (options.seed) + " " + text);
		history.push_back (std::move (text));
		while (history.size () > 40)
			history.pop_front ();
	}

	bool check (bool ok, const std::string& what)
	{
		if (ok || failed)
			return ok;
		failed = true;
		std::ostringstream out;
		out << "seed " << options.seed << ", step " << step << ": " << what << "\nlast steps:\n";
		for (const std::string& line : history)
			out << "  " << line << "\n";
		ADD_FAILURE () << out.str ();
		return false;
	}

	//--- steps
	void busArrangementStep ()
	{
		SpeakerArrangement ins[2] = {anyArrangement (dice), anyArrangement (dice)};
		SpeakerArrangement outs[2] = {anyArrangement (dice), anyArrangement (dice)};
		const int32 numIns = dice.chance (0.85) ? 1 : dice.below (3);
		const int32 numOuts = dice.chance (0.85) ? 1 : dice.below (3);
		const bool nullIns = dice.chance (0.05);
		const bool nullOuts = dice.chance (0.05);
		const tresult result = plugin.processor ()->setBusArrangements (nullIns ? nullptr : ins, numIns,
		                                                                 nullOuts ? nullptr : outs, numOuts);
		std::ostringstream text;
		text << "setBusArrangements ins " << numIns << (nullIns ? " (null)" : "") << " [0x" << std::hex << ins[0]
		     << ", 0x" << ins[1] << "] outs " << std::dec << numOuts << (nullOuts ? " (null)" : "") << " [0x" << std::hex
		     << outs[0] << ", 0x" << outs[1] << "] -> " << Host::resultName (result);
		note (text.str ());
	}

	void setupStep ()
	{
		const double rate = dice.chance (0.6) ? supportedRate (dice) : anyRate (dice);
		const int32 sizes[] = {kSample32, kSample64, 2, 7, -1, 0x7fffffff};
		const int32 size = dice.chance (0.8) ? (dice.chance (0.7) ? options.preferredSampleSize : dice.pick ({kSample32, kSample64}))
		                                     : dice.pick (sizes);
		const int32 maxBlocks[] = {0, 1, 7, 32, 64, 100, 256, 511, 512, 1000, 1024, 2048, 4096, 8191, 8192, -1, -1000};
		const int32 maxBlock = dice.pick (maxBlocks);
		const int32 modes[] = {kRealtime, kPrefetch, kOffline, 3, -1};
		const int32 mode = dice.chance (0.8) ? kRealtime : dice.pick (modes);
		const tresult result = plugin.setupProcessing (rate, size, maxBlock, mode);
		note ("setupProcessing rate " + number (rate) + " size " + std::to_string (size) + " max " + std::to_string (maxBlock)
		      + " mode " + std::to_string (mode) + " -> " + Host::resultName (result));
		// A host goes on with what it asked for, whatever the answer.
		if (size == kSample32 || size == kSample64)
			hostSampleSize = size;
		hostMaxBlock = maxBlock;
		hostRate = rate;
	}

	void activationStep ()
	{
		const bool state = dice.chance (0.6);
		const tresult result = plugin.component ()->setActive (state ? 1 : 0);
		note (std::string ("setActive ") + (state ? "true" : "false") + " -> " + Host::resultName (result));
	}

	void processingStep ()
	{
		const bool state = dice.chance (0.6);
		const tresult result = plugin.processor ()->setProcessing (state ? 1 : 0);
		note (std::string ("setProcessing ") + (state ? "true" : "false") + " -> " + Host::resultName (result));
	}

	/** What a well-behaved host does between sessions, so that much of the sequence runs audio. */
	void restartStep ()
	{
		IComponent* component = plugin.component ();
		IAudioProcessor* processor = plugin.processor ();
		processor->setProcessing (0);
		component->setActive (0);
		SpeakerArrangement in = dice.chance (0.7) ? SpeakerArr::kStereo : SpeakerArr::kMono;
		SpeakerArrangement out = dice.chance (0.8) ? SpeakerArr::kStereo : SpeakerArr::kMono;
		processor->setBusArrangements (&in, 1, &out, 1);
		const double rate = supportedRate (dice);
		const int32 size = dice.chance (0.75) ? options.preferredSampleSize
		                                      : (options.preferredSampleSize == kSample32 ? kSample64 : kSample32);
		const int32 maxBlocks[] = {32, 64, 128, 256, 441, 512, 1024, 2048, 4096};
		const int32 maxBlock = dice.pick (maxBlocks);
		const tresult setup = plugin.setupProcessing (rate, size, maxBlock);
		component->activateBus (kAudio, kInput, 0, 1);
		component->activateBus (kAudio, kOutput, 0, 1);
		const tresult active = component->setActive (1);
		const tresult processing = processor->setProcessing (1);
		note ("restart in " + hex (in) + " out " + hex (out) + " rate " + number (rate) + " size "
		      + std::to_string (size) + " max " + std::to_string (maxBlock) + " -> " + Host::resultName (setup) + ", "
		      + Host::resultName (active) + ", " + Host::resultName (processing));
		hostSampleSize = size;
		hostMaxBlock = maxBlock;
		hostRate = rate;
	}

	int32 blockLength ()
	{
		const int32 maxBlock = std::clamp (hostMaxBlock, 0, 8192);
		switch (dice.below (12))
		{
			case 0: return 0;
			case 1: return 1 + dice.below (8);
			case 2: return maxBlock;
			case 3: return maxBlock + 1 + dice.below (300); // beyond what the host announced
			case 4: return dice.below (maxBlock + 1);
			case 5: return dice.pick ({64, 128, 256, 512, 1024});
			case 6: return dice.chance (0.3) ? dice.pick ({8192, 8193, 9001}) : 1 + dice.below (700);
			default: return 1 + dice.below (std::min (maxBlock, 2048) + 1);
		}
	}

	/** Channel counts of a side: mostly what the processor reports, sometimes anything. */
	std::vector<int32> busChannels (BusDirection direction)
	{
		if (dice.chance (0.8))
			return {channelsOf (plugin.busArrangement (direction))};
		std::vector<int32> buses (static_cast<size_t> (dice.chance (0.7) ? 1 : dice.below (3)));
		for (int32& channels : buses)
			channels = dice.below (4);
		return buses;
	}

	enum class Poison
	{
		None,
		NaN,
		Infinity,
		Denormal,
		Huge,
		AllHuge,
	};

	static const char* poisonName (Poison p)
	{
		switch (p)
		{
			case Poison::NaN: return "NaN";
			case Poison::Infinity: return "inf";
			case Poison::Denormal: return "denormal";
			case Poison::Huge: return "huge";
			case Poison::AllHuge: return "all huge";
			default: return "none";
		}
	}

	void processStep ()
	{
		// The sample size the host set up (also when the plug-in refused it).
		const int32 size = hostSampleSize;
		const bool is64 = size == kSample64;
		const int32 n = blockLength ();

		BlockLayout layout;
		layout.sampleSize = size;
		layout.inputChannels = busChannels (kInput);
		layout.outputChannels = busChannels (kOutput);
		layout.capacity = std::max (n, 1);
		layout.inPlace = dice.chance (0.2);
		layout.sampleRate = std::isfinite (hostRate) ? hostRate : 48000.0;
		ProcessBlock block (layout);
		block.fillOutputs (kUnwritten);

		// Input: a tone, noise, silence or a constant per channel, some of it poisoned.
		const char* kinds[] = {"tone", "noise", "silence", "dc", "tone"};
		const char* kind = dice.pick (kinds);
		const double amplitude = dice.chance (0.1) ? 1.0 : dice.unit ();
		const double frequency = 0.001 + 0.2 * dice.unit ();
		const int32 inputBuses = static_cast<int32> (layout.inputChannels.size ());
		const int32 inputChannels0 = inputBuses > 0 ? layout.inputChannels[0] : 0;
		Dice noise (dice.next ());
		bool inputFinite = true;
		Poison poison = Poison::None;
		if (dice.chance (0.15))
			poison = dice.pick ({Poison::NaN, Poison::Infinity, Poison::Denormal, Poison::Huge, Poison::AllHuge});
		// Far beyond full scale, but well below where the chain's own sums overflow (samples near
		// the type's largest value have a test of their own).
		const double huge = is64 ? (dice.chance (0.5) ? 1e150 : -1e100) : (dice.chance (0.5) ? 1e18 : -1e12);
		const double denormal = is64 ? 1e-310 : 1e-40;
		for (int32 b = 0; b < inputBuses; ++b)
			for (int32 c = 0; c < layout.inputChannels[static_cast<size_t> (b)]; ++c)
				for (int32 i = 0; i < n; ++i)
				{
					double v = 0;
					if (std::strcmp (kind, "tone") == 0)
						v = amplitude * std::sin (frequency * (i + processedSamples) * (c + 1));
					else if (std::strcmp (kind, "noise") == 0)
						v = amplitude * (2.0 * noise.unit () - 1.0);
					else if (std::strcmp (kind, "dc") == 0)
						v = amplitude;
					if (poison == Poison::AllHuge)
						v = (i % 2 ? -huge : huge);
					else if (poison == Poison::Denormal && i % 3 == 0)
						v = (i % 2 ? -denormal : denormal);
					block.setInputSample (c, i, v, b);
				}
		if ((poison == Poison::NaN || poison == Poison::Infinity || poison == Poison::Huge) && n > 0 && inputChannels0 > 0)
		{
			const int32 spots = 1 + dice.below (6);
			for (int32 k = 0; k < spots; ++k)
			{
				double v = poison == Poison::NaN ? kNaN : poison == Poison::Infinity ? (k % 2 ? -kInf : kInf) : (k % 2 ? -huge : huge);
				block.setInputSample (dice.below (inputChannels0), dice.below (n), v);
			}
		}
		for (int32 b = 0; b < inputBuses; ++b)
			for (int32 c = 0; c < layout.inputChannels[static_cast<size_t> (b)]; ++c)
				for (int32 i = 0; i < n; ++i)
					if (!std::isfinite (block.inputSample (c, i, b)))
						inputFinite = false;

		// Silence flags: mostly the truth, sometimes a lie.
		uint64 silence = 0;
		if (inputChannels0 > 0)
		{
			for (int32 c = 0; c < inputChannels0 && c < 64; ++c)
			{
				bool zero = true;
				for (int32 i = 0; i < n && zero; ++i)
					zero = block.inputSample (c, i) == 0.0;
				if (zero)
					silence |= uint64 (1) << c;
			}
			if (dice.chance (0.1))
				silence = dice.pick ({uint64 (0), uint64 (1), uint64 (2), uint64 (3), ~uint64 (0), static_cast<uint64> (dice.next ())});
			block.setInputSilenceFlags (silence);
		}

		// Parameter changes.
		std::ostringstream changesText;
		const int32 queues = dice.chance (0.4) ? 0 : 1 + dice.below (6);
		for (int32 q = 0; q < queues; ++q)
		{
			const ParamID id = anyParamId (dice);
			const int32 points = 1 + dice.below (4);
			int32 offset = dice.chance (0.05) ? -1 - dice.below (10) : 0;
			for (int32 p = 0; p < points; ++p)
			{
				offset += dice.below (std::max (n, 1));
				if (dice.chance (0.03))
					offset = n + dice.below (1000);
				const double value = normalizedValue (dice);
				block.inputChanges ().add (id, value, offset);
				changesText << " " << idName (id) << "=" << number (value) << "@" << offset;
			}
		}

		// The host's clock: steady, with jumps now and then (cyclic clearing reads it).
		const int32 clockKind = dice.below (40);
		if (clockKind == 0)
			hostClock = 0;
		else if (clockKind == 1)
			hostClock = static_cast<int64> (uint64 (0) - static_cast<uint64> (hostClock));
		else if (clockKind == 2)
			hostClock = dice.pick ({std::numeric_limits<int64>::max (), std::numeric_limits<int64>::min (), int64 (1)});
		else if (clockKind == 3)
			hostClock = static_cast<int64> (static_cast<uint64> (hostClock) + 5'000'000'000ull);
		else
		{
			const double rate = hostRate > 0 && std::isfinite (hostRate) ? std::min (hostRate, 1e7) : 48000.0;
			hostClock = static_cast<int64> (static_cast<uint64> (hostClock) + static_cast<uint64> (n * 1e9 / rate));
		}
		block.setSystemTime (hostClock);

		ProcessData& data = block.prepare (n);
		// Damage: what hosts get wrong in the process data.
		std::string damage = "none";
		bool outputDamaged = false;
		if (dice.chance (0.15))
		{
			switch (dice.below (14))
			{
				case 0: data.inputs = nullptr; damage = "inputs null"; break;
				case 1: data.outputs = nullptr; damage = "outputs null"; outputDamaged = true; break;
				case 2: data.numInputs = 0; damage = "numInputs 0"; break;
				case 3: data.numOutputs = 0; damage = "numOutputs 0"; outputDamaged = true; break;
				case 4:
					if (data.numInputs > 0)
					{
						data.inputs[0].channelBuffers32 = nullptr;
						damage = "input channel array null";
					}
					break;
				case 5:
					if (data.numOutputs > 0)
					{
						data.outputs[0].channelBuffers32 = nullptr;
						damage = "output channel array null";
						outputDamaged = true;
					}
					break;
				case 6:
					if (data.numInputs > 0 && data.inputs[0].numChannels > 0)
					{
						const int32 c = dice.below (data.inputs[0].numChannels);
						data.inputs[0].channelBuffers32[c] = nullptr;
						damage = "input channel " + std::to_string (c) + " null";
					}
					break;
				case 7:
					if (data.numOutputs > 0 && data.outputs[0].numChannels > 0)
					{
						const int32 c = dice.below (data.outputs[0].numChannels);
						data.outputs[0].channelBuffers32[c] = nullptr;
						damage = "output channel " + std::to_string (c) + " null";
						outputDamaged = true;
					}
					break;
				case 8:
					if (data.numInputs > 0 && data.inputs[0].numChannels > 0)
					{
						data.inputs[0].numChannels = dice.below (data.inputs[0].numChannels);
						damage = "input numChannels " + std::to_string (data.inputs[0].numChannels);
					}
					break;
				case 9:
					if (data.numOutputs > 0 && data.outputs[0].numChannels > 0)
					{
						data.outputs[0].numChannels = dice.below (data.outputs[0].numChannels);
						damage = "output numChannels " + std::to_string (data.outputs[0].numChannels);
						outputDamaged = true;
					}
					break;
				case 10:
					data.numSamples = dice.pick ({-1, -4096, std::numeric_limits<int32>::min ()});
					damage = "numSamples " + std::to_string (data.numSamples);
					break;
				case 11: data.inputParameterChanges = nullptr; damage = "no parameter changes"; break;
				case 12: data.processContext = nullptr; damage = "no context"; break;
				default: data.outputParameterChanges = nullptr; damage = "no output changes"; break;
			}
		}

		std::ostringstream text;
		text << "process " << (is64 ? "64" : "32") << "-bit n " << n << " in {";
		for (int32 c : layout.inputChannels)
			text << c << ",";
		text << "} out {";
		for (int32 c : layout.outputChannels)
			text << c << ",";
		text << "}" << (layout.inPlace ? " in place" : "") << " " << kind << " amp " << number (amplitude)
		     << " poison " << poisonName (poison) << " silence 0x" << std::hex << silence << std::dec << " damage "
		     << damage << " clock " << hostClock << " changes [" << changesText.str () << " ]";
		note (text.str ());

		const tresult result = plugin.processor ()->process (data);
		block.inputChanges ().clear ();
		processedSamples += n;

		if (!check (result == kResultOk || result == kResultFalse || result == kInvalidArgument,
		            std::string ("process returned ") + Host::resultName (result)))
			return;
		if (!check (block.guardsIntact (), "a guard zone behind a channel buffer was overwritten"))
			return;

		if (!layout.inPlace && !outputDamaged && n > 0 && !layout.outputChannels.empty () && layout.outputChannels[0] > 0
		    && block.outputSample (0, 0) != kUnwritten)
			++writtenBlocks;

		// Outputs: finite wherever written, as long as the input was finite.
		const int32 outputBuses = static_cast<int32> (layout.outputChannels.size ());
		if (inputFinite)
			for (int32 b = 0; b < outputBuses; ++b)
				for (int32 c = 0; c < layout.outputChannels[static_cast<size_t> (b)]; ++c)
					for (int32 i = 0; i < n; ++i)
					{
						const double v = block.outputSample (c, i, b);
						if (!check (std::isfinite (v),
						            "output bus " + std::to_string (b) + " channel " + std::to_string (c) + " sample "
						                + std::to_string (i) + " is " + number (v) + " for finite input"))
							return;
					}

		// A channel flagged silent holds nothing the plug-in wrote but zeros.
		if (!layout.inPlace && !outputDamaged && outputBuses > 0)
		{
			const uint64 flags = data.outputs[0].silenceFlags;
			for (int32 c = 0; c < layout.outputChannels[0] && c < 64; ++c)
			{
				if (!(flags & (uint64 (1) << c)))
					continue;
				for (int32 i = 0; i < n; ++i)
				{
					const double v = block.outputSample (c, i);
					if (!check (v == 0.0 || v == kUnwritten,
					            "output channel " + std::to_string (c) + " is flagged silent but sample " + std::to_string (i)
					                + " is " + number (v)))
						return;
				}
			}
		}
	}

	/** A state stream: the processor's layout with odd values, random bytes, or either cut short. */
	std::vector<char> stateBytes ()
	{
		std::vector<char> bytes;
		if (dice.chance (0.65))
		{
			std::vector<double> values (kNumParams, 0.0);
			for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
			{
				const ParamDef& d = ParamDefTable[id];
				const int32 r = dice.below (10);
				if (r < 5)
					values[id] = d.minValue + std::round (dice.unit () * d.range);
				else if (r < 7)
					values[id] = d.minValue + dice.unit () * d.range;
				else if (r < 8)
					values[id] = d.minValue - 1 - dice.below (100);
				else if (r < 9)
					values[id] = d.maxValue + 1 + dice.below (100);
				else
					values[id] = oddValue (dice);
			}
			bytes = makeState (values);
			if (dice.chance (0.2))
				bytes.resize (static_cast<size_t> (dice.below (400)));
			else if (dice.chance (0.1))
				bytes.resize (400 + static_cast<size_t> (dice.below (64)), 'x');
		}
		else
		{
			bytes.resize (static_cast<size_t> (dice.chance (0.5) ? 400 : dice.below (600)));
			for (char& c : bytes)
				c = static_cast<char> (dice.next ());
		}
		return bytes;
	}

	/** A faulty stream over bytes, with one or two faults; describes them into text. */
	IPtr<FaultyStream> faultyStream (std::vector<char> bytes, std::string& text)
	{
		IPtr<FaultyStream> stream = owned (new FaultyStream (std::move (bytes)));
		const int32 faults = 1 + dice.below (2);
		for (int32 f = 0; f < faults; ++f)
			switch (dice.below (5))
			{
				case 0:
				{
					const int64_t at = dice.below (420);
					const bool partial = dice.chance (0.5);
					stream->failReadsFrom (at, partial);
					text += " reads fail from " + std::to_string (at) + (partial ? " (partial)" : "");
					break;
				}
				case 1:
				{
					const int32 most = 1 + dice.below (9);
					stream->setShortReads (most);
					text += " short reads of " + std::to_string (most);
					break;
				}
				case 2: stream->setEndOfDataFails (true); text += " end of data fails"; break;
				case 3: stream->setSeekFails (true); text += " seek fails"; break;
				default: stream->setTellFails (true); text += " tell fails"; break;
			}
		return stream;
	}

	void loadStateStep ()
	{
		std::vector<double> before = processorValues (plugin);
		if (!check (!before.empty (), "getState failed before a load"))
			return;
		std::vector<char> bytes = stateBytes ();
		const int32 kind = dice.below (10);
		if (kind < 7)
		{
			// A plain memory stream: the state is taken exactly as far as it reaches.
			const tresult result = plugin.setState (bytes);
			note ("setState " + std::to_string (bytes.size ()) + " bytes -> " + Host::resultName (result));
			const size_t fields = bytes.size () / 8;
			const bool complete = fields >= 1 + kLastStateId;
			check (complete ? result == kResultOk : result != kResultOk,
			       std::string ("setState of ") + std::to_string (bytes.size ()) + " bytes answered " + Host::resultName (result));
			std::vector<double> expected = before;
			for (ParamID id = kFirstStateId; id <= kLastStateId && id < fields; ++id)
			{
				double v;
				std::memcpy (&v, bytes.data () + 8 * id, 8);
				expected[id] = sanitized (id, v);
			}
			const std::vector<double> after = processorValues (plugin);
			if (!check (!after.empty (), "getState failed after a load"))
				return;
			for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
			{
				double field = kNaN;
				if (id < fields)
					std::memcpy (&field, bytes.data () + 8 * id, 8);
				if (!check (std::memcmp (&after[id], &expected[id], 8) == 0,
				            "after setState, id " + std::to_string (id) + " holds " + number (after[id]) + ", expected "
				                + number (expected[id]) + " (its field in the stream: "
				                + (id < fields ? number (field) : std::string ("none")) + ", before: " + number (before[id])
				                + ")"))
					return;
			}
		}
		else if (kind < 9)
		{
			std::string text;
			IPtr<FaultyStream> stream = faultyStream (bytes, text);
			const tresult result = plugin.component ()->setState (stream);
			note ("setState faulty stream of " + std::to_string (bytes.size ()) + " bytes," + text + " -> "
			      + Host::resultName (result));
		}
		else
		{
			const tresult result = plugin.component ()->setState (nullptr);
			note (std::string ("setState null -> ") + Host::resultName (result));
			check (result != kResultOk, "setState accepted a null stream");
		}
	}

	void saveStateStep ()
	{
		if (dice.chance (0.6))
		{
			IPtr<FaultyStream> stream = owned (new FaultyStream ());
			const int64_t at = dice.below (420);
			stream->failWritesFrom (at);
			const tresult result = plugin.component ()->getState (stream);
			note ("getState into a stream failing from " + std::to_string (at) + " -> " + Host::resultName (result));
			check ((at >= 400) == (result == kResultOk), std::string ("getState into a stream that fails from byte ")
			                                                 + std::to_string (at) + " answered " + Host::resultName (result));
		}
		else
		{
			const tresult result = plugin.component ()->getState (nullptr);
			note (std::string ("getState null -> ") + Host::resultName (result));
			check (result != kResultOk, "getState accepted a null stream");
		}
	}

	void controllerStep ()
	{
		IEditController* controller = plugin.controller ();
		if (!controller)
			return;
		String128 text {};
		switch (dice.below (8))
		{
			case 0:
			case 1:
			{
				const ParamID id = anyParamId (dice);
				const double value = normalizedValue (dice);
				const tresult result = controller->setParamNormalized (id, value);
				note ("controller setParamNormalized " + idName (id) + " " + number (value) + " -> " + Host::resultName (result));
				const double stored = controller->getParamNormalized (id);
				check (std::isfinite (stored) && stored >= 0.0 && stored <= 1.0,
				       "controller holds " + number (stored) + " for id " + idName (id));
				break;
			}
			case 2:
			{
				const ParamID id = anyParamId (dice);
				const double value = normalizedValue (dice);
				const tresult result = controller->getParamStringByValue (id, value, dice.chance (0.05) ? nullptr : text);
				note ("controller getParamStringByValue " + idName (id) + " " + number (value) + " -> " + Host::resultName (result));
				break;
			}
			case 3:
			{
				const ParamID id = anyParamId (dice);
				const char16 texts[][16] = {u"", u"abc", u"nan", u"inf", u"-inf", u"1e999", u"-5", u"50", u"0.5", u"On",
				                            u"Off", u"999999999999"};
				const char16* chosen = texts[dice.below (12)];
				ParamValue value = -7;
				const tresult result = controller->getParamValueByString (id, const_cast<TChar*> (chosen), value);
				note ("controller getParamValueByString " + idName (id) + " -> " + Host::resultName (result) + " "
				      + number (value));
				break;
			}
			case 4:
			{
				const ParamID id = anyParamId (dice);
				const double value = normalizedValue (dice);
				const double plain = controller->normalizedParamToPlain (id, value);
				const double back = controller->plainParamToNormalized (id, dice.chance (0.5) ? plain : oddValue (dice));
				note ("controller normalized/plain " + idName (id) + " " + number (value) + " -> " + number (plain) + " -> "
				      + number (back));
				break;
			}
			case 5:
			{
				ParameterInfo info {};
				const int32 index = dice.pick ({-1, 0, 5, 32, 40, 41, 1000, std::numeric_limits<int32>::min ()});
				const tresult result = controller->getParameterInfo (index, info);
				note ("controller getParameterInfo " + std::to_string (index) + " -> " + Host::resultName (result));
				break;
			}
			default:
			{
				std::vector<char> bytes = stateBytes ();
				tresult result;
				std::string text;
				if (dice.chance (0.7))
					result = plugin.setComponentState (bytes);
				else if (dice.chance (0.8))
				{
					IPtr<FaultyStream> stream = faultyStream (bytes, text);
					result = controller->setComponentState (stream);
				}
				else
				{
					text = " null";
					result = controller->setComponentState (nullptr);
				}
				note ("controller setComponentState " + std::to_string (bytes.size ()) + " bytes" + text + " -> "
				      + Host::resultName (result));
				break;
			}
		}
	}

	IPtr<IMessage> newMessage (const char* id)
	{
		void* obj = nullptr;
		alignas (8) TUID cid;
		alignas (8) TUID iid;
		std::memcpy (cid, IMessage::iid, sizeof (TUID));
		std::memcpy (iid, IMessage::iid, sizeof (TUID));
		if (plugin.host ().createInstance (cid, iid, &obj) != kResultTrue || !obj)
			return nullptr;
		IPtr<IMessage> m = owned (static_cast<IMessage*> (obj));
		if (id)
			m->setMessageID (id);
		return m;
	}

	void messageStep ()
	{
		IConnectionPoint* processorPoint = plugin.componentConnection ();
		if (!processorPoint)
			return;
		const int32 r = dice.below (12);
		if (r == 0 && plugin.toProcessor () && !plugin.toProcessor ()->messages ().empty ())
		{
			// The controller's own announcement again.
			const tresult result = processorPoint->notify (plugin.toProcessor ()->messages ().front ());
			note (std::string ("replay own Address -> ") + Host::resultName (result));
			return;
		}
		if (r == 1 && other && other->toProcessor () && !other->toProcessor ()->messages ().empty ())
		{
			const tresult result = processorPoint->notify (other->toProcessor ()->messages ().front ());
			note (std::string ("replay another instance's Address -> ") + Host::resultName (result));
			return;
		}
		if (r == 2 && other)
		{
			// The other instance goes away; a processor that took its controller must let go.
			other.reset ();
			note ("other instance released");
			return;
		}
		if (r == 4 && plugin.controller () && dice.chance (0.05))
		{
			// Hosts that close the controller side first: the processor goes on alone.
			plugin.releaseController ();
			note ("controller released");
			return;
		}
		if (r == 3 && plugin.controller ())
		{
			const tresult result = plugin.controller ()->setParamNormalized (kResetParamID, normalizedValue (dice));
			note (std::string ("controller reset request -> ") + Host::resultName (result));
			return;
		}
		const char* ids[] = {"Address", "Address", "Clear", "Clear", "Addresses", "Clear!", "", "Unknown", nullptr};
		const char* id = dice.pick (ids);
		IPtr<IMessage> m = newMessage (id);
		if (!m)
			return;
		std::string text = std::string ("message \"") + (id ? id : "(null)") + "\"";
		if (IAttributeList* attributes = m->getAttributes ())
		{
			switch (dice.below (6))
			{
				case 0:
				{
					const int64 value = dice.pick ({int64 (0), int64 (-1), int64 (1), int64 (0x12345678),
					                                std::numeric_limits<int64>::min (), static_cast<int64> (dice.next ())});
					attributes->setInt ("Controller", value);
					text += " Controller int " + std::to_string (value);
					break;
				}
				case 1:
				{
					// The processor's own address: a live object, but no controller.
					const auto value = static_cast<int64> (reinterpret_cast<intptr_t> (dynamic_cast<void*> (plugin.component ())));
					attributes->setInt ("Controller", value);
					text += " Controller = the processor";
					break;
				}
				case 2:
					attributes->setFloat ("Controller", oddValue (dice));
					text += " Controller float";
					break;
				case 3:
					attributes->setString ("Controller", u"12345");
					text += " Controller string";
					break;
				case 4:
				{
					const char blob[5] = {1, 2, 3, 4, 5};
					attributes->setBinary ("Controller", blob, 5);
					text += " Controller binary";
					break;
				}
				default: text += " no attributes"; break;
			}
		}
		const bool toController = dice.chance (0.2) && plugin.controllerConnection ();
		const tresult result = toController ? plugin.controllerConnection ()->notify (m) : processorPoint->notify (m);
		note (text + (toController ? " to the controller" : "") + " -> " + Host::resultName (result));
	}

	//--- checks
	void checkStoredValues ()
	{
		std::vector<char> bytes;
		const tresult result = plugin.getState (bytes);
		if (!check (result == kResultOk && bytes.size () == kStateBytes,
		            std::string ("getState answered ") + Host::resultName (result) + " with " + std::to_string (bytes.size ())
		                + " bytes"))
			return;
		const std::vector<double> values = stateValues (bytes);
		for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
		{
			const ParamDef& d = ParamDefTable[id];
			const double v = values[id];
			if (!check (std::isfinite (v) && v >= d.minValue && v <= d.maxValue,
			            "stored value of id " + std::to_string (id) + " (" + d.title + ") is " + number (v) + ", range "
			                + number (d.minValue) + ".." + number (d.maxValue)))
				return;
			if (d.kind != Range)
				if (!check (v == std::round (v), "stored value of list/toggle id " + std::to_string (id) + " is " + number (v)))
					return;
		}
	}

	void finalChecks ()
	{
		note ("final round trip");
		std::vector<char> first;
		std::vector<char> second;
		if (!check (plugin.getState (first) == kResultOk, "final getState failed"))
			return;
		if (!check (plugin.setState (first) == kResultOk, "final setState of the plug-in's own state failed"))
			return;
		if (!check (plugin.getState (second) == kResultOk, "second final getState failed"))
			return;
		if (!check (first == second, "the state changed in a getState -> setState -> getState round trip"))
			return;

		if (IEditController* controller = plugin.controller ())
		{
			const int32 count = controller->getParameterCount ();
			for (int32 i = 0; i < count; ++i)
			{
				ParameterInfo info {};
				if (controller->getParameterInfo (i, info) != kResultOk)
					continue;
				const double v = controller->getParamNormalized (info.id);
				if (!check (std::isfinite (v) && v >= 0.0 && v <= 1.0,
				            "the controller holds " + number (v) + " for id " + idName (info.id)))
					return;
			}
		}
	}
};

struct SequenceCase
{
	uint64_t seed;
	int32 sampleSize;
};

void PrintTo (const SequenceCase& c, std::ostream* os)
{
	*os << "seed " << c.seed << (c.sampleSize == kSample64 ? " 64-bit" : " 32-bit");
}

class HostSequences : public PluginTest, public ::testing::WithParamInterface<SequenceCase>
{
};

TEST_P (HostSequences, KeepThePlugInSafeAndItsStateIntact)
{
	const SequenceCase& c = GetParam ();
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	auto other = newInstance ();
	ASSERT_TRUE (other);
	Watchdog watchdog (std::chrono::seconds (300));
	HostSequence sequence (*plugin, std::move (other), {c.seed, c.sampleSize, 300}, watchdog);
	sequence.run ();
	EXPECT_FALSE (sequence.hasFailed ());
	// Not a vacuous sequence: much of it ran audio through the plug-in.
	EXPECT_GE (sequence.blocksWritten (), 20);
}

INSTANTIATE_TEST_SUITE_P (Seeds, HostSequences,
                          ::testing::Values (SequenceCase {1, kSample32}, SequenceCase {2, kSample64},
                                             SequenceCase {3, kSample32}, SequenceCase {4, kSample64},
                                             SequenceCase {5, kSample32}, SequenceCase {6, kSample64},
                                             SequenceCase {7, kSample32}, SequenceCase {8, kSample64}),
                          [] (const ::testing::TestParamInfo<SequenceCase>& info) {
	                          return "Seed" + std::to_string (info.param.seed)
	                                 + (info.param.sampleSize == kSample64 ? "Double" : "Float");
                          });

//------------------------------------------------------------------------------------------------
// Allocation: a long random sequence of blocks, with changes of every registered id (the
// structural ones among them: Process Mode, Type, SRC Phase, Bypass, presets), states loaded and
// caches cleared between blocks, never allocates inside process.
struct AllocationCase
{
	double rate;
	int32 sampleSize;
	uint64_t seed;
};

void PrintTo (const AllocationCase& c, std::ostream* os)
{
	*os << c.rate << " Hz" << (c.sampleSize == kSample64 ? " 64-bit" : " 32-bit") << " seed " << c.seed;
}

class RandomBlocksWithoutAllocation : public PluginTest, public ::testing::WithParamInterface<AllocationCase>
{
};

TEST_P (RandomBlocksWithoutAllocation, NothingIsAllocatedInsideProcess)
{
	if (!AllocationCounter::available ())
		GTEST_SKIP () << "the allocation counter is off in this build (AddressSanitizer)";
	const AllocationCase& c = GetParam ();
	constexpr int32 kMax = 1024;
	auto plugin = startedInstance (processingSetup (c.rate, c.sampleSize, 2, kMax));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (c.sampleSize, 2, kMax));
	block.setSystemTime (3'600'000'000'000LL);
	IAudioProcessor& processor = *plugin->processor ();
	Dice dice (c.seed);

	// Every id a host may send: the registered ones, the program change and the reset request.
	std::vector<ParamID> ids;
	for (ParamID id = 0; id < static_cast<ParamID> (kNumParams); ++id)
		ids.push_back (id);
	ids.push_back (kPresetParamID);
	ids.push_back (kResetParamID);
	const ParamID structural[] = {kParamProcessMode, kParamType, kParamSrcPhase, kParamBypass, kParamInputSource,
	                              kParamLatencyNotification, kParamCyclicClearCaches, kPresetParamID};

	size_t allocations = 0;
	std::string firstAllocation;
	int64 position = 0;
	for (int b = 0; b < 700; ++b)
	{
		// Main-thread work between blocks (allowed to allocate): a state, or the reset request
		// that the processor applies in its next block.
		if (b % 97 == 50)
		{
			std::vector<double> values = defaultValues ();
			for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
				values[id] = ParamDefTable[id].minValue + std::round (dice.unit () * ParamDefTable[id].range);
			ASSERT_EQ (plugin->setState (makeState (values)), kResultOk);
		}
		if (b % 89 == 30)
		{
			ASSERT_EQ (plugin->controller ()->setParamNormalized (kResetParamID, 1.0), kResultOk);
		}

		const int32 n = b % 23 == 0 ? 0 : 1 + dice.below (kMax);
		const double amplitude = b % 31 < 4 ? 0.0 : 0.5 * dice.unit ();
		const double frequency = 0.005 + 0.1 * dice.unit ();
		block.generateInputs (n, [&] (int32 ch, int32 i) {
			return amplitude * std::sin (frequency * static_cast<double> (position + i) * (ch + 1));
		});
		if (b % 41 == 7 && n > 0)
			block.setInputSample (0, dice.below (n), kNaN);
		auto& changes = block.inputChanges ();
		changes.add (ids[static_cast<size_t> (b) % ids.size ()], normalizedValue (dice), n > 0 ? dice.below (n) : 0);
		for (int k = dice.below (4); k > 0; --k)
			changes.add (ids[static_cast<size_t> (dice.below (static_cast<int64_t> (ids.size ())))], normalizedValue (dice));
		if (b % 6 == 0)
			changes.add (dice.pick (structural), dice.unit (), n > 0 ? dice.below (n) : 0);
		if (b % 50 == 0)
			block.setSystemTime (block.context ().systemTime + 1'000'000'000LL); // a pause

		AllocationCounter::arm ();
		const tresult result = block.process (processor, n);
		AllocationCounter::disarm ();
		ASSERT_EQ (result, kResultOk);
		if (AllocationCounter::allocations () > 0 && firstAllocation.empty ())
			firstAllocation = "block " + std::to_string (b) + ": " + std::to_string (AllocationCounter::allocations ())
			                  + " allocation(s), the first of " + std::to_string (AllocationCounter::firstSize ()) + " bytes";
		allocations += AllocationCounter::allocations ();
		position += n;
		ASSERT_TRUE (block.guardsIntact ());
	}
	EXPECT_EQ (allocations, 0u) << firstAllocation;
}

INSTANTIATE_TEST_SUITE_P (Rates, RandomBlocksWithoutAllocation,
                          ::testing::Values (AllocationCase {48000, kSample32, 11}, AllocationCase {48000, kSample64, 12},
                                             AllocationCase {96000, kSample32, 13}, AllocationCase {96000, kSample64, 14}),
                          [] (const ::testing::TestParamInfo<AllocationCase>& info) {
	                          return std::to_string (static_cast<int> (info.param.rate))
	                                 + (info.param.sampleSize == kSample64 ? "Double" : "Float");
                          });

//------------------------------------------------------------------------------------------------
// Host mistakes the random sequences ran into, each reduced to its smallest form.
class HostMistakes : public PluginTest
{
};

// A block whose sample size is not the one set up (a host that switched its engine without a
// new setupProcessing) must be read and written in the block's own sample size, or not at all:
// the processor may not take float buffers for double ones or the other way round. Bypassed, the
// plug-in copies its input, so what it read and wrote is plain to see. The buffers have room
// for twice the block, so a wrong sample size stays inside them and is caught by the check of
// the samples behind the block instead of corrupting the heap.
TEST_F (HostMistakes, BlockInTheOtherSampleSizeIsNotTakenForTheSetUpOne)
{
	constexpr int32 kBlock = 256;
	for (const int32 setUp : {kSample32, kSample64})
	{
		const int32 given = setUp == kSample64 ? kSample32 : kSample64;
		SCOPED_TRACE (setUp == kSample64 ? "set up for 64 bits, given 32-bit buffers" : "set up for 32 bits, given 64-bit buffers");
		auto plugin = newInstance ();
		ASSERT_TRUE (plugin);
		std::vector<double> values = defaultValues ();
		values[kParamBypass] = 1.0;
		ASSERT_EQ (plugin->setState (makeState (values)), kResultOk);
		ASSERT_EQ (plugin->start (processingSetup (48000, setUp, 2, kBlock)), kResultOk);

		ProcessBlock block (blockLayout (given, 2, 2 * kBlock));
		block.generateInputs (2 * kBlock, [] (int32 ch, int32 i) { return 0.25 * std::sin (0.05 * (i + 1) * (ch + 1)); });
		block.fillOutputs (kUnwritten);
		ASSERT_EQ (block.process (*plugin->processor (), kBlock), kResultOk);
		ASSERT_TRUE (block.guardsIntact ());
		EXPECT_TRUE (block.outputsEqual (kUnwritten, kBlock, 2 * kBlock)) << "samples behind the block were written";
		for (int32 ch = 0; ch < 2; ++ch)
		{
			// Either the input passed through, or the block was refused (left alone or silenced).
			bool copied = true;
			bool refused = true;
			for (int32 i = 0; i < kBlock; ++i)
			{
				const double out = block.outputSample (ch, i);
				copied = copied && out == block.inputSample (ch, i);
				refused = refused && (out == kUnwritten || out == 0.0);
			}
			EXPECT_TRUE (copied || refused) << "output channel " << ch
			                                << " holds neither the bypassed input nor the host's own samples, e.g. "
			                                << number (block.outputSample (ch, kBlock - 1)) << " for "
			                                << number (block.inputSample (ch, kBlock - 1));
		}
	}
}

// A request for one speaker that is not "mono" (L, C, ...) is refused and the buses stay stereo,
// which is what the host reads back and processes. Both output channels must then be written.
TEST_F (HostMistakes, SingleSpeakerRequestLeavesAStereoPlugInThatFillsBothChannels)
{
	for (const SpeakerArrangement speaker : {SpeakerArrangement (kSpeakerL), SpeakerArrangement (kSpeakerC)})
	{
		SCOPED_TRACE ("speaker " + hex (speaker));
		auto plugin = newInstance ();
		ASSERT_TRUE (plugin);
		EXPECT_EQ (plugin->setBusArrangements (speaker, speaker), kResultFalse);
		ASSERT_EQ (plugin->busArrangement (kInput), SpeakerArr::kStereo);
		ASSERT_EQ (plugin->busArrangement (kOutput), SpeakerArr::kStereo);
		auto setup = processingSetup (48000, kSample32, 2, 256);
		setup.arrangeBuses = false; // the host goes on with what the plug-in reported
		ASSERT_EQ (plugin->start (setup), kResultOk);

		ProcessBlock block (blockLayout (kSample32, 2, 256));
		block.generateInputs (256, [] (int32 ch, int32 i) { return 0.25 * std::sin (0.05 * (i + 1) * (ch + 1)); });
		for (int round = 0; round < 8; ++round)
		{
			block.fillOutputs (kUnwritten);
			ASSERT_EQ (block.process (*plugin->processor (), 256), kResultOk);
		}
		for (int32 ch = 0; ch < 2; ++ch)
			for (int32 i = 0; i < 256; ++i)
			{
				const double v = block.outputSample (ch, i);
				ASSERT_TRUE (v != kUnwritten && std::isfinite (v)) << "output channel " << ch << " sample " << i << " was not written";
			}
	}
}

// A text a user types into a host's parameter field becomes a normalized value: it must be a
// finite value in [0, 1] (or the text is refused), whatever the text says.
TEST_F (HostMistakes, TypedTextsBecomeNormalizedValuesOrAreRefused)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	IEditController* controller = plugin->controller ();
	const char16 texts[][8] = {u"nan", u"inf", u"-inf", u"1e999", u"-5", u"50", u"2", u"-0.5"};
	std::string wrong;
	const int32 count = controller->getParameterCount ();
	for (int32 index = 0; index < count; ++index)
	{
		ParameterInfo info {};
		ASSERT_EQ (controller->getParameterInfo (index, info), kResultOk);
		for (const auto& text : texts)
		{
			ParamValue value = 0.25;
			if (controller->getParamValueByString (info.id, const_cast<TChar*> (text), value) != kResultOk)
				continue;
			if (std::isfinite (value) && value >= 0.0 && value <= 1.0)
				continue;
			wrong += "\n  id " + idName (info.id) + ": \"";
			for (const char16* p = text; *p; ++p)
				wrong += static_cast<char> (*p);
			wrong += "\" -> " + number (value);
		}
	}
	EXPECT_TRUE (wrong.empty ()) << "texts accepted as values outside [0, 1]:" << wrong;
}

// Finite input samples near the largest value of the sample type: the chain entry clears only
// non-finite samples, and sums inside the chain then overflow. The output must stay finite.
TEST_F (HostMistakes, SamplesNearTheLargestFiniteValueGiveFiniteOutput)
{
	struct Case
	{
		int32 size;
		double value;
	};
	for (const Case c : {Case {kSample32, 1e37}, Case {kSample32, 3.4e38}, Case {kSample64, 1e306}, Case {kSample64, 1.7e308}})
	{
		SCOPED_TRACE ((c.size == kSample64 ? "64-bit, " : "32-bit, ") + number (c.value));
		auto plugin = startedInstance (processingSetup (48000, c.size, 2, 512));
		ASSERT_TRUE (plugin);
		ProcessBlock block (blockLayout (c.size, 2, 512));
		int nonFiniteBlocks = 0;
		for (int b = 0; b < 16; ++b)
		{
			block.generateInputs (512, [&] (int32, int32 i) { return b == 3 && i == 100 ? c.value : 0.1 * std::sin (0.03 * (i + 512 * b)); });
			ASSERT_EQ (block.process (*plugin->processor (), 512), kResultOk);
			if (!block.outputsFinite (512))
				++nonFiniteBlocks;
		}
		EXPECT_EQ (nonFiniteBlocks, 0) << "blocks with non-finite output after one sample of " << number (c.value);
	}
}

} // namespace
} // namespace Tamso::Test
