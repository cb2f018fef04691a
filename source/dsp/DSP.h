#pragma once
// CDSP: the DSP host. It owns the whole mono signal chain of one sample type (input selection,
// noise gate, Zavoz Odurez shifter, harmonizer, resampling stages with the effect hook between
// them), the deferred settings with the output fade that hides their changes, and the latency
// bookkeeping. The processor holds one CDSP<float> and one CDSP<double> and talks only to the one
// that matches the host's sample size.
//
// Threads: construction, setSampleRate, setMaxBlockSize and releaseBuffers run on the host's
// set-up thread while processing is stopped; setParameter runs on the thread that delivers the
// value (process, setState, construction); selectInput, processBlock, the output ramps and
// updateSettings run on the audio thread. Nothing here locks or allocates on the audio thread.

#include "dsp/FX.h"
#include "dsp/Harmonizer.h"
#include "dsp/NoiseGate.h"
#include "dsp/PitchShifter.h"
#include "dsp/Ramp.h"
#include "dsp/ResampleStage.h"
#include "plugin/ParamIds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace Tamso {

/** CDSP::flags */
enum DspFlags : int32_t
{
	kDspSampleRateSet = 0x1,  // setSampleRate has run at least once
	kDspUpdatePending = 0x2,  // a setting slot differs from its current value
	kDspLatencyChanged = 0x8, // updateSettings found the reported latency changed
};

/** CDSP::outputRampFlags */
enum OutputRampFlags : int32_t
{
	kFadeRequested = 0x1, // a setting changed: a fade-out is to begin
	kFadingOut = 0x2,     // the gain is falling toward 0
	kFadeInDue = 0x4,     // the fade-out has ended: update and fade-in are due
};

/** SilenceFlags, the processor's word passed along the chain. */
enum SilenceFlagBits : int32_t
{
	kLeftSilent = 0x1,
	kRightSilent = 0x2,
	kChainSettled = 0x4,
};

/** Indices of CDSP::settings. */
enum SettingIndex : int32_t
{
	kSettingBypass = 0,
	kSettingInputSource = 1,
	kSettingGateType = 2,
	kSettingEffectOn = 3,
	kSettingEffectType = 4,
	kSettingProcessMode = 5,
	kSettingSrcPhase = 6,
	kNumSettings = 8, // slot 7 is reserved
};

struct SettingSlot
{
	double newValue;     // last requested value
	double currentValue; // applied value
};

/** Semitone offset of a "Control Start"/"Control End" list index. */
inline double pitchOffsetSemitones (double v)
{
	if (v == 0.0)
		return -48.0;
	if (v == 1.0)
		return -36.0;
	if (v == 51.0)
		return 36.0;
	if (v == 52.0)
		return 48.0;
	if (v >= 2.0 && v <= 50.0 && v == std::floor (v))
		return v - 26.0;
	return 0.0;
}

/** 2^(t/12) with the stored constant of each sample type (unclamped). */
template <typename T>
T sweepRatioForSemitones (double t);

template <>
inline double sweepRatioForSemitones<double> (double t)
{
	// Five units in the last place above 1/12 (bits 0x3FB555555555555A).
	return std::exp2 (t * 0.0833333333333334);
}

template <>
inline float sweepRatioForSemitones<float> (double t)
{
	return exp2f (static_cast<float> (t) * 0.0833334f);
}

template <typename T>
class alignas (32) CDSP
{
public:
	using ZavozOdurez = CPitchShifter<T, 1, 11, 5, 8, 1, 0, 0, 2, 0, 4, 32, 3>;
	using Harmonizer = CHarmonizer<T, 11, 5, 8, 1, 0, 0, 32, 3>;

	/** paramValues: the processor's plain values of ids 0..42; guiSettingValues: of ids 43..49.
	    Both stay owned by the processor and must outlive the host. */
	CDSP (const double* paramValues, const double* guiSettingValues, std::vector<double> fxData)
	: paramValues (paramValues)
	, guiSettingValues (guiSettingValues)
	, stageA (true)
	, stageB (false)
	, stageC (true)
	, fx (&hostRate, &upsampledRate, &internalRate, std::move (fxData))
	, pitchBender (T (600), T (0.1), T (25), 0.5, T (1))
	, harmonizer (T (600), T (0.1), T (25), 0.5, T (1))
	{
		for (auto& slot : settings)
			slot = {-1.0, -1.0};
		harmonizer.keyReference = harmonizer.referencePitch * semitoneUp (harmonizer.key);
		harmonizer.rateOverKey = harmonizer.autocorrelationRate / harmonizer.keyReference;
	}

	virtual ~CDSP () { std::free (workBuffer); }

	CDSP (const CDSP&) = delete;
	CDSP& operator= (const CDSP&) = delete;

	//------------------------------------------------------------------------------------------
	// Rates and buffers

	/** Host rate in Hz (one of the supported rates). Set-up thread. */
	void setSampleRate (int32_t rate)
	{
		if (rate == hostRate)
			return;
		hostRate = rate;
		if (!(flags & kDspSampleRateSet))
		{
			applyAllParameters ();
			if (upsampledRate == -1)
				upsampledRate = rate;
			if (internalRate == -1)
				internalRate = rate;
		}
		flags |= kDspSampleRateSet;
		onRateChanged (0);
		latencySeconds = 0;
		configureResampling ();
		if (preparedUpsampledRate != upsampledRate)
			onRateChanged (1);
		if (preparedInternalRate != internalRate)
			onRateChanged (2);
	}

	/** Allocates the block buffers for blocks of up to n samples. Set-up thread. */
	void setMaxBlockSize (uint64_t n)
	{
		// Buffers made for a smaller block are made again: the chain must never see a block longer
		// than what its buffers hold.
		if (blockBuffersMade && n > blockCapacity)
			releaseBuffers ();
		try
		{
			if (!workBuffer && n != 0)
			{
				workBuffer = static_cast<T*> (std::malloc (static_cast<size_t> (n) * sizeof (T)));
				if (!workBuffer)
					throw std::bad_alloc ();
			}
			stageA.setMaxBlockSize (n);
			stageB.setMaxBlockSize (n);
			stageC.setMaxBlockSize (n);
			pitchBender.setMaxBlockSize (n);
			harmonizer.setMaxBlockSize (n);
		}
		catch (...)
		{
			releaseBuffers ();
			throw;
		}
		blockCapacity = n;
		blockBuffersMade = true;
	}

	/** Frees the block buffers (the processor's deactivation). Set-up thread. */
	void releaseBuffers ()
	{
		std::free (workBuffer);
		workBuffer = nullptr;
		stageA.releaseBuffers ();
		stageB.releaseBuffers ();
		stageC.releaseBuffers ();
		pitchBender.releaseBuffers ();
		harmonizer.releaseBuffers ();
		blockCapacity = 0;
		blockBuffersMade = false;
	}

	/** Samples the chain may still sound after its input fell silent: the gate's settle tail, the
	    enabled shifter's frame and grain, and the filter tails of the resampling stages. */
	int64_t tailSamples () const
	{
		int64_t tail = gate.settleTail;
		if (pitchBender.flags & kShifterEnabled)
			tail += pitchBender.tailSamples ();
		else if (harmonizer.flags & kShifterEnabled)
			tail += harmonizer.tailSamples ();
		for (const CResampleStage<T>* stage : {&stageA, &stageB, &stageC})
			if (stage->flags & kStageActive)
				tail += stage->tailLength;
		return tail;
	}

	/** Most samples one processBlock call may be given; 0 while the block buffers are absent. */
	uint64_t maxBlockSamples () const { return blockBuffersMade ? blockCapacity : 0; }

	/** Output fade to idle at gain 1, and every member that has not settled is cleared. */
	void reset ()
	{
		outputGain.value = 1;
		outputGain.target = 1;
		outputGain.step = 0;
		outputGain.counter = 0;
		outputGain.active = false;
		outputRampFlags = 0;
		settleMembers ();
	}

	//------------------------------------------------------------------------------------------
	// Parameter routing and deferred settings

	/** setParameter for ids 1..49 in ascending order (id 0 is not applied). */
	void applyAllParameters ()
	{
		for (uint32_t id = 1; id < static_cast<uint32_t> (Steinberg::Vst::kNumParams); ++id)
			setParameter (id);
	}

	/** Applies the plain value of id (read from the processor's arrays) by its group. */
	void setParameter (uint32_t id)
	{
		using namespace Steinberg::Vst;
		if (id >= static_cast<uint32_t> (kNumParams))
			return;
		const ParamDef& d = ParamDefTable[id];
		double value;
		if (id >= static_cast<uint32_t> (kNumPluginParams))
		{
			if (d.group != Setting)
				return;
			value = guiSettingValues[id - kNumPluginParams];
			requestSetting (d.slot, value);
			return;
		}
		switch (d.group)
		{
			case Immediate:
				if (!(flags & kDspUpdatePending))
					updateParameter (id);
				return;
			case Ramped:
				if (id == kParamNoiseGate)
				{
					T s = static_cast<T> (paramValues[kParamNoiseGate] / (d.maxValue - d.minValue));
					if (gate.enabled)
						gate.strength.rampTo (s);
					else
						gate.strength.jumpTo (s);
					if (flags & kDspUpdatePending)
						gate.strength.active = false;
				}
				return;
			case Setting:
				// Ids 1 and 3 both name slot 0; only "Bypass" writes it.
				if (id == kParamSrc)
					return;
				requestSetting (d.slot, paramValues[id]);
				return;
			default: return;
		}
	}

	/** Applies the pending settings (returns true when the bypass setting changed). */
	bool updateSettings ()
	{
		using namespace Steinberg::Vst;
		if (!(flags & kDspUpdatePending))
			return false;
		flags &= ~kDspUpdatePending;

		const float latencyBefore = settings[kSettingBypass].currentValue != 0.0 ? 0.0f : latencySeconds;

		int32_t mask = 0;
		auto changed = [this] (int32_t slot) { return settings[slot].newValue != settings[slot].currentValue; };
		if (changed (kSettingGateType))
			mask |= 0x2 | 0x4;
		if (changed (kSettingEffectOn) || changed (kSettingEffectType))
			mask |= 0x8;
		if (changed (kSettingProcessMode))
			mask |= 0x10;
		if (changed (kSettingSrcPhase))
		{
			settings[kSettingSrcPhase].currentValue = settings[kSettingSrcPhase].newValue;
			mask |= 0x1;
		}
		if (changed (kSettingBypass))
		{
			settings[kSettingBypass].currentValue = settings[kSettingBypass].newValue;
			mask |= 0x20;
		}
		if (changed (kSettingInputSource))
			settings[kSettingInputSource].currentValue = settings[kSettingInputSource].newValue;

		if (mask & 0x1)
		{
			latencySeconds = 0;
			configureResampling ();
		}
		if (mask & 0x2)
			applyGateMode ();
		if (mask & 0x4)
			setParameter (kParamGateThreshold);
		gate.strength.finish ();
		if (mask & 0x8)
			applyEffectSettings ();
		if (mask & 0x10)
			applyProcessingMode ();
		settleShifter (pitchBender);
		settleShifter (harmonizer);
		preparedInternalRate = internalRate;
		preparedUpsampledRate = upsampledRate;
		for (uint32_t id = 1; id < static_cast<uint32_t> (kNumPluginParams); ++id)
			if (ParamDefTable[id].group == Immediate)
				updateParameter (id);

		if (!(flags & kDspLatencyChanged))
		{
			const float latencyAfter = settings[kSettingBypass].currentValue != 0.0 ? 0.0f : latencySeconds;
			if (latencyAfter != latencyBefore)
				flags |= kDspLatencyChanged;
		}
		return (mask & 0x20) != 0;
	}

	/** Applies pending settings while the chain is silent and settled: no fade is needed, so a
	    fade request for them is dropped. Audio thread. */
	void applySettingsWhileSilent ()
	{
		updateSettings ();
		if (!(outputRampFlags & kFadingOut))
			outputRampFlags &= ~kFadeRequested;
	}

	/** The immediate switch: applies the stored value of id at once. */
	void updateParameter (uint32_t id)
	{
		using namespace Steinberg::Vst;
		const double* p = paramValues;
		switch (id)
		{
			case kParamGateThreshold:
				if (gate.enabled)
					gate.setThreshold (static_cast<T> (p[kParamGateThreshold] - 155.0));
				return;
			case kParamControlStart:
			case kParamControlEnd:
			case kParamControl:
			{
				const double type = effectType ();
				if (type == 0.0)
				{
					pitchBender.pitchRatio = clampRatio (sweepRatio ());
					pitchBender.updatePitchRatio ();
				}
				else if (type == 1.0)
				{
					harmonizer.sweepRatio = sweepRatio ();
					harmonizer.pitchRatio = clampRatio (harmonizer.sweepRatio * harmonizer.defaultHarmonyRatio);
					harmonizer.updatePitchRatio ();
				}
				return;
			}
			case kParamHarmonyKey:
				if (effectType () == 1.0)
					applyKey ();
				return;
			case kParamHarmonyScale:
				if (effectType () == 1.0)
					applyHarmonyScale ();
				return;
			case kParamTrackMode:
				if (effectType () == 1.0)
					harmonizer.trackMode = plainToInt32 (p[kParamTrackMode]);
				return;
			case kParamAttackSens:
			{
				const ParamDef& d = ParamDefTable[kParamAttackSens];
				const T a = static_cast<T> (p[kParamAttackSens] / (d.maxValue - d.minValue));
				const T threshold = a * T (-0.4) + T (1.45);
				withActiveShifter ([threshold] (auto& shifter) { shifter.transientThreshold = threshold; });
				return;
			}
			case kParamMix:
			{
				const ParamDef& d = ParamDefTable[kParamMix];
				const T m = static_cast<T> (p[kParamMix] / (d.maxValue - d.minValue));
				withActiveShifter ([m] (auto& shifter) { shifter.mixRamp.rampTo (m); });
				return;
			}
			default:
				if (id >= kParamCustomTonic && id <= kParamCustom7th)
					applyCustomScale ();
				return;
		}
	}

	/** Gate type slot -> gate mode. */
	void applyGateMode ()
	{
		SettingSlot& slot = settings[kSettingGateType];
		if (slot.newValue == slot.currentValue)
			return;
		slot.currentValue = slot.newValue;
		const double v = slot.currentValue;
		if (hostRate <= 0)
			return;
		const T r = static_cast<T> (hostRate);
		if (v == 1.0)
			gate.setMode (1, r);
		else if (v == 2.0)
			gate.setMode (2, r);
		else if (v == 3.0)
			gate.setMode (0, r);
		else
			gate.disable ();
	}

	/** Effect on/type slots -> which shifter is enabled, with its ratio and harmony settings. */
	void applyEffectSettings ()
	{
		using namespace Steinberg::Vst;
		bool anyChanged = false;
		bool typeChanged = false;
		for (int32_t index : {int32_t (kSettingEffectOn), int32_t (kSettingEffectType)})
		{
			SettingSlot& slot = settings[index];
			if (slot.newValue != slot.currentValue)
			{
				slot.currentValue = slot.newValue;
				anyChanged = true;
				if (index == kSettingEffectType)
					typeChanged = true;
			}
		}
		if (!anyChanged || hostRate <= 0)
			return;
		const bool on = settings[kSettingEffectOn].currentValue != 0.0;
		const double type = effectType ();
		if (type == 0.0)
		{
			setEnabled (pitchBender, on);
			pitchBender.pitchRatio = clampRatio (sweepRatio ());
			pitchBender.updatePitchRatio ();
			setEnabled (harmonizer, false);
		}
		else if (type == 1.0)
		{
			setEnabled (pitchBender, false);
			setEnabled (harmonizer, on);
			harmonizer.sweepRatio = sweepRatio ();
			harmonizer.pitchRatio = clampRatio (harmonizer.sweepRatio * harmonizer.defaultHarmonyRatio);
			harmonizer.updatePitchRatio ();
			applyKey ();
			applyHarmonyScale ();
			harmonizer.trackMode = plainToInt32 (paramValues[kParamTrackMode]);
		}
		if (typeChanged)
			transferProcessingMode ();
		if (type == 0.0 || type == 1.0)
		{
			updateParameter (kParamAttackSens);
			updateParameter (kParamMix);
		}
		applyCustomScale ();
	}

	/** Process-mode slot -> the active shifter's size flags, reconfigured. */
	void applyProcessingMode ()
	{
		SettingSlot& slot = settings[kSettingProcessMode];
		if (slot.newValue == slot.currentValue)
			return;
		slot.currentValue = slot.newValue;
		writeProcessingMode ();
	}

	/** Hands the current processing mode to the (newly) active shifter. */
	void transferProcessingMode ()
	{
		SettingSlot& slot = settings[kSettingProcessMode];
		if (slot.newValue != slot.currentValue)
			slot.currentValue = slot.newValue;
		writeProcessingMode ();
	}

	/** "Harmony Scale" -> the harmonizer's direction and scale type, and its map. */
	void applyHarmonyScale ()
	{
		const double v = paramValues[Steinberg::Vst::kParamHarmonyScale];
		if (v >= 0.0 && v <= 4.0 && v == std::floor (v))
		{
			harmonizer.direction = 1;
			harmonizer.scaleType = static_cast<int32_t> (v);
		}
		else if (v >= 5.0 && v <= 9.0 && v == std::floor (v))
		{
			harmonizer.direction = 0;
			harmonizer.scaleType = static_cast<int32_t> (v) - 5;
		}
		else if (v == 10.0)
			harmonizer.scaleType = 5;
		else
			return;
		harmonizer.buildScaleMap ();
	}

	/** "Custom Tonic".."Custom 7th" -> the harmonizer's custom shifts (while it is the effect). */
	void applyCustomScale ()
	{
		int32_t v[12];
		for (int32_t i = 0; i < 12; ++i)
			v[i] = plainToInt32 (paramValues[Steinberg::Vst::kParamCustomTonic + i]) - 12;
		if (effectType () == 1.0)
			harmonizer.setCustomShifts (v);
	}

	//------------------------------------------------------------------------------------------
	// The block chain

	/** Mono input mix of count samples into dst (input: left, right). */
	void selectInput (T* dst, const T* const* input, int32_t count, bool stereoInput)
	{
		const T* left = input[0];
		if (!stereoInput)
		{
			if (dst != left)
				std::memmove (dst, left, sizeof (T) * static_cast<size_t> (count));
			return;
		}
		const T* right = input[1];
		const int32_t source = static_cast<int32_t> (settings[kSettingInputSource].currentValue);
		switch (source)
		{
			case 0:
				if (dst != left)
					std::memmove (dst, left, sizeof (T) * static_cast<size_t> (count));
				break;
			case 1:
				if (dst != right)
					std::memmove (dst, right, sizeof (T) * static_cast<size_t> (count));
				break;
			case 2:
				for (int32_t i = 0; i < count; ++i)
					dst[i] = (left[i] + right[i]) * T (0.5);
				break;
			default:
				for (int32_t i = 0; i < count; ++i)
					dst[i] = left[i] + right[i];
				break;
		}
	}

	/** Runs the chain in place; maintains kChainSettled in *silence. count <= maxBlockSamples(). */
	void processBlock (T* buffer, int32_t count, int32_t* silence)
	{
		// One NaN or infinity would stay in every recursive state downstream: such samples (and
		// values too large to sum safely) enter the chain as silence.
		clearNonFinite (buffer, count);
		bool bit = (*silence & (kLeftSilent | kRightSilent)) == (kLeftSilent | kRightSilent);
		auto publish = [silence] (bool b) { *silence = b ? (*silence | kChainSettled) : (*silence & ~kChainSettled); };
		publish (bit);

		bit = gate.process (buffer, count, bit);
		publish (bit);
		bit = pitchBender.process (buffer, count, bit);
		publish (bit);
		bit = harmonizer.process (buffer, count, bit);
		publish (bit);

		const bool stageAActive = (stageA.flags & kStageActive) != 0;
		T* out = stageAActive ? workBuffer : buffer;
		int32_t m = count;
		bit = stageA.process (out, buffer, count, bit, m, stageAActive, false);
		publish (bit);

		HookState& hook = fx.hooks[1];
		if (!bit)
		{
			hook.settled = false;
			hook.count = 0;
			fx.processAtUpsampledRate (out, m);
		}
		else if (!hook.settled)
		{
			fx.processAtUpsampledRate (out, m);
			hook.count += m;
			if (hook.count >= hook.tail)
			{
				hook.settled = true;
				fx.flush (1);
				fx.reset (1);
			}
			bit = false;
		}
		publish (bit);

		int32_t outCount = 0;
		bit = stageB.process (buffer, out, m, bit, outCount, stageAActive, false);
		publish (bit);
		bit = stageC.process (buffer, buffer, count, bit, outCount, true, true);
		publish (bit);
	}

	/** Output fade on both channels (bypass path with a stereo output). */
	void applyOutputRampStereo (T* const* output, int32_t count) { applyOutputRamp (output, 2, count); }

	/** Output fade on channel 0 only. */
	void applyOutputRampMono (T* const* output, int32_t count) { applyOutputRamp (output, 1, count); }

	/** The settle sequence of reset() without the output fade (after every bypassed block). */
	void resetStagesWhileBypassed () { settleMembers (); }

	//------------------------------------------------------------------------------------------
	// Members, in declaration order

	const double* paramValues;
	const double* guiSettingValues;
	int32_t upFactor = 1;
	int32_t flags = 0;
	T* workBuffer = nullptr;
	int32_t hostRate = -1;
	int32_t preparedHostRate = -1;
	int32_t upsampledRate = -1;
	int32_t preparedUpsampledRate = -1;
	int32_t internalRate = -1;
	int32_t preparedInternalRate = -1;
	CResampleStage<T> stageA;
	CResampleStage<T> stageB;
	CResampleStage<T> stageC;
	int32_t outputRampFlags = 0;
	CRamp<T> outputGain;
	SettingSlot settings[kNumSettings];
	CNoiseGate<T> gate;
	CFX<T> fx;
	ZavozOdurez pitchBender;
	Harmonizer harmonizer;
	float latencySeconds = 0;

private:
	uint64_t blockCapacity = 0;
	bool blockBuffersMade = false;

	static T semitoneUp (int32_t key)
	{
		// The key reference only ever needs 2^(k/12) for k = 0..11; anything else is kept in range.
		if (key < 0 || key > 12)
			key = 0;
		return SemitoneRatioTable<T>[0][key];
	}

	static T clampRatio (T r)
	{
		if (r != r)
			return T (1); // a ratio that is not a number shifts nothing
		return std::clamp (r, T (0.0625), T (16));
	}

	double effectType () const { return settings[kSettingEffectType].currentValue; }

	T sweepRatio () const
	{
		using namespace Steinberg::Vst;
		const double s = pitchOffsetSemitones (paramValues[kParamControlStart]);
		const double e = pitchOffsetSemitones (paramValues[kParamControlEnd]);
		const double c = paramValues[kParamControl];
		const double t = s + c * 0.01 * (e - s);
		return sweepRatioForSemitones<T> (t);
	}

	void applyKey ()
	{
		harmonizer.key = plainToInt32 (paramValues[Steinberg::Vst::kParamHarmonyKey]);
		harmonizer.keyReference = harmonizer.referencePitch * semitoneUp (harmonizer.key);
		harmonizer.rateOverKey = harmonizer.autocorrelationRate / harmonizer.keyReference;
	}

	template <typename Shifter>
	static void setEnabled (Shifter& shifter, bool on)
	{
		if (on)
			shifter.flags |= kShifterEnabled;
		else
			shifter.flags &= ~kShifterEnabled;
	}

	template <typename F>
	void withActiveShifter (F&& f)
	{
		const double type = effectType ();
		if (type == 0.0)
			f (pitchBender);
		else if (type == 1.0)
			f (harmonizer);
	}

	void writeProcessingMode ()
	{
		const int32_t mode = static_cast<int32_t> (settings[kSettingProcessMode].currentValue);
		withActiveShifter ([mode] (auto& shifter) {
			if (mode == 0)
				shifter.flags &= ~(kLargeFft | kHalfHop);
			else if (mode == 1)
				shifter.flags = (shifter.flags | kLargeFft) & ~kHalfHop;
			else if (mode == 2)
				shifter.flags |= kLargeFft | kHalfHop;
			shifter.flags |= kReconfigure;
			if (shifter.sampleRate != T (0))
				shifter.configure ();
		});
	}

	void requestSetting (int64_t slot, double value)
	{
		SettingSlot& s = settings[slot];
		s.newValue = value;
		if (value != s.currentValue)
		{
			outputRampFlags |= kFadeRequested;
			flags |= kDspUpdatePending;
		}
	}

	void onRateChanged (int32_t slot)
	{
		int32_t* rate = slot == 0 ? &hostRate : slot == 1 ? &upsampledRate : &internalRate;
		int32_t* prepared = slot == 0 ? &preparedHostRate : slot == 1 ? &preparedUpsampledRate : &preparedInternalRate;
		if (*rate == *prepared)
			return;
		if (slot == 0)
		{
			const T r = static_cast<T> (hostRate);
			gate.setSampleRate (r);
			pitchBender.setSampleRate (r);
			harmonizer.setSampleRate (r);
			harmonizer.rateOverKey = harmonizer.autocorrelationRate / harmonizer.keyReference;
			outputGain.setLength (static_cast<int32_t> (std::lround (static_cast<double> (hostRate) * 0.01)));
		}
		*prepared = *rate;
	}

	void configureResampling ()
	{
		const bool minimumPhase = settings[kSettingSrcPhase].currentValue == 0.0;
		configureResamplingStages (stageA, stageB, stageC, hostRate, upFactor, minimumPhase, upsampledRate,
		                           internalRate, latencySeconds);
	}

	template <typename Shifter>
	static void settleShifter (Shifter& shifter)
	{
		if (!shifter.settled)
		{
			shifter.settled = true;
			shifter.settleCount = 0;
			shifter.reset ();
		}
	}

	void settleMembers ()
	{
		stageA.flush ();
		stageB.flush ();
		stageC.flush ();
		fx.reset (0);
		fx.reset (1);
		fx.reset (2);
		if (!gate.settled)
		{
			gate.settled = true;
			gate.settleCount = 0;
			gate.clearFilterStates ();
		}
		settleShifter (pitchBender);
		settleShifter (harmonizer);
	}

	/** Largest sample magnitude the chain takes (about +360 dBFS): beyond it, sums inside the
	    chain (spectra, level sums, filter states) could overflow. */
	static constexpr T kLargestSample = T (1e18);

	static void clearNonFinite (T* buffer, int32_t count)
	{
		// !(|x| <= limit) holds exactly for NaN, infinities and absurdly large values.
		bool bad = false;
		for (int32_t i = 0; i < count; ++i)
			bad |= !(std::fabs (buffer[i]) <= kLargestSample);
		if (!bad)
			return;
		for (int32_t i = 0; i < count; ++i)
			if (!(std::fabs (buffer[i]) <= kLargestSample))
				buffer[i] = T (0);
	}

	static void clearTail (T* const* output, int32_t channels, int32_t from, int32_t count)
	{
		if (from >= count)
			return;
		for (int32_t c = 0; c < channels; ++c)
			std::memset (output[c] + from, 0, sizeof (T) * static_cast<size_t> (count - from));
	}

	// The output fade: a settings change fades the output to 0 over 10 ms, the settings are
	// applied at the sample where it reaches 0, and the output rises to 1 again over 10 ms. The
	// samples after the silent point were computed by the old structure, so they are cleared and
	// the new structure fades in from the next block.
	void applyOutputRamp (T* const* output, int32_t channels, int32_t count)
	{
		if (outputRampFlags & kFadeRequested)
		{
			outputRampFlags &= ~kFadeRequested;
			if (!(outputRampFlags & kFadingOut))
			{
				if (outputGain.value != T (0))
				{
					outputGain.rampTo (T (0));
					outputRampFlags |= kFadingOut;
				}
				else if (outputGain.active)
				{
					// Silent at the start of a fade-in: apply the new settings now and keep the
					// fade-in, which starts with the next block (this block is the old structure's).
					updateSettings ();
					clearTail (output, channels, 0, count);
					return;
				}
			}
		}
		if (count <= 0 || !outputGain.active)
			return;

		for (int32_t i = 0; i < count; ++i)
		{
			if (outputGain.active)
			{
				outputGain.next ();
				if (!outputGain.active && (outputRampFlags & kFadingOut))
					outputRampFlags |= kFadeInDue;
			}
			const T g = outputGain.value;
			for (int32_t c = 0; c < channels; ++c)
				output[c][i] *= g;
			if (outputRampFlags & kFadeInDue)
			{
				outputGain.rampTo (T (1));
				outputRampFlags &= ~(kFadingOut | kFadeInDue);
				updateSettings ();
				clearTail (output, channels, i + 1, count);
				return;
			}
		}
	}
};

} // namespace Tamso
