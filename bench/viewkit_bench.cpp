// Drawing cost of the view kit on a panel like the editor's: 520 × 310 units with a bitmap
// background (and its @2x picture) and about thirty controls, drawn off-screen. A full redraw at
// 100 % to 200 % zoom must stay well inside one 100 ms idle tick; an idle tick with nothing dirty
// must cost next to nothing.

#include "viewkit/lib/cbitmap.h"
#include "viewkit/lib/cframe.h"
#include "viewkit/lib/controls/cknob.h"
#include "viewkit/lib/controls/conoffbutton.h"
#include "viewkit/lib/controls/coptionmenu.h"
#include "viewkit/lib/controls/cslider.h"
#include "viewkit/lib/controls/ctextedit.h"
#include "viewkit/lib/ctabview.h"
#include "viewkit/platform/offscreen/offscreenframe.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <string>

using namespace VSTGUI;

namespace {

// Receives every control's value changes and ignores them, so edits made during the benchmarks set
// off no other work.
class NoListener : public IControlListener
{
public:
	void valueChanged (CControl*) override {}
};

NoListener listener;

/** A picture of w × h units at scale pixels per unit, painted by paint (cr in units). */
template <class Paint>
cairo_surface_t* picture (int w, int h, int scale, Paint paint)
{
	// The surface is w·scale by h·scale pixels; scaling the context lets paint draw in units, so
	// one painter serves both the 1× picture and the @2x one.
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, w * scale, h * scale);
	cairo_t* cr = cairo_create (s);
	cairo_scale (cr, scale, scale);
	paint (cr);
	cairo_destroy (cr);
	return s;
}

// Paints the same picture at 1× and 2× and hands both to one bitmap; the local surface references
// are released right after the bitmap is made.
template <class Paint>
CBitmap* bitmap (int w, int h, Paint paint)
{
	cairo_surface_t* s1 = picture (w, h, 1, paint);
	cairo_surface_t* s2 = picture (w, h, 2, paint);
	auto* b = new CBitmap (s1, s2);
	cairo_surface_destroy (s1);
	cairo_surface_destroy (s2);
	return b;
}

void paintPanel (cairo_t* cr)
{
	// Vertical gradient over the panel's full 310-unit height, then faint white outlines of 500 ×
	// 40 rows every 55 units from y = 30 (30, 85, … 305).
	cairo_pattern_t* g = cairo_pattern_create_linear (0, 0, 0, 310);
	cairo_pattern_add_color_stop_rgb (g, 0, 0.36, 0.38, 0.42);
	cairo_pattern_add_color_stop_rgb (g, 1, 0.18, 0.19, 0.22);
	cairo_set_source (cr, g);
	cairo_paint (cr);
	cairo_pattern_destroy (g);
	cairo_set_source_rgba (cr, 1, 1, 1, 0.1);
	for (int y = 30; y < 310; y += 55)
	{
		cairo_rectangle (cr, 10, y, 500, 40);
		cairo_stroke (cr);
	}
}

void paintKnob (cairo_t* cr)
{
	cairo_arc (cr, 22.5, 22.5, 16, 0, 2 * M_PI);
	cairo_set_source_rgb (cr, 0.6, 0.61, 0.63);
	cairo_fill (cr);
}

void paintHandle (cairo_t* cr)
{
	cairo_arc (cr, 5, 5, 4, 0, 2 * M_PI);
	cairo_set_source_rgb (cr, 0.1, 0.1, 0.1);
	cairo_fill (cr);
}

void paintSolid (cairo_t* cr, double v)
{
	cairo_set_source_rgb (cr, v, v, v);
	cairo_paint (cr);
}

void setupMenu (COptionMenu* m, int entries, int current)
{
	// Labels run upward from -entries/2, so index current shows current - entries/2: with 53
	// entries, index 38 reads "12" and index 14 reads "-12"; with 25 entries, index 12 reads "0".
	for (int i = 0; i < entries; ++i)
		m->addEntry (std::to_string (i - entries / 2).c_str ());
	m->setValue (static_cast<float> (current));
	m->setFontColor (CColor (240, 240, 240, 255));
	m->setBackColor (kBlackCColor);
	m->setFrameColor (CColor (127, 127, 127, 255));
}

/** The editor-like panel, opened off-screen. */
struct Panel
{
	explicit Panel (double zoom)
	{
		// Views are added in a fixed order that the benchmarks rely on: the tab view holding the
		// background is view 0, the first knob is view 1 and its text field is view 2.
		frame = new CFrame (CRect (0, 0, 520, 310), nullptr);
		frame->open (nullptr, PlatformType::kOffscreen);
		CBitmap* panel = bitmap (520, 310, paintPanel);
		frame->addView (new CTabView (CRect (0, 0, 520, 310), CRect (0, 0, 520, 310), panel));
		panel->forget ();

		CBitmap* knob = bitmap (45, 45, paintKnob);
		CBitmap* handle = bitmap (10, 10, paintHandle);
		int controls = 0;
		for (int x : {121, 342, 431})
		{
			auto* k = new CKnob (CRect (x, 94, x + 45, 139), &listener, 14, knob, handle, CPoint (),
			                     CKnob::kHandleCircleDrawing | CKnob::kCoronaDrawing);
			k->setValue (0.6f);
			frame->addView (k);
			auto* field = new CTextEdit (CRect (x - 2, 145, x + 48, 165), &listener, 14, "60.00");
			field->setFontColor (CColor (240, 240, 240, 255));
			field->setFrameColor (CColor (0, 255, 255, 255));
			frame->addView (field);
			controls += 2;
		}
		// Releases the references this constructor got from bitmap once every knob that uses them
		// has been built.
		knob->forget ();
		handle->forget ();

		struct MenuAt
		{
			CCoord x, y, w;
			int entries, current;
		};
		const MenuAt menus[] = {{283, 40, 80, 2, 0},   {34, 92, 50, 53, 38},  {34, 145, 50, 53, 14},
		                        {199, 94, 110, 12, 9}, {199, 145, 110, 11, 3}, {101, 182, 72, 3, 1},
		                        {242, 182, 72, 3, 2},  {407, 40, 80, 4, 0}};
		for (const MenuAt& m : menus)
		{
			auto* menu = new COptionMenu (CRect (m.x, m.y, m.x + m.w, m.y + 20), &listener, 10, nullptr, nullptr, kCheckStyle);
			setupMenu (menu, m.entries, m.current);
			frame->addView (menu);
			++controls;
		}
		for (int column = 0; column < 4; ++column)
			for (int row = 0; row < 3; ++row)
			{
				// A 4 × 3 grid of 25-entry menus, 120 units apart across and 27 down from (86,
				// 219); their selected index 12 + row - column stays within 9 .. 14.
				const CCoord x = 86 + 120 * column, y = 219 + 27 * row;
				auto* menu = new COptionMenu (CRect (x, y, x + 40, y + 20), &listener, 20, nullptr, nullptr, kCheckStyle);
				setupMenu (menu, 25, 12 + row - column);
				frame->addView (menu);
				++controls;
			}

		CBitmap* sliderBack = bitmap (55, 17, [] (cairo_t* cr) { paintSolid (cr, 0.3); });
		CBitmap* sliderHandle = bitmap (7, 17, [] (cairo_t* cr) { paintSolid (cr, 0.85); });
		// The handle travels from 379 to 427, which is the slider's right edge 434 less the
		// handle's 7-unit width.
		auto* slider = new CHorizontalSlider (CRect (379, 184, 434, 201), &listener, 8, 379, 427, sliderHandle, sliderBack);
		slider->setStyle (kHorizontal);
		slider->setValueNormalized (0.4f);
		frame->addView (slider);
		auto* threshold = new CTextEdit (CRect (446, 182, 486, 202), &listener, 8, "-40.0");
		frame->addView (threshold);
		sliderBack->forget ();
		sliderHandle->forget ();
		controls += 2;

		// Two 15-unit states are stacked in one 29 × 30 picture, matching the button's 15-unit
		// height.
		CBitmap* button = bitmap (29, 30, [] (cairo_t* cr) {
			cairo_set_source_rgb (cr, 0.3, 0.1, 0.1);
			cairo_rectangle (cr, 0, 0, 29, 15);
			cairo_fill (cr);
			cairo_set_source_rgb (cr, 0.9, 0.2, 0.2);
			cairo_rectangle (cr, 0, 15, 29, 15);
			cairo_fill (cr);
		});
		auto* bypass = new COnOffButton (CRect (183, 42, 212, 57), &listener, 1, button);
		frame->addView (bypass);
		button->forget ();
		++controls;
		// Three knobs with their fields (6), 8 menus, 12 grid menus, the slider and its field (2)
		// and the bypass button make 29.
		controlCount = controls;

		frame->setZoom (zoom);
		// One idle tick after zooming draws what building the panel left dirty, so no benchmark
		// loop starts with drawing still pending.
		frame->idle ();
		screen = static_cast<OffscreenFrame*> (frame->getPlatformFrame ());
	}
	~Panel () { frame->close (); }

	CFrame* frame {nullptr};
	OffscreenFrame* screen {nullptr};
	int controlCount {0};
};

void BM_FullRedraw (benchmark::State& state)
{
	const double zoom = state.range (0) / 100.0;
	Panel panel (zoom);
	for (auto _ : state)
	{
		// Marks the whole frame dirty on each iteration, so the following idle tick redraws every
		// view at the chosen zoom.
		panel.frame->invalidateAll ();
		panel.frame->idle ();
	}
	state.counters["controls"] = panel.controlCount;
	state.counters["pixels"] = panel.screen->getWidth () * panel.screen->getHeight ();
}
BENCHMARK (BM_FullRedraw)->Arg (100)->Arg (150)->Arg (200)->Unit (benchmark::kMillisecond);

void BM_IdleNothingDirty (benchmark::State& state)
{
	Panel panel (state.range (0) / 100.0);
	const int before = panel.screen->getRedrawCount ();
	for (auto _ : state)
		panel.frame->idle ();
	// Any redraw counted during the loop means idle painted although nothing was invalidated,
	// which voids the timing.
	if (panel.screen->getRedrawCount () != before)
		state.SkipWithError ("an idle tick with nothing dirty drew something");
}
BENCHMARK (BM_IdleNothingDirty)->Arg (100)->Arg (200)->Unit (benchmark::kNanosecond);

void BM_OneKnobTurned (benchmark::State& state)
{
	// What automation of one parameter costs per tick: one knob and its field redrawn.
	Panel panel (state.range (0) / 100.0);
	auto* knob = static_cast<CKnob*> (panel.frame->getView (1));
	auto* field = static_cast<CTextEdit*> (panel.frame->getView (2));
	float v = 0;
	for (auto _ : state)
	{
		// Steps the value by 0.01 and wraps to 0 once it is past 0.99, so every tick moves the
		// knob; the field's text changes only when v crosses 0.5.
		v = v > 0.99f ? 0.f : v + 0.01f;
		knob->setValue (v);
		field->setText (v > 0.5f ? "75.00" : "25.00");
		panel.frame->idle ();
	}
}
BENCHMARK (BM_OneKnobTurned)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

void BM_PopupOpenAndClose (benchmark::State& state)
{
	// The 53-entry menu popped up (drawn over the panel) and dismissed.
	Panel panel (state.range (0) / 100.0);
	const double z = panel.frame->getZoom ();
	VstKeyCode escape;
	escape.virt = VKEY_ESCAPE;
	for (auto _ : state)
	{
		// (59, 102) is the middle of the 53-entry menu at (34, 92), 50 × 20, scaled by the frame's
		// zoom; Escape then dismisses the popup it opens.
		panel.screen->click (CPoint (59 * z, 102 * z));
		panel.screen->keyDown (escape);
	}
}
BENCHMARK (BM_PopupOpenAndClose)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN ();
