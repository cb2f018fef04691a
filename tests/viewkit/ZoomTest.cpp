// Zoom: the frame scales its contents, its size follows, and window pixels are divided by the zoom
// for hit testing, so that every view answers at the same place of the picture at every zoom.

#include "ViewKitTestSupport.h"

#include "viewkit/lib/controls/cknob.h"

namespace vktest {
namespace {

using Zoom = FrameTest;

TEST_F (Zoom, FrameSizeFollowsTheZoom)
{
	struct Row
	{
		double zoom;
		int width, height;
	};
	const Row rows[] = {{2.0, 1040, 620}, {1.5, 780, 465}, {1.25, 650, 388}, {1.75, 910, 543}, {1.0, 520, 310}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (row.zoom);
		ASSERT_TRUE (frame->setZoom (row.zoom));
		EXPECT_DOUBLE_EQ (frame->getZoom (), row.zoom);
		EXPECT_NEAR (frame->getViewSize ().getWidth (), 520 * row.zoom, 1e-9);
		EXPECT_NEAR (frame->getViewSize ().getHeight (), 310 * row.zoom, 1e-9);
		EXPECT_EQ (screen ().getWidth (), row.width);
		EXPECT_EQ (screen ().getHeight (), row.height);
	}
	for (double bad : {0.0, -1.0, std::nan (""), HUGE_VAL})
	{
		EXPECT_FALSE (frame->setZoom (bad));
		EXPECT_DOUBLE_EQ (frame->getZoom (), 1.0);
		EXPECT_EQ (screen ().getWidth (), 520);
	}
	// A new size in pixels keeps the zoom and changes the size at zoom 1.
	frame->setZoom (2.0);
	EXPECT_TRUE (frame->setSize (1200, 700));
	EXPECT_EQ (screen ().getWidth (), 1200);
	frame->setZoom (1.0);
	EXPECT_EQ (screen ().getWidth (), 600);
	EXPECT_EQ (screen ().getHeight (), 350);
}

class ZoomHit : public FrameTest, public ::testing::WithParamInterface<double>
{
};

TEST_P (ZoomHit, APixelHitsTheViewAtThatPixelDividedByTheZoom)
{
	const double zoom = GetParam ();
	ASSERT_TRUE (frame->setZoom (zoom));
	add (new ProbeView (CRect (0, 0, 520, 310), "panel", log));
	auto* container = add (new CViewContainer (CRect (300, 150, 500, 300)));
	container->addView (new ProbeView (CRect (20, 30, 60, 50), "nested", log));
	add (new ProbeView (CRect (121, 94, 166, 139), "knob", log));

	struct Row
	{
		CPoint units;
		std::string expected;
	};
	const Row rows[] = {{{121, 94}, "knob down 121,94"},     {{165.9, 138.9}, "knob down 165.9,138.9"},
	                    {{166, 120}, "panel down 166,120"},   {{120.9, 120}, "panel down 120.9,120"},
	                    {{320, 180}, "nested down 20,30"},   {{359.5, 199.5}, "nested down 59.5,49.5"},
	                    {{519.5, 309.5}, "panel down 519.5,309.5"}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (row.expected);
		log.clear ();
		const CPoint pixel (row.units.x * zoom, row.units.y * zoom);
		screen ().mouseDown (pixel, kLButton);
		screen ().mouseUp (pixel, 0);
		ASSERT_EQ (log.size (), 2u);
		// The view hears the point in editor units (to rounding of the pixel).
		const std::string name = row.expected.substr (0, row.expected.find (' '));
		EXPECT_EQ (log[0].substr (0, name.size ()), name);
		float x = 0, y = 0;
		ASSERT_EQ (std::sscanf (log[0].c_str () + name.size () + 6, "%f,%f", &x, &y), 2) << log[0];
		float ex = 0, ey = 0;
		std::sscanf (row.expected.c_str () + name.size () + 6, "%f,%f", &ex, &ey);
		EXPECT_NEAR (x, ex, 1e-3);
		EXPECT_NEAR (y, ey, 1e-3);
	}
	// The pixel just beyond a scaled edge belongs to the next view.
	log.clear ();
	const CPoint justRight (166 * zoom, 120 * zoom);
	screen ().mouseDown (justRight, kLButton);
	EXPECT_EQ (log.at (0).substr (0, 5), "panel");
	screen ().mouseUp (justRight, 0);
}

TEST_P (ZoomHit, KnobDragsAreInEditorUnits)
{
	// 200 units sweep the range at every zoom: at 200 % that is 400 pixels.
	const double zoom = GetParam ();
	frame->setZoom (zoom);
	editor.knobMode = kLinearMode;
	auto* knob = add (new CKnob (CRect (121, 94, 166, 139), &listener, 14, nullptr, nullptr));
	knob->setValue (0.5f);
	const CPoint start (143 * zoom, 116 * zoom);
	screen ().mouseDown (start, kLButton);
	screen ().mouseMoved (CPoint (start.x, start.y - 40 * zoom), kLButton);
	screen ().mouseUp (CPoint (start.x, start.y - 40 * zoom), 0);
	EXPECT_NEAR (knob->getValue (), 0.7f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P (Zooms, ZoomHit, ::testing::Values (1.0, 1.25, 1.5, 1.75, 2.0),
                          [] (const auto& info) { return "Zoom" + std::to_string (static_cast<int> (info.param * 100)); });

TEST_F (Zoom, DrawingScalesWithTheZoom)
{
	// A filled view covers its rectangle times the zoom, edges on whole pixels at 200 %.
	auto* view = add (new ProbeView (CRect (100, 50, 150, 80), "v", log));
	view->fill = CColor (200, 30, 30, 255);
	for (double zoom : {1.0, 2.0, 1.5})
	{
		SCOPED_TRACE (zoom);
		frame->setZoom (zoom);
		frame->idle ();
		const auto found = regions (screen (), [] (const Rgb& c) { return c.r > 150 && c.g < 80; });
		ASSERT_EQ (found.size (), 1u);
		EXPECT_NEAR (found[0].left, 100 * zoom, 1);
		EXPECT_NEAR (found[0].top, 50 * zoom, 1);
		EXPECT_NEAR (found[0].right, 150 * zoom, 1);
		EXPECT_NEAR (found[0].bottom, 80 * zoom, 1);
	}
}

} // namespace
} // namespace vktest
