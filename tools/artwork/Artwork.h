#pragma once
// The editor's pictures: one drawing function each, all in editor units.

#include "Canvas.h"

#include "editor/EditorLayout.h"

#include <memory>
#include <string>

namespace artwork {

using DrawFunction = void (*) (Canvas& canvas);

struct Picture
{
	const Steinberg::Vst::EditorLayout::BitmapSpec& spec;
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

namespace detail {
namespace l = Steinberg::Vst::EditorLayout;
}

/** Every picture the editor loads, with the format its file has. */
inline const Picture kPictures[] = {
	{detail::l::kPanel, PixelFormat::Grey, drawPanel},
	{detail::l::kAbout, PixelFormat::Grey, drawAbout},
	{detail::l::kInvalid, PixelFormat::Rgba, drawInvalid},
	{detail::l::kButton, PixelFormat::Rgba, drawButton},
	{detail::l::kKnob, PixelFormat::Rgba, drawKnob},
	{detail::l::kKnobHandle, PixelFormat::GreyAlpha, drawKnobHandle},
	{detail::l::kSlider, PixelFormat::GreyAlpha, drawSlider},
	{detail::l::kSliderHandle, PixelFormat::GreyAlpha, drawSliderHandle},
};

/** File name of a picture at a scale: "panel.png", "panel@2x.png". */
std::string fileName (const Steinberg::Vst::EditorLayout::BitmapSpec& spec, int32_t scale);

/** Draws a picture at a scale into a new canvas. */
std::unique_ptr<Canvas> render (const Picture& picture, int32_t scale);

} // namespace artwork
