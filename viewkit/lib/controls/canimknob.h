#pragma once
// CAnimKnob: a knob drawn as one picture of a vertical strip of frameCount pictures, chosen by
// the value; it turns like CKnob.

#include "viewkit/lib/controls/cknob.h"

namespace VSTGUI {

class CAnimKnob : public CKnob
{
public:
	CAnimKnob (const CRect& size, IControlListener* listener, int32_t tag, int32_t frameCount, CCoord frameHeight,
	           CBitmap* background, const CPoint& offset = CPoint (0, 0));

	int32_t getNumSubPixmaps () const { return frameCount; }
	void draw (CDrawContext* context) override;
	const char* getClassName () const override { return "CAnimKnob"; }

private:
	int32_t frameCount;
	CCoord frameHeight;
};

} // namespace VSTGUI
