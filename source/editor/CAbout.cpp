/*
 * Shows an about panel over the editor. show() adds a background picture and one white text label
 * per non-empty line directly to the frame, then makes this view opaque and lets it take mouse
 * clicks. A left click in the close square at the editor's top-right corner calls hide(), which
 * removes those views from the frame and makes the view transparent and mouse-disabled again. The
 * listener is then told, with a null control.
 */
#include "editor/CAbout.h"

#include "editor/EditorLayout.h"
#include "editor/EditorTexts.h"
#include "editor/GUIEditor.h"

#include "viewkit/lib/cframe.h"
#include "viewkit/lib/controls/ctextlabel.h"
#include "viewkit/lib/ctabview.h"

#include <string>

namespace VSTGUI {

using namespace Steinberg::Vst;

CAbout::CAbout (const CRect& size, IControlListener* listener, CFrame* frame)
: CView (size), listener (listener), frame (frame)
{
	// Starts hidden: transparent and taking no mouse events until show().
	setTransparency (true);
	setMouseEnabled (false);
}

CAbout::~CAbout () = default;

void CAbout::setNoticeLines (std::string lines[kNumLines], int32_t i, const char* first, const char* second,
                             int32_t width)
{
	// A notice narrower than 521 goes on one line (first then second) and leaves line i + 1 empty,
	// which show() skips; a wider one takes two lines.
	if (width < 521)
	{
		lines[i] = std::string (first) + second;
		lines[i + 1].clear ();
	}
	else
	{
		lines[i] = first;
		lines[i + 1] = second;
	}
}

void CAbout::show (int32_t language)
{
	if (!frame)
		return;
	// Shown twice, the first picture and labels would stay behind and never close.
	if (isShown ())
		hide ();
	// Any language other than English falls back to the Japanese texts.
	const int32_t lang = language == English ? English : Japanese;

	background = GUIEditor::createBitmapView (EditorLayout::kAbout.name, frame, 0, 0);

	std::string lines[kNumLines];
	lines[0] = AboutVersionLine;
	lines[1] = AboutRightsLine;
	lines[2] = AboutTrademarkLine;
	lines[3] = std::string (AboutFftOpening) + AboutFftEnding[lang];
	lines[4] = AboutSleefLine[lang];
	const AboutNotice* notices = AboutNotices[lang];
	setNoticeLines (lines, 5, notices[0].firstHalf, notices[0].secondHalf, notices[0].width);
	setNoticeLines (lines, 7, notices[1].firstHalf, notices[1].secondHalf, notices[1].width);

	// Label rectangles are in editor units, whatever the zoom.
	const CCoord width = frame->getWidth () / frame->getZoom ();
	int32_t n = 0;
	for (int32_t i = 0; i < kNumLines; ++i)
	{
		if (lines[i].empty ())
			continue;
		const CCoord top = EditorLayout::kAboutFirstLineY + EditorLayout::kAboutLineHeight * n;
		auto* label = new CTextLabel (CRect (EditorLayout::kAboutTextX, top, width - EditorLayout::kAboutTextX,
		                                     top + EditorLayout::kAboutLineHeight),
		                              lines[i].c_str (), nullptr, 0);
		label->setFont (kNormalFont);
		label->setFontColor (CColor (255, 255, 255, 255));
		label->setBackColor (CColor (255, 255, 255, 0));
		label->setFrameColor (CColor (255, 255, 255, 0));
		frame->addView (label);
		// Stored by line index so that hide() can remove each label later.
		labels[i] = label;
		label->sizeToFit ();
		++n;
	}
	setTransparency (false);
	setMouseEnabled (true);
}

void CAbout::hide ()
{
	if (frame && background)
		frame->removeView (background);
	background = nullptr;
	for (CTextLabel*& label : labels)
	{
		if (label && frame)
			frame->removeView (label);
		label = nullptr;
	}
	setTransparency (true);
	setMouseEnabled (false);
}

CMouseEventResult CAbout::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	// Only the left button pressed alone counts, and only while the panel is shown.
	if (!background || (buttons & (kLButton | kMButton | kRButton | kButton4 | kButton5)) != kLButton)
		return kMouseEventNotImplemented;
	const double z = frame->getZoom ();
	const CCoord width = frame->getWidth ();
	// where is in editor units, so the frame width is divided by the zoom to match. Clicks outside
	// the close square are still reported as handled.
	if (where.x < width / z - EditorLayout::kAboutCloseSize || where.y > EditorLayout::kAboutCloseSize)
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	hide ();
	if (listener)
		listener->valueChanged (nullptr);
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VSTGUI
