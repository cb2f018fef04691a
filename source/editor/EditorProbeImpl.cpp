// The editor's side of IEditorProbe, built into test builds of the module only.

#include "editor/EditorProbe.h"
#include "editor/GUIEditor.h"

#include "viewkit/lib/cframe.h"
#include "viewkit/lib/controls/cknob.h"
#include "viewkit/lib/controls/coptionmenu.h"
#include "viewkit/lib/controls/cslider.h"
#include "viewkit/lib/controls/ctextedit.h"
#include "viewkit/lib/controls/ctextlabel.h"
#include "viewkit/platform/offscreen/offscreenframe.h"

#include <cairo.h>

#include <cstring>

namespace Tamso {


using namespace VSTGUI;

namespace {

// Copies at most size − 1 bytes and always ends with a zero, so size must be at least 1. With size
// 32, a 40-byte name yields 31 bytes and a terminator.
void copyText (char* out, size_t size, const std::string& text)
{
	const size_t n = text.size () < size - 1 ? text.size () : size - 1;
	std::memcpy (out, text.data (), n);
	out[n] = 0;
}

// Left, top, right, bottom: the order of the probe structs' rectangles.
void copyRect (double out[4], const CRect& r)
{
	out[0] = r.left;
	out[1] = r.top;
	out[2] = r.right;
	out[3] = r.bottom;
}

} // namespace

/** Each call holds the editor lock, as a host's calls do: a test may look while another thread
    runs the editor's handlers. */
class EditorProbe final : public IEditorProbe
{
public:
	// Holds the editor by a plain pointer and keeps no reference count of its own.
	explicit EditorProbe (Steinberg::Vst::GUIEditor* editor) : editor (editor) {}

	// Queries are forwarded to the editor, so any interface the editor offers is reachable through
	// the probe.
	tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
	{
		return editor->queryInterface (iid, obj);
	}
	// Counting goes to the editor, so a probe reference keeps the editor alive. The editor's
	// destructor deletes the probe itself.
	uint32 PLUGIN_API addRef () override { return editor->addRef (); }
	uint32 PLUGIN_API release () override { return editor->release (); }

	tresult PLUGIN_API openOffscreen () override { return editor->attachOffscreen (); }

	// Returns null unless the frame exists and its platform frame is the offscreen kind. A
	// windowed editor therefore makes the input, clock and image calls fail with kResultFalse.
	OffscreenFrame* offscreen () const
	{
		CFrame* frame = editor->getFrame ();
		if (!frame || !frame->getPlatformFrame () || frame->getPlatformFrame ()->getPlatformType () != PlatformType::kOffscreen)
			return nullptr;
		return static_cast<OffscreenFrame*> (frame->getPlatformFrame ());
	}

	tresult PLUGIN_API getFrame (ProbeFrame& out) override
	{
		Steinberg::Vst::EditorLock lock;
		// Zeroing first leaves 0 in every field that is not set below, such as redrawCount and
		// runningTimers on a windowed editor.
		std::memset (&out, 0, sizeof (out));
		CFrame* frame = editor->getFrame ();
		if (!frame)
			return Steinberg::kResultFalse;
		out.zoom = frame->getZoom ();
		out.width = static_cast<int32> (frame->getWidth ());
		out.height = static_cast<int32> (frame->getHeight ());
		out.viewCount = frame->getNbViews ();
		out.tooltipsEnabled = frame->tooltipsEnabled ();
		out.tooltipDelay = frame->getTooltipDelay ();
		copyText (out.shownTooltip, sizeof (out.shownTooltip), frame->getShownTooltip ());
		copyRect (out.tooltipRect, frame->getTooltipRect ());
		out.dirtyRects = static_cast<int32> (frame->getDirtyRects ().size ());
		// Zero when no popup menu is open.
		out.popupLevels = static_cast<int32> (getOpenPopupLevels (frame).size ());
		if (OffscreenFrame* o = offscreen ())
		{
			out.redrawCount = o->getRedrawCount ();
			out.runningTimers = o->getClock ().runningTimers ();
		}
		return Steinberg::kResultOk;
	}

	// Index follows the frame's own order. An out-of-range index finds no view and returns
	// kResultFalse.
	tresult PLUGIN_API getView (int32 index, ProbeView& out) override
	{
		Steinberg::Vst::EditorLock lock;
		std::memset (&out, 0, sizeof (out));
		CFrame* frame = editor->getFrame ();
		CView* view = frame ? frame->getView (index) : nullptr;
		if (!view)
			return Steinberg::kResultFalse;
		copyText (out.className, sizeof (out.className), view->getClassName ());
		copyRect (out.rect, view->getViewSize ());
		// These −1 values stay for views that are not controls, menus or text fields being edited.
		out.tag = -1;
		out.entries = -1;
		out.caret = -1;
		out.flags = (view->isVisible () ? ProbeView::kVisible : 0) | (view->getMouseEnabled () ? ProbeView::kMouseEnabled : 0) |
		            (view->getTransparency () ? ProbeView::kTransparent : 0) |
		            (frame->getFocusView () == view ? ProbeView::kFocused : 0);
		copyText (out.tooltip, sizeof (out.tooltip), view->getTooltipText ());
		// The casts are not exclusive: a view can fill control values, the style and one of the
		// text branches below.
		if (auto* control = dynamic_cast<CControl*> (view))
		{
			out.tag = control->getTag ();
			out.value = control->getValue ();
			out.minValue = control->getMin ();
			out.maxValue = control->getMax ();
			out.defaultValue = control->getDefaultValue ();
		}
		if (auto* display = dynamic_cast<CParamDisplay*> (view))
			out.style = display->getStyle ();
		// Menus are checked first, so a menu's text is its current item's title.
		if (auto* menu = dynamic_cast<COptionMenu*> (view))
		{
			out.entries = menu->getNbEntries ();
			if (CMenuItem* item = menu->getCurrent ())
				copyText (out.text, sizeof (out.text), item->getTitle ());
		}
		else if (auto* edit = dynamic_cast<CTextEdit*> (view); edit && edit->isEditingText ())
		{
			out.flags |= ProbeView::kEditing;
			copyText (out.text, sizeof (out.text), edit->getEditText ());
			out.caret = static_cast<int32> (edit->getCaret ());
		}
		else if (auto* label = dynamic_cast<CTextLabel*> (view))
			copyText (out.text, sizeof (out.text), label->getText ());
		if (auto* knob = dynamic_cast<CKnob*> (view))
		{
			// valueToPoint is relative to the knob. Adding the view's origin gives editor units,
			// stored as a point with left = right and top = bottom.
			CPoint p = knob->valueToPoint ();
			p.offset (knob->getViewSize ().left, knob->getViewSize ().top);
			out.handleRect[0] = out.handleRect[2] = p.x;
			out.handleRect[1] = out.handleRect[3] = p.y;
		}
		else if (auto* slider = dynamic_cast<CSlider*> (view))
			copyRect (out.handleRect, slider->getHandleRect ());
		return Steinberg::kResultOk;
	}

	tresult PLUGIN_API getPopupLevel (int32 level, ProbePopupLevel& out) override
	{
		Steinberg::Vst::EditorLock lock;
		std::memset (&out, 0, sizeof (out));
		const auto levels = getOpenPopupLevels (editor->getFrame ());
		// A level outside the open levels, including any level when no popup is open, returns
		// kResultFalse.
		if (level < 0 || level >= static_cast<int32> (levels.size ()))
			return Steinberg::kResultFalse;
		const COptionMenuPopupLevel& l = levels[static_cast<size_t> (level)];
		copyRect (out.rect, l.rect);
		out.count = l.menu->getNbEntries ();
		// Only check-style menus report a checked entry; others give −1.
		out.checked = l.menu->isCheckStyle () ? l.menu->getCurrentIndex () : -1;
		out.hover = l.hover;
		// count keeps the full number of entries, but titles and rectangles stop at the first 64.
		for (int32 i = 0; i < out.count && i < ProbePopupLevel::kMaxItems; ++i)
		{
			copyText (out.titles[i], sizeof (out.titles[i]), l.menu->getEntry (i)->getTitle ());
			copyRect (out.itemRects[i], l.itemRects[static_cast<size_t> (i)]);
			out.submenu[i] = l.menu->getSubMenu (i) != nullptr;
		}
		return Steinberg::kResultOk;
	}

	tresult PLUGIN_API mouse (int32 event, double x, double y, int32 buttons) override
	{
		Steinberg::Vst::EditorLock lock;
		OffscreenFrame* o = offscreen ();
		if (!o)
			return Steinberg::kResultFalse;
		// The coordinates go unchanged to the offscreen frame, which takes device pixels.
		const CPoint p (x, y);
		switch (event)
		{
			case kDown: o->mouseDown (p, buttons); break;
			case kMoved: o->mouseMoved (p, buttons); break;
			case kUp: o->mouseUp (p, buttons); break;
			case kExited: o->mouseExited (); break;
			// An unknown event code is rejected without touching the frame.
			default: return Steinberg::kInvalidArgument;
		}
		return Steinberg::kResultOk;
	}

	tresult PLUGIN_API wheel (double x, double y, float distance, int32 buttons) override
	{
		Steinberg::Vst::EditorLock lock;
		OffscreenFrame* o = offscreen ();
		// Returns kResultFalse when there is no offscreen frame or the wheel event went unhandled.
		return o && o->wheel (CPoint (x, y), distance, buttons) ? Steinberg::kResultOk : Steinberg::kResultFalse;
	}

	tresult PLUGIN_API key (int32 character, int32 virtualKey, int32 modifiers) override
	{
		Steinberg::Vst::EditorLock lock;
		OffscreenFrame* o = offscreen ();
		if (!o)
			return Steinberg::kResultFalse;
		VstKeyCode k;
		k.character = character;
		// Only the low 8 bits of the virtual key and modifiers survive: 0x1FF becomes 0xFF.
		k.virt = static_cast<uint8_t> (virtualKey);
		k.modifier = static_cast<uint8_t> (modifiers);
		return o->keyDown (k) ? Steinberg::kResultOk : Steinberg::kResultFalse;
	}

	tresult PLUGIN_API advanceClock (uint32 ms) override
	{
		Steinberg::Vst::EditorLock lock;
		OffscreenFrame* o = offscreen ();
		if (!o)
			return Steinberg::kResultFalse;
		// Timers due within the step fire while the clock moves.
		o->getClock ().advance (ms);
		return Steinberg::kResultOk;
	}

	tresult PLUGIN_API getImage (int32& width, int32& height, int32& stride, const uint32*& pixels) override
	{
		Steinberg::Vst::EditorLock lock;
		OffscreenFrame* o = offscreen ();
		if (!o || !o->getImage ())
			return Steinberg::kResultFalse;
		// cairo needs a flush before its memory is read directly, or pending drawing may be
		// missing.
		cairo_surface_flush (o->getImage ());
		width = o->getWidth ();
		height = o->getHeight ();
		// cairo's stride is in bytes; dividing by 4 gives pixels per row, so 2080 bytes becomes
		// 520.
		stride = cairo_image_surface_get_stride (o->getImage ()) / 4;
		pixels = reinterpret_cast<const uint32*> (cairo_image_surface_get_data (o->getImage ()));
		return Steinberg::kResultOk;
	}

	tresult PLUGIN_API redraw (int32 everything) override
	{
		Steinberg::Vst::EditorLock lock;
		CFrame* frame = editor->getFrame ();
		if (!frame)
			return Steinberg::kResultFalse;
		// Marking everything dirty makes the idle pass below repaint the whole image.
		if (everything)
			frame->invalidateAll ();
		frame->idle ();
		return Steinberg::kResultOk;
	}

	tresult PLUGIN_API gesture (int32 tag) override
	{
		Steinberg::Vst::EditorLock lock;
		CFrame* frame = editor->getFrame ();
		if (!frame)
			return Steinberg::kResultFalse;
		// Begin and end arrive back to back with no value change. The editor's beginEdit and
		// endEdit drop tags that are not parameters.
		frame->beginEdit (tag);
		frame->endEdit (tag);
		return Steinberg::kResultOk;
	}

private:
	Steinberg::Vst::GUIEditor* editor;
};

IEditorProbe* createEditorProbe (Steinberg::Vst::GUIEditor* editor)
{
	return new EditorProbe (editor);
}

void destroyEditorProbe (IEditorProbe* probe)
{
	// Deletes directly, whatever the editor's reference count.
	delete static_cast<EditorProbe*> (probe);
}

} // namespace Tamso
