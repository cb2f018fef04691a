#include "Captions.h"

#include "PanelLayout.h"
#include "Style.h"

#include "plugin/ParamIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace artwork {

using namespace Steinberg::Vst;
using layout::ControlKind;

namespace {

constexpr double kBesideGap = 6;   // caption to the left of its control
constexpr double kAboveGap = 5;    // caption baseline above its control
constexpr double kClearance = 1;   // free space kept around every caption's ink

/** First baseline that centres a block of capitals (one or more lines) on y. */
double centredBaseline (cairo_t* cr, const std::string& text, const Font& font, double y)
{
	const auto lines = std::count (text.begin (), text.end (), '\n');
	return y + capHeight (font) / 2 - lines * lineSpacing (cr, font) / 2;
}

Caption leftOf (cairo_t* cr, const layout::ControlSpec& c, const std::string& text, const Font& font,
                const Colour& colour)
{
	const Box r = rectOf (c);
	const double baseline = centredBaseline (cr, text, font, r.y + r.height / 2);
	return {Caption::Role::Label, text, font, {r.x - kBesideGap, baseline, Align::Right}, colour};
}

Caption above (const layout::ControlSpec& c, double baseline, const std::string& text)
{
	const Box r = rectOf (c);
	return {Caption::Role::Label, text, kCaptionFont, {r.x + r.width / 2, baseline, Align::Centre}, kCaptionColour};
}

std::string noteName (ParamID id)
{
	// The parameter titles without their common "Custom " ("Custom b3rd" → "b3rd").
	const std::string& title = ParamDefTable[id].title;
	const std::string prefix = "Custom ";
	return title.rfind (prefix, 0) == 0 ? title.substr (prefix.size ()) : title;
}

} // namespace

double customLegendLine ()
{
	// Half-way between the lowest control above the grid and the grid's first row.
	double above = 0;
	for (const auto& c : layout::kControls)
		if (c.y < layout::kCustomRows[0])
			above = std::max (above, rectOf (c).bottom ());
	return std::floor ((above + layout::kCustomRows[0]) / 2);
}

std::vector<Caption> panelCaptions (cairo_t* cr)
{
	const Box content = controlsBounds ();
	std::vector<Caption> captions;
	auto add = [&] (Caption c) { captions.push_back (std::move (c)); };

	// Top row: the captions stand before their controls.
	add (leftOf (cr, findControl (kParamBypass, ControlKind::OnOffButton), "BYPASS", kCaptionFont, kCaptionColour));
	add (leftOf (cr, findControl (kParamType, ControlKind::OptionMenu), "TYPE", kCaptionFont, kCaptionColour));
	add (leftOf (cr, layout::kInputSource, "INPUT", kCaptionFont, kCaptionColour));

	// Middle rows: captions above, on one baseline per row.
	const auto& start = findControl (kParamControlStart, ControlKind::OptionMenu);
	const auto& end = findControl (kParamControlEnd, ControlKind::OptionMenu);
	const auto& control = findControl (kParamControl, ControlKind::Knob);
	const auto& key = findControl (kParamHarmonyKey, ControlKind::OptionMenu);
	const auto& scale = findControl (kParamHarmonyScale, ControlKind::OptionMenu);
	const auto& attack = findControl (kParamAttackSens, ControlKind::Knob);
	const auto& mix = findControl (kParamMix, ControlKind::Knob);
	const double upperBaseline = std::min ({start.y, control.y, key.y, attack.y, mix.y}) - kAboveGap;
	const double lowerBaseline = std::min (end.y, scale.y) - kAboveGap;
	add (above (start, upperBaseline, "START"));
	add (above (control, upperBaseline, "CONTROL"));
	add (above (key, upperBaseline, "KEY"));
	add (above (attack, upperBaseline, "ATTACK SENS"));
	add (above (mix, upperBaseline, "MIX"));
	add (above (end, lowerBaseline, "END"));
	add (above (scale, lowerBaseline, "SCALE"));

	// Lower row: captions before their controls; the two modes take two lines.
	add (leftOf (cr, findControl (kParamProcessMode, ControlKind::OptionMenu), "PROCESS\nMODE", kCaptionFont,
	             kCaptionColour));
	add (leftOf (cr, findControl (kParamTrackMode, ControlKind::OptionMenu), "TRACK\nMODE", kCaptionFont,
	             kCaptionColour));
	add (leftOf (cr, findControl (kParamGateThreshold, ControlKind::HorizontalSlider), "GATE", kCaptionFont,
	             kCaptionColour));

	// The custom-interval grid: its legend on the divider above it, a note name before each menu.
	const double legendBaseline = customLegendLine () + 0.5 + capHeight (kLegendFont) / 2;
	add ({Caption::Role::Legend, "CUSTOM SCALE", kLegendFont, {content.x, legendBaseline, Align::Left}, kCaptionColour});
	for (int32_t column = 0; column < 4; ++column)
		for (int32_t row = 0; row < 3; ++row)
		{
			const auto c = layout::customControl (column, row);
			add (leftOf (cr, c, noteName (c.id), kNoteFont, kNoteColour));
		}

	// Product, maker and the settings hint in the head band.
	const auto& bypass = findControl (kParamBypass, ControlKind::OnOffButton);
	const double rowCentre = bypass.y + bypass.height / 2.0;
	// The product name sits a little above the top row's centre line, the maker below it.
	const double brandBaseline = rowCentre + capHeight (kBrandFont) / 2 - 7;
	add ({Caption::Role::Brand, "Tamso", kBrandFont, {content.x, brandBaseline, Align::Left}, kBrandColour});
	add ({Caption::Role::Brand, "BRINDLE MOTH", kMakerFont, {content.x + 1, brandBaseline + 13, Align::Left},
	      kDimCaptionColour});
	add ({Caption::Role::Brand, "Right-click: settings", kHintFont, {content.right (), 21, Align::Right},
	      kDimCaptionColour});
	return captions;
}

void checkCaptions (cairo_t* cr, const std::vector<Caption>& captions)
{
	auto describe = [] (const Caption& c) {
		std::string text = c.text;
		std::replace (text.begin (), text.end (), '\n', ' ');
		return "caption \"" + text + "\"";
	};
	const Box panel {0, 0, double (layout::kWidth), double (layout::kHeight)};
	const auto controls = panelControls ();
	std::vector<TextExtents> extents;
	for (const auto& caption : captions)
	{
		const TextExtents e = measureText (cr, caption.text, caption.font, caption.at);
		const Box clear = e.ink.grown (kClearance);
		if (clear.x < panel.x || clear.y < panel.y || clear.right () > panel.right () || clear.bottom () > panel.bottom ())
			throw std::runtime_error (describe (caption) + " leaves the panel");
		for (const auto& c : controls)
			if (clear.intersects (rectOf (c)))
			{
				char where[96];
				std::snprintf (where, sizeof where, " covers the control of id %u at (%d, %d, %d × %d)", c.id, c.x,
				               c.y, c.width, c.height);
				throw std::runtime_error (describe (caption) + where);
			}
		for (size_t i = 0; i < extents.size (); ++i)
			if (clear.intersects (extents[i].ink))
				throw std::runtime_error (describe (caption) + " overlaps " + describe (captions[i]));
		extents.push_back (e);
	}
}

} // namespace artwork
