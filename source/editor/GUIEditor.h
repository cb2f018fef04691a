#pragma once
// GUIEditor: the editor view the controller creates for the view name "editor". The controller
// and the processor reach the open editor only through the operations below.
//
// Threads: the host's user-interface thread.

#include "plugin/ParamIds.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace Steinberg {
namespace Vst {

class Controller;

class GUIEditor : public EditorView
{
public:
	/** busFlags / status: the processor's words as the controller knows them (may be null). */
	GUIEditor (Controller* controller, int32* busFlags, int32* status);

	/** True while the editor is attached to a host window (it has a frame). */
	virtual bool isOpen () const { return open; }

	/** True when the editor shows a control for parameter id (0..42). */
	virtual bool hasControl (ParamID id) const { return false; }
	/** Sets a control's value the way the controller pushes values: hide, set, show, mark dirty. */
	virtual void setControlValue (ParamID id, float value) {}
	/** Refreshes the value text shown next to the control of id. */
	virtual void updateParamDisplay (ParamID id) {}

	/** Rebuilds the input-source control after the buses changed. */
	virtual void removeBusDependentControls () {}
	virtual void createBusDependentControls () {}
	/** Rebuilds the status message view from the processor's status word. */
	virtual void updateMessage () {}

	//--- IPlugView: no embeddable window type is offered yet, so hosts show their own controls.
	tresult PLUGIN_API isPlatformTypeSupported (FIDString type) SMTG_OVERRIDE { return kResultFalse; }

	int32* busFlags;
	int32* status;

protected:
	bool open = false;
};

} // namespace Vst
} // namespace Steinberg
