/*
 * Builds and owns the VST 3 process data for one plug-in under test. The constructor lays every
 * channel out as a slot in one flat sample array of the layout's sample type: `capacity` samples
 * followed by a guard zone seeded with the sentinel. prepare rewires bus pointer arrays, counts,
 * silence flags, parameter change lists and the context into processData before each block.
 * process calls prepare, runs the processor, empties the input changes and advances the context.
 * Accessors map side, bus and channel to a slot, so in an in-place layout an output channel reads
 * and writes its input's memory.
 */
#include "ProcessBlock.h"

#include <algorithm>
#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tamso::Host {

ProcessBlock::ProcessBlock (const BlockLayout& layout)
: shape (layout)
, inChanges (64, 16)
, outChanges (64, 16)
{
	// Negative sizes are clamped to zero so the slot and stride arithmetic stays non-negative; a
	// capacity of 0 still leaves each slot a guard zone of kGuardSamples.
	shape.capacity = std::max<int32> (0, shape.capacity);
	for (int32& n : shape.inputChannels)
		n = std::max<int32> (0, n);
	for (int32& n : shape.outputChannels)
		n = std::max<int32> (0, n);
	// With capacity 1024 the stride is 1088, so slot s starts at element s * 1088.
	stride = shape.capacity + kGuardSamples;

	// Slots are numbered input channels first, bus by bus, then each output channel that does not
	// share. Inputs {2} and outputs {2} give slots 0,1 and 2,3, or 0,1 for both sides in place.
	size_t slots = 0;
	inputSlots.resize (shape.inputChannels.size ());
	for (size_t b = 0; b < shape.inputChannels.size (); ++b)
		for (int32 c = 0; c < shape.inputChannels[b]; ++c)
			inputSlots[b].push_back (slots++);
	outputSlots.resize (shape.outputChannels.size ());
	for (size_t b = 0; b < shape.outputChannels.size (); ++b)
		for (int32 c = 0; c < shape.outputChannels[b]; ++c)
		{
			// Sharing needs input bus b to have channel c. With inputs {1}, outputs {2} and
			// inPlace, output 0 shares slot 0 and output 1 gets slot 1.
			const bool shared = shape.inPlace && b < inputSlots.size () && static_cast<size_t> (c) < inputSlots[b].size ();
			outputSlots[b].push_back (shared ? inputSlots[b][static_cast<size_t> (c)] : slots++);
		}

	// Only the vector of the layout's sample type is filled; the other stays empty, which
	// guardsIntact relies on when it counts slots from the storage size.
	const size_t total = slots * static_cast<size_t> (stride);
	if (is64Bit ())
		storage64.assign (total, 0.0);
	else
		storage32.assign (total, 0.0f);
	// The sample area stays zero; only indices capacity .. stride - 1 of each slot get the
	// sentinel.
	for (size_t s = 0; s < slots; ++s)
		for (int32 i = shape.capacity; i < stride; ++i)
		{
			const size_t at = s * static_cast<size_t> (stride) + static_cast<size_t> (i);
			if (is64Bit ())
				storage64[at] = kGuardValue;
			else
				storage32[at] = static_cast<float> (kGuardValue);
		}

	// The per-bus pointer arrays are sized once here so prepare only overwrites elements and never
	// allocates; the array of the unused sample type stays empty.
	for (size_t b = 0; b < inputSlots.size (); ++b)
	{
		inputPointers32.emplace_back (is64Bit () ? 0 : inputSlots[b].size ());
		inputPointers64.emplace_back (is64Bit () ? inputSlots[b].size () : 0);
	}
	for (size_t b = 0; b < outputSlots.size (); ++b)
	{
		outputPointers32.emplace_back (is64Bit () ? 0 : outputSlots[b].size ());
		outputPointers64.emplace_back (is64Bit () ? outputSlots[b].size () : 0);
	}
	inputBuses.resize (shape.inputChannels.size ());
	outputBuses.resize (shape.outputChannels.size ());
	inputSilence.assign (shape.inputChannels.size (), 0);

	// Defaults for the context; system time is only marked valid by setSystemTime.
	processContext.sampleRate = shape.sampleRate;
	processContext.tempo = 120.0;
	processContext.timeSigNumerator = 4;
	processContext.timeSigDenominator = 4;
	processContext.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid
	                       | ProcessContext::kContTimeValid;
	// Wires everything for an empty block so data() is usable before the first process.
	prepare (0);
}

// The const_cast is needed because the plug-in and callers receive writable pointers from a const
// lookup.
void* ProcessBlock::channelBase (size_t slot) const
{
	const size_t at = slot * static_cast<size_t> (stride);
	if (is64Bit ())
		return const_cast<double*> (storage64.data () + at);
	return const_cast<float*> (storage32.data () + at);
}

int32 ProcessBlock::channelCount (bool inputSide, int32 bus) const
{
	const auto& counts = inputSide ? shape.inputChannels : shape.outputChannels;
	// An unknown bus reports 0 channels, so every channel index on it is rejected by the callers'
	// range checks.
	if (bus < 0 || static_cast<size_t> (bus) >= counts.size ())
		return 0;
	return counts[static_cast<size_t> (bus)];
}

void* ProcessBlock::channelPointer (bool inputSide, int32 bus, int32 channel, bool wantDouble)
{
	// Asking for the other sample type gives nullptr, for example input<float> on a 64-bit layout.
	if (wantDouble != is64Bit ())
		return nullptr;
	if (channel < 0 || channel >= channelCount (inputSide, bus))
		return nullptr;
	const auto& slots = inputSide ? inputSlots : outputSlots;
	return channelBase (slots[static_cast<size_t> (bus)][static_cast<size_t> (channel)]);
}

double ProcessBlock::inputSample (int32 channel, int32 i, int32 bus)
{
	void* p = channelPointer (true, bus, channel, is64Bit ());
	// Reads may reach into the guard zone (i < stride) so tests can inspect it; a bad channel or
	// index gives NaN.
	if (!p || i < 0 || i >= stride)
		return std::nan ("");
	return is64Bit () ? static_cast<double*> (p)[i] : static_cast<double> (static_cast<float*> (p)[i]);
}

double ProcessBlock::outputSample (int32 channel, int32 i, int32 bus)
{
	void* p = channelPointer (false, bus, channel, is64Bit ());
	if (!p || i < 0 || i >= stride)
		return std::nan ("");
	return is64Bit () ? static_cast<double*> (p)[i] : static_cast<double> (static_cast<float*> (p)[i]);
}

void ProcessBlock::setInputSample (int32 channel, int32 i, double value, int32 bus)
{
	void* p = channelPointer (true, bus, channel, is64Bit ());
	// Writes stop at capacity, so this path can never overwrite a guard.
	if (!p || i < 0 || i >= shape.capacity)
		return;
	if (is64Bit ())
		static_cast<double*> (p)[i] = value;
	else
		static_cast<float*> (p)[i] = static_cast<float> (value);
}

void ProcessBlock::fillInputs (double value, int32 count)
{
	// The default of -1, or anything beyond the capacity, means the whole capacity.
	if (count < 0 || count > shape.capacity)
		count = shape.capacity;
	for (size_t b = 0; b < inputSlots.size (); ++b)
		for (int32 c = 0; c < channelCount (true, static_cast<int32> (b)); ++c)
			for (int32 i = 0; i < count; ++i)
				setInputSample (c, i, value, static_cast<int32> (b));
}

void ProcessBlock::fillOutputs (double value, int32 count)
{
	if (count < 0 || count > shape.capacity)
		count = shape.capacity;
	for (size_t b = 0; b < outputSlots.size (); ++b)
		for (int32 c = 0; c < channelCount (false, static_cast<int32> (b)); ++c)
		{
			// Never null here: the channel is in range and the type is the layout's own.
			void* p = channelPointer (false, static_cast<int32> (b), c, is64Bit ());
			for (int32 i = 0; i < count; ++i)
			{
				if (is64Bit ())
					static_cast<double*> (p)[i] = value;
				else
					static_cast<float*> (p)[i] = static_cast<float> (value);
			}
		}
}

void ProcessBlock::setInputSilenceFlags (uint64 flags, int32 bus)
{
	if (bus >= 0 && static_cast<size_t> (bus) < inputSilence.size ())
		inputSilence[static_cast<size_t> (bus)] = flags;
}

bool ProcessBlock::guardsIntact () const
{
	// The stride is at least kGuardSamples, so this division is defined.
	const size_t slots = (is64Bit () ? storage64.size () : storage32.size ()) / static_cast<size_t> (stride);
	for (size_t s = 0; s < slots; ++s)
		for (int32 i = shape.capacity; i < stride; ++i)
		{
			const size_t at = s * static_cast<size_t> (stride) + static_cast<size_t> (i);
			const double v = is64Bit () ? storage64[at] : static_cast<double> (storage32[at]);
			if (v != kGuardValue)
				return false;
		}
	return true;
}

bool ProcessBlock::outputsEqual (double value, int32 from, int32 to)
{
	for (size_t b = 0; b < outputSlots.size (); ++b)
		for (int32 c = 0; c < channelCount (false, static_cast<int32> (b)); ++c)
			for (int32 i = std::max<int32> (0, from); i < to && i < shape.capacity; ++i)
			{
				const double v = outputSample (c, i, static_cast<int32> (b));
				// In 32-bit mode the expected value is rounded through float, so a value such as
				// 0.1 matches what a float buffer holds; NaN counts as equal to NaN.
				const double expected = is64Bit () ? value : static_cast<double> (static_cast<float> (value));
				if (!(v == expected || (std::isnan (v) && std::isnan (expected))))
					return false;
			}
	return true;
}

// Only the sample area is checked, and count is cut to the capacity.
bool ProcessBlock::outputsFinite (int32 count)
{
	for (size_t b = 0; b < outputSlots.size (); ++b)
		for (int32 c = 0; c < channelCount (false, static_cast<int32> (b)); ++c)
			for (int32 i = 0; i < count && i < shape.capacity; ++i)
				if (!std::isfinite (outputSample (c, i, static_cast<int32> (b))))
					return false;
	return true;
}

void ProcessBlock::setSystemTime (int64 nanoseconds)
{
	processContext.systemTime = nanoseconds;
	// process then also advances the system time when auto-advance is on.
	processContext.state |= ProcessContext::kSystemTimeValid;
}

ProcessData& ProcessBlock::prepare (int32 numSamples)
{
	// Points a bus at its slots' memory; repeated on every prepare so damage done through data()
	// or by the plug-in is undone.
	auto wire = [this] (AudioBusBuffers& bus, const std::vector<size_t>& slots, std::vector<float*>& pointers32,
	                    std::vector<double*>& pointers64) {
		bus.numChannels = static_cast<int32> (slots.size ());
		if (is64Bit ())
		{
			for (size_t c = 0; c < slots.size (); ++c)
				pointers64[c] = static_cast<double*> (channelBase (slots[c]));
			bus.channelBuffers64 = pointers64.data ();
		}
		else
		{
			for (size_t c = 0; c < slots.size (); ++c)
				pointers32[c] = static_cast<float*> (channelBase (slots[c]));
			bus.channelBuffers32 = pointers32.data ();
		}
	};
	for (size_t b = 0; b < inputBuses.size (); ++b)
	{
		wire (inputBuses[b], inputSlots[b], inputPointers32[b], inputPointers64[b]);
		// Input buses get the flags set by setInputSilenceFlags; output flags are reset to 0
		// before every block.
		inputBuses[b].silenceFlags = inputSilence[b];
	}
	for (size_t b = 0; b < outputBuses.size (); ++b)
	{
		wire (outputBuses[b], outputSlots[b], outputPointers32[b], outputPointers64[b]);
		outputBuses[b].silenceFlags = 0;
	}
	// Output changes start empty, while input changes filled by the test stay until process has
	// run.
	outChanges.clear ();

	processData.processMode = shape.processMode;
	processData.symbolicSampleSize = shape.sampleSize;
	processData.numSamples = numSamples;
	processData.numInputs = static_cast<int32> (inputBuses.size ());
	processData.numOutputs = static_cast<int32> (outputBuses.size ());
	// With no buses the pointer is nullptr rather than the data of an empty vector.
	processData.inputs = inputBuses.empty () ? nullptr : inputBuses.data ();
	processData.outputs = outputBuses.empty () ? nullptr : outputBuses.data ();
	processData.inputParameterChanges = &inChanges;
	processData.outputParameterChanges = &outChanges;
	processData.inputEvents = nullptr;
	processData.outputEvents = nullptr;
	processData.processContext = &processContext;
	return processData;
}

tresult ProcessBlock::process (IAudioProcessor& processor, int32 numSamples)
{
	prepare (numSamples);
	const tresult result = processor.process (processData);
	// Input changes apply to one block only.
	inChanges.clear ();
	// Positions advance only for non-empty blocks; 480 samples at 48000 Hz add 10,000,000 ns to a
	// valid system time.
	if (autoAdvance && numSamples > 0)
	{
		processContext.projectTimeSamples += numSamples;
		processContext.continousTimeSamples += numSamples;
		if ((processContext.state & ProcessContext::kSystemTimeValid) && processContext.sampleRate > 0)
			processContext.systemTime += static_cast<int64> (std::llround (numSamples * 1e9 / processContext.sampleRate));
	}
	return result;
}

} // namespace Tamso::Host
