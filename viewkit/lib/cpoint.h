/*
 * A plain two-coordinate point. The mutating forms change the point in place and return it, so
 * calls can chain; the constexpr operators build new points and leave both operands as they are.
 */
#pragma once
// A point in view coordinates.

#include "viewkit/lib/vstguibase.h"

namespace VSTGUI {

struct CPoint
{
	constexpr CPoint () = default;
	constexpr CPoint (CCoord x, CCoord y) : x (x), y (y) {}

	// Sets both coordinates and returns the point, so p (3, 4).offset (1, 1) leaves p at (4, 5).
	CPoint& operator() (CCoord nx, CCoord ny) { x = nx; y = ny; return *this; }
	CPoint& offset (CCoord dx, CCoord dy) { x += dx; y += dy; return *this; }
	CPoint& offset (const CPoint& p) { return offset (p.x, p.y); }
	CPoint& offsetInverse (const CPoint& p) { return offset (-p.x, -p.y); }

	constexpr bool operator== (const CPoint& o) const { return x == o.x && y == o.y; }
	constexpr bool operator!= (const CPoint& o) const { return !(*this == o); }
	constexpr CPoint operator+ (const CPoint& o) const { return {x + o.x, y + o.y}; }
	constexpr CPoint operator- (const CPoint& o) const { return {x - o.x, y - o.y}; }
	CPoint& operator+= (const CPoint& o) { return offset (o); }
	CPoint& operator-= (const CPoint& o) { return offsetInverse (o); }

	CCoord x {0};
	CCoord y {0};
};

} // namespace VSTGUI
