/*
 * Creates one plug-in the way a host does and keeps it alive: the processor is made from the
 * module's factory and initialized with the host context, then the controller is found or made,
 * given the component handler, joined through two message relays and fed the processor's state.
 * Each interface is held by an IPtr owner plus a raw pointer that the methods use. The flags
 * componentInitialized and controllerInitialized decide what gets terminated, and active and
 * processing decide what stop undoes. Teardown runs in reverse: stop, disconnect, terminate,
 * release.
 */
#include "PluginInstance.h"

#include "Text.h"

#include "public.sdk/source/common/memorystream.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tamso::Host {

namespace {

// The error text is optional; a null pointer means the caller wants no explanation.
void setError (std::string* error, std::string text)
{
	if (error)
		*error = std::move (text);
}

// Rewinds after writing, so the plug-in reads from the first byte. An empty vector gives an empty
// stream at position 0.
IPtr<MemoryStream> streamWith (const std::vector<char>& bytes)
{
	IPtr<MemoryStream> stream = owned (new MemoryStream ());
	if (!bytes.empty ())
	{
		int32 written = 0;
		stream->write (const_cast<char*> (bytes.data ()), static_cast<int32> (bytes.size ()), &written);
	}
	stream->seek (0, IBStream::kIBSeekSet, nullptr);
	return stream;
}

} // namespace

// kResultTrue has the same value as kResultOk in the SDK, so it prints as "kResultOk".
const char* resultName (tresult result)
{
	switch (result)
	{
		case kResultOk: return "kResultOk";
		case kResultFalse: return "kResultFalse";
		case kInvalidArgument: return "kInvalidArgument";
		case kNotImplemented: return "kNotImplemented";
		case kInternalError: return "kInternalError";
		case kNotInitialized: return "kNotInitialized";
		case kOutOfMemory: return "kOutOfMemory";
		case kNoInterface: return "kNoInterface";
		default: return "unknown result";
	}
}

std::unique_ptr<PluginInstance> PluginInstance::create (const Module& module, std::string* error,
                                                        const InstanceOptions& options, const ClassRecord* processorClass)
{
	// Holds the looked-up record so that processorClass can point into it for the rest of the
	// function.
	std::optional<ClassRecord> found;
	if (!processorClass)
	{
		found = module.findClass (kVstAudioEffectClass);
		if (!found)
		{
			setError (error, "the factory lists no \"" + std::string (kVstAudioEffectClass) + "\"");
			return nullptr;
		}
		processorClass = &*found;
	}

	// Every early return below destroys this partly built instance through the destructor, which
	// terminates only what the flags mark as initialized.
	std::unique_ptr<PluginInstance> instance (new PluginInstance ());
	PluginInstance& self = *instance;
	self.hostContext = std::make_unique<HostContext> ();
	self.componentHandler = owned (new ComponentHandler ());

	tresult result = kResultOk;
	self.componentObject = module.create<IComponent> (processorClass->cid (), &result);
	if (!self.componentObject)
	{
		setError (error, std::string ("createInstance of the processor failed: ") + resultName (result));
		return nullptr;
	}
	self.componentPtr = self.componentObject;
	self.processorObject = queryAs<IAudioProcessor> (self.componentPtr);
	if (!self.processorObject)
	{
		setError (error, "the processor offers no IAudioProcessor");
		return nullptr;
	}
	self.processorPtr = self.processorObject;

	result = self.componentPtr->initialize (static_cast<IHostApplication*> (self.hostContext.get ()));
	if (result != kResultOk)
	{
		setError (error, std::string ("initialize of the processor failed: ") + resultName (result));
		return nullptr;
	}
	self.componentInitialized = true;

	if (options.createController)
	{
		// A single-component plug-in is its own controller. It is not initialized a second time,
		// and controllerInitialized stays false so that only the component is terminated.
		if (auto single = queryAs<IEditController> (self.componentPtr))
		{
			self.controllerObject = single;
			self.controllerIsComponent = true;
		}
		else
		{
			alignas (8) TUID controllerCid {};
			// Any answer other than kResultTrue counts as no controller class, including
			// kResultFalse.
			if (self.componentPtr->getControllerClassId (controllerCid) != kResultTrue)
			{
				setError (error, "the processor names no controller class");
				return nullptr;
			}
			self.controllerObject = module.create<IEditController> (controllerCid, &result);
			if (!self.controllerObject)
			{
				setError (error, std::string ("createInstance of the controller failed: ") + resultName (result));
				return nullptr;
			}
			result = self.controllerObject->initialize (static_cast<IHostApplication*> (self.hostContext.get ()));
			if (result != kResultOk)
			{
				// Releases the uninitialized controller now; controllerPtr is still null and
				// controllerInitialized false, so the destructor does not touch it.
				self.controllerObject = nullptr;
				setError (error, std::string ("initialize of the controller failed: ") + resultName (result));
				return nullptr;
			}
			self.controllerInitialized = true;
		}
		self.controllerPtr = self.controllerObject;
		if (options.setComponentHandler)
			self.controllerPtr->setComponentHandler (self.componentHandler);

		// Relays cross over. The component connects to the relay that wraps the controller's
		// point, and the controller connects to the one that wraps the component's point.
		if (options.connect && !self.controllerIsComponent)
		{
			self.componentPointObject = queryAs<IConnectionPoint> (self.componentPtr);
			self.controllerPointObject = queryAs<IConnectionPoint> (self.controllerPtr);
			self.componentPoint = self.componentPointObject;
			self.controllerPoint = self.controllerPointObject;
			if (self.componentPoint && self.controllerPoint)
			{
				self.relayToControllerObject = owned (new MessageRelay (self.controllerPoint));
				self.relayToProcessorObject = owned (new MessageRelay (self.componentPoint));
				self.relayToController = self.relayToControllerObject;
				self.relayToProcessor = self.relayToProcessorObject;
				self.componentPoint->connect (self.relayToController);
				self.controllerPoint->connect (self.relayToProcessor);
			}
		}

		// Both results are kept for creationGetStateResult and creationSetComponentStateResult.
		// setComponentState is tried only when getState succeeded, after rewinding the stream that
		// getState left at its end.
		if (options.transferState && !self.controllerIsComponent)
		{
			IPtr<MemoryStream> stream = owned (new MemoryStream ());
			self.createGetState = self.componentPtr->getState (stream);
			if (self.createGetState == kResultOk)
			{
				stream->seek (0, IBStream::kIBSeekSet, nullptr);
				self.createSetComponentState = self.controllerPtr->setComponentState (stream);
			}
		}
	}
	return instance;
}

// stop runs before disconnect, and the controller is terminated before the component, so no
// message or handler call reaches an object that has already been terminated.
PluginInstance::~PluginInstance ()
{
	if (componentPtr)
		stop ();
	disconnect ();
	// For a single-component plug-in the handler stays set, because this object is also the
	// component being terminated.
	if (controllerPtr && !controllerIsComponent)
		controllerPtr->setComponentHandler (nullptr);
	if (controllerInitialized)
		controllerPtr->terminate ();
	if (componentInitialized)
		componentPtr->terminate ();
	// Raw views are cleared before their owners release, so no raw pointer outlives its object.
	controllerPtr = nullptr;
	processorPtr = nullptr;
	componentPtr = nullptr;
	controllerObject = nullptr;
	processorObject = nullptr;
	componentObject = nullptr;
	componentHandler = nullptr;
	hostContext.reset ();
}

void PluginInstance::disconnect ()
{
	if (componentPoint && relayToController)
		componentPoint->disconnect (relayToController);
	if (controllerPoint && relayToProcessor)
		controllerPoint->disconnect (relayToProcessor);
	if (relayToController)
		relayToController->detach ();
	if (relayToProcessor)
		relayToProcessor->detach ();
	relayToController = nullptr;
	relayToProcessor = nullptr;
	relayToControllerObject = nullptr;
	relayToProcessorObject = nullptr;
	componentPoint = nullptr;
	controllerPoint = nullptr;
	componentPointObject = nullptr;
	controllerPointObject = nullptr;
}

void PluginInstance::releaseController ()
{
	// There is nothing to release separately when controller and processor are one object.
	if (!controllerPtr || controllerIsComponent)
		return;
	disconnect ();
	controllerPtr->setComponentHandler (nullptr);
	if (controllerInitialized)
		controllerPtr->terminate ();
	controllerInitialized = false;
	controllerPtr = nullptr;
	controllerObject = nullptr;
}

void PluginInstance::releaseProcessor ()
{
	if (!componentPtr || controllerIsComponent)
		return;
	stop ();
	disconnect ();
	if (componentInitialized)
		componentPtr->terminate ();
	componentInitialized = false;
	processorPtr = nullptr;
	componentPtr = nullptr;
	processorObject = nullptr;
	componentObject = nullptr;
}

tresult PluginInstance::setBusArrangements (SpeakerArrangement input, SpeakerArrangement output)
{
	return processorPtr->setBusArrangements (&input, 1, &output, 1);
}

tresult PluginInstance::setupProcessing (double sampleRate, int32 sampleSize, int32 maxBlockSize, int32 processMode)
{
	ProcessSetup setup {processMode, sampleSize, maxBlockSize, sampleRate};
	return processorPtr->setupProcessing (setup);
}

tresult PluginInstance::setActive (bool state)
{
	// active changes only on success, so stop later deactivates only what really went active.
	const tresult result = componentPtr->setActive (state ? 1 : 0);
	if (result == kResultOk || result == kResultTrue)
		active = state;
	return result;
}

tresult PluginInstance::setProcessing (bool state)
{
	const tresult result = processorPtr->setProcessing (state ? 1 : 0);
	// kNotImplemented counts as taking effect, matching start, which treats it as success.
	if (result == kResultOk || result == kResultTrue || result == kNotImplemented)
		processing = state;
	return result;
}

tresult PluginInstance::start (const ProcessingSetup& setup)
{
	if (setup.arrangeBuses)
		setBusArrangements (setup.input, setup.output);
	tresult result = setupProcessing (setup.sampleRate, setup.sampleSize, setup.maxBlockSize, setup.processMode);
	if (result != kResultOk)
		return result;
	// Only the first audio bus of each direction is switched on, and only when that direction has
	// a bus.
	if (componentPtr->getBusCount (kAudio, kInput) > 0)
		componentPtr->activateBus (kAudio, kInput, 0, 1);
	if (componentPtr->getBusCount (kAudio, kOutput) > 0)
		componentPtr->activateBus (kAudio, kOutput, 0, 1);
	result = setActive (true);
	if (result != kResultOk)
		return result;
	result = setProcessing (true);
	// kNotImplemented is an allowed answer to setProcessing.
	return result == kNotImplemented ? kResultOk : result;
}

void PluginInstance::stop ()
{
	if (processing)
		setProcessing (false);
	processing = false;
	if (active)
		setActive (false);
	active = false;
}

SpeakerArrangement PluginInstance::busArrangement (BusDirection direction, int32 index)
{
	SpeakerArrangement arrangement = 0;
	// Any answer but kResultTrue yields 0, even when the plug-in wrote into arrangement.
	if (processorPtr->getBusArrangement (direction, index, arrangement) != kResultTrue)
		return 0;
	return arrangement;
}

std::string PluginInstance::busName (BusDirection direction, int32 index)
{
	BusInfo info {};
	if (componentPtr->getBusInfo (kAudio, direction, index, info) != kResultTrue)
		return {};
	return fromString128 (info.name);
}

tresult PluginInstance::getState (std::vector<char>& bytes)
{
	IPtr<MemoryStream> stream = owned (new MemoryStream ());
	const tresult result = componentPtr->getState (stream);
	// Copies whatever the plug-in wrote, even when getState fails, so bytes may hold partial data
	// alongside a failing result.
	bytes.assign (stream->getData (), stream->getData () + stream->getSize ());
	return result;
}

tresult PluginInstance::setState (const std::vector<char>& bytes)
{
	IPtr<MemoryStream> stream = streamWith (bytes);
	return componentPtr->setState (stream);
}

tresult PluginInstance::setComponentState (const std::vector<char>& bytes)
{
	// Without a controller the stream is never made; kNotInitialized tells the caller why.
	if (!controllerPtr)
		return kNotInitialized;
	IPtr<MemoryStream> stream = streamWith (bytes);
	return controllerPtr->setComponentState (stream);
}

tresult PluginInstance::transferState ()
{
	std::vector<char> bytes;
	// A failing getState stops here, so the controller never receives partial bytes.
	const tresult result = getState (bytes);
	if (result != kResultOk)
		return result;
	return setComponentState (bytes);
}

} // namespace Tamso::Host
