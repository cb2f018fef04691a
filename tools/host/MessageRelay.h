#pragma once
// MessageRelay: one direction of the host's connection between processor and controller. Like
// the connection proxies of real hosts it stands between the two IConnectionPoint objects:
// each side is connected to a relay, which records every message and hands it to the other
// side. The recorded messages stay alive so that tests can read their attributes.

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Tamso::Host {

class MessageRelay : public Steinberg::Vst::IConnectionPoint
{
public:
	/** destination receives the messages (it is not connected to anything by the relay). */
	explicit MessageRelay (Steinberg::Vst::IConnectionPoint* destination);
	virtual ~MessageRelay () = default;

	/** Ids of the messages seen so far, in order. */
	std::vector<std::string> messageIds () const;
	/** The messages seen so far (each holds its attributes). */
	std::vector<Steinberg::IPtr<Steinberg::Vst::IMessage>> messages () const;
	size_t count (const std::string& id) const;
	void clear ();

	/** false: record messages but do not deliver them (a host that drops the link). */
	void setForwarding (bool state) { forwarding = state; }
	/** Forget the destination (called by the host before it releases the receiver). */
	void detach ();

	//--- IConnectionPoint
	Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) SMTG_OVERRIDE;

	//--- FUnknown
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID _iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE;

private:
	mutable std::mutex mutex;
	Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> target;
	std::vector<Steinberg::IPtr<Steinberg::Vst::IMessage>> seen;
	std::atomic<bool> forwarding {true};
	std::atomic<Steinberg::uint32> refCount {1};
};

} // namespace Tamso::Host
