#include "plugin/Processor.h"

#include "editor/GUIEditor.h"
#include "plugin/Controller.h"
#include "plugin/ControllerLink.h"
#include "plugin/InitialValues.h"
#include "plugin/PluginIds.h"
#include "plugin/PluginState.h"
#include "plugin/ValueLists.h"

#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace Steinberg {
namespace Vst {

namespace {

/** Block buffers are made for at most this many samples; longer blocks run in slices. */
constexpr uint64 kLargestBlock = 32768;

constexpr int32 kSupportedRates[] = {44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000};

bool isSupportedRate (int32 rate)
{
	return std::find (std::begin (kSupportedRates), std::end (kSupportedRates), rate) != std::end (kSupportedRates);
}

/** Flush-to-zero (MXCSR bit 15) on for the scope; the previous state of that bit is restored on
    every exit path. Denormals-are-zero is left as the host set it. */
class FlushToZeroScope
{
public:
	FlushToZeroScope () : saved (_mm_getcsr ()) { _mm_setcsr (saved | kFlushToZero); }
	~FlushToZeroScope () { _mm_setcsr ((_mm_getcsr () & ~kFlushToZero) | (saved & kFlushToZero)); }
	FlushToZeroScope (const FlushToZeroScope&) = delete;
	FlushToZeroScope& operator= (const FlushToZeroScope&) = delete;

private:
	static constexpr unsigned int kFlushToZero = 0x8000;
	unsigned int saved;
};

template <typename T>
bool channelIsSilent (const T* channel, int32 count)
{
	for (int32 i = 0; i < count; ++i)
		if (!(channel[i] == T (0) || channel[i] != channel[i])) // a NaN counts as silent
			return false;
	return true;
}

template <typename T>
bool channelIsZero (const T* channel, int32 count)
{
	for (int32 i = 0; i < count; ++i)
		if (channel[i] != T (0))
			return false;
	return true;
}

/** Updates kLeftSilent / kRightSilent of flags from the channels the input source uses. */
template <typename T>
void detectInputSilence (int32& flags, T* const* channels, int32 count, int32 source)
{
	constexpr int32 both = kLeftSilent | kRightSilent;
	if ((flags & both) == both)
		return;
	if (source == 0)
	{
		if (flags & kLeftSilent)
			flags |= kRightSilent;
		else if (channelIsSilent (channels[0], count))
			flags |= both;
		else
			flags &= ~both;
		return;
	}
	if (source == 1)
	{
		if (flags & kRightSilent)
			flags |= kLeftSilent;
		else if (channelIsSilent (channels[1], count))
			flags |= both;
		else
			flags &= ~both;
		return;
	}
	if (!(flags & kLeftSilent) && channelIsSilent (channels[0], count))
		flags |= kLeftSilent;
	if (!(flags & kRightSilent) && channelIsSilent (channels[1], count))
		flags |= kRightSilent;
}

template <typename T>
void copyChannel (T* dst, const T* src, int32 count)
{
	if (dst != src)
		std::memmove (dst, src, sizeof (T) * static_cast<size_t> (count));
}

template <typename T>
T** channelsOf (AudioBusBuffers& bus);
template <>
float** channelsOf<float> (AudioBusBuffers& bus)
{
	return bus.channelBuffers32;
}
template <>
double** channelsOf<double> (AudioBusBuffers& bus)
{
	return bus.channelBuffers64;
}

} // namespace

//------------------------------------------------------------------------------------------------
Processor::Processor ()
: dspFloat (paramValues, guiSettingValues, {})
, dspDouble (paramValues, guiSettingValues, {})
{
	setControllerClass (kControllerUID);
	for (ParamID id = 0; id < static_cast<ParamID> (kNumParams); ++id)
	{
		const double value = initialPlainValue (id);
		if (id == kParamFactoryPreset)
		{
			paramValues[0] = value;
			continue;
		}
		if (id < static_cast<ParamID> (kNumPluginParams))
			paramValues[id] = value;
		else
			guiSettingValues[id - kNumPluginParams] = value;
		setActiveParameter (id);
	}
	status = 7;
}

Processor::~Processor ()
{
	if (ControllerLink* link = controller.exchange (nullptr))
	{
		// The controller (and an editor it made) must stop reading this object's words.
		if (Controller* c = link->existingController ())
			c->forgetProcessor (&busFlags, &status);
		link->release ();
	}
	for (ControllerLink* link : retiredLinks)
		link->release ();
}

Controller* Processor::linkedController () const
{
	ControllerLink* link = controller.load (std::memory_order_acquire);
	return link ? link->controllerOnMainThread () : nullptr;
}

FUnknown* Processor::createInstance (void* /*context*/)
{
	return static_cast<IAudioProcessor*> (new Processor ());
}

tresult PLUGIN_API Processor::initialize (FUnknown* context)
{
	if (AudioEffect::initialize (context) != kResultOk)
		return kResultFalse;
	addAudioInput (STR16 ("Stereo In"), SpeakerArr::kStereo);
	addAudioOutput (STR16 ("Stereo Out"), SpeakerArr::kStereo);
	return kResultOk;
}

tresult PLUGIN_API Processor::terminate ()
{
	return AudioEffect::terminate ();
}

//------------------------------------------------------------------------------------------------
tresult PLUGIN_API Processor::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts)
{
	// A side without a bus has no first arrangement to read.
	if (numIns <= 0 || numOuts <= 0 || !inputs || !outputs)
		return kResultFalse;

	auto supported = [] (SpeakerArrangement a) { return a == SpeakerArr::kMono || a == SpeakerArr::kStereo; };
	// A side is mono when it gets one speaker; a single speaker other than mono (left, centre, ...)
	// is replaced by stereo like every other request, so the flags follow what the bus becomes.
	auto isMono = [&supported] (SpeakerArrangement a) {
		return std::popcount (static_cast<uint64> (a)) == 1 && supported (a);
	};
	busFlagsKnown |= 1;
	if (isMono (inputs[0]))
		busFlags &= ~kInputStereo;
	else
		busFlags |= kInputStereo;
	if (isMono (outputs[0]))
		busFlags &= ~kOutputStereo;
	else
		busFlags |= kOutputStereo;

	AudioBus* inBus = getAudioInput (0);
	AudioBus* outBus = getAudioOutput (0);
	const SpeakerArrangement previousInput = inBus ? inBus->getArrangement () : 0;
	if (inBus)
		inBus->setArrangement (supported (inputs[0]) ? inputs[0] : SpeakerArr::kStereo);
	if (outBus)
		outBus->setArrangement (supported (outputs[0]) ? outputs[0] : SpeakerArr::kStereo);

	if (Controller* c = linkedController ())
	{
		if (!c->processorBusFlags)
			c->processorBusFlags = &busFlags;
		if (!c->processorStatus)
			c->processorStatus = &status;
		EditorLock lock;
		if (c->editor && c->editor->isOpen ())
		{
			c->editor->removeBusDependentControls ();
			c->editor->createBusDependentControls ();
			c->editor->updateMessage ();
		}
	}

	if (inBus && previousInput != inputs[0])
	{
		inBus->setName ((busFlags & kInputStereo) ? STR16 ("Stereo In") : STR16 ("Mono In"));
		if (outBus)
			outBus->setName ((busFlags & kOutputStereo) ? STR16 ("Stereo Out") : STR16 ("Mono Out"));
	}

	if (numIns != 1 || numOuts != 1)
		return kResultFalse;
	// A request that was replaced by stereo was not honoured: the host reads back what it got.
	if (!supported (inputs[0]) || !supported (outputs[0]))
		return kResultFalse;
	return kResultTrue;
}

tresult PLUGIN_API Processor::canProcessSampleSize (int32 symbolicSampleSize)
{
	return (symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Processor::setupProcessing (ProcessSetup& setup)
{
	const int32 previousStatus = status;
	status = 7;
	if (AudioEffect::setupProcessing (setup) != kResultOk)
	{
		status = previousStatus;
		return kResultFalse;
	}
	const double rate = processSetup.sampleRate;
	int32 wholeRate = 0;
	if (std::isfinite (rate) && rate > -2147483649.0 && rate < 2147483648.0)
		wholeRate = static_cast<int32> (rate);
	if (!isSupportedRate (wholeRate))
		status &= ~kSampleRateValid;
	if (Controller* c = linkedController (); c && status != previousStatus)
	{
		EditorLock lock;
		if (c->editor)
			c->editor->updateMessage ();
	}
	if (!(status & kSampleRateValid))
		return kResultFalse;

	try
	{
		// A host that becomes active with a rate already set first learns every value it missed
		// while the other host was active (a first rate applies them all anyway).
		const int32 index = is64Bit () ? 1 : 0;
		if (index == 1)
		{
			if (hostMissedValues[1] && (dspDouble.flags & Tamso::kDspSampleRateSet))
				dspDouble.applyAllParameters ();
			dspDouble.setSampleRate (wholeRate);
		}
		else
		{
			if (hostMissedValues[0] && (dspFloat.flags & Tamso::kDspSampleRateSet))
				dspFloat.applyAllParameters ();
			dspFloat.setSampleRate (wholeRate);
		}
		hostMissedValues[index] = false;
		clearCaches ();
	}
	catch (const std::bad_alloc&)
	{
		return kOutOfMemory;
	}
	return kResultOk;
}

tresult PLUGIN_API Processor::setActive (TBool state)
{
	if (state)
	{
		if (activeHasSampleRate ())
		{
			try
			{
				clearCaches ();
				if (processSetup.maxSamplesPerBlock >= 0)
				{
					// Longer blocks are processed in slices, so the buffers need not follow an
					// absurd announced maximum into gigabytes.
					const auto n = std::min<uint64> (static_cast<uint64> (processSetup.maxSamplesPerBlock), kLargestBlock);
					if (is64Bit ())
						dspDouble.setMaxBlockSize (n);
					else
						dspFloat.setMaxBlockSize (n);
				}
			}
			catch (const std::bad_alloc&)
			{
				releaseBuffers ();
				return kOutOfMemory;
			}
		}
	}
	else
	{
		processing.store (false, std::memory_order_release);
		takePendingWork ();
		releaseBuffers ();
	}
	return AudioEffect::setActive (state);
}

tresult PLUGIN_API Processor::setProcessing (TBool state)
{
	processing.store (state != 0, std::memory_order_release);
	if (!state)
	{
		// Work handed to the audio thread that it did not take: nothing runs process now.
		takePendingWork ();
		return kResultOk;
	}
	if (Controller* c = linkedController (); c && !c->processorBusFlags)
	{
		c->processorBusFlags = &busFlags;
		if (!c->processorStatus)
			c->processorStatus = &status;
	}
	if (!(busFlagsKnown & 1))
	{
		busFlagsKnown |= 1;
		busFlags = 0;
		if (AudioBus* in = getAudioInput (0); in && SpeakerArr::getChannelCount (in->getArrangement ()) == 2)
			busFlags |= kInputStereo;
		if (AudioBus* out = getAudioOutput (0); out && SpeakerArr::getChannelCount (out->getArrangement ()) == 2)
			busFlags |= kOutputStereo;
	}
	if (activeHasSampleRate ())
		clearCaches ();
	return kResultOk;
}

template <typename T>
uint32 Processor::latencyOf (const Tamso::CDSP<T>& dsp) const
{
	if (guiSettingValues[kParamLatencyNotification - kNumPluginParams] == 0.0)
		return 0;
	if (dsp.settings[Tamso::kSettingBypass].currentValue != 0.0)
		return 0;
	float samples = static_cast<float> (dsp.hostRate) * dsp.latencySeconds;
	if (dsp.settings[Tamso::kSettingSrcPhase].currentValue != 0.0)
		samples = std::round (samples);
	uint32 result = samples > 0.0f ? static_cast<uint32> (samples) : 0;
	if (dsp.pitchBender.flags & Tamso::kShifterEnabled)
		result += static_cast<uint32> (dsp.pitchBender.latencySamples);
	else if (dsp.harmonizer.flags & Tamso::kShifterEnabled)
		result += static_cast<uint32> (dsp.harmonizer.latencySamples);
	return result;
}

uint32 PLUGIN_API Processor::getLatencySamples ()
{
	const uint32 latency = is64Bit () ? latencyOf (dspDouble) : latencyOf (dspFloat);
	lastNotifiedLatency.store (latency, std::memory_order_relaxed);
	return latency;
}

void Processor::reportLatencyIfChanged (bool force)
{
	const uint32 latency = is64Bit () ? latencyOf (dspDouble) : latencyOf (dspFloat);
	if (!force && latency == lastNotifiedLatency.load (std::memory_order_relaxed))
		return;
	ControllerLink* link = controller.load (std::memory_order_acquire);
	if (!link)
		return;
	bool reported = false;
	link->use ([&reported] (Controller* c) {
		if (IComponentHandler* handler = c->getComponentHandler ())
		{
			handler->restartComponent (kLatencyChanged);
			reported = true;
		}
	});
	if (reported)
		lastNotifiedLatency.store (latency, std::memory_order_relaxed);
}

uint32 PLUGIN_API Processor::getTailSamples ()
{
	// 8192 samples unless the chain needs longer (high rates, the larger frames).
	const int64 tail = is64Bit () ? dspDouble.tailSamples () : dspFloat.tailSamples ();
	return static_cast<uint32> (std::clamp<int64> (tail, 8192, 0x7fffffff));
}

void Processor::clearCaches ()
{
	int32* dspFlags;
	if (is64Bit ())
	{
		dspDouble.updateSettings ();
		dspDouble.reset ();
		dspFlags = &dspDouble.flags;
	}
	else
	{
		dspFloat.updateSettings ();
		dspFloat.reset ();
		dspFlags = &dspFloat.flags;
	}
	const bool flagged = (*dspFlags & Tamso::kDspLatencyChanged) != 0;
	*dspFlags &= ~Tamso::kDspLatencyChanged;
	reportLatencyIfChanged (flagged);
	silenceFlags |= kChainSettled;
}

void Processor::releaseBuffers ()
{
	if (is64Bit ())
		dspDouble.releaseBuffers ();
	else
		dspFloat.releaseBuffers ();
}

void Processor::setActiveParameter (ParamID id)
{
	if (is64Bit ())
	{
		dspDouble.setParameter (id);
		hostMissedValues[0] = true;
	}
	else
	{
		dspFloat.setParameter (id);
		hostMissedValues[1] = true;
	}
}

void Processor::storePlainValue (ParamID id, double plain)
{
	double& stored = id < static_cast<ParamID> (kNumPluginParams) ? paramValues[id] : guiSettingValues[id - kNumPluginParams];
	if (stored == plain)
		return;
	stored = plain;
	setActiveParameter (id);
}

void Processor::loadFactoryPreset (int32 n)
{
	paramValues[0] = n;
	for (ParamID id = 1; id <= static_cast<ParamID> (kParamCustomDefault); ++id)
	{
		if (id == kParamInput)
			continue;
		const ParamDef& d = ParamDefTable[id];
		storePlainValue (id, d.notAvailable ? d.defaultValue : FactoryPresetTable[n][id]);
	}
}

void Processor::applyParameterChange (ParamID id, double value)
{
	if (id == kPresetParamID)
		id = kParamFactoryPreset;
	else if (id == kResetParamID || id >= static_cast<ParamID> (kNumParams))
		return;
	// A host's value outside 0..1 must not take a list index or ratio out of its table.
	if (std::isnan (value))
		return;
	value = std::clamp (value, 0.0, 1.0);

	if (id == kParamFactoryPreset)
	{
		if (value == 0.0)
			return;
		const auto n = static_cast<int32> (value * 24.0);
		if (n > 7 || n == 0)
			return;
		loadFactoryPreset (n);
		return;
	}

	double plain;
	if (plainFromNormalized (id, value, plain))
		storePlainValue (id, plain);
}

bool Processor::plainFromNormalized (ParamID id, double value, double& plain)
{
	if (id == kParamFactoryPreset || id >= static_cast<ParamID> (kNumParams))
		return false;
	const ParamDef& d = ParamDefTable[id];
	if (d.notAvailable)
		value = (d.defaultValue - d.minValue) * d.invRange;
	switch (d.kind)
	{
		case Range: plain = std::fma (value, d.range, d.minValue); return true;
		case List: plain = listItemFromNormalized (value, d.stepCount); return true;
		case Toggle: plain = value > 0.5 ? 1.0 : 0.0; return true;
		default: return false;
	}
}

//------------------------------------------------------------------------------------------------
tresult PLUGIN_API Processor::process (ProcessData& data)
{
	// A host that processes without announcing it still gets settings applied on this thread.
	if (!processing.load (std::memory_order_relaxed))
		processing.store (true, std::memory_order_release);
	takePendingWork ();
	if (IParameterChanges* changes = data.inputParameterChanges)
	{
		const int32 count = changes->getParameterCount ();
		for (int32 i = 0; i < count; ++i)
		{
			IParamValueQueue* queue = changes->getParameterData (i);
			if (!queue)
				continue;
			const int32 points = queue->getPointCount ();
			if (points <= 0)
				continue;
			int32 offset = 0;
			ParamValue value = 0;
			if (queue->getPoint (points - 1, offset, value) == kResultTrue)
				applyParameterChange (queue->getParameterId (), value);
		}
	}

	if (!(status & kSampleRateValid) || data.numSamples <= 0 || data.numInputs <= 0 || data.numOutputs <= 0
	    || !data.inputs || !data.outputs)
	{
		if (activeHasSampleRate ())
			clearCaches ();
		return kResultOk;
	}
	if (!activeHasSampleRate ())
		return kResultOk;
	// Buffers of another sample size than the one set up would be read and written with the wrong
	// width: such a block is left alone.
	if (data.symbolicSampleSize != processSetup.symbolicSampleSize)
		return kResultOk;

	if (is64Bit ())
		processBlock<double> (data, dspDouble, channelsOf<double> (data.inputs[0]), channelsOf<double> (data.outputs[0]));
	else
		processBlock<float> (data, dspFloat, channelsOf<float> (data.inputs[0]), channelsOf<float> (data.outputs[0]));
	// Latency Notification, bypass and the processing mode change what the host must compensate.
	reportLatencyIfChanged (false);
	return kResultOk;
}

template <typename T>
void Processor::runCyclicClearing (ProcessData& data, Tamso::CDSP<T>& dsp)
{
	if (guiSettingValues[kParamCyclicClearCaches - kNumPluginParams] != 1.0 || !data.processContext)
		return;
	const int64 t = data.processContext->systemTime;
	if (t == 0)
		return;
	if (!lastTimeStamp)
	{
		if (t < 1000001)
			timeDivisor = 1;
		else
		{
			int64 scale = 1; // 10^(k-1)
			while (t / scale > 10000009)
				scale *= 10;
			timeDivisor = scale * 10;
		}
		lastTimeStamp = t / timeDivisor;
	}
	const int64 u = t / timeDivisor;
	// Differences in wrapping arithmetic: a host clock that jumps must not overflow.
	const auto delta = static_cast<int64> (static_cast<uint64> (u) - static_cast<uint64> (*lastTimeStamp));
	const auto growth = static_cast<int64> (static_cast<uint64> (delta) - static_cast<uint64> (lastTimeDelta));
	if (growth >= 11)
		clearCaches ();
	lastTimeStamp = u;
	lastTimeDelta = delta;
}

template <typename T>
void Processor::processBlock (ProcessData& data, Tamso::CDSP<T>& dsp, T** inputs, T** outputs)
{
	AudioBusBuffers& inBus = data.inputs[0];
	AudioBusBuffers& outBus = data.outputs[0];
	const int32 count = data.numSamples;

	// The host's buffers are checked, not trusted: a missing channel narrows the block's layout
	// and a missing first channel leaves nothing to process.
	if (!outputs || outBus.numChannels < 1 || !outputs[0])
		return;
	bool outStereo = (busFlags & kOutputStereo) && outBus.numChannels >= 2 && outputs[1];
	if (!inputs || inBus.numChannels < 1 || !inputs[0])
	{
		std::memset (outputs[0], 0, sizeof (T) * static_cast<size_t> (count));
		if (outStereo)
			std::memset (outputs[1], 0, sizeof (T) * static_cast<size_t> (count));
		return;
	}
	const bool inStereo = (busFlags & kInputStereo) && inBus.numChannels >= 2 && inputs[1];

	// Silence flags of the input.
	silenceFlags = (silenceFlags & ~(kLeftSilent | kRightSilent)) | ((inBus.silenceFlags & 1) ? kLeftSilent : 0);
	if (!inStereo || (inBus.silenceFlags & 2))
		silenceFlags |= kRightSilent;
	int32 source = static_cast<int32> (dsp.settings[Tamso::kSettingInputSource].currentValue);
	if (!inStereo && source == 1)
		source = 0;
	detectInputSilence (silenceFlags, inputs, count, inStereo ? source : (source == 0 ? 0 : 2));

	outBus.silenceFlags = 0;
	if (silenceFlags & kLeftSilent)
		outBus.silenceFlags |= 1;
	if (inStereo && (silenceFlags & kRightSilent))
		outBus.silenceFlags |= 2;

	T* outChannels[2] = {outputs[0], outStereo ? outputs[1] : nullptr};

	if (dsp.settings[Tamso::kSettingBypass].currentValue != 0.0)
	{
		copyChannel (outputs[0], inputs[0], count);
		if (outStereo)
			copyChannel (outputs[1], inStereo ? inputs[1] : outputs[0], count);
		if (outStereo)
			dsp.applyOutputRampStereo (outChannels, count);
		else
			dsp.applyOutputRampMono (outChannels, count);
		dsp.resetStagesWhileBypassed ();
		// The copy may carry a channel the input source ignored: claim only real silence.
		if ((outBus.silenceFlags & 1) && !channelIsZero (outputs[0], count))
			outBus.silenceFlags &= ~static_cast<uint64> (1);
		if ((outBus.silenceFlags & 2) && (!outStereo || !channelIsZero (outputs[1], count)))
			outBus.silenceFlags &= ~static_cast<uint64> (2);
		return;
	}

	if (silenceFlags == (kLeftSilent | kRightSilent | kChainSettled))
	{
		std::memset (outputs[0], 0, sizeof (T) * static_cast<size_t> (count));
		if (outStereo)
			std::memset (outputs[1], 0, sizeof (T) * static_cast<size_t> (count));
		dsp.applySettingsWhileSilent ();
		return;
	}

	runCyclicClearing (data, dsp);

	const uint64 capacity = dsp.maxBlockSamples ();
	if (capacity == 0)
	{
		// No block buffers (process before setActive): nothing can run; the output is silence.
		std::memset (outputs[0], 0, sizeof (T) * static_cast<size_t> (count));
		if (outStereo)
			std::memset (outputs[1], 0, sizeof (T) * static_cast<size_t> (count));
		outBus.silenceFlags = outStereo ? 3 : 1;
		return;
	}

	{
		FlushToZeroScope flushToZero;
		// Blocks longer than the buffers were made for run in slices that fit.
		for (int32 done = 0; done < count;)
		{
			const auto n = static_cast<int32> (std::min<uint64> (capacity, static_cast<uint64> (count - done)));
			T* in[2] = {inputs[0] + done, inStereo ? inputs[1] + done : nullptr};
			T* out[2] = {outputs[0] + done, outStereo ? outputs[1] + done : nullptr};
			dsp.selectInput (out[0], in, n, inStereo);
			dsp.processBlock (out[0], n, &silenceFlags);
			dsp.applyOutputRampMono (out, n);
			if (outStereo)
				copyChannel (out[1], out[0], n);
			done += n;
		}
	}

	if (source >= 2 && (silenceFlags & (kLeftSilent | kRightSilent)) != (kLeftSilent | kRightSilent))
		outBus.silenceFlags &= ~static_cast<uint64> (3);
	// The chain's latency and tail keep sounding after the input fell silent: claim silence only
	// for output that really is silent.
	if (outBus.silenceFlags != 0 && !channelIsZero (outputs[0], count))
		outBus.silenceFlags = 0;
}

//------------------------------------------------------------------------------------------------
tresult PLUGIN_API Processor::getState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	// Hold the hand-over area while reading, so the audio thread cannot take pending values
	// between our reading the applied ones and the pending ones: a state handed over but not yet
	// taken is what the host must read back.
	double values[kNumParams];
	const int32 previousStage = claimPendingWork ();
	for (ParamID id = 0; id < static_cast<ParamID> (kNumParams); ++id)
		values[id] = pending.hasValue[id] ? pending.values[id] : plainValue (id);
	// A setting chosen after the last state was handed over is newer than that state.
	for (int32 i = 0; i < kNumGuiSettings; ++i)
		if (pending.hasSetting[i])
			values[kNumPluginParams + i] = pending.settings[i];
	pending.stage.store (previousStage, std::memory_order_release);
	bool ok = PluginState::writeReserved (state);
	for (ParamID id = PluginState::kFirstId; ok && id <= PluginState::kLastId; ++id)
		ok = PluginState::writeValue (state, values[id]);
	return ok ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Processor::setState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	double reserved = 0;
	if (!PluginState::readValue (state, reserved))
		return kResultFalse;
	double values[kNumParams] = {};
	bool hasValue[kNumParams] = {};
	bool complete = true;
	for (ParamID id = PluginState::kFirstId; id <= PluginState::kLastId; ++id)
	{
		double value = 0;
		if (!PluginState::readValue (state, value))
		{
			complete = false;
			break;
		}
		// A damaged or crafted file must not take a table index out of range or hang the chain.
		values[id] = PluginState::sanitize (id, value);
		hasValue[id] = true;
	}
	postPendingWork (values, hasValue, false);
	return complete ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Processor::notify (IMessage* message)
{
	if (!message)
		return kInvalidArgument;
	const char* id = message->getMessageID ();
	if (id && std::strcmp (id, "Address") == 0)
	{
		int64 address = 0;
		IAttributeList* attributes = message->getAttributes ();
		if (attributes && attributes->getInt ("Controller", address) == kResultOk)
		{
			// Only a live controller of this module is accepted; any other number is ignored.
			if (ControllerLink* link = ControllerLink::acquire (address))
			{
				ControllerLink* previous = controller.exchange (link, std::memory_order_acq_rel);
				if (previous == link)
					link->release (); // the same controller again
				else if (previous)
				{
					// One reference per link is enough to keep it alive for the audio thread.
					if (std::find (retiredLinks.begin (), retiredLinks.end (), previous) != retiredLinks.end ())
						previous->release ();
					else
						retiredLinks.push_back (previous);
				}
			}
		}
		return kResultOk;
	}
	if (id && std::strcmp (id, "Clear") == 0)
	{
		if (activeHasSampleRate ())
			postPendingWork (nullptr, nullptr, true);
		return kResultOk;
	}
	if (id && std::strcmp (id, "Setting") == 0)
	{
		// A menu setting chosen in the editor. Hosts that list only automatable parameters drop
		// the edit the editor reports, so the controller tells the processor itself.
		int64 setting = 0;
		double value = 0;
		IAttributeList* attributes = message->getAttributes ();
		if (!attributes || attributes->getInt ("Id", setting) != kResultOk ||
		    attributes->getFloat ("Value", value) != kResultOk)
			return kResultFalse;
		if (setting < kParamLanguage || setting > kParamCyclicClearCaches || std::isnan (value))
			return kInvalidArgument;
		double plain = 0;
		if (!plainFromNormalized (static_cast<ParamID> (setting), std::clamp (value, 0.0, 1.0), plain))
			return kInvalidArgument;
		postSetting (static_cast<ParamID> (setting), plain);
		return kResultOk;
	}
	return AudioEffect::notify (message);
}

//------------------------------------------------------------------------------------------------
void Processor::applyStateValue (ParamID id, double value)
{
	if (id < static_cast<ParamID> (kNumPluginParams))
		paramValues[id] = value;
	else
		guiSettingValues[id - kNumPluginParams] = value;
	setActiveParameter (id);
}

void Processor::postPendingWork (const double* values, const bool* hasValue, bool clear)
{
	if (!processing.load (std::memory_order_acquire))
	{
		// Nothing runs process: apply on this thread, in the stream's order.
		if (values)
			for (ParamID id = 0; id < static_cast<ParamID> (kNumParams); ++id)
				if (hasValue[id])
					applyStateValue (id, values[id]);
		if (clear)
			clearCaches ();
		return;
	}
	claimPendingWork ();
	if (values)
		for (ParamID id = 0; id < static_cast<ParamID> (kNumParams); ++id)
			if (hasValue[id])
			{
				pending.values[id] = values[id];
				pending.hasValue[id] = true;
				// The state replaces a setting chosen before it.
				if (id >= static_cast<ParamID> (kNumPluginParams))
					pending.hasSetting[id - kNumPluginParams] = false;
			}
	pending.clear = pending.clear || clear;
	pending.stage.store (PendingWork::kReady, std::memory_order_release);
}

void Processor::postSetting (ParamID id, double plain)
{
	if (!processing.load (std::memory_order_acquire))
	{
		storePlainValue (id, plain);
		// "Latency Notification" changes at once what the host must compensate.
		reportLatencyIfChanged (false);
		return;
	}
	claimPendingWork ();
	pending.settings[id - kNumPluginParams] = plain;
	pending.hasSetting[id - kNumPluginParams] = true;
	pending.stage.store (PendingWork::kReady, std::memory_order_release);
}

int32 Processor::claimPendingWork ()
{
	// The audio thread holds the area only while it copies values out.
	for (;;)
	{
		int32 stage = pending.stage.load (std::memory_order_acquire);
		if (stage == PendingWork::kIdle || stage == PendingWork::kReady)
		{
			if (pending.stage.compare_exchange_weak (stage, PendingWork::kWriting, std::memory_order_acquire))
				return stage;
		}
		else
			std::this_thread::yield ();
	}
}

void Processor::takePendingWork ()
{
	int32 expected = PendingWork::kReady;
	if (pending.stage.load (std::memory_order_relaxed) != PendingWork::kReady
	    || !pending.stage.compare_exchange_strong (expected, PendingWork::kReading, std::memory_order_acquire))
		return;
	for (ParamID id = 0; id < static_cast<ParamID> (kNumParams); ++id)
		if (pending.hasValue[id])
		{
			applyStateValue (id, pending.values[id]);
			pending.hasValue[id] = false;
		}
	for (int32 i = 0; i < kNumGuiSettings; ++i)
		if (pending.hasSetting[i])
		{
			storePlainValue (static_cast<ParamID> (kNumPluginParams + i), pending.settings[i]);
			pending.hasSetting[i] = false;
		}
	const bool clear = pending.clear;
	pending.clear = false;
	pending.stage.store (PendingWork::kIdle, std::memory_order_release);
	if (clear && activeHasSampleRate ())
		clearCaches ();
}

} // namespace Vst
} // namespace Steinberg
