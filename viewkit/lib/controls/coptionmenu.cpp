/*
 * Implements option menus: their entries, the popup that shows them, and the way a choice comes
 * back. COptionMenu holds a reference to each CMenuItem entry and uses the entry index as its
 * value, with vmax being the last index. popup creates a COptionMenuPopup and makes it the frame's
 * modal view. The popup keeps one Level per open menu or submenu and takes all mouse and key
 * input. Either finish or the destructor of an unfinished popup calls popupClosed on the root menu
 * once, which sets values, notifies the listener inside an edit bracket and then runs any
 * callback.
 */
#include "viewkit/lib/controls/coptionmenu.h"

#include "viewkit/lib/cframe.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

//------------------------------------------------------------------------------------------------
CMenuItem::CMenuItem (UTF8StringPtr title, UTF8StringPtr /*keycode*/, int32_t /*keyModifiers*/, CBitmap* /*icon*/,
                      int32_t flags)
: title (title ? title : ""), flags (flags)
{
	// A title of a single dash makes the item a separator; the keycode, modifiers and icon are not
	// kept.
	if (this->title == "-")
		this->flags |= kSeparator;
}

CMenuItem::CMenuItem (UTF8StringPtr title, COptionMenu* submenu, CBitmap* /*icon*/)
: title (title ? title : ""), flags (kNoFlags)
{
	setSubmenu (submenu);
}

CMenuItem::~CMenuItem ()
{
	// Releases the submenu reference through setSubmenu.
	setSubmenu (nullptr);
}

void CMenuItem::setTitle (UTF8StringPtr t)
{
	title = t ? t : "";
}

void CMenuItem::setSubmenu (COptionMenu* menu)
{
	// Passing the current submenu changes nothing. A new one is remembered before the old one is
	// forgotten.
	if (menu == submenu)
		return;
	if (menu)
		menu->remember ();
	if (submenu)
		submenu->forget ();
	submenu = menu;
}

//------------------------------------------------------------------------------------------------
namespace {

constexpr CCoord kItemHeight = 18;
constexpr CCoord kPadding = 4;
constexpr CCoord kCheckWidth = 16;
constexpr CCoord kArrowWidth = 16;
constexpr CCoord kTextMargin = 6;
constexpr CColor kPopupBack {34, 36, 40, 255};
constexpr CColor kPopupFrame {120, 124, 130, 255};
constexpr CColor kPopupText {232, 232, 232, 255};
constexpr CColor kPopupDisabled {120, 120, 120, 255};
constexpr CColor kPopupHover {58, 104, 160, 255};
constexpr CColor kPopupShadow {0, 0, 0, 90};

// Missing entries, disabled items, separators and titles can never be hovered or chosen.
bool selectable (const CMenuItem* item)
{
	return item && item->isEnabled () && !item->isSeparator () && !item->isTitle ();
}

} // namespace

/** The open popup: one level per open (sub)menu, drawn over the whole frame, which routes all
    input to it while it is open. */
class COptionMenuPopup : public CView
{
public:
	// The popup covers the whole frame area, and its first level opens at once at the anchor.
	COptionMenuPopup (const CRect& frameArea, COptionMenu* root, const CRect& anchor, bool below)
	: CView (frameArea), root (root)
	{
		openLevel (root, anchor, below);
	}

	// finish sets finished before reporting, so only a popup destroyed unfinished reports here.
	~COptionMenuPopup () override
	{
		// Dismissed with the frame: the menu hears that nothing was chosen.
		if (!finished)
			root->popupClosed (nullptr, -1);
	}

	void draw (CDrawContext* context) override
	{
		for (const Level& level : levels)
			drawLevel (context, level);
		setDirty (false);
	}

	// Accepting every point makes the popup take all clicks, including those outside its levels,
	// which close it.
	bool hitTest (const CPoint&, const CButtonState&) override { return true; }

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override
	{
		// Marks that a press happened inside the popup, after which onMouseUp ignores every
		// release.
		pressed = true;
		const int32_t l = levelAt (where);
		if (l < 0)
		{
			finish (nullptr, -1);
			return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
		}
		const int32_t index = indexAt (levels[l], where);
		trackHover (l, index);
		// An entry with a submenu is opened by trackHover instead of being chosen.
		if (index >= 0 && !levels[l].menu->getSubMenu (index))
			choose (l, index);
		return kMouseEventHandled;
	}

	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override
	{
		// A move counts once the pointer leaves a 3-unit box around the opening point on either
		// axis.
		if (std::abs (where.x - openPoint.x) > 3 || std::abs (where.y - openPoint.y) > 3)
			moved = true;
		const int32_t l = levelAt (where);
		if (l >= 0)
			trackHover (l, indexAt (levels[l], where));
		return kMouseEventHandled;
	}

	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override
	{
		// Press on the control, drag onto an entry and release: that entry is chosen.
		if (pressed || !moved)
			return kMouseEventHandled;
		// A release is ignored after any press in the popup, or while the pointer has not left the
		// box, so the release of the opening click keeps the menu open.
		const int32_t l = levelAt (where);
		if (l >= 0)
		{
			const int32_t index = indexAt (levels[l], where);
			if (index >= 0 && !levels[l].menu->getSubMenu (index))
				choose (l, index);
		}
		return kMouseEventHandled;
	}

	int32_t onKeyDown (VstKeyCode& key) override
	{
		// Keys act on the innermost open level.
		Level& level = levels.back ();
		const int32_t n = level.menu->getNbEntries ();
		switch (key.virt)
		{
			case VKEY_ESCAPE: finish (nullptr, -1); return 1;
			case VKEY_UP:
			case VKEY_DOWN:
			{
				const int32_t step = key.virt == VKEY_UP ? -1 : 1;
				int32_t i = level.hover;
				// Wraps around and skips unselectable entries, trying each entry at most once.
				// With 5 entries, Down from 4 gives (4+1+5)%5 = 0, and Up with nothing hovered
				// starts at 4. If no entry is selectable, the hover ends on the last index tried.
				for (int32_t tries = 0; tries < n; ++tries)
				{
					i = (i < 0) ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
					if (selectable (level.menu->getEntry (i)))
						break;
				}
				level.hover = i;
				invalidLevel (level);
				return 1;
			}
			// Right opens the hovered entry's submenu as a new innermost level.
			case VKEY_RIGHT:
				if (level.hover >= 0 && level.menu->getSubMenu (level.hover))
					openSubmenu (static_cast<int32_t> (levels.size ()) - 1, level.hover);
				return 1;
			case VKEY_LEFT:
				// Left closes the innermost submenu but never the root level.
				if (levels.size () > 1)
				{
					invalidLevel (levels.back ());
					levels.pop_back ();
				}
				return 1;
			case VKEY_RETURN:
			case VKEY_ENTER:
			case VKEY_SPACE:
				// Return, Enter and Space open the hovered entry's submenu or choose the entry.
				if (level.hover >= 0)
				{
					if (level.menu->getSubMenu (level.hover))
						openSubmenu (static_cast<int32_t> (levels.size ()) - 1, level.hover);
					else if (selectable (level.menu->getEntry (level.hover)))
						choose (static_cast<int32_t> (levels.size ()) - 1, level.hover);
				}
				return 1;
			default: return 1; // a popup swallows every key while it is open
		}
	}

	const char* getClassName () const override { return "COptionMenuPopup"; }

	void setOpenPoint (const CPoint& p) { openPoint = p; }

	// Copies the open levels with each entry's rectangle, for getOpenPopupLevels.
	std::vector<COptionMenuPopupLevel> describe () const
	{
		std::vector<COptionMenuPopupLevel> out;
		for (const Level& level : levels)
		{
			COptionMenuPopupLevel d;
			d.menu = level.menu;
			d.rect = level.rect;
			d.hover = level.hover;
			for (int32_t i = 0; i < level.menu->getNbEntries (); ++i)
				d.itemRects.push_back (itemRect (level, i));
			out.push_back (d);
		}
		return out;
	}

private:
	// One open menu: its rectangle in the frame area, a column-major grid of rows by columns of
	// equal width, and the hovered index or -1.
	struct Level
	{
		COptionMenu* menu {nullptr};
		CRect rect;
		int32_t rows {1};
		int32_t columns {1};
		CCoord columnWidth {60};
		int32_t hover {-1};
	};

	void invalidLevel (const Level& level)
	{
		CRect r (level.rect);
		// Extended by 4 so the shadow, drawn 3 units offset, is repainted too.
		invalidRect (r.extend (4, 4));
	}

	CRect itemRect (const Level& level, int32_t index) const
	{
		// Entries fill columns top to bottom: with 10 rows, index 23 is column 2, row 3.
		const int32_t column = index / level.rows, row = index % level.rows;
		const CCoord x = level.rect.left + kPadding + column * level.columnWidth;
		const CCoord y = level.rect.top + kPadding + row * kItemHeight;
		return {x, y, x + level.columnWidth, y + kItemHeight};
	}

	int32_t levelAt (const CPoint& p) const
	{
		// Searches from the innermost level down, so a submenu overlapping its parent wins.
		for (int32_t l = static_cast<int32_t> (levels.size ()) - 1; l >= 0; --l)
			if (levels[l].rect.pointInside (p))
				return l;
		return -1;
	}

	int32_t indexAt (const Level& level, const CPoint& p) const
	{
		for (int32_t i = 0; i < level.menu->getNbEntries (); ++i)
			if (itemRect (level, i).pointInside (p))
				return selectable (level.menu->getEntry (i)) ? i : -1;
		return -1;
	}

	Level layout (COptionMenu* menu) const
	{
		Level level {menu, {}, 1, 1, 60, -1};
		// An empty menu still gets one row, so the level has a size.
		const int32_t n = std::max (1, menu->getNbEntries ());
		CCoord textWidth = 20;
		for (int32_t i = 0; i < menu->getNbEntries (); ++i)
			textWidth = std::max (textWidth, CDrawContext::measureString (kNormalFont, menu->getEntry (i)->getTitle ().c_str ()).x);
		// The column width is the widest title (at least 20) plus room for the check mark, the
		// margin and the submenu arrow.
		level.columnWidth = std::ceil (kCheckWidth + textWidth + kTextMargin + kArrowWidth);
		// Counts the rows that fit the frame height. A height of 300 gives (300 − 8 − 2) / 18 =
		// 16, so 40 entries take 3 columns of 14 rows.
		const int32_t maxRows = std::max (1, static_cast<int32_t> ((size.getHeight () - 2 * kPadding - 2) / kItemHeight));
		level.columns = (n + maxRows - 1) / maxRows;
		level.rows = (n + level.columns - 1) / level.columns;
		// The rectangle is laid out at the origin; place moves it later.
		level.rect = CRect (0, 0, level.columns * level.columnWidth + 2 * kPadding, level.rows * kItemHeight + 2 * kPadding);
		return level;
	}

	void place (Level& level, CCoord x, CCoord y)
	{
		const CCoord w = level.rect.getWidth (), h = level.rect.getHeight ();
		// Keeps the level inside the frame area. A level larger than the area is pinned to the
		// left or top edge.
		x = std::clamp (x, size.left, std::max (size.left, size.right - w));
		y = std::clamp (y, size.top, std::max (size.top, size.bottom - h));
		level.rect.moveTo (x, y);
	}

	void openLevel (COptionMenu* menu, const CRect& anchor, bool below)
	{
		Level level = layout (menu);
		CCoord y = below ? anchor.bottom : anchor.top;
		// Opens below the anchor and flips above it only when it would overflow the bottom and
		// fits above. A point anchor, with below false, opens with its top-left at the point.
		if (below && y + level.rect.getHeight () > size.bottom && anchor.top - level.rect.getHeight () >= size.top)
			y = anchor.top - level.rect.getHeight ();
		place (level, anchor.left, y);
		// A check-style menu opens with its current entry hovered.
		if (menu->isCheckStyle ())
			level.hover = menu->getCurrentIndex ();
		levels.push_back (level);
		invalidLevel (level);
	}

	void openSubmenu (int32_t l, int32_t index)
	{
		COptionMenu* sub = levels[l].menu->getSubMenu (index);
		if (!sub)
			return;
		// Levels deeper than the parent are dropped before the submenu is added.
		levels.resize (l + 1);
		const CRect item = itemRect (levels[l], index);
		Level level = layout (sub);
		// Opens to the parent's right, overlapping by 2 units, or to its left when the right would
		// overflow. The top is raised by the padding so its first entry lines up with the parent's
		// entry.
		CCoord x = levels[l].rect.right - 2;
		if (x + level.rect.getWidth () > size.right)
			x = levels[l].rect.left - level.rect.getWidth () + 2;
		place (level, x, item.top - kPadding);
		if (sub->isCheckStyle ())
			level.hover = sub->getCurrentIndex ();
		levels.push_back (level);
		invalidLevel (level);
	}

	void trackHover (int32_t l, int32_t index)
	{
		Level& level = levels[l];
		COptionMenu* sub = index >= 0 ? level.menu->getSubMenu (index) : nullptr;
		const bool subOpen = sub && static_cast<int32_t> (levels.size ()) > l + 1 && levels[l + 1].menu == sub;
		// keep counts the levels to retain: those up to this one, plus its open submenu when that
		// belongs to the hovered entry.
		const size_t keep = static_cast<size_t> (l) + (subOpen ? 2 : 1);
		// Returns without redrawing when nothing changed: the same hover, no stray deeper levels,
		// and the hovered submenu already open if there is one.
		if (level.hover == index && levels.size () == keep && (subOpen || !sub))
			return;
		level.hover = index;
		// Deeper levels are invalidated before they are dropped, so their area gets repainted.
		for (size_t i = keep; i < levels.size (); ++i)
			invalidLevel (levels[i]);
		levels.resize (keep);
		if (sub && !subOpen)
			openSubmenu (l, index);
		invalidLevel (levels[l]);
	}

	void choose (int32_t l, int32_t index) { finish (levels[l].menu, index); }

	void finish (COptionMenu* menu, int32_t index)
	{
		// The finished flag makes the first call the only one that reports.
		if (finished)
			return;
		finished = true;
		// Clearing the modal view can drop the frame's reference to the popup. These guards keep
		// both the popup and the root menu alive until popupClosed returns.
		SharedPointer<COptionMenu> keep (root);
		CBaseObjectGuard self (this);
		if (CFrame* frame = getFrame ())
			frame->setModalView (nullptr);
		root->popupClosed (menu, index);
	}

	void drawLevel (CDrawContext* context, const Level& level) const
	{
		// The shadow goes first, offset 3 units, so the level's body covers all of it except the
		// lower-right edge.
		CRect shadow (level.rect);
		shadow.offset (3, 3);
		context->setFillColor (kPopupShadow);
		context->drawRect (shadow, kDrawFilled);
		context->setFillColor (kPopupBack);
		context->setFrameColor (kPopupFrame);
		context->setLineWidth (1);
		context->drawRect (level.rect, kDrawFilledAndStroked);
		context->setFont (kNormalFont);
		const int32_t current = level.menu->isCheckStyle () ? level.menu->getCurrentIndex () : -1;
		for (int32_t i = 0; i < level.menu->getNbEntries (); ++i)
		{
			const CMenuItem* item = level.menu->getEntry (i);
			const CRect r = itemRect (level, i);
			if (item->isSeparator ())
			{
				context->setFrameColor (kPopupFrame);
				// The half-unit offset centres a 1-unit line on a pixel row.
				context->drawLine (CPoint (r.left + 4, r.top + kItemHeight / 2 + 0.5),
				                   CPoint (r.right - 4, r.top + kItemHeight / 2 + 0.5));
				continue;
			}
			const bool hover = i == level.hover && selectable (item);
			if (hover)
			{
				context->setFillColor (kPopupHover);
				context->drawRect (r, kDrawFilled);
			}
			const CColor textColor = selectable (item) ? kPopupText : kPopupDisabled;
			// A check mark shows the current entry of a check-style menu and any item flagged as
			// checked.
			if (i == current || item->isChecked ())
			{
				// A check mark drawn as a path, so it needs no glyph from the font.
				context->setFrameColor (textColor);
				context->setLineWidth (1.6);
				const CCoord cx = r.left + 4, cy = r.top + kItemHeight / 2;
				context->drawLine (CPoint (cx, cy), CPoint (cx + 3, cy + 3.5));
				context->drawLine (CPoint (cx + 3, cy + 3.5), CPoint (cx + 9, cy - 4));
				context->setLineWidth (1);
			}
			context->setFontColor (textColor);
			// The text sits between the check column and the arrow column.
			CRect text (r.left + kCheckWidth, r.top, r.right - kArrowWidth, r.bottom);
			context->drawString (item->getTitle ().c_str (), text, kLeftText);
			if (item->getSubmenu ())
			{
				// A small right-pointing triangle marks entries that have a submenu.
				const CCoord ax = r.right - 11, ay = r.top + kItemHeight / 2;
				context->setFillColor (textColor);
				context->drawPolygon ({CPoint (ax, ay - 4), CPoint (ax + 5, ay), CPoint (ax, ay + 4)}, kDrawFilled);
			}
		}
	}

	SharedPointer<COptionMenu> root;
	std::vector<Level> levels;
	CPoint openPoint {-1000, -1000};
	bool pressed {false};
	bool moved {false};
	bool finished {false};
};

std::vector<COptionMenuPopupLevel> getOpenPopupLevels (const CFrame* frame)
{
	if (!frame)
		return {};
	// Empty when there is no frame or when the modal view is not an option-menu popup.
	if (auto* popup = dynamic_cast<const COptionMenuPopup*> (frame->getModalView ()))
		return popup->describe ();
	return {};
}

//------------------------------------------------------------------------------------------------
COptionMenu::COptionMenu () : COptionMenu (CRect (0, 0, 0, 0), nullptr, -1)
{
}

COptionMenu::COptionMenu (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                          CBitmap* /*bgWhenClick*/, int32_t style)
: CParamDisplay (size, background, style)
{
	setListener (listener);
	setTag (tag);
	// The range is 0..0 until entries are added; updateRange then sets vmax to the last index.
	vmin = 0;
	vmax = 0;
	defaultValue = 0;
	wheelInc = 0;
}

COptionMenu::~COptionMenu ()
{
	removeAllEntry ();
}

void COptionMenu::updateRange ()
{
	vmin = 0;
	// With 3 entries the range is 0..2; an empty menu gets 0..0.
	vmax = static_cast<float> (std::max (0, getNbEntries () - 1));
}

CMenuItem* COptionMenu::addEntry (CMenuItem* item, int32_t index)
{
	if (!item)
		return nullptr;
	// An out-of-range index, including -1, appends. The menu takes over the item's reference,
	// which removeEntry or removeAllEntry releases.
	if (index < 0 || index >= getNbEntries ())
		items.push_back (item);
	else
		items.insert (items.begin () + index, item);
	updateRange ();
	// The first entry added becomes current.
	if (currentIndex < 0)
		currentIndex = 0;
	setDirty ();
	return item;
}

CMenuItem* COptionMenu::addEntry (COptionMenu* submenu, UTF8StringPtr title)
{
	return addEntry (new CMenuItem (title, submenu));
}

CMenuItem* COptionMenu::addEntry (UTF8StringPtr title, int32_t index, int32_t itemFlags)
{
	return addEntry (new CMenuItem (title, nullptr, 0, nullptr, itemFlags), index);
}

CMenuItem* COptionMenu::addSeparator (int32_t index)
{
	return addEntry (new CMenuItem ("", nullptr, 0, nullptr, CMenuItem::kSeparator), index);
}

CMenuItem* COptionMenu::getEntry (int32_t index) const
{
	return index >= 0 && index < getNbEntries () ? items[static_cast<size_t> (index)] : nullptr;
}

COptionMenu* COptionMenu::getSubMenu (int32_t index) const
{
	const CMenuItem* item = getEntry (index);
	return item ? item->getSubmenu () : nullptr;
}

bool COptionMenu::removeEntry (int32_t index)
{
	if (index < 0 || index >= getNbEntries ())
		return false;
	CMenuItem* item = items[static_cast<size_t> (index)];
	items.erase (items.begin () + index);
	item->forget ();
	updateRange ();
	// Example: removing the last of 3 entries while it is current moves current and the value to
	// 1. Emptying the menu leaves current at -1 and the value at 0.
	if (currentIndex >= getNbEntries ())
	{
		// The value names the current entry; it must not point past the list.
		currentIndex = getNbEntries () - 1;
		value = static_cast<float> (std::max (0, currentIndex));
	}
	setDirty ();
	return true;
}

bool COptionMenu::removeAllEntry ()
{
	for (CMenuItem* item : items)
		item->forget ();
	items.clear ();
	currentIndex = -1;
	updateRange ();
	return true;
}

void COptionMenu::setValue (float val)
{
	if (!std::isfinite (val))
		return;
	// Rounds to an entry index and ignores anything outside the list. With 3 entries, 2.4 selects
	// 2, while 2.6 rounds to 3 and is dropped; every value is dropped for an empty menu.
	const float rounded = std::round (val);
	if (rounded < 0.f || rounded >= static_cast<float> (getNbEntries ()))
		return;
	currentIndex = static_cast<int32_t> (rounded);
	CParamDisplay::setValue (rounded);
}

bool COptionMenu::setCurrent (int32_t index)
{
	if (index < 0 || index >= getNbEntries ())
		return false;
	setValue (static_cast<float> (index));
	return true;
}

COptionMenu* COptionMenu::getLastItemMenu (int32_t& idxInMenu) const
{
	// With no choice since the last popup, this gives -1 and null.
	idxInMenu = lastMenu ? lastResult : -1;
	return lastMenu;
}

bool COptionMenu::popup (CFrame* frame, const CPoint& frameLocation, const Callback& callback)
{
	// Refuses when the frame is not open or is closing, when this menu's popup is already open,
	// when any modal view is showing, or when there are no entries.
	if (!frame || !frame->isOpen () || frame->isClosing () || popupOpen || frame->getModalView () || getNbEntries () == 0)
		return false;
	lastResult = -1;
	lastMenu = nullptr;
	popupOpen = true;
	popupCallback = callback;
	const double zoom = frame->getZoom ();
	// The popup area is in unzoomed units: an 800-wide frame at zoom 2 gives 400.
	const CRect area (0, 0, frame->getWidth () / zoom, frame->getHeight () / zoom);
	// A zero-size anchor at the point, opened with below false, puts the popup's top-left corner
	// there.
	auto* view = new COptionMenuPopup (area, this, CRect (frameLocation, CPoint (0, 0)), false);
	view->setOpenPoint (frameLocation);
	frame->setModalView (view);
	view->forget (); // the frame holds it now
	return true;
}

bool COptionMenu::popup ()
{
	CFrame* frame = getFrame ();
	if (!frame || !frame->isOpen () || frame->isClosing () || popupOpen || frame->getModalView () || getNbEntries () == 0)
		return false;
	lastResult = -1;
	lastMenu = nullptr;
	popupOpen = true;
	popupCallback = nullptr;
	// The anchor is the control's rectangle in frame coordinates, so the list opens just below the
	// control.
	CPoint topLeft = size.getTopLeft ();
	localToFrame (topLeft);
	const CRect anchor (topLeft, size.getSize ());
	const double zoom = frame->getZoom ();
	const CRect area (0, 0, frame->getWidth () / zoom, frame->getHeight () / zoom);
	auto* view = new COptionMenuPopup (area, this, anchor, true);
	view->setOpenPoint (anchor.getCenter ());
	frame->setModalView (view);
	view->forget ();
	return true;
}

void COptionMenu::popupClosed (COptionMenu* chosenMenu, int32_t index)
{
	// Keeps this menu alive while the listener and the callback run.
	CBaseObjectGuard guard (this);
	popupOpen = false;
	Callback callback;
	// The callback is moved out first, so popupCallback is empty before it runs and a popup opened
	// inside the callback keeps its own.
	callback.swap (popupCallback);
	if (chosenMenu && index >= 0 && index < chosenMenu->getNbEntries ())
	{
		lastMenu = chosenMenu;
		lastResult = index;
		beginEdit ();
		// A submenu's choice sets the submenu's value. The root keeps its own value but still
		// notifies its listener, which can ask getLastItemMenu for the submenu and index.
		if (chosenMenu != this)
			chosenMenu->setValue (static_cast<float> (index));
		setValue (chosenMenu == this ? static_cast<float> (index) : value);
		invalid ();
		valueChanged ();
		endEdit ();
	}
	// The callback runs whether or not anything was chosen.
	if (callback)
		callback (this);
}

void COptionMenu::draw (CDrawContext* context)
{
	drawBack (context);
	if (const CMenuItem* item = getCurrent ())
		drawPlatformText (context, item->getTitle ().c_str ());
	setDirty (false);
}

CMouseEventResult COptionMenu::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	const int32_t pressed = buttons.getButtonState ();
	// Only the left or right button opens the popup.
	if (pressed != kLButton && pressed != kRButton)
		return kMouseEventNotHandled;
	popup ();
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COptionMenu::removed (CView* parent)
{
	if (CFrame* frame = getFrame (); frame && popupOpen)
	{
		const auto levels = getOpenPopupLevels (frame);
		// Only the popup whose first level is this menu is closed. Clearing the modal view closes
		// it, and a popup destroyed unfinished reports that nothing was chosen.
		if (!levels.empty () && levels.front ().menu == this)
			frame->setModalView (nullptr);
	}
	return CParamDisplay::removed (parent);
}

int32_t COptionMenu::onKeyDown (VstKeyCode& keyCode)
{
	// Return or Space without modifiers opens the popup; every other key is left unhandled.
	if (keyCode.modifier == 0 && (keyCode.virt == VKEY_RETURN || keyCode.virt == VKEY_SPACE))
	{
		popup ();
		return 1;
	}
	return -1;
}

} // namespace VSTGUI
