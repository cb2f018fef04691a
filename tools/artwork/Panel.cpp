// "panel.png": the editor's face. Charcoal with a fine brushed grain, a darker head band with the
// product name, recessed plates that group the controls, a well under every control, and every
// caption (the editor draws none).

#include "Artwork.h"
#include "Captions.h"
#include "PanelLayout.h"
#include "Shapes.h"
#include "Style.h"

#include "plugin/ParamIds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace artwork {

using namespace Steinberg::Vst;
using layout::ControlKind;

namespace {

constexpr double kMargin = 12;     // plate edge to the outermost controls
constexpr double kPad = 5;         // plate edge to the controls above and below
constexpr double kGutter = 8;      // between two plates
constexpr double kPlateDepth = 0.13;
constexpr double kPlateRadius = 5;
constexpr double kWellGrow = 2;
constexpr double kWellDepth = 0.32;
constexpr double kScrewInset = 11;
constexpr uint32_t kGrainSeed = 0x7a3d;

double outerLeft ()
{
	return controlsBounds ().x - kMargin;
}

double outerRight ()
{
	return controlsBounds ().right () + kMargin;
}

/** The plates of the middle rows: pitch sweep, harmony, dynamics, side by side. */
std::vector<Box> middlePlates (double top)
{
	const Box groups[] = {unionOf ({kParamControlStart, kParamControlEnd, kParamControl}),
	                      unionOf ({kParamHarmonyKey, kParamHarmonyScale}), unionOf ({kParamAttackSens, kParamMix})};
	double bottom = 0;
	for (const auto& g : groups)
		bottom = std::max (bottom, g.bottom ());
	bottom += kPad;

	std::vector<Box> plates;
	const size_t n = std::size (groups);
	for (size_t i = 0; i < n; ++i)
	{
		const double left = i == 0 ? outerLeft () : std::round ((groups[i - 1].right () + groups[i].x) / 2) + kGutter / 2;
		const double right =
		    i + 1 == n ? outerRight () : std::round ((groups[i].right () + groups[i + 1].x) / 2) - kGutter / 2;
		plates.push_back ({left, top, right - left, bottom - top});
	}
	return plates;
}

void drawScrew (cairo_t* cr, double x, double y, double slotAngle)
{
	const double r = 3.6;
	cairo_save (cr);
	// Countersink.
	cairo_arc (cr, x, y, r + 1.2, 0, 2 * M_PI);
	setColour (cr, grey (0, 0.35));
	cairo_fill (cr);
	cairo_arc (cr, x, y + 0.4, r + 1.2, 0.15 * M_PI, 0.85 * M_PI);
	setColour (cr, grey (255, 0.10));
	cairo_set_line_width (cr, 0.8);
	cairo_stroke (cr);
	// Head.
	cairo_pattern_t* head = cairo_pattern_create_radial (x - 1.2, y - 1.5, 0.3, x, y, r);
	addStop (head, 0, grey (150));
	addStop (head, 1, grey (72));
	cairo_arc (cr, x, y, r, 0, 2 * M_PI);
	cairo_set_source (cr, head);
	cairo_fill (cr);
	cairo_pattern_destroy (head);
	// Slot.
	const double dx = std::cos (slotAngle) * (r - 0.6), dy = std::sin (slotAngle) * (r - 0.6);
	cairo_set_line_width (cr, 1.1);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT);
	setColour (cr, grey (28));
	cairo_move_to (cr, x - dx, y - dy);
	cairo_line_to (cr, x + dx, y + dy);
	cairo_stroke (cr);
	cairo_restore (cr);
}

void drawWells (cairo_t* cr)
{
	for (const auto& c : panelControls ())
	{
		const Box r = rectOf (c);
		switch (c.kind)
		{
			case ControlKind::Knob:
			{
				// A round seat under the knob's track.
				const double cx = r.x + r.width / 2, cy = r.y + r.height / 2, radius = r.width / 2 + 0.5;
				cairo_save (cr);
				cairo_arc (cr, cx, cy, radius, 0, 2 * M_PI);
				setColour (cr, grey (0, 0.22));
				cairo_fill (cr);
				cairo_arc (cr, cx, cy, radius + 0.5, 0.1 * M_PI, 0.9 * M_PI);
				setColour (cr, grey (255, 0.11));
				cairo_set_line_width (cr, 1);
				cairo_stroke (cr);
				cairo_restore (cr);
				break;
			}
			case ControlKind::HorizontalSlider: break; // the slider's own picture is its slot
			default: recess (cr, r.grown (kWellGrow), 3.5, kWellDepth); break;
		}
	}
}

void drawCaptions (cairo_t* cr)
{
	const auto captions = panelCaptions (cr);
	checkCaptions (cr, captions);
	for (const auto& c : captions)
	{
		// A dark edge below each letter lifts the print off the grain.
		setColour (cr, kTextShadow);
		drawText (cr, c.text, c.font, {c.at.x, c.at.baseline + 0.8, c.at.align});
		setColour (cr, c.colour);
		drawText (cr, c.text, c.font, c.at);
	}

	// The divider above the custom-interval grid runs on from its legend.
	for (const auto& c : captions)
		if (c.role == Caption::Role::Legend)
		{
			const TextExtents e = measureText (cr, c.text, c.font, c.at);
			engravedLine (cr, std::round (e.ink.right ()) + 8, outerRight () - 10, customLegendLine ());
		}
}

} // namespace

void drawPanel (Canvas& canvas)
{
	cairo_t* cr = canvas.cr ();
	const double w = canvas.width (), h = canvas.height ();

	cairo_pattern_t* base = cairo_pattern_create_linear (0, 0, 0, h);
	addStop (base, 0, grey (kPanelTop));
	addStop (base, 1, grey (kPanelBottom));
	cairo_set_source (cr, base);
	cairo_paint (cr);
	cairo_pattern_destroy (base);

	// Light falls from above the middle; the corners sink a little.
	cairo_pattern_t* vignette = cairo_pattern_create_radial (w / 2, h * 0.3, h * 0.2, w / 2, h * 0.3, w * 0.62);
	addStop (vignette, 0, grey (255, 0.035));
	addStop (vignette, 1, grey (0, 0.16));
	cairo_set_source (cr, vignette);
	cairo_paint (cr);
	cairo_pattern_destroy (vignette);

	canvas.addGrain (0, 0, w, h, kGrainSeed, kGrain);

	// Head band with the top row of controls.
	const auto& start = findControl (kParamControlStart, ControlKind::OptionMenu);
	const double plateTop = std::floor (start.y - 5 - capHeight (kCaptionFont)) - 6;
	const double headBottom = plateTop - 6;
	cairo_pattern_t* band = cairo_pattern_create_linear (0, 0, 0, headBottom);
	addStop (band, 0, grey (0, 0.30));
	addStop (band, 1, grey (0, 0.20));
	cairo_rectangle (cr, 0, 0, w, headBottom);
	cairo_set_source (cr, band);
	cairo_fill (cr);
	cairo_pattern_destroy (band);
	engravedLine (cr, 0, w, headBottom);

	// Plates: the three groups of the middle rows, and one for the modes, gate and custom scale.
	for (const auto& plate : middlePlates (plateTop))
		recess (cr, plate, kPlateRadius, kPlateDepth);
	const auto& process = findControl (kParamProcessMode, ControlKind::OptionMenu);
	const double lowerTop = process.y - kPad;
	const double lowerBottom = layout::kCustomRows[2] + layout::kMenuHeight + kPad + 3;
	recess (cr, {outerLeft (), lowerTop, outerRight () - outerLeft (), lowerBottom - lowerTop}, kPlateRadius,
	        kPlateDepth);

	drawWells (cr);

	drawScrew (cr, kScrewInset, kScrewInset, 0.3);
	drawScrew (cr, w - kScrewInset, kScrewInset, 1.1);
	drawScrew (cr, kScrewInset, h - kScrewInset, 2.2);
	drawScrew (cr, w - kScrewInset, h - kScrewInset, 0.8);

	drawCaptions (cr);

	// Edges of the plate: lit along the top, shaded along the bottom.
	cairo_set_line_width (cr, 1);
	setColour (cr, grey (255, 0.10));
	cairo_move_to (cr, 0, 0.5);
	cairo_line_to (cr, w, 0.5);
	cairo_stroke (cr);
	setColour (cr, grey (0, 0.35));
	cairo_move_to (cr, 0, h - 0.5);
	cairo_line_to (cr, w, h - 0.5);
	cairo_stroke (cr);
}

} // namespace artwork
