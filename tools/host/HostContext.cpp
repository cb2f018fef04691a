/*
 * Answers the plug-in's host-context calls: getName writes the host name into the caller's
 * String128, and createInstance defers to the SDK's HostApplication unless creation is switched
 * off, counting each IMessage it makes.
 */
#include "HostContext.h"

#include "Ids.h"
#include "Text.h"

#include "pluginterfaces/vst/ivstmessage.h"

using namespace Steinberg;

namespace Tamso::Host {

HostContext::HostContext (std::string name) : hostName (std::move (name))
{
}

tresult PLUGIN_API HostContext::getName (Vst::String128 name)
{
	if (!name)
		return kInvalidArgument;
	toString128 (hostName, name);
	return kResultTrue;
}

tresult PLUGIN_API HostContext::createInstance (TUID cid, TUID _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	*obj = nullptr;
	// When creation is switched off the SDK is never asked, so *obj stays null and the result is
	// kResultFalse.
	if (!cid || !_iid || !canCreate.load ())
		return kResultFalse;
	const tresult result = HostApplication::createInstance (cid, _iid, obj);
	if (result == kResultTrue && sameId (cid, Vst::IMessage::iid))
		++messages;
	return result;
}

} // namespace Tamso::Host
