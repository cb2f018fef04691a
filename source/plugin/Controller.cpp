/*
 * Registers the effect's parameters, the settings parameters and the factory program list, and
 * passes value changes between the host, the processor and an open editor. setParamNormalized is
 * the one entry point for value changes. It handles the reset and preset ids, stores the value,
 * and then pushes it into the editor's control under EditorLock. The processor reaches this
 * controller through controllerLink, and its bus flags and status word are held as pointers until
 * forgetProcessor clears them. Messages to the processor ("Address", "Clear", "Setting") carry
 * this controller's address, the reset request and chosen settings. RavovUzirazared is the variant
 * whose view is the RirirADUVezazo editor.
 */
#include "plugin/Controller.h"

#include "editor/EditorTexts.h"
#include "editor/GUIEditor.h"
#include "editor/RirirADUVezazo.h"
#include "plugin/DecimalRangeParameter.h"
#include "viewkit/lib/controls/ccontrol.h"
#include "plugin/ControllerLink.h"
#include "plugin/InitialValues.h"
#include "plugin/ListParameter.h"
#include "plugin/ParamIds.h"
#include "plugin/PluginState.h"
#include "plugin/ValueLists.h"

#include "base/source/fstring.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Steinberg {
namespace Vst {

Controller::Controller () : controllerLink (ControllerLink::create (this))
{
}

Controller::~Controller ()
{
	// The link is detached first, so the processor can no longer reach this controller, and only
	// then forgotten and released.
	controllerLink->detach ();
	controllerLink->forget ();
	controllerLink->release ();
}

tresult PLUGIN_API Controller::initialize (FUnknown* context)
{
	if (EditControllerEx1::initialize (context) != kResultOk)
		return kResultFalse;
	controllerLink->attach (this);
	setKnobMode (kLinearMode);

	// Every parameter starts at the value a new processor plays: hosts such as Ardour show a new
	// controller's values without loading the processor's state into it first.
	for (ParamID id = 0; id <= static_cast<ParamID> (kParamCustomDefault); ++id)
	{
		const ParamDef& d = ParamDefTable[id];
		// Unavailable ids are never registered. applyFactoryPreset later skips them because
		// getParameterObject finds nothing.
		if (d.notAvailable)
			continue;
		const UString128 title (d.title.c_str ());
		const UString128 units (d.units.c_str ());
		switch (d.kind)
		{
			case List:
			{
				auto* p = new ListParameter (title, id, ParameterInfo::kCanAutomate | ParameterInfo::kIsList, kRootUnitId);
				if (const ValueList* list = ValueListTable (id))
					p->appendItems (*list, d.stepCount + 1);
				p->setDefaultItem (initialPlainValue (id));
				parameters.addParameter (p);
				break;
			}
			case Toggle:
				parameters.addParameter (title, units, d.stepCount, initialPlainValue (id),
				                         ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, id, kRootUnitId);
				break;
			case Range:
			{
				auto* p = new DecimalRangeParameter (title, id, units, d.minValue, d.maxValue, initialPlainValue (id),
				                                     ParameterInfo::kCanAutomate, kRootUnitId);
				p->setPrecision (2);
				parameters.addParameter (p);
				break;
			}
			case Program:
			{
				auto* list = new ProgramList (title, kPresetParamID, kRootUnitId);
				for (const char* name : FactoryPresetNames)
					list->addProgram (UString128 (name));
				for (int32 i = kNumFactoryPresets; i < kNumPrograms; ++i)
					list->addProgram (UString128 ("Empty"));
				addProgramList (list);
				// Hosts find a unit's programs through its program list id.
				addUnit (new Unit (UString128 ("Root"), kRootUnitId, kNoParentUnitId, kPresetParamID));
				Parameter* programChange = list->getParameter ();
				// The program-change parameter is kept but not offered for automation.
				programChange->getInfo ().flags &= ~ParameterInfo::kCanAutomate;
				parameters.addParameter (programChange);
				break;
			}
			default: break;
		}
	}

	initializeHook1 ();
	initializeHook2 ();
	registerGuiParameters ();
	return kResultOk;
}

void Controller::registerGuiParameters ()
{
	for (ParamID id = kParamLanguage; id <= static_cast<ParamID> (kParamCyclicClearCaches); ++id)
	{
		// Titles are taken at index 1 + offset from the first settings id, always in English.
		const UString128 title (MenuTitles[1 + id - kParamLanguage][English]);
		const GuiSettingList* setting = GuiSettingLists (id);
		if (setting && setting->list)
		{
			auto* p = new ListParameter (title, id, ParameterInfo::kIsList, kRootUnitId);
			p->appendItems (*setting->list, setting->count);
			p->setDefaultItem (initialPlainValue (id));
			parameters.addParameter (p);
		}
		else
			parameters.addParameter (title, nullptr, 1, initialPlainValue (id), 0, id, kRootUnitId);
	}
}

tresult PLUGIN_API Controller::terminate ()
{
	// The processor must not call into a controller that is shutting down.
	controllerLink->detach ();
	return EditControllerEx1::terminate ();
}

void Controller::forgetProcessor (const int32* busFlags, const int32* status)
{
	EditorLock lock;
	// Only pointers that still equal the given ones are cleared, so words that a newer processor
	// has already handed over stay in place.
	if (processorBusFlags == busFlags)
		processorBusFlags = nullptr;
	if (processorStatus == status)
		processorStatus = nullptr;
	if (editor)
	{
		if (editor->busFlags == busFlags)
			editor->busFlags = nullptr;
		if (editor->status == status)
			editor->status = nullptr;
	}
}

void Controller::sendAddress ()
{
	IMessage* message = allocateMessage ();
	if (!message)
		return;
	message->setMessageID ("Address");
	if (IAttributeList* attributes = message->getAttributes ())
		attributes->setInt ("Controller", static_cast<int64> (reinterpret_cast<intptr_t> (this)));
	sendMessage (message);
	message->release ();
}

void Controller::sendClear ()
{
	IMessage* message = allocateMessage ();
	if (!message)
		return;
	message->setMessageID ("Clear");
	sendMessage (message);
	message->release ();
}

void Controller::sendSetting (ParamID id, ParamValue normalized)
{
	IMessage* message = allocateMessage ();
	if (!message)
		return;
	message->setMessageID ("Setting");
	if (IAttributeList* attributes = message->getAttributes ())
	{
		attributes->setInt ("Id", static_cast<int64> (id));
		attributes->setFloat ("Value", normalized);
	}
	sendMessage (message);
	message->release ();
}

void Controller::chooseSetting (ParamID id, ParamValue normalized)
{
	// Only the settings ids from language to cyclic clear caches are accepted; any other id is
	// ignored.
	if (id < static_cast<ParamID> (kParamLanguage) || id > static_cast<ParamID> (kParamCyclicClearCaches))
		return;
	if (setParamNormalized (id, normalized) != kResultOk)
		return;
	// The value read back after storing it, not the value passed in, is what the processor and the
	// host receive.
	const ParamValue value = getParamNormalized (id);
	sendSetting (id, value);
	beginEdit (id);
	performEdit (id, value);
	endEdit (id);
}

tresult PLUGIN_API Controller::setComponentState (IBStream* state)
{
	// While no bus flags are known, each state load asks the processor again by sending the
	// address.
	if (!processorBusFlags)
		sendAddress ();
	if (!state)
		return kResultFalse;
	int64 position = 0;
	if (state->seek (PluginState::kFirstValueOffset, IBStream::kIBSeekSet, &position) != kResultOk)
		return kResultFalse;
	double value = 0;
	if (!PluginState::readValue (state, value))
		return kResultFalse;
	// The first value is read before the loop, and a value is read only after the kLastId check. A
	// stream that ends early still keeps the values set before it ended, but the call returns
	// kResultFalse.
	for (ParamID id = PluginState::kFirstId;; ++id)
	{
		const double plain = PluginState::sanitize (id, value);
		setParamNormalized (id, plainParamToNormalized (id, plain));
		if (id == PluginState::kLastId)
			return kResultOk;
		if (!PluginState::readValue (state, value))
			return kResultFalse;
	}
}

tresult PLUGIN_API Controller::setParamNormalized (ParamID tag, ParamValue value)
{
	// The host's thread and the thread of the editor's handlers both set values here, and an
	// open editor is updated from here.
	EditorLock lock;
	// Reset is a request, not a value: it sends "Clear" to the processor and stores nothing.
	if (tag == kResetParamID)
	{
		sendClear ();
		return kResultOk;
	}
	if (std::isnan (value))
		return kInvalidArgument;
	tresult result = EditControllerEx1::setParamNormalized (tag, value);
	if (result != kResultOk)
		return result;

	if (tag == kPresetParamID)
	{
		// The value picks one of 24 slots: 0.1 gives 2.4, which becomes slot 2. A value of 1.0
		// gives 24, which is held to 23, and only slots 0 to 7 lead to applyFactoryPreset.
		int32 n = static_cast<int32> (std::clamp (value, 0.0, 1.0) * 24.0);
		if (n > 23)
			n = 23;
		if (n >= 0 && n <= 7)
			applyFactoryPreset (n);
		return kResultOk;
	}
	if (tag < static_cast<ParamID> (kNumPluginParams) && editor)
	{
		if (VSTGUI::CControl* control = editor->controls[tag])
		{
			const ParamValue normalized = getParamNormalized (tag);
			float controlValue;
			switch (ParamDefTable[tag].kind)
			{
				// List controls take the item index, so a normalized value is turned back into its
				// plain value first.
				case List: controlValue = static_cast<float> (normalizedParamToPlain (tag, normalized)); break;
				// On only above one half, as the processor reads a toggle.
				case Toggle: controlValue = normalized > 0.5 ? 1.f : 0.f; break;
				default: controlValue = static_cast<float> (normalized); break;
			}
			control->setVisible (false);
			control->setValue (controlValue);
			control->setVisible (true);
			control->setDirty (true);
			editor->updateParamDisplay (tag);
		}
	}
	return kResultOk;
}

tresult Controller::beginEdit (ParamID tag)
{
	// Nested gestures are counted per id, and only the first beginEdit reaches the host.
	if (tag < static_cast<ParamID> (kNumParams) && openGestures[tag]++ > 0)
		return kResultTrue;
	return EditControllerEx1::beginEdit (tag);
}

tresult Controller::endEdit (ParamID tag)
{
	// For example, after two begins the count is 2. The first end lowers it to 1 and stays here,
	// and the second end lowers it to 0 and reaches the host. An end with no open gesture goes
	// straight to the host.
	if (tag < static_cast<ParamID> (kNumParams) && openGestures[tag] > 0 && --openGestures[tag] > 0)
		return kResultTrue;
	return EditControllerEx1::endEdit (tag);
}

void Controller::applyFactoryPreset (int32 n)
{
	// Slot 0 and any slot from kNumFactoryPresets upward change nothing.
	if (n < 1 || n >= kNumFactoryPresets)
		return;
	for (ParamID id = kParamBypass; id <= static_cast<ParamID> (kParamCustomDefault); ++id)
	{
		// The input parameter keeps its value across preset changes.
		if (id == kParamInput)
			continue;
		// The host knows only the registered parameters: the others are neither set nor reported.
		if (!getParameterObject (id))
			continue;
		const ParamValue normalized = plainParamToNormalized (id, FactoryPresetTable[n][id]);
		// Each value is stored, and so pushed into the editor, and is then reported to the host as
		// a complete gesture.
		setParamNormalized (id, normalized);
		beginEdit (id);
		performEdit (id, normalized);
		endEdit (id);
	}
}

bool Controller::isEditorViewName (const char* name)
{
	return name && std::strcmp (name, "editor") == 0;
}

GUIEditor* PLUGIN_API Controller::createView (FIDString name)
{
	if (!isEditorViewName (name))
		return nullptr;
	EditorLock lock;
	// The editor gets the processor's words as known at this moment, and forgetProcessor later
	// clears them there too.
	editor = new GUIEditor (this, processorBusFlags, processorStatus);
	return editor;
}

void PLUGIN_API Controller::editorDestroyed (EditorView* destroyed)
{
	EditorLock lock;
	// Only the editor this controller holds is forgotten, so destroying any other view leaves the
	// pointer in place.
	if (editor && static_cast<EditorView*> (editor) == destroyed)
		editor = nullptr;
}

tresult PLUGIN_API Controller::getParameterInfo (int32 paramIndex, ParameterInfo& info)
{
	// The container looks parameters up with a checked index that would throw into the host.
	if (paramIndex < 0 || paramIndex >= parameters.getParameterCount ())
		return kInvalidArgument;
	return EditControllerEx1::getParameterInfo (paramIndex, info);
}

tresult PLUGIN_API Controller::getParamStringByValue (ParamID tag, ParamValue valueNormalized, String128 string)
{
	if (!string)
		return kInvalidArgument;
	// NaN is shown as the minimum, and values outside 0..1 are held to the nearest bound before
	// formatting.
	if (std::isnan (valueNormalized))
		valueNormalized = 0.0;
	valueNormalized = valueNormalized < 0.0 ? 0.0 : (valueNormalized > 1.0 ? 1.0 : valueNormalized);
	return EditControllerEx1::getParamStringByValue (tag, valueNormalized, string);
}

tresult PLUGIN_API Controller::getParamValueByString (ParamID tag, TChar* string, ParamValue& valueNormalized)
{
	if (!string)
		return kInvalidArgument;
	ParamValue value = 0;
	const tresult result = EditControllerEx1::getParamValueByString (tag, string, value);
	if (result != kResultOk)
		return result;
	// A typed "nan", "inf" or a number outside the range is no value of the parameter.
	if (!std::isfinite (value))
		return kResultFalse;
	// A parsed value outside 0..1 is held to the nearest bound: 1.3 gives 1.
	valueNormalized = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
	return kResultOk;
}

tresult PLUGIN_API Controller::getUnitInfo (int32 unitIndex, UnitInfo& info)
{
	// Out-of-range unit indices are refused before the base class looks them up.
	if (unitIndex < 0 || unitIndex >= getUnitCount ())
		return kInvalidArgument;
	return EditControllerEx1::getUnitInfo (unitIndex, info);
}

//------------------------------------------------------------------------------------------------
FUnknown* RavovUzirazared::createInstance (void* /*context*/)
{
	auto* controller = new RavovUzirazared ();
	// The processor words and the editor start as null, so a state load triggers sendAddress and
	// setParamNormalized skips the editor until a view exists.
	controller->processorBusFlags = nullptr;
	controller->processorStatus = nullptr;
	controller->editor = nullptr;
	return static_cast<IEditController*> (controller);
}

GUIEditor* PLUGIN_API RavovUzirazared::createView (FIDString name)
{
	if (!isEditorViewName (name))
		return nullptr;
	EditorLock lock;
	// Same as Controller::createView, but the view is the RirirADUVezazo editor with the effect's
	// controls.
	editor = new RirirADUVezazo (this, processorBusFlags, processorStatus);
	return editor;
}

} // namespace Vst
} // namespace Steinberg
