/*
 * Fixed-size parameter-change storage handed to a plug-in's process call. ParameterChanges makes
 * its queues up front and counts how many are in use. addParameterData resets and hands out the
 * next unused queue, and clear only sets that count to zero. Each ParamValueQueue likewise fills a
 * preallocated point array, so nothing here allocates after construction, and neither class counts
 * references.
 */
#include "ParameterChanges.h"

#include "Ids.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tamso::Host {

//------------------------------------------------------------------------------------------------
ParamValueQueue::ParamValueQueue (int32 capacity) : points (static_cast<size_t> (std::max<int32> (1, capacity)))
{
}

void ParamValueQueue::reset (ParamID id)
{
	// Only the count is reset; old points stay in storage, but getPoint cannot reach them.
	paramId = id;
	count = 0;
}

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, ParamValue& value)
{
	if (index < 0 || index >= count)
		return kResultFalse;
	sampleOffset = points[static_cast<size_t> (index)].offset;
	value = points[static_cast<size_t> (index)].value;
	return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, ParamValue value, int32& index)
{
	// A negative offset or a full queue is refused; capacity is at least 1 because the constructor
	// clamps it.
	if (count >= capacity () || sampleOffset < 0)
		return kResultFalse;
	// Offsets must not go backwards: after points at 0 and 10, a point at 5 is refused while
	// another at 10 is taken.
	if (count > 0 && sampleOffset < points[static_cast<size_t> (count - 1)].offset)
		return kResultFalse;
	points[static_cast<size_t> (count)] = {sampleOffset, value};
	index = count++;
	return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::queryInterface (const TUID _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	if (sameId (_iid, IParamValueQueue::iid) || sameId (_iid, FUnknown::iid))
	{
		*obj = static_cast<IParamValueQueue*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

//------------------------------------------------------------------------------------------------
ParameterChanges::ParameterChanges (int32 maxQueues, int32 pointsPerQueue)
{
	queues.reserve (static_cast<size_t> (std::max<int32> (1, maxQueues)));
	// At least one queue is made, even for a maxQueues of zero or less.
	for (int32 i = 0; i < std::max<int32> (1, maxQueues); ++i)
		queues.emplace_back (pointsPerQueue);
}

ParamValueQueue* ParameterChanges::find (ParamID id)
{
	// Only the queues in use are searched, so queues left over from before clear are never
	// matched.
	for (int32 i = 0; i < used; ++i)
		if (queues[static_cast<size_t> (i)].getParameterId () == id)
			return &queues[static_cast<size_t> (i)];
	return nullptr;
}

bool ParameterChanges::add (ParamID id, ParamValue value, int32 sampleOffset)
{
	ParamValueQueue* queue = find (id);
	if (!queue)
	{
		int32 index = 0;
		// addParameterData returns either null or an element of queues, so this downcast reaches a
		// real ParamValueQueue; null means every queue is taken.
		queue = static_cast<ParamValueQueue*> (addParameterData (id, index));
		if (!queue)
			return false;
	}
	int32 pointIndex = 0;
	return queue->addPoint (sampleOffset, value, pointIndex) == kResultTrue;
}

bool ParameterChanges::lastValue (ParamID id, ParamValue& value)
{
	ParamValueQueue* queue = find (id);
	if (!queue || queue->getPointCount () == 0)
		return false;
	int32 offset = 0;
	return queue->getPoint (queue->getPointCount () - 1, offset, value) == kResultTrue;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
	if (index < 0 || index >= used)
		return nullptr;
	return &queues[static_cast<size_t> (index)];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const ParamID& id, int32& index)
{
	if (ParamValueQueue* existing = find (id))
	{
		// The pointer difference gives the queue's position, which is also its index for
		// getParameterData.
		index = static_cast<int32> (existing - queues.data ());
		return existing;
	}
	if (used >= static_cast<int32> (queues.size ()))
		return nullptr;
	index = used;
	ParamValueQueue& queue = queues[static_cast<size_t> (used++)];
	queue.reset (id);
	return &queue;
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	if (sameId (_iid, IParameterChanges::iid) || sameId (_iid, FUnknown::iid))
	{
		*obj = static_cast<IParameterChanges*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

} // namespace Tamso::Host
