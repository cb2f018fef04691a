#pragma once
// CAbout: the about panel. Hidden it is an invisible, transparent view that takes no clicks.
// show() lays "about.png" and its text lines (English or Japanese) over the whole editor; then it
// swallows every left click, and a left click into the top-right 25 × 25 corner (the close mark
// drawn in the picture) hides it again. A right click never closes it.

#include "viewkit/lib/cview.h"

namespace VSTGUI {

class CTextLabel;
class IControlListener;

class CAbout : public CView
{
public:
	static constexpr int32_t kNumLines = 9;

	CAbout (const CRect& size, IControlListener* listener, CFrame* frame);
	~CAbout () override;

	/** Shows the panel in language 0 (English) or any other value (Japanese). A panel that is
	    already shown is first hidden. */
	void show (int32_t language);
	void hide ();
	bool isShown () const { return background != nullptr; }

	/** Puts a notice into lines[i] (and lines[i + 1] when it needs two lines). */
	static void setNoticeLines (std::string lines[kNumLines], int32_t i, const char* first, const char* second,
	                            int32_t width);

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	const char* getClassName () const override { return "CAbout"; }

	CView* background {nullptr};
	IControlListener* listener;
	CFrame* frame;
	CTextLabel* labels[kNumLines] {};
};

} // namespace VSTGUI
