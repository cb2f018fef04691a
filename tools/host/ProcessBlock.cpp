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
	shape.capacity = std::max<int32> (0, shape.capacity);
	for (int32& n : shape.inputChannels)
		n = std::max<int32> (0, n);
	for (int32& n : shape.outputChannels)
		n = std::max<int32> (0, n);
	stride = shape.capacity + kGuardSamples;

	size_t slots = 0;
	inputSlots.resize (shape.inputChannels.size ());
	for (size_t b = 0; b < shape.inputChannels.size (); ++b)
		for (int32 c = 0; c < shape.inputChannels[b]; ++c)
			inputSlots[b].push_back (slots++);
	outputSlots.resize (shape.outputChannels.size ());
	for (size_t b = 0; b < shape.outputChannels.size (); ++b)
		for (int32 c = 0; c < shape.outputChannels[b]; ++c)
		{
			const bool shared = shape.inPlace && b < inputSlots.size () && static_cast<size_t> (c) < inputSlots[b].size ();
			outputSlots[b].push_back (shared ? inputSlots[b][static_cast<size_t> (c)] : slots++);
		}

	const size_t total = slots * static_cast<size_t> (stride);
	if (is64Bit ())
		storage64.assign (total, 0.0);
	else
		storage32.assign (total, 0.0f);
	for (size_t s = 0; s < slots; ++s)
		for (int32 i = shape.capacity; i < stride; ++i)
		{
			const size_t at = s * static_cast<size_t> (stride) + static_cast<size_t> (i);
			if (is64Bit ())
				storage64[at] = kGuardValue;
			else
				storage32[at] = static_cast<float> (kGuardValue);
		}

	inputPointers.resize (inputSlots.size ());
	for (size_t b = 0; b < inputSlots.size (); ++b)
		inputPointers[b].resize (inputSlots[b].size ());
	outputPointers.resize (outputSlots.size ());
	for (size_t b = 0; b < outputSlots.size (); ++b)
		outputPointers[b].resize (outputSlots[b].size ());
	inputBuses.resize (shape.inputChannels.size ());
	outputBuses.resize (shape.outputChannels.size ());
	inputSilence.assign (shape.inputChannels.size (), 0);

	processContext.sampleRate = shape.sampleRate;
	processContext.tempo = 120.0;
	processContext.timeSigNumerator = 4;
	processContext.timeSigDenominator = 4;
	processContext.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid
	                       | ProcessContext::kContTimeValid;
	prepare (0);
}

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
	if (bus < 0 || static_cast<size_t> (bus) >= counts.size ())
		return 0;
	return counts[static_cast<size_t> (bus)];
}

void* ProcessBlock::channelPointer (bool inputSide, int32 bus, int32 channel, bool wantDouble)
{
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
	if (!p || i < 0 || i >= shape.capacity)
		return;
	if (is64Bit ())
		static_cast<double*> (p)[i] = value;
	else
		static_cast<float*> (p)[i] = static_cast<float> (value);
}

void ProcessBlock::fillInputs (double value, int32 count)
{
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
				const double expected = is64Bit () ? value : static_cast<double> (static_cast<float> (value));
				if (!(v == expected || (std::isnan (v) && std::isnan (expected))))
					return false;
			}
	return true;
}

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
	processContext.state |= ProcessContext::kSystemTimeValid;
}

ProcessData& ProcessBlock::prepare (int32 numSamples)
{
	for (size_t b = 0; b < inputBuses.size (); ++b)
	{
		for (size_t c = 0; c < inputSlots[b].size (); ++c)
			inputPointers[b][c] = channelBase (inputSlots[b][c]);
		AudioBusBuffers& bus = inputBuses[b];
		bus.numChannels = static_cast<int32> (inputSlots[b].size ());
		bus.silenceFlags = inputSilence[b];
		bus.channelBuffers64 = nullptr;
		if (is64Bit ())
			bus.channelBuffers64 = reinterpret_cast<Sample64**> (inputPointers[b].data ());
		else
			bus.channelBuffers32 = reinterpret_cast<Sample32**> (inputPointers[b].data ());
	}
	for (size_t b = 0; b < outputBuses.size (); ++b)
	{
		for (size_t c = 0; c < outputSlots[b].size (); ++c)
			outputPointers[b][c] = channelBase (outputSlots[b][c]);
		AudioBusBuffers& bus = outputBuses[b];
		bus.numChannels = static_cast<int32> (outputSlots[b].size ());
		bus.silenceFlags = 0;
		bus.channelBuffers64 = nullptr;
		if (is64Bit ())
			bus.channelBuffers64 = reinterpret_cast<Sample64**> (outputPointers[b].data ());
		else
			bus.channelBuffers32 = reinterpret_cast<Sample32**> (outputPointers[b].data ());
	}
	outChanges.clear ();

	processData.processMode = shape.processMode;
	processData.symbolicSampleSize = shape.sampleSize;
	processData.numSamples = numSamples;
	processData.numInputs = static_cast<int32> (inputBuses.size ());
	processData.numOutputs = static_cast<int32> (outputBuses.size ());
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
	inChanges.clear ();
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
