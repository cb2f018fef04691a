/*
 * Builds the panel's controls from the EditorLayout tables and gives them tooltips from the text
 * tables in the editor's language. createControls makes one control per layout entry, then a grid
 * of menus for the custom controls. It then builds the status message and the input-source
 * control. The input-source control depends on the processor's bus flags: a label for a known mono
 * input, a menu otherwise. setTooltips rebuilds that control so its tooltip follows a language
 * change. createOptionMenu and parseValueText are free helpers that both this file and its callers
 * use.
 */
#include "editor/RirirADUVezazo.h"

#include "editor/CAbout.h"
#include "editor/CMenu.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTexts.h"
#include "plugin/BusFlags.h"

#include "viewkit/lib/cframe.h"
#include "viewkit/lib/controls/cknob.h"
#include "viewkit/lib/controls/conoffbutton.h"
#include "viewkit/lib/controls/coptionmenu.h"
#include "viewkit/lib/controls/cslider.h"
#include "viewkit/lib/controls/ctextedit.h"
#include "viewkit/lib/controls/ctextlabel.h"

#include <cmath>

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;
using namespace EditorLayout;

namespace {

constexpr CColor kMenuFontColor {240, 240, 240, 255};
constexpr CColor kMenuBackColor {0, 0, 0, 255};
constexpr CColor kMenuFrameColor {127, 127, 127, 255};

// Tooltip indices of the tables of texts.
enum
{
	kBypassTip = 0,
	kInputSourceTip,
	kMonoTip,
	kGateTip,
};

} // namespace

bool parseValueText (const char* text, float& value)
{
	// Only a text that is a number as a whole ("12.5", "1e3", spaces around it aside) is a value:
	// a slip of the keys ("5O", "--50", "abc") must not wipe the value the user had.
	float v = 0;
	if (!CTextEdit::parseNumber (text, v))
		return false;
	// For example, "50" gives 0.5, "150" gives 1 and "-3" gives 0, so a typed percentage always
	// lands inside the normalized range.
	if (v >= 100.f)
		value = 1.f;
	else if (v > 0.f)
		value = v * 0.01f;
	else
		value = 0.f;
	return true;
}

COptionMenu* createOptionMenu (int32 tag, int32 x, int32 y, int32 width, int32 height, const ValueList& list,
                               CFontDesc* font, const CColor& fontColor, const CColor& backColor,
                               const CColor& frameColor, IControlListener* listener, EditController* controller,
                               CFrame* frame, CView* below)
{
	// Each list item becomes one entry in list order, so entry i matches plain value i of the
	// parameter.
	auto* menu = new COptionMenu (CRect (x, y, x + width, y + height), listener, tag, nullptr, nullptr, 0);
	for (int32 i = 0; i < list.count; ++i)
		menu->addEntry (list.items[i], -1, CMenuItem::kNoFlags);
	// The item the processor plays for the controller's value (the controller pushes the same).
	menu->setValue (static_cast<float> (controller->normalizedParamToPlain (tag, controller->getParamNormalized (tag))));
	menu->setFont (font);
	menu->setFontColor (fontColor);
	menu->setBackColor (backColor);
	menu->setFrameColor (frameColor);
	menu->setStyle (kCheckStyle);
	// The menu goes into the frame ahead of below, which callers pass as the about panel, so it
	// joins the controls and not the views after them.
	frame->addView (menu, below);
	return menu;
}

RirirADUVezazo::RirirADUVezazo (EditController* controller, int32* busFlags, int32* status)
: GUIEditor (controller, busFlags, status)
{
}

RirirADUVezazo::~RirirADUVezazo () = default;

void RirirADUVezazo::createControls ()
{
	auto menuFor = [this] (const ControlSpec& c) {
		const ValueList* list = ValueListTable (c.id);
		if (!list)
			return;
		// Menus of every kind use kMenuHeight, whatever height the layout entry holds.
		controls[c.id] = createOptionMenu (static_cast<int32> (c.id), c.x, c.y, c.width, kMenuHeight, *list, kNormalFont,
		                                   kMenuFontColor, kMenuBackColor, kMenuFrameColor, this, controller, frame,
		                                   about);
	};
	for (const ControlSpec& c : kControls)
	{
		const int32 tag = static_cast<int32> (c.id);
		switch (c.kind)
		{
			case ControlKind::OnOffButton: controls[c.id] = createOnOffButton (tag, c.x, c.y, kButton.name); break;
			case ControlKind::Knob: controls[c.id] = createKnob (tag, c.x, c.y, kKnob.name, kKnobHandle.name); break;
			case ControlKind::HorizontalSlider:
				controls[c.id] = createHorizontalSlider (tag, c.x, c.y, kSlider.name, kSliderHandle.name, 0, 0);
				break;
			case ControlKind::TextEdit:
			{
				CTextEdit* field = createTextEdit (tag, c.x, c.y, c.width, c.height);
				field->setStringToValueFunction (
				    [] (UTF8StringPtr text, float& result, CTextEdit*) { return parseValueText (text, result); });
				valueDisplays[c.id] = field;
				break;
			}
			case ControlKind::OptionMenu: menuFor (c); break;
			// The input-source control depends on the bus layout and is built by
			// createBusDependentControls, so the loop skips it.
			case ControlKind::InputSource: break;
		}
	}
	// Four columns of three rows give twelve custom menus; an entry with no value list gets no
	// menu.
	for (int32 column = 0; column < 4; ++column)
		for (int32 row = 0; row < 3; ++row)
			menuFor (customControl (column, row));

	// The status message comes first, then the bus-dependent control, so both exist before
	// onControlsCreated or any value update reaches them.
	updateMessage ();
	createBusDependentControls ();
}

void RirirADUVezazo::createBusDependentControls ()
{
	if (!frame)
		return;
	const int32 lang = language ();
	const ControlSpec& c = kInputSource;
	const int32* flags = busFlagsWord ();
	// Null flags mean the processor is unknown or gone. A stereo menu is shown then, and a label
	// appears only when the flags are known and the stereo bit is clear.
	if (flags && !(*flags & kInputStereo))
	{
		CTextLabel* label = createTextLabel (c.x, c.y, c.width, c.height, "Mono");
		label->setTooltipText (TooltipTexts[kMonoTip][lang]);
		// The label takes the parameter's slot in controls, so value updates from the controller
		// reach it like any other control.
		controls[c.id] = label;
	}
	else
	{
		COptionMenu* m = createOptionMenu (static_cast<int32> (c.id), c.x, c.y, c.width, c.height, InputSourceList,
		                                   kNormalFont, kMenuFontColor, kMenuBackColor, kMenuFrameColor, this, controller,
		                                   frame, about);
		m->setTooltipText (TooltipTexts[kInputSourceTip][lang]);
		controls[c.id] = m;
	}
}

void RirirADUVezazo::removeBusDependentControls ()
{
	if (!frame)
		return;
	if (CControl* control = controls[kParamInputSource])
	{
		// The slot is cleared before the view leaves the frame, so a later update through controls
		// never finds the removed view.
		controls[kParamInputSource] = nullptr;
		frame->removeView (control);
	}
}

void RirirADUVezazo::setTooltips ()
{
	GUIEditor::setTooltips ();
	auto tip = [this] (ParamID id, const BilingualText& text) {
		if (controls[id])
			controls[id]->setTooltipText (text[language ()]);
		if (valueDisplays[id])
			valueDisplays[id]->setTooltipText (text[language ()]);
	};
	tip (kParamBypass, TooltipTexts[kBypassTip]);
	tip (kParamType, ControlTooltips[0]);
	tip (kParamProcessMode, ControlTooltips[1]);
	tip (kParamControlStart, ControlTooltips[2]);
	tip (kParamControlEnd, ControlTooltips[3]);
	tip (kParamControl, ControlTooltips[4]);
	tip (kParamHarmonyKey, ControlTooltips[5]);
	tip (kParamHarmonyScale, ControlTooltips[6]);
	tip (kParamTrackMode, ControlTooltips[7]);
	tip (kParamAttackSens, ControlTooltips[8]);
	tip (kParamMix, ControlTooltips[9]);
	// All the custom ids from tonic to 7th share one tooltip text.
	for (ParamID id = kParamCustomTonic; id <= kParamCustom7th; ++id)
		tip (id, ControlTooltips[10]);
	tip (kParamGateThreshold, TooltipTexts[kGateTip]);

	// The input-source control gets its tooltip only when it is built, so it is rebuilt here to
	// follow a language change. The message is redrawn in the new language as well.
	if (frame)
	{
		removeBusDependentControls ();
		createBusDependentControls ();
		updateMessage ();
	}
}

} // namespace Vst
} // namespace Steinberg
