#pragma once
// COptionMenu: a control whose value is the index of its current entry, shown as that entry's
// title. A left or right click pops the menu up inside the frame: a list of its entries (in
// columns when they do not fit the frame's height) with cascading submenus, and with the check
// style a check mark at each menu's current entry. Choosing an entry sets the value of the menu it
// lies in and tells the listener of the menu that was popped up (getLastItemMenu names the menu
// and index chosen); the choice is one gesture (beginEdit, valueChanged, endEdit). Entry titles
// are shown as they are, never interpreted.

#include "viewkit/lib/controls/cmenuitem.h"
#include "viewkit/lib/controls/cparamdisplay.h"

#include <functional>
#include <vector>

namespace VSTGUI {

class COptionMenu : public CParamDisplay
{
public:
	using Callback = std::function<void (COptionMenu* menu)>;

	COptionMenu ();
	COptionMenu (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background = nullptr,
	             CBitmap* bgWhenClick = nullptr, int32_t style = 0);
	~COptionMenu () override;

	/** Adds item (the menu takes over the caller's reference) at index, or at the end for −1. */
	CMenuItem* addEntry (CMenuItem* item, int32_t index = -1);
	CMenuItem* addEntry (COptionMenu* submenu, UTF8StringPtr title);
	CMenuItem* addEntry (UTF8StringPtr title, int32_t index = -1, int32_t itemFlags = CMenuItem::kNoFlags);
	CMenuItem* addSeparator (int32_t index = -1);
	CMenuItem* getEntry (int32_t index) const;
	int32_t getNbEntries () const { return static_cast<int32_t> (items.size ()); }
	bool removeEntry (int32_t index);
	bool removeAllEntry ();
	COptionMenu* getSubMenu (int32_t index) const;

	/** Sets the current entry: the value is rounded to an index; an index outside the entries
	    changes nothing. */
	void setValue (float val) override;
	bool setCurrent (int32_t index);
	int32_t getCurrentIndex () const { return currentIndex; }
	CMenuItem* getCurrent () const { return getEntry (currentIndex); }

	/** The index chosen at the last popup (−1 for none) and the menu it was chosen in. */
	int32_t getLastResult () const { return lastResult; }
	COptionMenu* getLastItemMenu (int32_t& idxInMenu) const;

	/** Pops the menu up in frame with its top-left corner at frameLocation (frame units);
	    callback runs when the popup closes, chosen or not. */
	bool popup (CFrame* frame, const CPoint& frameLocation, const Callback& callback = Callback ());
	/** Pops the menu up at this control (below it, or above when there is no room). */
	bool popup ();
	/** True while a popup of this menu is open. */
	bool isPopupOpen () const { return popupOpen; }

	bool isCheckStyle () const { return (style & kCheckStyle) != 0; }
	bool isPopupStyle () const { return (style & kPopupStyle) != 0; }

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	/** A menu that leaves the frame takes its open popup with it. */
	bool removed (CView* parent) override;
	const char* getClassName () const override { return "COptionMenu"; }

	/** Called by the popup when it closes: menu and index of the choice (null, −1: none). */
	void popupClosed (COptionMenu* chosenMenu, int32_t index);

private:
	void updateRange ();

	std::vector<CMenuItem*> items;
	int32_t currentIndex {-1};
	int32_t lastResult {-1};
	COptionMenu* lastMenu {nullptr};
	Callback popupCallback;
	bool popupOpen {false};
};

/** One open level of a popup: its menu, where it is and where each entry is (frame units), and
    the entry under the pointer (−1 for none). */
struct COptionMenuPopupLevel
{
	COptionMenu* menu {nullptr};
	CRect rect;
	std::vector<CRect> itemRects;
	int32_t hover {-1};
};

/** The levels of the popup menu open in frame, outermost first (empty when none is open). */
std::vector<COptionMenuPopupLevel> getOpenPopupLevels (const CFrame* frame);

} // namespace VSTGUI
