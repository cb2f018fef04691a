#pragma once
// ComponentHandler: the host's IComponentHandler (with IComponentHandler2 and IUnitHandler),
// which records every call in order. Plug-ins call restartComponent from their audio thread
// too, so recording takes a lock and writes into storage reserved up front: a call made during
// process never allocates in the host either (calls beyond the capacity are counted as dropped).
//
// Like a host it can pass the edits it hears on to the processor: every performEdit of a
// forwarded id waits until the test delivers it as the next block's parameter changes. Hosts
// differ in what they forward: some everything, some (Ardour) only the parameters in their own
// control list, and this handler can play either (or forward nothing, the default).

#include "ParameterChanges.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <vector>

namespace Tamso::Host {

struct HandlerCall
{
	enum Kind
	{
		BeginEdit,
		PerformEdit,
		EndEdit,
		RestartComponent,
		SetDirty,
		RequestOpenEditor,
		StartGroupEdit,
		FinishGroupEdit,
		UnitSelection,
		ProgramListChange,
	};
	Kind kind;
	Steinberg::Vst::ParamID id = 0;    // edits; unit or program-list id
	Steinberg::Vst::ParamValue value = 0; // performEdit's value; program index
	Steinberg::int32 flags = 0;        // restartComponent's flags; setDirty's state
};

class ComponentHandler : public Steinberg::Vst::IComponentHandler,
                         public Steinberg::Vst::IComponentHandler2,
                         public Steinberg::Vst::IUnitHandler
{
public:
	explicit ComponentHandler (size_t capacity = 16384);
	virtual ~ComponentHandler () = default;

	/** A copy of the calls recorded so far, in order. */
	std::vector<HandlerCall> calls () const;
	/** Only the calls of one kind. */
	std::vector<HandlerCall> calls (HandlerCall::Kind kind) const;
	size_t count (HandlerCall::Kind kind) const;
	/** The flags of every restartComponent call, or-ed together. */
	Steinberg::int32 restartFlags () const;
	/** Calls that found the storage full. */
	size_t dropped () const { return droppedCalls.load (); }
	void clear ();

	/** The result every IComponentHandler call returns (kResultOk by default). */
	void setResult (Steinberg::tresult r) { result = r; }

	/** Pass on every performEdit to the processor. */
	void forwardAllEdits ();
	/** Pass on performEdits of these ids only; the others are dropped (Ardour's behaviour with
	    the ids of its control list). */
	void forwardEdits (const std::set<Steinberg::Vst::ParamID>& ids);
	/** Pass on nothing (the default). */
	void forwardNoEdits ();
	/** Moves the forwarded edits heard since the last delivery into changes, in order; returns
	    how many were moved (edits that do not fit stay for the next delivery). */
	size_t deliverEdits (ParameterChanges& changes);
	/** Forwarded edits not yet delivered. */
	size_t pendingEdits () const;

	//--- IComponentHandler
	Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) SMTG_OVERRIDE;

	//--- IComponentHandler2
	Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool state) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString name) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API startGroupEdit () SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API finishGroupEdit () SMTG_OVERRIDE;

	//--- IUnitHandler
	Steinberg::tresult PLUGIN_API notifyUnitSelection (Steinberg::Vst::UnitID unitId) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API notifyProgramListChange (Steinberg::Vst::ProgramListID listId,
	                                                       Steinberg::int32 programIndex) SMTG_OVERRIDE;

	//--- FUnknown
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID _iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE;

private:
	Steinberg::tresult record (const HandlerCall& call);

	struct Edit
	{
		Steinberg::Vst::ParamID id;
		Steinberg::Vst::ParamValue value;
	};
	enum class Forwarding
	{
		None,
		All,
		Listed,
	};

	mutable std::mutex mutex;
	std::vector<HandlerCall> storage; // reserved once; never grows past its capacity
	Forwarding forwarding = Forwarding::None;
	std::set<Steinberg::Vst::ParamID> forwardedIds;
	std::vector<Edit> edits; // forwarded, not yet delivered
	std::atomic<size_t> droppedCalls {0};
	std::atomic<Steinberg::tresult> result {Steinberg::kResultOk};
	std::atomic<Steinberg::uint32> refCount {1};
};

} // namespace Tamso::Host
