#pragma once
// HostContext: the host context handed to initialize. It is the SDK's HostApplication (which
// makes the IMessage and IAttributeList objects that plug-ins allocate) under this host's name,
// and it counts the messages it has made so that tests can see whether a plug-in asked for one.
//
// Not reference counted (like the SDK's HostApplication): the owner keeps it alive until every
// component that received it has been terminated.

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <atomic>
#include <string>

namespace Tamso::Host {

class HostContext : public Steinberg::Vst::HostApplication
{
public:
	explicit HostContext (std::string name = "Tamso Test Host");

	Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID _iid, void** obj) SMTG_OVERRIDE;

	/** A host that offers no objects: createInstance fails (for plug-ins' no-message paths). */
	void setCanCreateObjects (bool state) { canCreate = state; }
	/** Messages made through createInstance so far. */
	int messagesCreated () const { return messages.load (); }

private:
	std::string hostName;
	std::atomic<bool> canCreate {true};
	std::atomic<int> messages {0};
};

} // namespace Tamso::Host
