#pragma once
// AudioEffect: base class of an audio processor component (IComponent + IAudioProcessor +
// IProcessContextRequirements) on top of the SDK's Component. Debian's SDK subset ships
// Component and the bus classes but not this layer; this is the project's own version with the
// behaviour plug-ins expect of it.

#include "public.sdk/source/vst/vstcomponent.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace Steinberg {
namespace Vst {

class AudioEffect : public Component, public IAudioProcessor, public IProcessContextRequirements
{
public:
	AudioEffect ();

	/** Adds an audio input bus; returns it (owned by the bus list). */
	AudioBus* addAudioInput (const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
	                         int32 flags = BusInfo::kDefaultActive);
	/** Adds an audio output bus; returns it (owned by the bus list). */
	AudioBus* addAudioOutput (const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
	                          int32 flags = BusInfo::kDefaultActive);
	/** The audio input or output bus at index, or nullptr. */
	AudioBus* getAudioInput (int32 index);
	AudioBus* getAudioOutput (int32 index);

	//--- IAudioProcessor
	/** Accepts the request when it names as many buses as exist and sets each bus's arrangement. */
	tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
	                                       SpeakerArrangement* outputs, int32 numOuts) SMTG_OVERRIDE;
	tresult PLUGIN_API getBusArrangement (BusDirection dir, int32 index, SpeakerArrangement& arr) SMTG_OVERRIDE;
	/** 32-bit samples only; derived classes widen it. */
	tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) SMTG_OVERRIDE;
	uint32 PLUGIN_API getLatencySamples () SMTG_OVERRIDE { return 0; }
	/** Stores mode, maximum block size and rate; stores the sample size and succeeds only when
	    canProcessSampleSize accepts it. */
	tresult PLUGIN_API setupProcessing (ProcessSetup& setup) SMTG_OVERRIDE;
	tresult PLUGIN_API setProcessing (TBool state) SMTG_OVERRIDE { return kNotImplemented; }
	tresult PLUGIN_API process (ProcessData& data) SMTG_OVERRIDE { return kNotImplemented; }
	uint32 PLUGIN_API getTailSamples () SMTG_OVERRIDE { return kNoTail; }

	//--- IProcessContextRequirements
	uint32 PLUGIN_API getProcessContextRequirements () SMTG_OVERRIDE { return processContextRequirements; }

	OBJ_METHODS (AudioEffect, Component)
	DEFINE_INTERFACES
		DEF_INTERFACE (IAudioProcessor)
		DEF_INTERFACE (IProcessContextRequirements)
	END_DEFINE_INTERFACES (Component)
	REFCOUNT_METHODS (Component)

protected:
	ProcessSetup processSetup;
	uint32 processContextRequirements = 0;
};

} // namespace Vst
} // namespace Steinberg
