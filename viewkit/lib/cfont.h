#pragma once
// A font description: family, size in units and style. Text is laid out with pango, so a family
// that the system lacks falls back through fontconfig ("Arial" finds its metric match), and
// characters the face lacks (Japanese) come from a face that has them.

#include "viewkit/lib/vstguibase.h"

#include <string>

namespace VSTGUI {

enum CTxtFace : int32_t
{
	kNormalFace = 0,
	kBoldFace = 1 << 1,
	kItalicFace = 1 << 2,
};

class CFontDesc : public CBaseObject
{
public:
	CFontDesc (UTF8StringPtr name = "Arial", CCoord size = 12., int32_t style = kNormalFace)
	: name (name ? name : ""), size (size), style (style) {}

	const std::string& getName () const { return name; }
	CCoord getSize () const { return size; }
	int32_t getStyle () const { return style; }
	void setName (UTF8StringPtr n) { name = n ? n : ""; }
	void setSize (CCoord s) { size = s; }
	void setStyle (int32_t s) { style = s; }

	bool operator== (const CFontDesc& o) const { return name == o.name && size == o.size && style == o.style; }

private:
	std::string name;
	CCoord size;
	int32_t style;
};

using CFontRef = CFontDesc*;

/** The editor's standard font: Arial, 12 units. */
extern const CFontRef kNormalFont;
/** A smaller and a larger variant, and the bold system font. */
extern const CFontRef kNormalFontSmall;
extern const CFontRef kNormalFontBig;
extern const CFontRef kSystemFont;

} // namespace VSTGUI
