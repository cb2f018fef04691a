#pragma once
// The editor's pictures: one drawing function each, all in editor units.

#include "Canvas.h"

#include "editor/EditorLayout.h"

#include <memory>
#include <string>

namespace artwork {

namespace layout = Steinberg::Vst::EditorLayout;

using DrawFunction = void (*) (Canvas& canvas);

struct Picture
{
	const layout::BitmapSpec& spec;
	PixelFormat format;
	DrawFunction draw;
};

void drawPanel (Canvas& canvas);
void drawAbout (Canvas& canvas);
void drawInvalid (Canvas& canvas);
void drawButton (Canvas& canvas);
void drawKnob (Canvas& canvas);
void drawKnobHandle (Canvas& canvas);
void drawSlider (Canvas& canvas);
void drawSliderHandle (Canvas& canvas);

/** Every picture the editor loads, with the format its file has. */
inline const Picture kPictures[] = {
	{layout::kPanel, PixelFormat::Grey, drawPanel},
	{layout::kAbout, PixelFormat::Grey, drawAbout},
	{layout::kInvalid, PixelFormat::Rgba, drawInvalid},
	{layout::kButton, PixelFormat::Rgba, drawButton},
	{layout::kKnob, PixelFormat::Rgba, drawKnob},
	{layout::kKnobHandle, PixelFormat::GreyAlpha, drawKnobHandle},
	{layout::kSlider, PixelFormat::GreyAlpha, drawSlider},
	{layout::kSliderHandle, PixelFormat::GreyAlpha, drawSliderHandle},
};

/** File name of a picture at a scale: "panel.png", "panel@2x.png". */
std::string fileName (const layout::BitmapSpec& spec, int32_t scale);

/** Draws a picture at a scale into a new canvas. */
std::unique_ptr<Canvas> render (const Picture& picture, int32_t scale);

} // namespace artwork
