#pragma once
// CTabView: a container that can switch between pages behind tabs. The editor uses it without
// tabs, as a holder of a picture: it draws its background bitmap and, being transparent, lets
// the mouse reach the views below it.

#include "viewkit/lib/cviewcontainer.h"

namespace VSTGUI {

class CTabView : public CViewContainer
{
public:
	enum TabPosition : int32_t
	{
		kPositionLeft = 0,
		kPositionRight,
		kPositionTop,
		kPositionBottom,
	};

	CTabView (const CRect& size, const CRect& tabSize, CBitmap* background, CBitmap* tabBitmap = nullptr,
	          TabPosition tabPosition = kPositionTop, int32_t style = 0);

	TabPosition getTabPosition () const { return tabPosition; }
	const CRect& getTabSize () const { return tabSize; }
	const char* getClassName () const override { return "CTabView"; }

private:
	CRect tabSize;
	TabPosition tabPosition;
	int32_t style;
};

} // namespace VSTGUI
