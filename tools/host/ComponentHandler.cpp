/*
 * Records every handler call a plug-in makes, in order, into storage reserved by the constructor,
 * and can queue performEdit values for delivery into a ParameterChanges. One mutex guards the
 * record, the forwarding mode and the queue, so readers get consistent copies while the plug-in
 * calls from other threads. Only the four IComponentHandler methods return the result set by
 * setResult; the others give fixed answers.
 */
#include "ComponentHandler.h"

#include "Ids.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tamso::Host {

ComponentHandler::ComponentHandler (size_t capacity)
{
	storage.reserve (capacity);
}

tresult ComponentHandler::record (const HandlerCall& call)
{
	std::lock_guard<std::mutex> lock (mutex);
	// Pushing only below the reserved capacity means push_back never reallocates; a call that
	// finds storage full is counted as dropped instead.
	if (storage.size () < storage.capacity ())
		storage.push_back (call);
	else
		++droppedCalls;
	return result.load ();
}

std::vector<HandlerCall> ComponentHandler::calls () const
{
	std::lock_guard<std::mutex> lock (mutex);
	// A copy, so the caller can read it while further calls are recorded.
	return storage;
}

std::vector<HandlerCall> ComponentHandler::calls (HandlerCall::Kind kind) const
{
	std::lock_guard<std::mutex> lock (mutex);
	std::vector<HandlerCall> out;
	for (const HandlerCall& call : storage)
		if (call.kind == kind)
			out.push_back (call);
	return out;
}

size_t ComponentHandler::count (HandlerCall::Kind kind) const
{
	std::lock_guard<std::mutex> lock (mutex);
	size_t n = 0;
	for (const HandlerCall& call : storage)
		n += call.kind == kind ? 1 : 0;
	return n;
}

int32 ComponentHandler::restartFlags () const
{
	std::lock_guard<std::mutex> lock (mutex);
	int32 flags = 0;
	for (const HandlerCall& call : storage)
		if (call.kind == HandlerCall::RestartComponent)
			flags |= call.flags;
	return flags;
}

void ComponentHandler::clear ()
{
	std::lock_guard<std::mutex> lock (mutex);
	storage.clear (); // keeps the capacity
	droppedCalls = 0;
}

tresult PLUGIN_API ComponentHandler::beginEdit (ParamID id)
{
	return record ({HandlerCall::BeginEdit, id, 0, 0});
}

tresult PLUGIN_API ComponentHandler::performEdit (ParamID id, ParamValue valueNormalized)
{
	{
		std::lock_guard<std::mutex> lock (mutex);
		// The edit is queued before the call is recorded; in Listed mode an id missing from
		// forwardedIds is recorded but never queued.
		if (forwarding == Forwarding::All || (forwarding == Forwarding::Listed && forwardedIds.count (id)))
			edits.push_back ({id, valueNormalized});
	}
	return record ({HandlerCall::PerformEdit, id, valueNormalized, 0});
}

void ComponentHandler::forwardAllEdits ()
{
	std::lock_guard<std::mutex> lock (mutex);
	forwarding = Forwarding::All;
	forwardedIds.clear ();
}

void ComponentHandler::forwardEdits (const std::set<ParamID>& ids)
{
	std::lock_guard<std::mutex> lock (mutex);
	forwarding = Forwarding::Listed;
	// Edits already queued stay queued; only forwardNoEdits discards them.
	forwardedIds = ids;
}

void ComponentHandler::forwardNoEdits ()
{
	std::lock_guard<std::mutex> lock (mutex);
	forwarding = Forwarding::None;
	forwardedIds.clear ();
	edits.clear ();
}

size_t ComponentHandler::deliverEdits (ParameterChanges& changes)
{
	std::lock_guard<std::mutex> lock (mutex);
	size_t moved = 0;
	// Stops at the first edit that changes.add refuses: with room for 2 of 5 queued edits, 2 are
	// moved and the other 3 stay first in line, in order.
	while (moved < edits.size () && changes.add (edits[moved].id, edits[moved].value))
		++moved;
	edits.erase (edits.begin (), edits.begin () + static_cast<long> (moved));
	return moved;
}

size_t ComponentHandler::pendingEdits () const
{
	std::lock_guard<std::mutex> lock (mutex);
	return edits.size ();
}

tresult PLUGIN_API ComponentHandler::endEdit (ParamID id)
{
	return record ({HandlerCall::EndEdit, id, 0, 0});
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
	return record ({HandlerCall::RestartComponent, 0, 0, flags});
}

tresult PLUGIN_API ComponentHandler::setDirty (TBool state)
{
	// The record's result is ignored: setDirty always answers kResultOk.
	record ({HandlerCall::SetDirty, 0, 0, state ? 1 : 0});
	return kResultOk;
}

tresult PLUGIN_API ComponentHandler::requestOpenEditor (FIDString /*name*/)
{
	record ({HandlerCall::RequestOpenEditor, 0, 0, 0});
	return kResultFalse; // this host has no windows
}

tresult PLUGIN_API ComponentHandler::startGroupEdit ()
{
	record ({HandlerCall::StartGroupEdit, 0, 0, 0});
	return kResultOk;
}

tresult PLUGIN_API ComponentHandler::finishGroupEdit ()
{
	record ({HandlerCall::FinishGroupEdit, 0, 0, 0});
	return kResultOk;
}

tresult PLUGIN_API ComponentHandler::notifyUnitSelection (UnitID unitId)
{
	// The unit id goes into the id field; notifyProgramListChange below puts the program index
	// into value.
	record ({HandlerCall::UnitSelection, static_cast<ParamID> (unitId), 0, 0});
	return kResultOk;
}

tresult PLUGIN_API ComponentHandler::notifyProgramListChange (ProgramListID listId, int32 programIndex)
{
	record ({HandlerCall::ProgramListChange, static_cast<ParamID> (listId), static_cast<ParamValue> (programIndex), 0});
	return kResultOk;
}

tresult PLUGIN_API ComponentHandler::queryInterface (const TUID _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	// FUnknown is answered with the IComponentHandler base, so one pointer stands for the object
	// whichever of the two was asked.
	if (sameId (_iid, IComponentHandler::iid) || sameId (_iid, FUnknown::iid))
		*obj = static_cast<IComponentHandler*> (this);
	else if (sameId (_iid, IComponentHandler2::iid))
		*obj = static_cast<IComponentHandler2*> (this);
	else if (sameId (_iid, IUnitHandler::iid))
		*obj = static_cast<IUnitHandler*> (this);
	else
	{
		*obj = nullptr;
		return kNoInterface;
	}
	addRef ();
	return kResultOk;
}

uint32 PLUGIN_API ComponentHandler::addRef ()
{
	return ++refCount;
}

uint32 PLUGIN_API ComponentHandler::release ()
{
	const uint32 left = --refCount;
	// The object deletes itself when the last reference goes; refCount starts at 1 for the
	// creator.
	if (left == 0)
		delete this;
	return left;
}

} // namespace Tamso::Host
