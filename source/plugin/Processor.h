#pragma once
// Processor: the audio component the host drives. It owns the plain parameter values, two DSP
// hosts (32- and 64-bit samples), the bus configuration and the status word the editor shows.
//
// Threads: the host's main thread calls the set-up operations (initialize, bus arrangements,
// setupProcessing, setActive, setProcessing, state, notify); its audio thread calls process.

#include "audioeffect.h"
#include "dsp/DSP.h"
#include "plugin/BusFlags.h"
#include "plugin/ParamIds.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace Steinberg {
namespace Vst {

class Controller;
class ControllerLink;

using Tamso::kChainSettled;
using Tamso::kLeftSilent;
using Tamso::kRightSilent;

class alignas (32) Processor : public AudioEffect
{
public:
	Processor ();
	~Processor () SMTG_OVERRIDE;

	/** Factory create function: a new processor as FUnknown (through IAudioProcessor). */
	static FUnknown* createInstance (void* context);

	//--- IPluginBase / IComponent
	tresult PLUGIN_API initialize (FUnknown* context) SMTG_OVERRIDE;
	tresult PLUGIN_API terminate () SMTG_OVERRIDE;
	tresult PLUGIN_API setActive (TBool state) SMTG_OVERRIDE;
	tresult PLUGIN_API setState (IBStream* state) SMTG_OVERRIDE;
	tresult PLUGIN_API getState (IBStream* state) SMTG_OVERRIDE;

	//--- IConnectionPoint
	tresult PLUGIN_API notify (IMessage* message) SMTG_OVERRIDE;

	//--- IAudioProcessor
	tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
	                                       SpeakerArrangement* outputs, int32 numOuts) SMTG_OVERRIDE;
	tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) SMTG_OVERRIDE;
	uint32 PLUGIN_API getLatencySamples () SMTG_OVERRIDE;
	tresult PLUGIN_API setupProcessing (ProcessSetup& setup) SMTG_OVERRIDE;
	tresult PLUGIN_API setProcessing (TBool state) SMTG_OVERRIDE;
	tresult PLUGIN_API process (ProcessData& data) SMTG_OVERRIDE;
	uint32 PLUGIN_API getTailSamples () SMTG_OVERRIDE;

	/** Applies a host's normalized value of id (last point of its queue). Audio thread. */
	void applyParameterChange (ParamID id, double value);
	/** The plain value a normalized value of id 1..49 stands for (the table's conversion by kind;
	    a not-available id reads as its default); false for any other id. */
	static bool plainFromNormalized (ParamID id, double value, double& plain);

	/** Applies the pending settings, resets the active DSP host and reports a latency change. */
	void clearCaches ();
	/** Frees the active host's block buffers. */
	void releaseBuffers ();

	/** Reports kLatencyChanged when the latency the host would read differs from what it last saw. */
	void reportLatencyIfChanged (bool force);

	/** The DSP hosts' common view of the plain values, indexed by id (0..49). */
	double plainValue (ParamID id) const
	{
		return id < static_cast<ParamID> (kNumPluginParams) ? paramValues[id] : guiSettingValues[id - kNumPluginParams];
	}

	//--- fields (shared with the controller and the editor through pointers)
	/** The peer controller, learnt from "Address" and only when it names a live controller of
	    this module; the link is reference counted and stops working when the controller goes. */
	std::atomic<ControllerLink*> controller {nullptr};
	int32 busFlagsKnown = 0;
	int32 status = 0;
	int32 busFlags = 0;
	int32 silenceFlags = 0;
	int64 timeDivisor = 0;
	std::optional<int64> lastTimeStamp;
	int64 lastTimeDelta = 0;
	double paramValues[kNumPluginParams];
	double guiSettingValues[kNumGuiSettings];
	Tamso::CDSP<float> dspFloat;
	Tamso::CDSP<double> dspDouble;

	/** Values of a state, menu settings the controller sent and a "Clear", handed to the audio
	    thread while processing runs, so that nothing reconfigures the chain under a running
	    process call. A state's values are applied as they come; a setting only when it differs
	    from the value in use (a host that also delivers the edit changes nothing twice). */
	struct PendingWork
	{
		enum : int32 { kIdle = 0, kWriting = 1, kReady = 2, kReading = 3 };
		std::atomic<int32> stage {kIdle};
		double values[kNumParams] = {};
		bool hasValue[kNumParams] = {};
		double settings[kNumGuiSettings] = {};
		bool hasSetting[kNumGuiSettings] = {};
		bool clear = false;
	};

	OBJ_METHODS (Processor, AudioEffect)
	REFCOUNT_METHODS (AudioEffect)

protected:
	Controller* linkedController () const;
	void postPendingWork (const double* values, const bool* hasValue, bool clear);
	/** A menu setting (id 43..49, plain value) chosen in the editor, from the "Setting" message. */
	void postSetting (ParamID id, double plain);
	/** Takes the hand-over area for the main thread; returns the stage it had (idle or ready). */
	int32 claimPendingWork ();
	/** Applies pending state values, menu settings and reset at the start of a block (audio
	    thread). */
	void takePendingWork ();
	void applyStateValue (ParamID id, double value);

	PendingWork pending;
	std::atomic<bool> processing {false};
	/** Links replaced by a later "Address": the audio thread may still be using one, so they are
	    released only with the processor. */
	std::vector<ControllerLink*> retiredLinks;
	/** A host missed parameter values while the other one was active (index 1: the 64-bit host). */
	bool hostMissedValues[2] = {false, true};
	std::atomic<uint32> lastNotifiedLatency {0};

	bool is64Bit () const { return processSetup.symbolicSampleSize == kSample64; }
	int32 activeDspFlags () const { return is64Bit () ? dspDouble.flags : dspFloat.flags; }
	bool activeHasSampleRate () const { return (activeDspFlags () & Tamso::kDspSampleRateSet) != 0; }
	void setActiveParameter (ParamID id);
	/** Stores a plain value of id and passes it on when it differs from the stored one. */
	void storePlainValue (ParamID id, double plain);
	void loadFactoryPreset (int32 n);

	template <typename T>
	void processBlock (ProcessData& data, Tamso::CDSP<T>& dsp, T** inputs, T** outputs);
	template <typename T>
	void runCyclicClearing (ProcessData& data, Tamso::CDSP<T>& dsp);
	template <typename T>
	uint32 latencyOf (const Tamso::CDSP<T>& dsp) const;
};

} // namespace Vst
} // namespace Steinberg
