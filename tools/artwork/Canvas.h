#pragma once
// A cairo image surface of one picture, sized in editor units and drawn at a pixel scale
// (1 for the 100 % set, 2 for the "@2x" set). Every drawing function works in editor units;
// the scale is applied once here, so both sets come from the same code.

#include <cairo.h>

#include <cstdint>
#include <string>

namespace artwork {

/** How a picture is stored in its PNG file. */
enum class PixelFormat
{
	Grey,      // 8-bit grey, opaque
	GreyAlpha, // 8-bit grey with alpha
	Rgba,      // 8-bit colour with alpha
};

class Canvas
{
public:
	/** width, height: editor units; scale: pixels per unit. */
	Canvas (int32_t width, int32_t height, int32_t scale);
	~Canvas ();
	Canvas (const Canvas&) = delete;
	Canvas& operator= (const Canvas&) = delete;

	cairo_t* cr () const { return context; }
	cairo_surface_t* surface () const { return image; }
	int32_t width () const { return unitsWide; }
	int32_t height () const { return unitsHigh; }
	int32_t scale () const { return pixelScale; }

	/** Adds a fine grain to the opaque pixels inside (x, y, w, h) (units): deterministic for a
	    seed, one value per pixel, amplitude in grey levels. Horizontal streaks give it a brushed
	    look. */
	void addGrain (double x, double y, double w, double h, uint32_t seed, double amplitude);

	/** Writes the picture as PNG in the given format; throws std::runtime_error on failure. */
	void writePng (const std::string& path, PixelFormat format) const;

private:
	cairo_surface_t* image;
	cairo_t* context;
	int32_t unitsWide;
	int32_t unitsHigh;
	int32_t pixelScale;
};

} // namespace artwork
