// The module's class factory: the processor (index 0) and its edit controller (index 1).

#include "plugin/Controller.h"
#include "plugin/PluginIds.h"
#include "plugin/Processor.h"

#include "moduleinit.h"
#include "pluginfactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <mutex>

using namespace Steinberg;
using namespace Steinberg::Vst;

// Builds the module's single factory on first use. A later call that finds it already built adds a
// reference before returning it, so each returned pointer stands for one reference the caller
// owns.
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory ()
{
	static std::mutex factoryMutex;
	// The lock turns the check and the creation into one step. Concurrent first calls therefore
	// build only one factory and store it once in gPluginFactory.
	std::lock_guard<std::mutex> lock (factoryMutex);
	if (gPluginFactory)
	{
		gPluginFactory->addRef ();
		return gPluginFactory;
	}
	try
	{
		static const PFactoryInfo factoryInfo (kVendorName, kVendorUrl, kVendorEmail, PFactoryInfo::kUnicode);
		// Built once; they live until the module is unloaded.
		static const PClassInfo2 processorClass (kProcessorUID.toTUID (), PClassInfo::kManyInstances,
		                                         kVstAudioEffectClass, kPluginName, Vst::kDistributable,
		                                         kPluginCategory, nullptr, kPluginVersion, kPluginSdkVersion);
		static const PClassInfo2 controllerClass (kControllerUID.toTUID (), PClassInfo::kManyInstances,
		                                          kVstComponentControllerClass, kControllerName, 0, "", nullptr,
		                                          kPluginVersion, kPluginSdkVersion);
		auto* factory = new CPluginFactory (factoryInfo);
		// Registration order sets the class indices: the processor is registered first, then the
		// controller.
		factory->registerClass (&processorClass, Processor::createInstance);
		factory->registerClass (&controllerClass, RavovUzirazared::createInstance);
		gPluginFactory = factory;
		return factory;
	}
	catch (...)
	{
		// An exception anywhere above, such as a failed allocation, leaves gPluginFactory unset. A
		// later call then tries to build the factory again.
		return nullptr;
	}
}
