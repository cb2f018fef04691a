#pragma once
// What the view-kit tests share: a frame opened off-screen with a recording editor, a recording
// control listener, a probe view that logs the mouse events it gets, bitmaps drawn with cairo, and
// helpers that read the off-screen image.

#include "viewkit/lib/cbitmap.h"
#include "viewkit/lib/cframe.h"
#include "viewkit/lib/controls/ccontrol.h"
#include "viewkit/platform/offscreen/offscreenframe.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vktest {

using namespace VSTGUI;

/** One log of everything that reaches the editor and the listeners, in order. */
using EventLog = std::vector<std::string>;

inline std::string formatNumber (double v)
{
	char text[32];
	std::snprintf (text, sizeof (text), "%g", v);
	return text;
}

/** The editor's side of a frame: the knob mode it reports and the gestures it hears. */
class RecordingEditor : public VSTGUIEditorInterface
{
public:
	explicit RecordingEditor (EventLog& log) : log (log) {}

	int32_t getKnobMode () const override { return knobMode; }
	bool beginEdit (int32_t tag) override
	{
		log.push_back ("begin " + std::to_string (tag));
		return true;
	}
	bool endEdit (int32_t tag) override
	{
		log.push_back ("end " + std::to_string (tag));
		return true;
	}

	int32_t knobMode {-1};

private:
	EventLog& log;
};

/** A listener that logs value changes ("changed <tag> <value>") into the shared log and counts
    the rest. */
class RecordingListener : public IControlListener
{
public:
	explicit RecordingListener (EventLog& log) : log (log) {}

	void valueChanged (CControl* control) override
	{
		log.push_back ("changed " + std::to_string (control->getTag ()) + " " + formatNumber (control->getValue ()));
		++changes;
	}
	int32_t controlModifierClicked (CControl* control, CButtonState button) override
	{
		modifierClicks.push_back (button ());
		return consumeModifierClicks ? 1 : 0;
	}
	void controlBeginEdit (CControl*) override { ++begins; }
	void controlEndEdit (CControl*) override { ++ends; }

	int32_t changes {0};
	int32_t begins {0};
	int32_t ends {0};
	std::vector<int32_t> modifierClicks;
	bool consumeModifierClicks {false};

private:
	EventLog& log;
};

/** A view that logs the mouse events it receives ("<name> down x,y") and answers with fixed
    results. */
class ProbeView : public CView
{
public:
	ProbeView (const CRect& r, std::string name, EventLog& log, CMouseEventResult downResult = kMouseEventHandled)
	: CView (r), name (std::move (name)), log (log), downResult (downResult)
	{
	}
	~ProbeView () override
	{
		if (destroyed)
			*destroyed = true;
	}

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override
	{
		log.push_back (name + " down " + point (where));
		lastButtons = buttons ();
		if (onDown)
			onDown (this);
		return downResult;
	}
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override
	{
		log.push_back (name + " moved " + point (where));
		if (onMoved)
			onMoved (this);
		return movedResult;
	}
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override
	{
		log.push_back (name + " up " + point (where));
		if (onUp)
			onUp (this);
		return kMouseEventHandled;
	}
	bool onWheel (const CPoint& where, const float& distance, const CButtonState& buttons) override
	{
		log.push_back (name + " wheel");
		if (onWheelDo)
			onWheelDo (this);
		return wheelResult;
	}
	int32_t onKeyDown (VstKeyCode& key) override
	{
		log.push_back (name + " key");
		if (onKey)
			onKey (this);
		return 1;
	}
	void draw (CDrawContext* context) override
	{
		if (fill.alpha)
		{
			context->setFillColor (fill);
			context->drawRect (size, kDrawFilled);
		}
		setDirty (false);
	}
	const char* getClassName () const override { return "ProbeView"; }

	static std::string point (const CPoint& p) { return formatNumber (p.x) + "," + formatNumber (p.y); }

	std::string name;
	EventLog& log;
	CMouseEventResult downResult;
	CMouseEventResult movedResult {kMouseEventHandled};
	bool wheelResult {false};
	int32_t lastButtons {0};
	bool* destroyed {nullptr};
	CColor fill {kTransparentCColor};
	std::function<void (ProbeView*)> onDown, onMoved, onUp, onWheelDo, onKey;
};

/** A frame of the editor's size opened off-screen, with a recording editor and listener. */
class FrameTest : public ::testing::Test
{
protected:
	static constexpr CCoord kWidth = 520;
	static constexpr CCoord kHeight = 310;

	void SetUp () override
	{
		frame = new CFrame (CRect (0, 0, kWidth, kHeight), &editor);
		ASSERT_TRUE (frame->open (nullptr, PlatformType::kOffscreen));
		ASSERT_NE (frame->getPlatformFrame (), nullptr);
	}
	void TearDown () override { closeFrame (); }

	void closeFrame ()
	{
		if (frame)
			frame->close ();
		frame = nullptr;
	}

	OffscreenFrame& screen () { return *static_cast<OffscreenFrame*> (frame->getPlatformFrame ()); }

	template <class V>
	V* add (V* view)
	{
		EXPECT_TRUE (frame->addView (view));
		return view;
	}

	/** Device pixel of a point given in editor units. */
	CPoint px (CCoord x, CCoord y) const { return {x * frame->getZoom (), y * frame->getZoom ()}; }

	void click (CCoord x, CCoord y, int32_t buttons = kLButton) { screen ().click (px (x, y), buttons); }
	void press (CCoord x, CCoord y, int32_t buttons = kLButton) { screen ().mouseDown (px (x, y), buttons); }
	void drag (CCoord x, CCoord y, int32_t buttons = kLButton) { screen ().mouseMoved (px (x, y), buttons); }
	void release (CCoord x, CCoord y, int32_t buttons = 0) { screen ().mouseUp (px (x, y), buttons); }
	void key (uint8_t virt, int32_t character = 0, uint8_t modifier = 0)
	{
		VstKeyCode k;
		k.virt = virt;
		k.character = character;
		k.modifier = modifier;
		screen ().keyDown (k);
	}

	EventLog log;
	RecordingEditor editor {log};
	RecordingListener listener {log};
	CFrame* frame {nullptr};
};

//--- pixels

struct Rgb
{
	int r, g, b, a;
};

/** Un-premultiplied colour of an off-screen pixel. */
inline Rgb rgbAt (const OffscreenFrame& screen, int x, int y)
{
	const uint32_t p = screen.pixelAt (x, y);
	const int a = static_cast<int> (p >> 24);
	auto channel = [a] (uint32_t v) { return a ? static_cast<int> ((v & 0xFF) * 255 / a) : 0; };
	return {channel (p >> 16), channel (p >> 8), channel (p), a};
}

inline bool near (const Rgb& c, const CColor& want, int tolerance = 8)
{
	return std::abs (c.r - want.red) <= tolerance && std::abs (c.g - want.green) <= tolerance &&
	       std::abs (c.b - want.blue) <= tolerance;
}

inline int brightness (const Rgb& c) { return (c.r + c.g + c.b) / 3; }

/** Bounding boxes (device pixels, right and bottom exclusive) of the 4-connected regions whose
    pixels match the predicate, largest first. */
template <class Pred>
std::vector<CRect> regions (const OffscreenFrame& screen, Pred match)
{
	const int w = screen.getWidth (), h = screen.getHeight ();
	std::vector<char> seen (static_cast<size_t> (w * h), 0);
	std::vector<CRect> found;
	std::vector<std::pair<int, int>> stack;
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
		{
			if (seen[y * w + x] || !match (rgbAt (screen, x, y)))
				continue;
			CRect box (x, y, x + 1, y + 1);
			stack.assign (1, {x, y});
			seen[y * w + x] = 1;
			while (!stack.empty ())
			{
				auto [cx, cy] = stack.back ();
				stack.pop_back ();
				box.unite (CRect (cx, cy, cx + 1, cy + 1));
				const int nx[4] = {cx - 1, cx + 1, cx, cx};
				const int ny[4] = {cy, cy, cy - 1, cy + 1};
				for (int k = 0; k < 4; ++k)
				{
					if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h || seen[ny[k] * w + nx[k]])
						continue;
					if (!match (rgbAt (screen, nx[k], ny[k])))
						continue;
					seen[ny[k] * w + nx[k]] = 1;
					stack.push_back ({nx[k], ny[k]});
				}
			}
			found.push_back (box);
		}
	std::sort (found.begin (), found.end (), [] (const CRect& a, const CRect& b) {
		return a.getWidth () * a.getHeight () > b.getWidth () * b.getHeight ();
	});
	return found;
}

/** How many pixels of the rect (device pixels) match the predicate. */
template <class Pred>
int countPixels (const OffscreenFrame& screen, const CRect& r, Pred match)
{
	int n = 0;
	for (int y = static_cast<int> (r.top); y < static_cast<int> (r.bottom); ++y)
		for (int x = static_cast<int> (r.left); x < static_cast<int> (r.right); ++x)
			n += match (rgbAt (screen, x, y)) ? 1 : 0;
	return n;
}

//--- bitmaps

/** A bitmap of w × h filled with one colour. */
inline CBitmap* solidBitmap (int w, int h, const CColor& c)
{
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, w, h);
	cairo_t* cr = cairo_create (s);
	cairo_set_source_rgba (cr, c.normRed (), c.normGreen (), c.normBlue (), c.normAlpha ());
	cairo_paint (cr);
	cairo_destroy (cr);
	auto* bitmap = new CBitmap (s);
	cairo_surface_destroy (s);
	return bitmap;
}

/** Two states stacked: the upper half in `upper`, the lower half in `lower` (w × 2h). */
inline CBitmap* stackedBitmap (int w, int h, const CColor& upper, const CColor& lower)
{
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, w, 2 * h);
	cairo_t* cr = cairo_create (s);
	cairo_set_source_rgba (cr, upper.normRed (), upper.normGreen (), upper.normBlue (), 1);
	cairo_rectangle (cr, 0, 0, w, h);
	cairo_fill (cr);
	cairo_set_source_rgba (cr, lower.normRed (), lower.normGreen (), lower.normBlue (), 1);
	cairo_rectangle (cr, 0, h, w, h);
	cairo_fill (cr);
	cairo_destroy (cr);
	auto* bitmap = new CBitmap (s);
	cairo_surface_destroy (s);
	return bitmap;
}

/** Where the tests may write files (snapshots, resource folders). */
inline std::string outputDir ()
{
#ifdef VIEWKIT_TEST_OUTPUT_DIR
	return VIEWKIT_TEST_OUTPUT_DIR;
#else
	return "/tmp";
#endif
}

} // namespace vktest
