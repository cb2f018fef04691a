#include "plugin/Controller.h"

namespace Steinberg {
namespace Vst {

tresult PLUGIN_API Controller::initialize (FUnknown* context)
{
	if (EditControllerEx1::initialize (context) != kResultOk)
		return kResultFalse;
	return kResultOk;
}

FUnknown* RavovUzirazared::createInstance (void* /*context*/)
{
	return static_cast<IEditController*> (new RavovUzirazared ());
}

} // namespace Vst
} // namespace Steinberg
