#pragma once
// CParamDisplay: shows a control's value as text on a filled, framed box. The value is written by
// the value-to-string function when one is set, else with two decimals; numbers never depend on
// the host's locale.

#include "viewkit/lib/controls/ccontrol.h"

#include <functional>
#include <string>

namespace VSTGUI {

class CParamDisplay : public CControl
{
public:
	using ValueToStringFunction = std::function<bool (float value, std::string& result, CParamDisplay* display)>;

	CParamDisplay (const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
	~CParamDisplay () override;

	void setFont (CFontRef font);
	CFontRef getFont () const { return font; }
	void setFontColor (const CColor& c) { fontColor = c; setDirty (); }
	const CColor& getFontColor () const { return fontColor; }
	void setBackColor (const CColor& c) { backColor = c; setDirty (); }
	const CColor& getBackColor () const { return backColor; }
	void setFrameColor (const CColor& c) { frameColor = c; setDirty (); }
	const CColor& getFrameColor () const { return frameColor; }
	void setShadowColor (const CColor& c) { shadowColor = c; setDirty (); }
	void setHoriAlign (CHoriTxtAlign align) { horiAlign = align; setDirty (); }
	CHoriTxtAlign getHoriAlign () const { return horiAlign; }
	void setTextInset (const CPoint& p) { textInset = p; setDirty (); }
	const CPoint& getTextInset () const { return textInset; }
	virtual void setStyle (int32_t val) { style = val; setDirty (); }
	int32_t getStyle () const { return style; }
	void setFrameWidth (CCoord w) { frameWidth = w; setDirty (); }
	void setValueToStringFunction (const ValueToStringFunction& f) { valueToString = f; setDirty (); }

	void draw (CDrawContext* context) override;
	const char* getClassName () const override { return "CParamDisplay"; }

	/** The value as this display writes it. */
	std::string getDisplayText () const;
	/** A value with a fixed number of decimals, whatever the locale. */
	static std::string formatValue (double value, int32_t precision = 2);

protected:
	void drawBack (CDrawContext* context);
	void drawPlatformText (CDrawContext* context, UTF8StringPtr text);

	CFontRef font {nullptr};
	CColor fontColor {kWhiteCColor};
	CColor backColor {kBlackCColor};
	CColor frameColor {kBlackCColor};
	CColor shadowColor {kBlackCColor};
	CHoriTxtAlign horiAlign {kCenterText};
	CPoint textInset {2, 2};
	CCoord frameWidth {1};
	int32_t style;
	ValueToStringFunction valueToString;
};

} // namespace VSTGUI
