/*
 * Builds one preview sheet at scale 1 showing the editor as the code would draw it: at 100 %
 * normally and with the invalid overlay, the about panel, knob, button and slider pieces at 200 %,
 * and the whole editor at 200 %. Each PictureSet renders every entry of kPictures once at its
 * scale. Its place maps a picture back into editor units, so all drawing code stays in units.
 */
#include "Preview.h"

#include "Artwork.h"
#include "PanelLayout.h"
#include "Shapes.h"
#include "Style.h"
#include "Text.h"

#include "plugin/ParamIds.h"
#include "plugin/ValueLists.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace artwork {

using namespace Steinberg::Vst;
using layout::ControlKind;

namespace {

/** The pictures of one scale, drawn once. */
class PictureSet
{
public:
	// Canvases are keyed by spec name, and place looks them up with at, so a spec missing from
	// kPictures throws std::out_of_range.
	explicit PictureSet (int32_t scale) : pictureScale (scale)
	{
		for (const auto& p : kPictures)
			canvases[p.spec.name] = render (p, scale);
	}

	/** Paints a picture (or the part (sx, sy, w, h) of it) with its top-left at (x, y) units. */
	void place (cairo_t* cr, const layout::BitmapSpec& spec, double x, double y, double sx = 0, double sy = 0,
	            double w = -1, double h = -1) const
	{
		// A negative w or h means the whole picture. Otherwise the clip plus the shift by (sx, sy)
		// shows only that window, e.g. the button's lower half at sy = r.height.
		w = w < 0 ? spec.width : w;
		h = h < 0 ? spec.height : h;
		cairo_save (cr);
		cairo_rectangle (cr, x, y, w, h);
		cairo_clip (cr);
		cairo_translate (cr, x - sx, y - sy);
		// The canvas holds scale pixels per unit, so shrinking by 1/scale puts a picture of 60
		// pixels at scale 2 onto 30 units.
		cairo_scale (cr, 1.0 / pictureScale, 1.0 / pictureScale);
		cairo_set_source_surface (cr, canvases.at (spec.name)->surface (), 0, 0);
		cairo_paint (cr);
		cairo_restore (cr);
	}

private:
	int32_t pictureScale;
	std::map<std::string, std::unique_ptr<Canvas>> canvases;
};

double normalizedDefault (ParamID id)
{
	const ParamDef& d = ParamDefTable[id];
	// Maps the plain default into 0..1, e.g. min 0, max 10 and default 5 give 0.5.
	return (d.defaultValue - d.minValue) / (d.maxValue - d.minValue);
}

/** A box the way the editor draws option menus, labels and text fields. */
void drawBox (cairo_t* cr, const Box& r, const Colour& frame, const std::string& text)
{
	cairo_rectangle (cr, r.x, r.y, r.width, r.height);
	setColour (cr, kBoxBack);
	cairo_fill (cr);
	// The frame is stroked half a unit inside r so that its 1-unit line fills whole pixels within
	// the box.
	cairo_rectangle (cr, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
	setColour (cr, frame);
	cairo_set_line_width (cr, 1);
	cairo_stroke (cr);
	cairo_save (cr);
	cairo_rectangle (cr, r.x + 1, r.y + 1, r.width - 2, r.height - 2);
	cairo_clip (cr);
	setColour (cr, kBoxText);
	drawText (cr, text, kEditorFont, {r.x + r.width / 2, r.y + r.height / 2 + capHeight (kEditorFont) / 2, Align::Centre});
	cairo_restore (cr);
}

void drawKnobControl (cairo_t* cr, const PictureSet& set, const Box& r, double value)
{
	set.place (cr, layout::kKnob, r.x, r.y);
	const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
	// Value 0 sits at the start angle and 1 at the start plus the sweep, both converted to radians
	// for cairo.
	const double a0 = kKnobStartAngle * M_PI / 180, a = a0 + kKnobSweep * M_PI / 180 * value;
	cairo_save (cr);
	cairo_rectangle (cr, r.x, r.y, r.width, r.height);
	cairo_clip (cr);
	if (value > 0)
	{
		cairo_arc (cr, cx, cy, kKnobArcRadius, a0, a);
		setColour (cr, grey (245));
		cairo_set_line_width (cr, 3);
		cairo_stroke (cr);
	}
	// The handle's centre lies on the arc radius at the value's angle, so the picture is shifted
	// back by half its size.
	const double hx = cx + std::cos (a) * kKnobArcRadius, hy = cy + std::sin (a) * kKnobArcRadius;
	set.place (cr, layout::kKnobHandle, hx - layout::kKnobHandle.width / 2.0, hy - layout::kKnobHandle.height / 2.0);
	cairo_restore (cr);
}

std::string valueText (ParamID id, double normalized)
{
	const ParamDef& d = ParamDefTable[id];
	char text[32];
	std::snprintf (text, sizeof text, "%.2f", d.minValue + normalized * (d.maxValue - d.minValue));
	return text;
}

std::string itemText (ParamID id, double normalized)
{
	const ValueList* list = ValueListTable (id);
	if (!list)
		return "?";
	// Rounds to the nearest item: with 5 items, 0.35 × 4 = 1.4 gives index 1.
	const auto index = static_cast<int32_t> (std::lround (normalized * (list->count - 1)));
	return list->items[index];
}

/** The editor at (0, 0) of cr as the code draws it, with a few values moved off their defaults. */
void drawEditor (cairo_t* cr, const PictureSet& set, bool invalid)
{
	// Every plugin parameter starts at its default, then three are moved so the arc, handle and
	// slider show off-default positions.
	std::map<ParamID, double> values;
	for (ParamID id = 0; id < kNumPluginParams; ++id)
		values[id] = normalizedDefault (id);
	values[kParamControl] = 0.35;
	values[kParamAttackSens] = 0.5;
	values[kParamGateThreshold] = 0.3;

	set.place (cr, layout::kPanel, 0, 0);
	auto controls = panelControls ();
	for (const auto& c : controls)
	{
		const Box r = rectOf (c);
		// An id outside that map is inserted by operator[] and reads 0.
		const double v = values[c.id];
		switch (c.kind)
		{
			case ControlKind::OnOffButton:
				// The button picture stacks its two states vertically, and above 0.5 the lower one
				// (offset r.height) is shown.
				set.place (cr, layout::kButton, r.x, r.y, 0, v > 0.5 ? r.height : 0, r.width, r.height);
				break;
			case ControlKind::OptionMenu:
			case ControlKind::InputSource: drawBox (cr, r, kMenuFrame, itemText (c.id, v)); break;
			case ControlKind::Knob: drawKnobControl (cr, set, r, v); break;
			case ControlKind::TextEdit: drawBox (cr, r, kFieldFrame, valueText (c.id, v)); break;
			case ControlKind::HorizontalSlider:
			{
				set.place (cr, layout::kSlider, r.x, r.y);
				// The handle travels the slider's width less its own, so v = 0.3 moves it 0.3 ×
				// travel, rounded to a whole unit.
				const double travel = layout::kSlider.width - layout::kSliderHandle.width;
				set.place (cr, layout::kSliderHandle, r.x + std::round (v * travel), r.y);
				break;
			}
		}
	}
	if (invalid)
	{
		set.place (cr, layout::kInvalid, 0, 0);
		setColour (cr, grey (255));
		drawText (cr, "110", kEditorFont,
		          {layout::kStatusLabelWidth / 2.0, layout::kStatusLabelHeight / 2.0 + capHeight (kEditorFont) / 2,
		           Align::Centre});
	}
}

void drawAboutPanel (cairo_t* cr, const PictureSet& set)
{
	set.place (cr, layout::kAbout, 0, 0);
	const char* lines[] = {"version: 1.0.2.11",
	                       "© 2024 Brindle Moth. All rights reserved.",
	                       "VST is a trademark of Steinberg Media Technologies GmbH.",
	                       "\"FFTW\" (the Fastest Fourier Transform in the West) computes the FFTs.",
	                       "\"SLEEF\" is used.",
	                       "This plug-in is free software under the GNU GPL version 3 or later.",
	                       "It comes with no warranty; see the LICENSE file."};
	setColour (cr, grey (255));
	for (int i = 0; i < 7; ++i)
		drawText (cr, lines[i], kEditorFont,
		          {double (layout::kAboutTextX) + 1,
		           layout::kAboutFirstLineY + i * layout::kAboutLineHeight + 10.0 + capHeight (kEditorFont) / 2,
		           Align::Left});
}

void label (cairo_t* cr, const std::string& text, double x, double y)
{
	setColour (cr, grey (60));
	drawText (cr, text, {kSans, 11, true, 0}, {x, y, Align::Left});
}

} // namespace

void writePreview (const std::string& path)
{
	const PictureSet one (1), two (2);
	const double gap = 16;
	// Two editor widths with gaps at both edges and between them; each row also leaves 14 units
	// above for its label.
	const double sheetWidth = 2 * layout::kWidth + 3 * gap;
	const double rowA = gap + 14, rowB = rowA + layout::kHeight + gap + 14, rowC = rowB + layout::kHeight + gap + 14;
	const double sheetHeight = rowC + 2 * layout::kHeight + gap;
	Canvas sheet (static_cast<int32_t> (sheetWidth), static_cast<int32_t> (sheetHeight), 1);
	cairo_t* cr = sheet.cr ();
	setColour (cr, grey (200));
	cairo_paint (cr);

	label (cr, "Editor at 100 %", gap, rowA - 4);
	cairo_save (cr);
	cairo_translate (cr, gap, rowA);
	drawEditor (cr, one, false);
	cairo_restore (cr);

	label (cr, "Unsupported sample rate", 2 * gap + layout::kWidth, rowA - 4);
	cairo_save (cr);
	cairo_translate (cr, 2 * gap + layout::kWidth, rowA);
	drawEditor (cr, one, true);
	cairo_restore (cr);

	label (cr, "About", gap, rowB - 4);
	cairo_save (cr);
	cairo_translate (cr, gap, rowB);
	drawAboutPanel (cr, one);
	cairo_restore (cr);

	// The pieces at 200 %: knob at five values, the button's two states, the slider.
	label (cr, "Pieces at 200 % (from the @2x set)", 2 * gap + layout::kWidth, rowB - 4);
	cairo_save (cr);
	cairo_translate (cr, 2 * gap + layout::kWidth, rowB);
	cairo_rectangle (cr, 0, 0, layout::kWidth, layout::kHeight);
	setColour (cr, grey (kPanelBottom));
	cairo_fill (cr);
	// From here on, piece coordinates are editor units shown at 200 %, and the knobs step 51 units
	// for values 0 to 1 in quarters.
	cairo_scale (cr, 2, 2);
	for (int i = 0; i < 5; ++i)
		drawKnobControl (cr, two, {4.0 + i * 51.0, 6, 45, 45}, i / 4.0);
	two.place (cr, layout::kButton, 10, 62, 0, 0, 29, 15);
	two.place (cr, layout::kButton, 50, 62, 0, 15, 29, 15);
	two.place (cr, layout::kSlider, 100, 60);
	two.place (cr, layout::kSliderHandle, 100, 60);
	two.place (cr, layout::kSlider, 170, 60);
	two.place (cr, layout::kSliderHandle, 170 + 48, 60);
	cairo_restore (cr);

	label (cr, "Editor at 200 % (from the @2x set)", gap, rowC - 4);
	cairo_save (cr);
	cairo_translate (cr, gap, rowC);
	cairo_scale (cr, 2, 2);
	// Draw through a 2x canvas so that the @2x pictures land pixel for pixel.
	Canvas zoomed (layout::kWidth, layout::kHeight, 2);
	drawEditor (zoomed.cr (), two, false);
	// Undoing the 2x paints the zoomed canvas's pixels one to one onto the sheet, covering twice
	// the editor's size.
	cairo_scale (cr, 0.5, 0.5);
	cairo_set_source_surface (cr, zoomed.surface (), 0, 0);
	cairo_paint (cr);
	cairo_restore (cr);

	sheet.writePng (path, PixelFormat::Rgba);
}

} // namespace artwork
