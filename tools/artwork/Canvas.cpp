/*
 * Holds a Cairo ARGB32 image of units × scale pixels, with its context scaled so every drawing
 * call works in editor units. addGrain edits opaque pixels straight in the surface's memory with
 * noise computed from pixel coordinates and a seed, so the same seed gives the same grain every
 * run. writePng converts the surface to grey, grey-alpha or RGBA bytes and saves them through
 * libpng's simplified API. Both pixel routines flush the surface before reading its memory.
 */
#include "Canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace artwork {

namespace {

uint32_t hash (uint32_t x, uint32_t y, uint32_t seed)
{
	uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
	h ^= h >> 15;
	h *= 0x2c1b3c6du;
	h ^= h >> 12;
	h *= 0x297a2d39u;
	h ^= h >> 15;
	return h;
}

/** -1..1 */
double noise (uint32_t x, uint32_t y, uint32_t seed)
{
	// The low 16 bits (0..65535) divided by 32767.5 give 0..2, so 0 maps to -1 and 65535 to 1.
	return (hash (x, y, seed) & 0xffffu) / 32767.5 - 1.0;
}

uint8_t clampByte (double v)
{
	// Rounds first, then clamps: 255.6 becomes 256 and then 255, and -0.4 becomes 0.
	return static_cast<uint8_t> (std::clamp (std::lround (v), 0l, 255l));
}

} // namespace

Canvas::Canvas (int32_t width, int32_t height, int32_t scale)
: image (cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width * scale, height * scale))
, context (cairo_create (image))
, unitsWide (width)
, unitsHigh (height)
, pixelScale (scale)
{
	if (cairo_surface_status (image) != CAIRO_STATUS_SUCCESS || cairo_status (context) != CAIRO_STATUS_SUCCESS)
		throw std::runtime_error ("cannot create a drawing surface");
	// After this, a one-unit line covers `scale` pixels.
	cairo_scale (context, scale, scale);
}

Canvas::~Canvas ()
{
	cairo_destroy (context);
	cairo_surface_destroy (image);
}

void Canvas::addGrain (double x, double y, double w, double h, uint32_t seed, double amplitude)
{
	cairo_surface_flush (image);
	unsigned char* data = cairo_image_surface_get_data (image);
	const int stride = cairo_image_surface_get_stride (image);
	// The unit rectangle becomes pixels, with floor and ceil so that partly covered pixels are
	// included. The result is clamped to the surface.
	const int x0 = std::max (0, static_cast<int> (std::floor (x * pixelScale)));
	const int y0 = std::max (0, static_cast<int> (std::floor (y * pixelScale)));
	const int x1 = std::min (unitsWide * pixelScale, static_cast<int> (std::ceil ((x + w) * pixelScale)));
	const int y1 = std::min (unitsHigh * pixelScale, static_cast<int> (std::ceil ((y + h) * pixelScale)));
	// Streaks: a slowly varying value along each row, the same at both scales per unit length.
	const double streakLength = 23.0 * pixelScale;
	for (int py = y0; py < y1; ++py)
	{
		auto* row = reinterpret_cast<uint32_t*> (data + py * stride);
		for (int px = x0; px < x1; ++px)
		{
			const uint32_t argb = row[px];
			// Only opaque pixels change, since there premultiplied and straight values agree and
			// adding d stays a plain brightness shift.
			if ((argb >> 24) != 0xff)
				continue;
			// Interpolates between the row's noise at this cell and the next one. At scale 2 the
			// cells are 46 pixels long, so px 50 gives cell 1 and t ≈ 0.087.
			const auto cell = static_cast<uint32_t> (px / streakLength);
			const double t = px / streakLength - cell;
			const double streak = noise (cell, static_cast<uint32_t> (py), seed + 1) * (1 - t)
			                      + noise (cell + 1, static_cast<uint32_t> (py), seed + 1) * t;
			// The shift is 60% per-pixel noise plus 40% streak, so it never exceeds ±amplitude
			// levels.
			const double d = amplitude * (0.6 * noise (static_cast<uint32_t> (px), static_cast<uint32_t> (py), seed)
			                              + 0.4 * streak);
			const uint8_t r = clampByte (((argb >> 16) & 0xff) + d);
			const uint8_t g = clampByte (((argb >> 8) & 0xff) + d);
			const uint8_t b = clampByte ((argb & 0xff) + d);
			row[px] = 0xff000000u | (uint32_t (r) << 16) | (uint32_t (g) << 8) | b;
		}
	}
	// Tells Cairo its memory was changed directly, so later drawing sees the grain.
	cairo_surface_mark_dirty (image);
}

void Canvas::writePng (const std::string& path, PixelFormat format) const
{
	cairo_surface_flush (image);
	const unsigned char* data = cairo_image_surface_get_data (image);
	const int stride = cairo_image_surface_get_stride (image);
	const int w = cairo_image_surface_get_width (image);
	const int h = cairo_image_surface_get_height (image);

	const int channels = format == PixelFormat::Grey ? 1 : format == PixelFormat::GreyAlpha ? 2 : 4;
	std::vector<uint8_t> pixels (static_cast<size_t> (w) * h * channels);
	for (int py = 0; py < h; ++py)
	{
		const auto* row = reinterpret_cast<const uint32_t*> (data + py * stride);
		uint8_t* out = pixels.data () + static_cast<size_t> (py) * w * channels;
		for (int px = 0; px < w; ++px)
		{
			// Cairo keeps colours premultiplied by alpha; PNG stores them straight.
			const uint32_t argb = row[px];
			const uint32_t a = argb >> 24;
			double r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
			// Undoes premultiplication. Alpha 0 leaves the zeros as they are, and alpha 255 is
			// already straight. Premultiplied red 64 at alpha 128 becomes 127.5, which rounds to
			// 128.
			if (a != 0 && a != 255)
			{
				r = r * 255.0 / a;
				g = g * 255.0 / a;
				b = b * 255.0 / a;
			}
			switch (format)
			{
				// Rec. 709 luma weights.
				case PixelFormat::Grey: *out++ = clampByte (0.2126 * r + 0.7152 * g + 0.0722 * b); break;
				case PixelFormat::GreyAlpha:
					*out++ = clampByte (0.2126 * r + 0.7152 * g + 0.0722 * b);
					*out++ = static_cast<uint8_t> (a);
					break;
				case PixelFormat::Rgba:
					*out++ = clampByte (r);
					*out++ = clampByte (g);
					*out++ = clampByte (b);
					*out++ = static_cast<uint8_t> (a);
					break;
			}
		}
	}

	png_image png {};
	png.version = PNG_IMAGE_VERSION;
	png.width = static_cast<png_uint_32> (w);
	png.height = static_cast<png_uint_32> (h);
	png.format = format == PixelFormat::Grey        ? PNG_FORMAT_GRAY
	             : format == PixelFormat::GreyAlpha ? PNG_FORMAT_GA
	                                                : PNG_FORMAT_RGBA;
	// The row stride is w × channels bytes. On failure the message is copied before png_image_free
	// releases the structure it lives in.
	if (!png_image_write_to_file (&png, path.c_str (), 0, pixels.data (), w * channels, nullptr))
	{
		const std::string message = png.message;
		png_image_free (&png);
		throw std::runtime_error ("cannot write " + path + ": " + message);
	}
}

} // namespace artwork
