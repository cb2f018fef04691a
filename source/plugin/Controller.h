#pragma once
// Controller: the host's view of the plug-in's parameters. It registers them from the parameter
// table with their titles, value lists and flags, publishes the "Factory Preset" program list,
// keeps the values the host, the state and the editor set, pushes them into an open editor,
// applies factory presets on the controller side, turns the menu's reset request into the
// "Clear" message and creates the editor view. RavovUzirazared is the factory's controller class.
//
// Threads: the host's main (user-interface) thread. The processor reaches the controller only
// through its ControllerLink.

#include "editor/GUIEditor.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace Steinberg {
namespace Vst {

class ControllerLink;

class Controller : public EditControllerEx1
{
public:
	Controller ();
	~Controller () SMTG_OVERRIDE;

	//--- own virtual operations
	void PLUGIN_API editorDestroyed (EditorView* editor) SMTG_OVERRIDE;
	virtual void initializeHook1 () {}
	virtual void initializeHook2 () {}
	/** Makes the editor for the view name "editor" (remembered in `editor`), else null. It is
	    also the host's IEditController::createView (a GUIEditor is an IPlugView). */
	GUIEditor* PLUGIN_API createView (FIDString name) SMTG_OVERRIDE;

	//--- IPluginBase / IEditController
	tresult PLUGIN_API initialize (FUnknown* context) SMTG_OVERRIDE;
	tresult PLUGIN_API terminate () SMTG_OVERRIDE;
	tresult PLUGIN_API setComponentState (IBStream* state) SMTG_OVERRIDE;
	tresult PLUGIN_API setState (IBStream* state) SMTG_OVERRIDE { return kNotImplemented; }
	tresult PLUGIN_API getState (IBStream* state) SMTG_OVERRIDE { return kNotImplemented; }
	tresult PLUGIN_API setParamNormalized (ParamID tag, ParamValue value) SMTG_OVERRIDE;
	tresult PLUGIN_API getParameterInfo (int32 paramIndex, ParameterInfo& info) SMTG_OVERRIDE;
	tresult PLUGIN_API getParamStringByValue (ParamID tag, ParamValue valueNormalized, String128 string) SMTG_OVERRIDE;
	tresult PLUGIN_API getParamValueByString (ParamID tag, TChar* string, ParamValue& valueNormalized) SMTG_OVERRIDE;
	tresult PLUGIN_API getUnitInfo (int32 unitIndex, UnitInfo& info) SMTG_OVERRIDE;

	/** Gestures reach the host once per parameter: a gesture begun while one of the same id is
	    open (a preset applied while the user drags that parameter's knob) joins the open one. */
	tresult beginEdit (ParamID tag) SMTG_OVERRIDE;
	tresult endEdit (ParamID tag) SMTG_OVERRIDE;

	/** Loads factory preset n (1..7) into the controller and reports each value to the host. */
	void applyFactoryPreset (int32 n);
	/** A menu setting (id 43..49) the user chose in the editor: set here, sent to the processor
	    (the "Setting" message) and reported to the host in one gesture. Hosts that list only
	    automatable parameters drop the report; the processor and its state learn the setting
	    anyway. */
	void chooseSetting (ParamID id, ParamValue normalized);
	/** True exactly for the view name "editor". */
	static bool isEditorViewName (const char* name);

	/** The processor's words are going away (the processor is being destroyed). */
	void forgetProcessor (const int32* busFlags, const int32* status);

	ControllerLink* link () const { return controllerLink; }

	int32* processorBusFlags = nullptr;
	int32* processorStatus = nullptr;
	GUIEditor* editor = nullptr;

	OBJ_METHODS (Controller, EditControllerEx1)
	REFCOUNT_METHODS (EditControllerEx1)

protected:
	void registerGuiParameters ();
	void sendAddress ();
	void sendClear ();
	void sendSetting (ParamID id, ParamValue normalized);

	ControllerLink* controllerLink;
	/** Gestures open per parameter id (ids 0..49). */
	int32 openGestures[kNumParams] {};
};

class RavovUzirazared : public Controller
{
public:
	static FUnknown* createInstance (void* context);
	GUIEditor* PLUGIN_API createView (FIDString name) SMTG_OVERRIDE;
};

} // namespace Vst
} // namespace Steinberg
