#pragma once
// PluginInstance: one plug-in as a host holds it: the processor (IComponent + IAudioProcessor)
// and its edit controller, created through the module's factory, initialized with a host
// context, joined through message relays, given a recording component handler, and with the
// processor's state passed to the controller (setComponentState) the way hosts do after
// loading. The destructor takes it apart in the hosts' order: stop processing, deactivate,
// disconnect, terminate, release.
//
// Threads: set-up calls from one thread; process (through ProcessBlock) from one other thread
// at a time, as hosts do.

#include "ComponentHandler.h"
#include "HostContext.h"
#include "MessageRelay.h"
#include "Module.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <memory>
#include <string>
#include <vector>

namespace Tamso::Host {

struct InstanceOptions
{
	bool createController = true;
	bool setComponentHandler = true;
	/** Join processor and controller through message relays. */
	bool connect = true;
	/** Pass the processor's state to the controller after connecting. */
	bool transferState = true;
};

struct ProcessingSetup
{
	double sampleRate = 48000.0;
	Steinberg::int32 sampleSize = Steinberg::Vst::kSample32;
	Steinberg::int32 maxBlockSize = 1024;
	Steinberg::int32 processMode = Steinberg::Vst::kRealtime;
	/** Bus request made first (skipped when arrangeBuses is false). */
	bool arrangeBuses = true;
	Steinberg::Vst::SpeakerArrangement input = Steinberg::Vst::SpeakerArr::kStereo;
	Steinberg::Vst::SpeakerArrangement output = Steinberg::Vst::SpeakerArr::kStereo;
};

class PluginInstance
{
public:
	/** Creates the first "Audio Module Class" of the module (or the given class). Null, with
	    *error set, when creation or initialize fails. */
	static std::unique_ptr<PluginInstance> create (const Module& module, std::string* error = nullptr,
	                                               const InstanceOptions& options = {},
	                                               const ClassRecord* processorClass = nullptr);
	~PluginInstance ();
	PluginInstance (const PluginInstance&) = delete;
	PluginInstance& operator= (const PluginInstance&) = delete;

	Steinberg::Vst::IComponent* component () const { return componentPtr; }
	Steinberg::Vst::IAudioProcessor* processor () const { return processorPtr; }
	/** Null when the instance was made without a controller. */
	Steinberg::Vst::IEditController* controller () const { return controllerPtr; }
	Steinberg::Vst::IConnectionPoint* componentConnection () const { return componentPoint; }
	Steinberg::Vst::IConnectionPoint* controllerConnection () const { return controllerPoint; }

	/** Another interface of processor or controller (null when not offered). */
	template <typename I>
	Steinberg::IPtr<I> componentAs () const
	{
		return queryAs<I> (componentPtr);
	}
	template <typename I>
	Steinberg::IPtr<I> controllerAs () const
	{
		return queryAs<I> (controllerPtr);
	}

	HostContext& host () { return *hostContext; }
	ComponentHandler& handler () { return *componentHandler; }
	/** The relays (null when not connected): processor -> controller and controller -> processor. */
	MessageRelay* toController () const { return relayToController; }
	MessageRelay* toProcessor () const { return relayToProcessor; }

	/** The result of the processor's getState and the controller's setComponentState during
	    creation (kNotInitialized when not attempted). */
	Steinberg::tresult creationGetStateResult () const { return createGetState; }
	Steinberg::tresult creationSetComponentStateResult () const { return createSetComponentState; }

	//--- set-up
	Steinberg::tresult setBusArrangements (Steinberg::Vst::SpeakerArrangement input,
	                                       Steinberg::Vst::SpeakerArrangement output);
	Steinberg::tresult setupProcessing (double sampleRate, Steinberg::int32 sampleSize, Steinberg::int32 maxBlockSize,
	                                    Steinberg::int32 processMode = Steinberg::Vst::kRealtime);
	Steinberg::tresult setActive (bool state);
	Steinberg::tresult setProcessing (bool state);
	/** Bus request (when asked), setupProcessing, main buses on, setActive(true),
	    setProcessing(true); stops at the first step that fails and returns its result (the bus
	    request's result is not a failure: hosts go on with what the plug-in chose). */
	Steinberg::tresult start (const ProcessingSetup& setup);
	/** setProcessing(false) and setActive(false) when they are on. */
	void stop ();
	bool isActive () const { return active; }
	bool isProcessing () const { return processing; }

	/** The arrangement the processor reports for a bus (0 when it refuses). */
	Steinberg::Vst::SpeakerArrangement busArrangement (Steinberg::Vst::BusDirection direction, Steinberg::int32 index = 0);
	/** getBusInfo's name of an audio bus ("" when it refuses). */
	std::string busName (Steinberg::Vst::BusDirection direction, Steinberg::int32 index = 0);

	//--- state
	/** The processor's getState into bytes. */
	Steinberg::tresult getState (std::vector<char>& bytes);
	/** The processor's setState from bytes (through the SDK's MemoryStream). */
	Steinberg::tresult setState (const std::vector<char>& bytes);
	/** The controller's setComponentState from bytes. */
	Steinberg::tresult setComponentState (const std::vector<char>& bytes);
	/** getState, then setComponentState with the same bytes, as hosts do after loading. Returns
	    the first result that is not kResultOk. */
	Steinberg::tresult transferState ();

	//--- connection and lifetime
	/** Takes the relays out (both sides disconnect); messages go nowhere afterwards. */
	void disconnect ();
	/** Disconnects, terminates and releases the controller while the processor lives on (hosts
	    that close a plug-in's controller side first). controller() is null afterwards. */
	void releaseController ();
	/** Stops, disconnects, terminates and releases the processor while the controller lives on.
	    component() and processor() are null afterwards. */
	void releaseProcessor ();

private:
	PluginInstance () = default;

	template <typename I>
	static Steinberg::IPtr<I> queryAs (Steinberg::FUnknown* object)
	{
		if (!object)
			return nullptr;
		void* obj = nullptr;
		if (object->queryInterface (I::iid, &obj) != Steinberg::kResultOk || !obj)
			return nullptr;
		return Steinberg::owned (static_cast<I*> (obj));
	}

	std::unique_ptr<HostContext> hostContext;
	Steinberg::IPtr<ComponentHandler> componentHandler;
	Steinberg::IPtr<Steinberg::Vst::IComponent> componentObject;
	Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorObject;
	Steinberg::IPtr<Steinberg::Vst::IEditController> controllerObject;
	Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentPointObject;
	Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> controllerPointObject;
	Steinberg::IPtr<MessageRelay> relayToControllerObject;
	Steinberg::IPtr<MessageRelay> relayToProcessorObject;

	// Raw views of the objects above.
	Steinberg::Vst::IComponent* componentPtr = nullptr;
	Steinberg::Vst::IAudioProcessor* processorPtr = nullptr;
	Steinberg::Vst::IEditController* controllerPtr = nullptr;
	Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
	Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
	MessageRelay* relayToController = nullptr;
	MessageRelay* relayToProcessor = nullptr;

	bool componentInitialized = false;
	bool controllerInitialized = false;
	bool controllerIsComponent = false;
	bool active = false;
	bool processing = false;
	Steinberg::tresult createGetState = Steinberg::kNotInitialized;
	Steinberg::tresult createSetComponentState = Steinberg::kNotInitialized;
};

/** Name of an SDK result code ("kResultOk", ...) for messages. */
const char* resultName (Steinberg::tresult result);

} // namespace Tamso::Host
