#pragma once
// ProcessBlock: the host's process data for one plug-in: audio buffers of 32- or 64-bit samples
// for any number of buses and channels (optionally in place: an output channel shares the buffer
// of the input channel with the same bus and index), input silence flags, input and output
// parameter changes and a process context. Everything is allocated when the block is made;
// prepare and process only fill in counts and pointers, so a processing loop built on it does
// not allocate.
//
// Each channel buffer holds `capacity` samples followed by a guard zone filled with a sentinel
// value, so tests can prove that a plug-in wrote nothing beyond the block.
//
// Threads: one thread at a time (normally the thread that plays the host's audio thread).

#include "ParameterChanges.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace Tamso::Host {

struct BlockLayout
{
	Steinberg::int32 sampleSize = Steinberg::Vst::kSample32;
	std::vector<Steinberg::int32> inputChannels {2}; // channels of each input bus
	std::vector<Steinberg::int32> outputChannels {2};
	Steinberg::int32 capacity = 1024; // samples per channel buffer
	bool inPlace = false;
	Steinberg::int32 processMode = Steinberg::Vst::kRealtime;
	double sampleRate = 48000.0; // written into the process context
};

class ProcessBlock
{
public:
	static constexpr Steinberg::int32 kGuardSamples = 64;
	static constexpr double kGuardValue = -1234.5; // exact in float and double

	explicit ProcessBlock (const BlockLayout& layout);
	ProcessBlock (const ProcessBlock&) = delete;
	ProcessBlock& operator= (const ProcessBlock&) = delete;

	const BlockLayout& layout () const { return shape; }
	bool is64Bit () const { return shape.sampleSize == Steinberg::Vst::kSample64; }

	/** The process data as the last prepare left it (tests may damage it before process). */
	Steinberg::Vst::ProcessData& data () { return processData; }
	ParameterChanges& inputChanges () { return inChanges; }
	ParameterChanges& outputChanges () { return outChanges; }
	Steinberg::Vst::ProcessContext& context () { return processContext; }

	/** Sets the context's system time (ns) and marks it valid. */
	void setSystemTime (Steinberg::int64 nanoseconds);
	/** Advance the context's sample positions (and a valid system time) after every process. */
	void setAutoAdvance (bool state) { autoAdvance = state; }

	/** Channel buffers (capacity samples each); T must match the layout's sample size. */
	template <typename T>
	T* input (Steinberg::int32 channel, Steinberg::int32 bus = 0)
	{
		return static_cast<T*> (channelPointer (true, bus, channel, std::is_same_v<T, double>));
	}
	template <typename T>
	T* output (Steinberg::int32 channel, Steinberg::int32 bus = 0)
	{
		return static_cast<T*> (channelPointer (false, bus, channel, std::is_same_v<T, double>));
	}
	/** Sample i of a channel as double, whatever the sample size. */
	double inputSample (Steinberg::int32 channel, Steinberg::int32 i, Steinberg::int32 bus = 0);
	double outputSample (Steinberg::int32 channel, Steinberg::int32 i, Steinberg::int32 bus = 0);
	void setInputSample (Steinberg::int32 channel, Steinberg::int32 i, double value, Steinberg::int32 bus = 0);

	/** Fills the first `count` samples of every input channel (or every output channel). */
	void fillInputs (double value, Steinberg::int32 count = -1);
	void fillOutputs (double value, Steinberg::int32 count = -1);
	/** Input channel c of bus 0 gets f(c, i) for i < count. */
	template <typename F>
	void generateInputs (Steinberg::int32 count, F&& f)
	{
		for (Steinberg::int32 c = 0; c < channelCount (true, 0); ++c)
			for (Steinberg::int32 i = 0; i < count && i < shape.capacity; ++i)
				setInputSample (c, i, f (c, i));
	}

	/** The silence flags the next prepare gives an input bus. */
	void setInputSilenceFlags (Steinberg::uint64 flags, Steinberg::int32 bus = 0);

	/** Every guard zone still holds the sentinel. */
	bool guardsIntact () const;
	/** Samples [from, to) of every output channel equal value (samples the plug-in left alone). */
	bool outputsEqual (double value, Steinberg::int32 from, Steinberg::int32 to);
	/** Samples [0, count) of every output channel are finite. */
	bool outputsFinite (Steinberg::int32 count);

	/** Restores the whole process data for a block of numSamples: counts, buses, channel pointers,
	    silence flags, parameter changes (the input changes as they were filled, the output
	    changes emptied) and the context. */
	Steinberg::Vst::ProcessData& prepare (Steinberg::int32 numSamples);
	/** prepare, then processor.process, then the input changes are emptied. */
	Steinberg::tresult process (Steinberg::Vst::IAudioProcessor& processor, Steinberg::int32 numSamples);

	/** Runs `count` samples of the given channels through the processor in blocks of at most
	    blockSize (at most the capacity). Input bus 0 takes the first numIn channels (missing
	    channels are silent); output bus 0's first numOut channels are copied to out. The input
	    changes go with the first block. Returns the first result that is not kResultOk. */
	template <typename T>
	Steinberg::tresult processChannels (Steinberg::Vst::IAudioProcessor& processor, const T* const* in,
	                                    Steinberg::int32 numIn, T* const* out, Steinberg::int32 numOut,
	                                    Steinberg::int64 count, Steinberg::int32 blockSize);

private:
	Steinberg::int32 channelCount (bool inputSide, Steinberg::int32 bus) const;
	void* channelPointer (bool inputSide, Steinberg::int32 bus, Steinberg::int32 channel, bool wantDouble);
	void* channelBase (size_t slot) const;

	BlockLayout shape;
	Steinberg::int32 stride = 0; // capacity + guard
	std::vector<float> storage32;
	std::vector<double> storage64;
	// Slot of each channel in the storage, per side and bus.
	std::vector<std::vector<size_t>> inputSlots;
	std::vector<std::vector<size_t>> outputSlots;
	// The channel pointer arrays handed to the plug-in, of the layout's sample type.
	std::vector<std::vector<float*>> inputPointers32;
	std::vector<std::vector<float*>> outputPointers32;
	std::vector<std::vector<double*>> inputPointers64;
	std::vector<std::vector<double*>> outputPointers64;
	std::vector<Steinberg::Vst::AudioBusBuffers> inputBuses;
	std::vector<Steinberg::Vst::AudioBusBuffers> outputBuses;
	std::vector<Steinberg::uint64> inputSilence;
	ParameterChanges inChanges;
	ParameterChanges outChanges;
	Steinberg::Vst::ProcessContext processContext {};
	Steinberg::Vst::ProcessData processData;
	bool autoAdvance = true;
};

//------------------------------------------------------------------------------------------------
template <typename T>
Steinberg::tresult ProcessBlock::processChannels (Steinberg::Vst::IAudioProcessor& processor, const T* const* in,
                                                  Steinberg::int32 numIn, T* const* out, Steinberg::int32 numOut,
                                                  Steinberg::int64 count, Steinberg::int32 blockSize)
{
	static_assert (std::is_same_v<T, float> || std::is_same_v<T, double>);
	using Steinberg::int32;
	using Steinberg::int64;
	if (blockSize <= 0 || blockSize > shape.capacity)
		blockSize = shape.capacity;
	const int32 busIn = shape.inputChannels.empty () ? 0 : shape.inputChannels[0];
	const int32 busOut = shape.outputChannels.empty () ? 0 : shape.outputChannels[0];
	Steinberg::tresult result = Steinberg::kResultOk;
	for (int64 done = 0; done < count;)
	{
		const auto n = static_cast<int32> (count - done < blockSize ? count - done : blockSize);
		for (int32 c = 0; c < busIn; ++c)
		{
			T* dst = input<T> (c);
			if (c < numIn && in && in[c])
				for (int32 i = 0; i < n; ++i)
					dst[i] = in[c][done + i];
			else
				for (int32 i = 0; i < n; ++i)
					dst[i] = T (0);
		}
		const Steinberg::tresult r = process (processor, n);
		if (r != Steinberg::kResultOk && result == Steinberg::kResultOk)
			result = r;
		for (int32 c = 0; c < numOut && c < busOut; ++c)
		{
			if (!out || !out[c])
				continue;
			const T* src = output<T> (c);
			for (int32 i = 0; i < n; ++i)
				out[c][done + i] = src[i];
		}
		done += n;
	}
	return result;
}

} // namespace Tamso::Host
