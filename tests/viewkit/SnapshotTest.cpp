// A panel laid out like the editor (a bitmap background, knobs, menus, value fields, a slider and a
// button) drawn at 100 % and 200 %: the same picture at both sizes, written as PNG files next to
// the test binary for a look by eye, together with an open popup and a tooltip.

#include "ViewKitTestSupport.h"

#include "viewkit/lib/controls/cknob.h"
#include "viewkit/lib/controls/conoffbutton.h"
#include "viewkit/lib/controls/coptionmenu.h"
#include "viewkit/lib/controls/cslider.h"
#include "viewkit/lib/controls/ctextedit.h"
#include "viewkit/lib/ctabview.h"

namespace vktest {
namespace {

/** A panel picture of w × h units drawn at scale pixels per unit: a soft gradient with a grid. */
cairo_surface_t* panelPicture (int w, int h, int scale)
{
	// The surface is w·scale by h·scale pixels, and the context is scaled by scale so that
	// everything below is drawn in units. For example, 520 × 310 at scale 2 gives a 1040 × 620
	// surface showing the same picture.
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, w * scale, h * scale);
	cairo_t* cr = cairo_create (s);
	cairo_scale (cr, scale, scale);
	// A vertical gradient over the full h units, lighter at the top and darker at the bottom.
	cairo_pattern_t* g = cairo_pattern_create_linear (0, 0, 0, h);
	cairo_pattern_add_color_stop_rgb (g, 0, 0.36, 0.38, 0.42);
	cairo_pattern_add_color_stop_rgb (g, 1, 0.18, 0.19, 0.22);
	cairo_set_source (cr, g);
	cairo_paint (cr);
	// The context's source holds its own reference to the pattern, so the pattern can be released
	// here.
	cairo_pattern_destroy (g);
	cairo_set_source_rgba (cr, 1, 1, 1, 0.08);
	cairo_set_line_width (cr, 1);
	// Thin translucent white vertical lines every 20 units, starting at 10; for w = 520 that is x
	// = 10, 30, …, 510. The half-unit offset centres the one-unit line on a pixel column at scale
	// 1, so it is not smeared across two columns.
	for (int x = 10; x < w; x += 20)
	{
		cairo_move_to (cr, x + 0.5, 0);
		cairo_line_to (cr, x + 0.5, h);
	}
	// A single stroke draws all the lines gathered in the path.
	cairo_stroke (cr);
	cairo_destroy (cr);
	// The caller owns the returned surface and must destroy it.
	return s;
}

cairo_surface_t* knobPicture (int size, int scale)
{
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, size * scale, size * scale);
	cairo_t* cr = cairo_create (s);
	cairo_scale (cr, scale, scale);
	// A full circle inset 6 units from the picture's edge; for size 45 that is a radius of 16.5
	// around (22.5, 22.5).
	cairo_arc (cr, size / 2.0, size / 2.0, size / 2.0 - 6, 0, 2 * M_PI);
	// The radial gradient starts at a small circle up and left of the centre, so the disc looks
	// lit from the upper left.
	cairo_pattern_t* g = cairo_pattern_create_radial (size * 0.4, size * 0.35, 2, size / 2.0, size / 2.0, size / 2.0);
	cairo_pattern_add_color_stop_rgb (g, 0, 0.75, 0.76, 0.78);
	cairo_pattern_add_color_stop_rgb (g, 1, 0.25, 0.26, 0.28);
	cairo_set_source (cr, g);
	cairo_fill (cr);
	cairo_pattern_destroy (g);
	cairo_destroy (cr);
	return s;
}

// Makes one 1× and one 2× picture of the same a × b units and builds a bitmap from both; this
// function keeps no reference to the surfaces after the CBitmap is constructed.
CBitmap* twoSizes (cairo_surface_t* (*make) (int, int, int), int a, int b)
{
	cairo_surface_t* s1 = make (a, b, 1);
	cairo_surface_t* s2 = make (a, b, 2);
	auto* bitmap = new CBitmap (s1, s2);
	cairo_surface_destroy (s1);
	cairo_surface_destroy (s2);
	return bitmap;
}

// These adapters give both pictures the signature twoSizes expects; knobMaker ignores its second
// argument, so twoSizes (knobMaker, 45, 45) yields a 45-unit square.
cairo_surface_t* panelMaker (int w, int h, int scale) { return panelPicture (w, h, scale); }
cairo_surface_t* knobMaker (int size, int, int scale) { return knobPicture (size, scale); }

class SnapshotTest : public FrameTest
{
protected:
	void SetUp () override
	{
		FrameTest::SetUp ();
		// The 1000 passed here matches the clock advance of 1000 in PopupAndTooltip, which must be
		// enough to bring the tooltip up.
		frame->enableTooltips (true, 1000);
		CBitmap* panel = twoSizes (panelMaker, 520, 310);
		add (new CTabView (CRect (0, 0, 520, 310), CRect (0, 0, 520, 310), panel));
		// The test's own reference is dropped once the view has been built with the bitmap; the
		// same pattern follows for every bitmap below.
		panel->forget ();

		CBitmap* knobBack = twoSizes (knobMaker, 45, 45);
		const CColor text (240, 240, 240, 255);
		// The knobs are 45 units square at y 94..139, with values 0.25, 0.55 and 0.85. Each field
		// below is 2 units wider than its knob on each side, so the first lies at 119..169, the
		// same rectangle TextEditTest uses.
		const int knobX[] = {121, 342, 431};
		const char* values[] = {"37.50", "80.00", "100.00"};
		for (int i = 0; i < 3; ++i)
		{
			auto* knob = add (new CKnob (CRect (knobX[i], 94, knobX[i] + 45, 139), &listener, 14 + i, knobBack, nullptr,
			                             CPoint (), CKnob::kHandleCircleDrawing | CKnob::kCoronaDrawing));
			knob->setValue (0.25f + 0.3f * i);
			knob->setTooltipText ("Adjusts the amount.\nShift-drag for fine steps.");
			auto* field = add (new CTextEdit (CRect (knobX[i] - 2, 145, knobX[i] + 48, 165), &listener, 14 + i, values[i]));
			field->setFontColor (text);
			field->setBackColor (kBlackCColor);
			field->setFrameColor (CColor (0, 255, 255, 255));
		}
		knobBack->forget ();

		const char* keys[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
		// Twelve entries; setValue (9) selects index 9, the "A" entry.
		auto* key = add (new COptionMenu (CRect (199, 94, 309, 114), &listener, 15, nullptr, nullptr, kCheckStyle));
		for (const char* k : keys)
			key->addEntry (k);
		key->setValue (9);
		auto* pitch = add (new COptionMenu (CRect (34, 92, 84, 112), &listener, 12, nullptr, nullptr, kCheckStyle));
		for (int i = 0; i < 53; ++i)
		{
			// 53 entries: index 0 → −48, 1 → −36, 2..50 → i − 26 (−24..+24), 51 → +36, 52 → +48.
			// Positive numbers get a '+' prefix. setValue (38) therefore selects 38 − 26 = +12.
			const int v = i == 0 ? -48 : i == 1 ? -36 : i == 51 ? 36 : i == 52 ? 48 : i - 26;
			pitch->addEntry (((v > 0 ? "+" : "") + std::to_string (v)).c_str ());
		}
		pitch->setValue (38);
		for (COptionMenu* m : {key, pitch})
		{
			m->setFontColor (text);
			m->setBackColor (kBlackCColor);
			m->setFrameColor (CColor (127, 127, 127, 255));
		}
		// A label with multi-byte UTF-8 text, so the snapshots show how non-Latin glyphs are
		// drawn.
		auto* japanese = add (new CTextLabel (CRect (283, 40, 400, 60), "日本語 テキスト"));
		japanese->setFontColor (text);
		japanese->setFrameColor (CColor (127, 127, 127, 255));

		CBitmap* sliderBack = solidBitmap (55, 17, CColor (70, 72, 78, 255));
		CBitmap* handle = solidBitmap (7, 17, CColor (220, 220, 225, 255));
		auto* slider = add (new CHorizontalSlider (CRect (379, 184, 434, 201), &listener, 8, 379, 427, handle, sliderBack));
		slider->setValueNormalized (0.3f);
		sliderBack->forget ();
		handle->forget ();

		CBitmap* button = stackedBitmap (29, 15, CColor (90, 30, 30, 255), CColor (230, 60, 60, 255));
		// setValue (1.f) puts the button in its second state, so the lighter colour of the stacked
		// bitmap is the one shown.
		add (new COnOffButton (CRect (183, 42, 212, 57), &listener, 1, button))->setValue (1.f);
		button->forget ();
		// One idle tick draws the whole panel before any test reads pixels.
		frame->idle ();
	}

	void write (const std::string& name)
	{
		const std::string path = outputDir () + "/" + name;
		EXPECT_TRUE (screen ().writePNG (path)) << path;
	}
};

TEST_F (SnapshotTest, TheSamePictureAt100And200Percent)
{
	write ("viewkit-panel-100.png");
	std::vector<Rgb> at100;
	// The probe rectangles are the first knob, the key menu, the pitch menu, the first value
	// field, the slider, the button, the label, and a patch of bare background.
	const CRect probes[] = {{121, 94, 166, 139}, {199, 94, 309, 114}, {34, 92, 84, 112}, {119, 145, 169, 165},
	                        {379, 184, 434, 201}, {183, 42, 212, 57},  {283, 40, 400, 60}, {10, 250, 100, 300}};
	// Averages each channel over r with its edges multiplied by z. At z = 2 the first knob spans
	// pixels 242..332 × 188..278, four times as many pixels as at 100 %. The averages are integer
	// divisions, and alpha is fixed at 255.
	auto mean = [this] (const CRect& r, double z) {
		long sum[3] = {0, 0, 0}, n = 0;
		for (int y = static_cast<int> (r.top * z); y < static_cast<int> (r.bottom * z); ++y)
			for (int x = static_cast<int> (r.left * z); x < static_cast<int> (r.right * z); ++x)
			{
				const Rgb c = rgbAt (screen (), x, y);
				sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, ++n;
			}
		return Rgb {static_cast<int> (sum[0] / n), static_cast<int> (sum[1] / n), static_cast<int> (sum[2] / n), 255};
	};
	for (const CRect& r : probes)
		at100.push_back (mean (r, 1));
	frame->setZoom (2.0);
	frame->idle ();
	write ("viewkit-panel-200.png");
	for (size_t i = 0; i < std::size (probes); ++i)
	{
		SCOPED_TRACE (i);
		const Rgb c = mean (probes[i], 2);
		// A tolerance of 8 per channel allows for antialiasing and for the 2× bitmaps differing
		// slightly from the 1× ones.
		EXPECT_NEAR (c.r, at100[i].r, 8);
		EXPECT_NEAR (c.g, at100[i].g, 8);
		EXPECT_NEAR (c.b, at100[i].b, 8);
	}
}

TEST_F (SnapshotTest, PopupAndTooltip)
{
	// The same steps run at both zooms, so each screenshot exists in a 100 and a 200 version.
	for (double zoom : {1.0, 2.0})
	{
		frame->setZoom (zoom);
		const std::string suffix = zoom == 1.0 ? "100" : "200";
		// (59, 102) lies inside the pitch menu (34..84 × 92..112), so this opens its long popup.
		// Down moves the highlight, and Escape closes the popup without choosing.
		click (59, 102);
		key (VKEY_DOWN);
		write ("viewkit-popup-" + suffix + ".png");
		key (VKEY_ESCAPE);
		// (250, 104) lies inside the 12-entry key menu (199..309 × 94..114), which gives the
		// shorter popup.
		click (250, 104);
		write ("viewkit-popup-small-" + suffix + ".png");
		key (VKEY_ESCAPE);
		// (440, 120) is over the third knob (431..476 × 94..139), which carries a tooltip;
		// advancing by the tooltip delay must make it show.
		screen ().mouseMoved (px (440, 120), 0);
		screen ().getClock ().advance (1000);
		ASSERT_FALSE (frame->getShownTooltip ().empty ());
		write ("viewkit-tooltip-" + suffix + ".png");
		screen ().mouseExited ();
		// (144, 155) is the centre of the first value field. End followed by Left leaves the caret
		// one character before the end, so the snapshot shows a caret inside the text.
		click (144, 155);
		key (VKEY_END);
		key (VKEY_LEFT);
		write ("viewkit-textedit-" + suffix + ".png");
		key (VKEY_ESCAPE);
	}
	// Every popup was escaped and the edit reverted, so nothing may have reached the listener
	// across both zooms.
	EXPECT_EQ (log, EventLog {});
}

} // namespace
} // namespace vktest
