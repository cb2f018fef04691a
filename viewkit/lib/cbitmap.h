#pragma once
// A bitmap from the plug-in bundle's resources, named like "panel.png". The name must be a plain
// file name; nothing outside the resource folder can be reached through it. A bitmap that is
// missing or cannot be decoded is 0 × 0 and draws nothing. When the resources also hold a
// representation at twice the size ("panel@2x.png"), zoomed drawing uses it for sharpness.

#include "viewkit/lib/crect.h"
#include "viewkit/lib/vstguibase.h"

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CResourceDescription
{
public:
	CResourceDescription (UTF8StringPtr name) : name (name ? name : "") {}
	const std::string& getName () const { return name; }

private:
	std::string name;
};

class CBitmap : public CBaseObject
{
public:
	explicit CBitmap (const CResourceDescription& desc);
	/** A bitmap over an existing image surface (one reference is taken); for tests and tools. */
	CBitmap (cairo_surface_t* surface, cairo_surface_t* surface2x = nullptr);
	~CBitmap () override;

	CCoord getWidth () const { return width; }
	CCoord getHeight () const { return height; }
	bool isLoaded () const { return surface != nullptr; }
	const std::string& getName () const { return name; }

	/** Draws the part of the bitmap that starts at offset into rect (no stretching). */
	void draw (CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint (0, 0), float alpha = 1.f);

	cairo_surface_t* getSurface () const { return surface; }
	cairo_surface_t* getSurface2x () const { return surface2x; }

	/** Where bitmaps are read from: set once by the module (its bundle's resource folder). */
	static void setResourceFolder (const std::string& folder);
	static const std::string& getResourceFolder ();
	/** True for a plain PNG file name: letters, digits, '_', '-', '@' and one ".png" ending. */
	static bool isValidResourceName (const std::string& name);
	/** Forgets the decoded images (module unload). */
	static void releaseCache ();

private:
	std::string name;
	cairo_surface_t* surface {nullptr};
	cairo_surface_t* surface2x {nullptr};
	CCoord width {0};
	CCoord height {0};
};

} // namespace VSTGUI
