/*
 * Creates the editor's frame and views, and carries changes between them and the controller. open
 * stacks the panel bitmap, the right-click menu, the parameter controls, an optional status
 * picture and the about panel, then zooms the 520 × 310 frame by 1 plus the normalized zoom value.
 * Control changes go to the controller through valueChanged, and menu choices become settings,
 * presets, a reset or the about panel. The status and bus-flag words are pointers shared with the
 * processor. They are read only while they match the pointers the controller holds. close clears
 * the view pointers before the frame closes.
 */
#include "editor/GUIEditor.h"

#include "editor/CAbout.h"
#include "editor/CMenu.h"
#include "editor/EditorProbe.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTexts.h"
#include "plugin/Controller.h"
#include "plugin/ParamIds.h"

#include "viewkit/lib/cbitmap.h"
#include "viewkit/lib/cframe.h"
#include "viewkit/lib/controls/canimknob.h"
#include "viewkit/lib/controls/cknob.h"
#include "viewkit/lib/controls/conoffbutton.h"
#include "viewkit/lib/controls/cslider.h"
#include "viewkit/lib/controls/ctextedit.h"
#include "viewkit/lib/controls/ctextlabel.h"
#include "viewkit/lib/ctabview.h"
#include "viewkit/lib/utf8.h"

#include "pluginterfaces/base/ustring.h"

#include <cmath>

#if TAMSO_EDITOR_PROBE
namespace Tamso {
// Defined with the probe implementation, built only when TAMSO_EDITOR_PROBE is set.
IEditorProbe* createEditorProbe (Steinberg::Vst::GUIEditor* editor);
void destroyEditorProbe (IEditorProbe* probe);
} // namespace Tamso
#endif

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

namespace {

// Labels and text fields share text and box colours and differ only in frame colour.
constexpr CColor kTextColor {240, 240, 240, 255};
constexpr CColor kBoxColor {0, 0, 0, 255};
constexpr CColor kLabelFrameColor {127, 127, 127, 255};
constexpr CColor kFieldFrameColor {0, 255, 255, 255};

/** A UTF-16 value string as UTF-8, at most maxCharacters characters. */
std::string toUtf8 (const String128 s, int32 maxCharacters)
{
	std::string out;
	int32 count = 0;
	// Reads at most 128 UTF-16 units and maxCharacters code points. A surrogate pair counts as one
	// character.
	for (int32 i = 0; i < 128 && s[i] != 0 && count < maxCharacters; ++i, ++count)
	{
		uint32_t c = static_cast<uint16_t> (s[i]);
		// A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
		// + 0x200 = 0x1F600. The ++i consumes the low unit.
		if (c >= 0xD800 && c < 0xDC00 && i + 1 < 128 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
			c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t> (s[++i]) - 0xDC00);
		else if (c >= 0xD800 && c < 0xE000)
			c = 0xFFFD;
		// A surrogate without a partner has already become U+FFFD by this point.
		appendUtf8 (out, c);
	}
	return out;
}

SharedPointer<CBitmap> loadBitmap (const char* name)
{
	// owned adopts the new bitmap's reference, so the shared pointer holds the only one.
	return VSTGUI::owned (new CBitmap (CResourceDescription (name)));
}

} // namespace

GUIEditor::GUIEditor (EditController* controller, int32* busFlags, int32* status)
: VSTGUIEditor (controller), busFlags (busFlags), status (status)
{
	// Puts every view pointer in its empty state before any open.
	clearViews ();
	// A normalized zoom of 0.5 gives factor 1.5 and 780 × 466, the one extra row included. Without
	// a controller the factor is 1, giving 520 × 311.
	setRect (rectAtZoom (1.0 + (controller ? controller->getParamNormalized (kParamZoom) : 0.0), 1));
}

GUIEditor::~GUIEditor ()
{
	// A host may release a view it never removed. Taking it down here, while close() is still
	// this class's, stops the idle timer before the frame that drives it goes.
	if (frame || isAttached ())
		removed ();
#if TAMSO_EDITOR_PROBE
	Tamso::destroyEditorProbe (probe);
#endif
}

tresult PLUGIN_API GUIEditor::queryInterface (const TUID iid, void** obj)
{
#if TAMSO_EDITOR_PROBE
	// The probe is made on the first query and kept. Its addRef counts on the editor, so the
	// caller holds an editor reference.
	if (obj && FUnknownPrivate::iidEqual (iid, Tamso::IEditorProbe::iid))
	{
		if (!probe)
			probe = Tamso::createEditorProbe (this);
		probe->addRef ();
		*obj = probe;
		return kResultOk;
	}
#endif
	return VSTGUIEditor::queryInterface (iid, obj);
}

ViewRect GUIEditor::rectAtZoom (double f, int32 extraRow)
{
	// A non-finite factor falls back to 1, and the rest is clamped to 1..2. Sizes truncate: 1.25 ×
	// 310 = 387.5 becomes 387.
	if (!std::isfinite (f))
		f = 1.0;
	f = f < 1.0 ? 1.0 : (f > 2.0 ? 2.0 : f);
	return ViewRect (0, 0, static_cast<int32> (f * kWidth), static_cast<int32> (f * kHeight) + extraRow);
}

void GUIEditor::clearViews ()
{
	messageLabel = nullptr;
	messageView = nullptr;
	for (auto& c : controls)
		c = nullptr;
	for (auto& d : valueDisplays)
		d = nullptr;
	menu = nullptr;
	about = nullptr;
}

int32 GUIEditor::language () const
{
	// The cast truncates, so only a normalized value of 1.0 gives Japanese; anything below gives
	// English.
	return static_cast<int32> (controller->getParamNormalized (kParamLanguage));
}

const int32* GUIEditor::statusWord () const
{
	auto* c = dynamic_cast<Controller*> (controller);
	// Returns null when the controller is not the project's Controller or holds a different
	// pointer, and no status picture is then built.
	return status && c && c->processorStatus == status ? status : nullptr;
}

const int32* GUIEditor::busFlagsWord () const
{
	auto* c = dynamic_cast<Controller*> (controller);
	return busFlags && c && c->processorBusFlags == busFlags ? busFlags : nullptr;
}

bool GUIEditor::showsTooltips () const
{
	// A toggle is on above one half, as the processor reads it.
	return controller->getParamNormalized (kParamShowsTooltips) > 0.5;
}

bool PLUGIN_API GUIEditor::open (void* parent, const PlatformType& platformType)
{
	// A second open, or one without a controller, is refused.
	if (frame || !controller)
		return false;
	// The frame starts at zoom 1 in editor units; setZoom below scales it to the host size.
	frame = new CFrame (CRect (0, 0, kWidth, kHeight), this);
	if (!frame->open (parent, platformType, getFrameConfig ()))
	{
		// On failure the reference is released and the frame pointer cleared, so a later open can
		// try again.
		frame->forget ();
		frame = nullptr;
		return false;
	}

	// Views are added bottom to top: panel, menu, controls, status picture and then the about
	// panel, which ends up above everything.
	createBackground ();

	menu = new CMenu (CRect (0, 0, kWidth, kHeight), this);
	frame->addView (menu);
	for (int32 i = 0; i < CMenu::kNumSettingMenus; ++i)
	{
		const ParamID id = kParamLanguage + i;
		double v = controller->getParamNormalized (id);
		// List settings check the item at their plain value. Toggles check item 1 above one half,
		// so a normalized 0.7 checks On.
		if (ParamDefTable[id].kind == List)
			v = controller->normalizedParamToPlain (id, v);
		else
			v = v > 0.5 ? 1.0 : 0.0; // a toggle's item, as the processor reads it
		menu->settingMenus[i]->setValue (static_cast<float> (v));
	}
	// Runs after the check marks are set; it changes titles only.
	menu->setLanguage (language ());

	createControls ();
	setTooltips ();
	onControlsCreated ();
	// Fills every value field from its control's current value.
	for (ParamID id = 0; id < static_cast<ParamID> (kNumPluginParams); ++id)
		updateParamDisplay (id);

	double zoom = controller->getParamNormalized (kParamZoom);
	// A non-finite value becomes 0, and the rest is clamped to 0..1, so the factor stays within
	// 1..2.
	zoom = std::isfinite (zoom) ? (zoom < 0 ? 0 : (zoom > 1 ? 1 : zoom)) : 0;
	frame->setZoom (zoom + 1.0);

	about = new CAbout (CRect (0, 0, kWidth, kHeight), this, frame);
	frame->addView (about);

	// The status picture forced tooltips on so that its message can be read; keep it so.
	frame->enableTooltips (showsTooltips () || messageView != nullptr, kTooltipDelay);
	return true;
}

void PLUGIN_API GUIEditor::close ()
{
	if (!frame)
		return;
	// The pointer is kept so the frame can still be closed after the member is cleared.
	CFrame* closing = frame;
	// Views that speak while they are torn down find the editor without a frame.
	frame = nullptr;
	// Drops the raw view pointers before the frame destroys the views they point to.
	clearViews ();
	closing->close ();
}

bool GUIEditor::beginEdit (int32_t index)
{
	// Only tags with a controller parameter pass; negative or unknown tags return false without
	// reaching the host.
	if (!controller || index < 0 || !controller->getParameterObject (static_cast<ParamID> (index)))
		return false;
	return VSTGUIEditor::beginEdit (index);
}

bool GUIEditor::endEdit (int32_t index)
{
	if (!controller || index < 0 || !controller->getParameterObject (static_cast<ParamID> (index)))
		return false;
	return VSTGUIEditor::endEdit (index);
}

void GUIEditor::valueChanged (CControl* control)
{
	// Changes are ignored with no frame, while it closes, or for a null control.
	if (!frame || frame->isClosing () || !control)
		return;

	if (menu && control == menu->mainMenu.get ())
	{
		int32_t k = -1;
		// Gives the submenu that held the chosen item and the item's index k within it.
		COptionMenu* chosen = menu->mainMenu->getLastItemMenu (k);
		if (!chosen || k < 0)
			return;
		// Entry k of the preset submenu is factory preset k + 1, since preset 0 is not listed.
		if (chosen == menu->presetMenu.get ())
		{
			// The controller applies the preset and reports its values itself.
			controller->setParamNormalized (kPresetParamID, controller->plainParamToNormalized (kPresetParamID, k + 1));
			return;
		}
		for (int32 i = 0; i < CMenu::kNumSettingMenus; ++i)
		{
			if (chosen != menu->settingMenus[i].get ())
				continue;
			const ParamID id = kParamLanguage + i;
			// The item index is the plain value. List settings convert it to a normalized value,
			// and toggles use 0 or 1 as normalized directly.
			double v = k;
			if (ParamDefTable[id].kind == List)
				v = controller->plainParamToNormalized (id, v);
			// Choosing the item already in force changes nothing.
			if (v == controller->getParamNormalized (id))
				return;
			// Only the project's Controller stores the choice; the editor-side effects below run
			// either way.
			if (auto* own = dynamic_cast<Controller*> (controller))
				own->chooseSetting (id, v);
			switch (id)
			{
				case kParamZoom:
				{
					// Normalized zoom 0..1 maps to factor 1..2. Unlike the constructor's size,
					// this resize adds no extra row.
					const double f = v + 1.0;
					frame->setZoom (f);
					resizeTo (rectAtZoom (f, 0));
					break;
				}
				case kParamShowsTooltips:
					// Tooltips stay on while a status picture is shown, whatever the setting.
					frame->enableTooltips (v > 0.5 || messageView != nullptr, kTooltipDelay);
					break;
				case kParamLanguage:
					menu->setLanguage (language ());
					setTooltips ();
					break;
				default: break;
			}
			return;
		}
		// An item chosen directly in the main menu is one of the two plain entries, Reset or
		// About.
		if (chosen == menu->mainMenu.get ())
		{
			if (k == CMenu::kResetIndex)
			{
				// The reset is set on the controller and also sent to the host as an edit of 1.0.
				controller->setParamNormalized (kResetParamID, 1.0);
				controller->performEdit (kResetParamID, 1.0);
			}
			else if (k == CMenu::kAboutIndex && about)
				about->show (language ());
		}
		return;
	}

	const int32_t tag = control->getTag ();
	// Views with a negative tag are not parameter controls and change nothing.
	if (tag < 0)
		return;
	const double v = control->getValueNormalized ();
	controller->setParamNormalized (static_cast<ParamID> (tag), v);
	// The preset id is set on the controller but not sent as a host edit.
	if (static_cast<ParamID> (tag) != kPresetParamID)
		controller->performEdit (static_cast<ParamID> (tag), v);
}

void GUIEditor::updateParamDisplay (ParamID id)
{
	// Needs both a value field and a control for the id. The value shown comes from the control,
	// not the controller.
	if (id >= static_cast<ParamID> (kNumPluginParams) || !valueDisplays[id] || !controls[id])
		return;
	const double v = controls[id]->getValueNormalized ();
	String128 s {};
	// A failed lookup shows an empty field.
	if (controller->getParamStringByValue (id, v, s) != kResultOk)
		s[0] = 0;
	// Ensures a terminator even if the controller filled all 128 units.
	s[127] = 0;
	CTextEdit* display = valueDisplays[id];
	display->setVisible (false);
	// At most 16 characters are shown.
	display->setText (toUtf8 (s, 16).c_str ());
	display->setVisible (true);
	display->setDirty (true);
}

std::string GUIEditor::formatValue (ParamID id)
{
	// The plain value with two decimals.
	return CParamDisplay::formatValue (controller->normalizedParamToPlain (id, controller->getParamNormalized (id)), 2);
}

void GUIEditor::updateMessage ()
{
	if (!frame)
		return;
	// The old picture and its label are removed first, and tooltips go back to the menu setting
	// before the picture is rebuilt.
	if (messageView)
	{
		frame->enableTooltips (showsTooltips (), kTooltipDelay);
		frame->removeView (messageView);
		if (messageLabel)
			frame->removeView (messageLabel);
		messageView = nullptr;
		messageLabel = nullptr;
	}
	messageView = createMessageView ();
	// While a picture exists, tooltips are forced on so that its message can be read.
	if (messageView)
		frame->enableTooltips (true, kTooltipDelay);
}

CView* GUIEditor::createMessageView ()
{
	const int32* statusPointer = statusWord ();
	// A word of 7 has bits 0..2 all set, so there is nothing to report.
	if (!statusPointer || *statusPointer == 7)
		return nullptr;
	const int32 word = *statusPointer;
	const int32 lang = language ();
	// The picture is added before the label, so the label sits above it.
	CTabView* picture = createBitmapView (EditorLayout::kInvalid.name, frame, 0, 0);

	// Bits 2, 1 and 0 from left to right: a word of 6 shows "110".
	const char digits[4] = {(word & 4) ? '1' : '0', (word & 2) ? '1' : '0', (word & 1) ? '1' : '0', 0};
	auto* label = new CTextLabel (CRect (0, 0, EditorLayout::kStatusLabelWidth, EditorLayout::kStatusLabelHeight),
	                              digits, nullptr, 0);
	label->setFont (kNormalFont);
	label->setFontColor (CColor (255, 255, 255, 255));
	label->setBackColor (CColor (255, 255, 255, 0));
	label->setFrameColor (CColor (255, 255, 255, 0));
	frame->addView (label);
	messageLabel = label;

	std::string tooltip;
	// One message per clear bit: a word of 6 adds only bit 0's text.
	for (int32 bit = 0; bit < 3; ++bit)
		if (!(word & (1 << bit)))
			tooltip += StatusMessages[bit][lang];
	picture->setTooltipText (tooltip.c_str ());
	picture->setTransparency (false);
	return picture;
}

void GUIEditor::setTooltips ()
{
	// Rebuilds every language-dependent tooltip for the current language, the status picture's
	// included.
	const int32 lang = language ();
	if (menu)
	{
		const std::string text = std::string (MenuTooltipPrefix[lang]) + ": " + MenuTooltipText[lang];
		menu->setTooltipText (text.c_str ());
	}
	updateMessage ();
}

CTabView* GUIEditor::createBitmapView (const char* bitmapName, CViewContainer* container, int32 x, int32 y)
{
	auto bitmap = loadBitmap (bitmapName);
	// The view takes the bitmap's own size at x, y. It is added only when a container is given.
	const CRect r (x, y, x + bitmap->getWidth (), y + bitmap->getHeight ());
	auto* view = new CTabView (r, r, bitmap, nullptr, CTabView::kPositionTop, 0);
	if (container)
		container->addView (view);
	return view;
}

void GUIEditor::createBackground ()
{
	createBitmapView (EditorLayout::kPanel.name, frame, 0, 0);
}

void GUIEditor::initControl (CControl* control, int32 tag)
{
	// The control starts at the controller's current normalized value.
	control->setValueNormalized (static_cast<float> (controller->getParamNormalized (tag)));
	// A reset gesture goes back to the parameter's own default.
	if (Parameter* p = controller->getParameterObject (static_cast<ParamID> (tag)))
		control->setDefaultValue (static_cast<float> (control->getMin () + p->getInfo ().defaultNormalizedValue * control->getRange ()));
}

void GUIEditor::addControlView (CView* view)
{
	// Controls rebuilt while the editor is open stay below the about panel.
	frame->addView (view, about);
}

COnOffButton* GUIEditor::createOnOffButton (int32 tag, int32 x, int32 y, const char* bitmapName)
{
	auto bitmap = loadBitmap (bitmapName);
	// The bitmap stacks the off and on states, so the view is half its height: 29 × 30 gives 29 ×
	// 15.
	const CRect r (x, y, x + bitmap->getWidth (), y + bitmap->getHeight () * 0.5);
	auto* button = new COnOffButton (r, this, tag, bitmap, 0);
	initControl (button, tag);
	addControlView (button);
	return button;
}

CKnob* GUIEditor::createKnob (int32 tag, int32 x, int32 y, const char* backgroundName, const char* handleName)
{
	auto background = loadBitmap (backgroundName);
	auto handle = loadBitmap (handleName);
	const CRect r (x, y, x + background->getWidth (), y + background->getHeight ());
	auto* knob = new CKnob (r, this, tag, background, handle, CPoint (0, 0), 0);
	// The knob draws a circle handle and a corona over its background.
	knob->setDrawStyle (CKnob::kHandleCircleDrawing | CKnob::kCoronaDrawing);
	initControl (knob, tag);
	addControlView (knob);
	return knob;
}

CAnimKnob* GUIEditor::createAnimKnob (int32 tag, int32 x, int32 y, int32 frameCount, const char* bitmapName)
{
	auto bitmap = loadBitmap (bitmapName);
	// A frame count of 0 or less is treated as 1. Each frame is the bitmap height divided by n.
	const int32 n = frameCount > 0 ? frameCount : 1;
	const CCoord frameHeight = bitmap->getHeight () / n;
	const CRect r (x, y, x + bitmap->getWidth (), y + frameHeight);
	auto* knob = new CAnimKnob (r, this, tag, n, frameHeight, bitmap);
	initControl (knob, tag);
	addControlView (knob);
	return knob;
}

CHorizontalSlider* GUIEditor::createHorizontalSlider (int32 tag, int32 x, int32 y, const char* backgroundName,
                                                      const char* handleName, int32 minOffset, int32 maxOffset)
{
	auto background = loadBitmap (backgroundName);
	auto handle = loadBitmap (handleName);
	const CRect r (x, y, x + background->getWidth (), y + background->getHeight ());
	// The handle travels from x + minOffset to x + background width − handle width − maxOffset.
	// The 55-wide slider at 379 with a 7-wide handle and zero offsets runs from 379 to 427.
	const int32 minPos = x + minOffset;
	const int32 maxPos = x + static_cast<int32> (background->getWidth ()) - static_cast<int32> (handle->getWidth ()) - maxOffset;
	auto* slider = new CHorizontalSlider (r, this, tag, minPos, maxPos, handle, background, CPoint (0, 0), kLeft);
	slider->setOffsetHandle (CPoint (0, 0));
	slider->setStyle (kHorizontal);
	initControl (slider, tag);
	addControlView (slider);
	return slider;
}

CTextLabel* GUIEditor::createTextLabel (int32 x, int32 y, int32 width, int32 height, const char* text)
{
	// A label has no tag, so valueChanged ignores it.
	auto* label = new CTextLabel (CRect (x, y, x + width, y + height), text, nullptr, 0);
	label->setFont (kNormalFont);
	label->setFontColor (kTextColor);
	label->setBackColor (kBoxColor);
	label->setFrameColor (kLabelFrameColor);
	addControlView (label);
	return label;
}

CTextEdit* GUIEditor::createTextEdit (int32 tag, int32 x, int32 y, int32 width, int32 height)
{
	// Starts empty; updateParamDisplay writes its text.
	auto* field = new CTextEdit (CRect (x, y, x + width, y + height), this, tag, "", nullptr, 0);
	field->setFont (kNormalFont);
	field->setFontColor (kTextColor);
	field->setBackColor (kBoxColor);
	field->setFrameColor (kFieldFrameColor);
	addControlView (field);
	return field;
}

} // namespace Vst
} // namespace Steinberg
