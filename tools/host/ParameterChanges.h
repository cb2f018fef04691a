#pragma once
// ParameterChanges and ParamValueQueue: the host's parameter changes of one block. All storage
// is reserved when the object is made (a number of queues, a number of points per queue), so
// filling, clearing and handing them to process never allocate. Owned by the host, not
// reference counted: a plug-in must not keep them beyond the process call.

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <vector>

namespace Tamso::Host {

class ParamValueQueue : public Steinberg::Vst::IParamValueQueue
{
public:
	explicit ParamValueQueue (Steinberg::int32 capacity = 16);
	virtual ~ParamValueQueue () = default;

	void reset (Steinberg::Vst::ParamID id);
	Steinberg::int32 capacity () const { return static_cast<Steinberg::int32> (points.size ()); }

	//--- IParamValueQueue
	Steinberg::Vst::ParamID PLUGIN_API getParameterId () SMTG_OVERRIDE { return paramId; }
	Steinberg::int32 PLUGIN_API getPointCount () SMTG_OVERRIDE { return count; }
	Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
	                                        Steinberg::Vst::ParamValue& value) SMTG_OVERRIDE;
	/** Appends a point; kResultFalse when the queue is full or the offset goes backwards. */
	Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
	                                        Steinberg::int32& index) SMTG_OVERRIDE;

	//--- FUnknown (not counted)
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID _iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return 1; }
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE { return 1; }

private:
	struct Point
	{
		Steinberg::int32 offset;
		Steinberg::Vst::ParamValue value;
	};
	Steinberg::Vst::ParamID paramId = 0;
	Steinberg::int32 count = 0;
	std::vector<Point> points;
};

class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
	explicit ParameterChanges (Steinberg::int32 maxQueues = 64, Steinberg::int32 pointsPerQueue = 16);
	virtual ~ParameterChanges () = default;
	ParameterChanges (const ParameterChanges&) = delete;
	ParameterChanges& operator= (const ParameterChanges&) = delete;

	/** Empties every queue (keeps the storage). */
	void clear () { used = 0; }
	/** Appends a point to id's queue, opening the queue when id has none yet. False when full. */
	bool add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 sampleOffset = 0);
	/** The queue of id, or null. */
	ParamValueQueue* find (Steinberg::Vst::ParamID id);
	/** The last value given for id (the value a block-accurate plug-in applies), if any. */
	bool lastValue (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue& value);

	//--- IParameterChanges
	Steinberg::int32 PLUGIN_API getParameterCount () SMTG_OVERRIDE { return used; }
	Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) SMTG_OVERRIDE;
	Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
	                                                               Steinberg::int32& index) SMTG_OVERRIDE;

	//--- FUnknown (not counted)
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID _iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return 1; }
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE { return 1; }

private:
	std::vector<ParamValueQueue> queues;
	Steinberg::int32 used = 0;
};

} // namespace Tamso::Host
