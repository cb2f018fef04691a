/*
 * Decodes PNG resources with cairo into a module-wide cache keyed by file name, and wraps them in
 * CBitmap objects. The cache keeps one reference to each surface, and every CBitmap takes its own
 * reference, which its destructor releases. The resource folder is a single process-wide string;
 * changing it empties the cache, as releaseCache does. An @2x companion is kept only when it is
 * exactly twice the base size, and drawing is handed to CDrawContext::drawBitmap.
 */
#include "viewkit/lib/cbitmap.h"

#include "viewkit/lib/cdrawcontext.h"

#include <cairo.h>

#include <map>
#include <string>

namespace VSTGUI {

namespace {

std::string& resourceFolder ()
{
	static std::string folder;
	return folder;
}

// Decoded images shared by every editor of the module (each open would otherwise decode the
// same files again). Only the user-interface thread loads bitmaps.
struct ImageCache : std::map<std::string, cairo_surface_t*>
{
	~ImageCache () { clearImages (); }
	void clearImages ()
	{
		for (auto& entry : *this)
			if (entry.second)
				cairo_surface_destroy (entry.second);
		clear ();
	}
};

ImageCache& imageCache ()
{
	static ImageCache cache;
	return cache;
}

cairo_surface_t* loadImage (const std::string& name)
{
	auto& cache = imageCache ();
	// A failed load is cached as null too, so a missing file is not read again until the cache is
	// cleared. A hit returns a new reference that the caller owns.
	if (auto it = cache.find (name); it != cache.end ())
		return it->second ? cairo_surface_reference (it->second) : nullptr;
	cairo_surface_t* image = nullptr;
	// With no folder set, nothing is read and the name is cached as null.
	if (!resourceFolder ().empty ())
	{
		image = cairo_image_surface_create_from_png ((resourceFolder () + name).c_str ());
		// cairo returns an error surface rather than null, so only the status shows a missing or
		// undecodable file.
		if (cairo_surface_status (image) != CAIRO_STATUS_SUCCESS)
		{
			cairo_surface_destroy (image);
			image = nullptr;
		}
	}
	// The cache keeps the reference from the load, and the caller receives a second one.
	cache[name] = image;
	return image ? cairo_surface_reference (image) : nullptr;
}

std::string name2x (const std::string& name)
{
	return name.substr (0, name.size () - 4) + "@2x.png";
}

} // namespace

void CBitmap::setResourceFolder (const std::string& folder)
{
	// Emptied on a change so that images cached under the old folder are not served for the new
	// one. The trailing '/' lets names be appended directly.
	if (folder != resourceFolder ())
		releaseCache ();
	resourceFolder () = folder;
	if (!folder.empty () && folder.back () != '/')
		resourceFolder () += '/';
}

const std::string& CBitmap::getResourceFolder ()
{
	return resourceFolder ();
}

void CBitmap::releaseCache ()
{
	imageCache ().clearImages ();
}

bool CBitmap::isValidResourceName (const std::string& name)
{
	constexpr const char* ending = ".png";
	// At least one character must precede ".png", and the whole name is at most 64 characters.
	// Since neither '/' nor '.' is allowed before the ending, the name is a single file name.
	if (name.size () <= 4 || name.size () > 64 || name.compare (name.size () - 4, 4, ending) != 0)
		return false;
	for (size_t i = 0; i + 4 < name.size (); ++i)
	{
		const char c = name[i];
		const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
		                   c == '-' || c == '@';
		if (!plain)
			return false;
	}
	return true;
}

CBitmap::CBitmap (const CResourceDescription& desc) : name (desc.getName ())
{
	if (!isValidResourceName (name))
		return;
	surface = loadImage (name);
	if (!surface)
		return;
	width = cairo_image_surface_get_width (surface);
	height = cairo_image_surface_get_height (surface);
	surface2x = loadImage (name2x (name));
	// The companion is dropped unless it is exactly twice the base size: a 40×20 base needs an
	// 80×40 companion.
	if (surface2x && (cairo_image_surface_get_width (surface2x) != 2 * width ||
	                  cairo_image_surface_get_height (surface2x) != 2 * height))
	{
		cairo_surface_destroy (surface2x);
		surface2x = nullptr;
	}
}

CBitmap::CBitmap (cairo_surface_t* s, cairo_surface_t* s2x)
{
	if (s && cairo_surface_status (s) == CAIRO_STATUS_SUCCESS)
	{
		surface = cairo_surface_reference (s);
		width = cairo_image_surface_get_width (surface);
		height = cairo_image_surface_get_height (surface);
	}
	if (surface && s2x && cairo_surface_status (s2x) == CAIRO_STATUS_SUCCESS &&
	    cairo_image_surface_get_width (s2x) == 2 * width && cairo_image_surface_get_height (s2x) == 2 * height)
		surface2x = cairo_surface_reference (s2x);
}

CBitmap::~CBitmap ()
{
	if (surface2x)
		cairo_surface_destroy (surface2x);
	if (surface)
		cairo_surface_destroy (surface);
}

void CBitmap::draw (CDrawContext* context, const CRect& rect, const CPoint& offset, float alpha)
{
	if (context)
		context->drawBitmap (this, rect, offset, alpha);
}

} // namespace VSTGUI
