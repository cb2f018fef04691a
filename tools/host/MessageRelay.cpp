/*
 * Records and forwards messages for one direction of the processor–controller link. notify appends
 * each non-null message to a shared list under the mutex. Then, outside the lock, it passes the
 * message on unless forwarding is off or detach has cleared the target. The query methods copy the
 * list under the same mutex, and the relay deletes itself when its last reference is released.
 */
#include "MessageRelay.h"

#include "Ids.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tamso::Host {

MessageRelay::MessageRelay (IConnectionPoint* destination) : target (destination)
{
}

std::vector<std::string> MessageRelay::messageIds () const
{
	std::lock_guard<std::mutex> lock (mutex);
	std::vector<std::string> ids;
	for (const auto& message : seen)
	{
		const char* id = message->getMessageID ();
		ids.emplace_back (id ? id : "");
	}
	return ids;
}

std::vector<IPtr<IMessage>> MessageRelay::messages () const
{
	std::lock_guard<std::mutex> lock (mutex);
	return seen;
}

size_t MessageRelay::count (const std::string& id) const
{
	size_t n = 0;
	// messageIds takes a snapshot under the lock, so the counting itself runs unlocked.
	for (const std::string& seenId : messageIds ())
		n += seenId == id ? 1 : 0;
	return n;
}

void MessageRelay::clear ()
{
	std::lock_guard<std::mutex> lock (mutex);
	seen.clear ();
}

void MessageRelay::detach ()
{
	// The old target is released only after the lock is dropped, so whatever the destination's
	// release does runs without the relay's mutex held.
	IPtr<IConnectionPoint> old;
	{
		std::lock_guard<std::mutex> lock (mutex);
		old = target;
		target = nullptr;
	}
}

tresult PLUGIN_API MessageRelay::connect (IConnectionPoint* other)
{
	return kResultOk; // the host wires the relay; a plug-in has no reason to call this
}

tresult PLUGIN_API MessageRelay::disconnect (IConnectionPoint* other)
{
	return kResultOk;
}

tresult PLUGIN_API MessageRelay::notify (IMessage* message)
{
	if (!message)
		return kInvalidArgument;
	IPtr<IConnectionPoint> destination;
	{
		std::lock_guard<std::mutex> lock (mutex);
		seen.emplace_back (message); // shares the message: its attributes stay readable
		destination = target;
	}
	// The message is already recorded here, so tests see it even when it is not delivered.
	if (!forwarding.load () || !destination)
		return kResultFalse;
	return destination->notify (message);
}

tresult PLUGIN_API MessageRelay::queryInterface (const TUID _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	if (sameId (_iid, IConnectionPoint::iid) || sameId (_iid, FUnknown::iid))
	{
		*obj = static_cast<IConnectionPoint*> (this);
		addRef ();
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

uint32 PLUGIN_API MessageRelay::addRef ()
{
	return ++refCount;
}

uint32 PLUGIN_API MessageRelay::release ()
{
	const uint32 left = --refCount;
	if (left == 0)
		delete this;
	return left;
}

} // namespace Tamso::Host
