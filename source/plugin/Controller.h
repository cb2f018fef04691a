#pragma once
// Controller: the host's view of the parameters (registration, program list, presets, editor
// link). RavovUzirazared is the factory's controller class.

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace Steinberg {
namespace Vst {

class GUIEditor;

class Controller : public EditControllerEx1
{
public:
	Controller () = default;

	tresult PLUGIN_API initialize (FUnknown* context) SMTG_OVERRIDE;

	int32* processorBusFlags = nullptr;
	int32* processorStatus = nullptr;
	GUIEditor* editor = nullptr;

	OBJ_METHODS (Controller, EditControllerEx1)
	REFCOUNT_METHODS (EditControllerEx1)
};

class RavovUzirazared : public Controller
{
public:
	static FUnknown* createInstance (void* context);
};

} // namespace Vst
} // namespace Steinberg
