#pragma once
// CTextLabel: a display of a fixed text instead of a value.

#include "viewkit/lib/controls/cparamdisplay.h"

namespace VSTGUI {

class CTextLabel : public CParamDisplay
{
public:
	CTextLabel (const CRect& size, UTF8StringPtr text = nullptr, CBitmap* background = nullptr, int32_t style = 0);

	virtual void setText (UTF8StringPtr text);
	const std::string& getText () const { return text; }
	/** Keeps the left edge and takes the width of the text plus twice the text inset. */
	bool sizeToFit ();

	void draw (CDrawContext* context) override;
	const char* getClassName () const override { return "CTextLabel"; }

protected:
	std::string text;
};

} // namespace VSTGUI
