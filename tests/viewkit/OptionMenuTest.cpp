// Option menus: a left or right click pops the list up inside the frame; choosing an entry is one
// gesture that sets the value; the check style marks the current entry; long lists are laid out in
// columns that stay inside the frame; submenus cascade and getLastItemMenu names the choice;
// setValue rounds and ignores indexes outside the list; closing the frame with a popup open reports
// nothing.

#include "ViewKitTestSupport.h"

#include "viewkit/lib/controls/coptionmenu.h"
#include "viewkit/lib/controls/ctextedit.h"

namespace vktest {
namespace {

constexpr CColor kHover {58, 104, 160, 255}; // the popup's highlight of the entry under the pointer

std::string entryTitle (int i)
{
	// Short numbers as in the pitch lists, and one title that would misbehave if it were used as
	// a format or as markup.
	return i == 7 ? "%s%n<b>" : (i > 24 ? "+" : "") + std::to_string (i - 24);
}

class OptionMenuTest : public FrameTest
{
protected:
	COptionMenu* makeMenu (const CRect& r, int entries, int32_t tag = 12, int32_t style = kCheckStyle)
	{
		auto* m = add (new COptionMenu (r, &listener, tag, nullptr, nullptr, style));
		for (int i = 0; i < entries; ++i)
			m->addEntry (entryTitle (i).c_str ());
		return m;
	}

	/** The highlighted entries of the open popup (device pixels), left to right. */
	std::vector<CRect> hoverRects ()
	{
		auto found = regions (screen (), [] (const Rgb& c) { return near (c, kHover, 3); });
		// Not the highlight showing through the holes of glyphs.
		const double z = frame->getZoom ();
		found.erase (std::remove_if (found.begin (), found.end (),
		                             [z] (const CRect& r) { return r.getWidth () < 20 * z || r.getHeight () < 10 * z; }),
		             found.end ());
		std::sort (found.begin (), found.end (), [] (const CRect& a, const CRect& b) { return a.left < b.left; });
		return found;
	}

	CRect hoverRect ()
	{
		const auto found = hoverRects ();
		EXPECT_EQ (found.size (), 1u);
		return found.empty () ? CRect () : found.front ();
	}

	void clickPixel (const CPoint& p, int32_t buttons = kLButton) { screen ().click (p, buttons); }

	/** Opens menu with a click on it and returns the rect of its entry index (device pixels). */
	CRect openAndFind (COptionMenu* m, int index)
	{
		const CPoint c = m->getViewSize ().getCenter ();
		click (c.x, c.y);
		EXPECT_TRUE (m->isPopupOpen ());
		// The check style highlights the current entry at first; without it nothing is.
		int at = m->isCheckStyle () ? m->getCurrentIndex () : -1;
		while (at != index)
		{
			key (VKEY_DOWN);
			at = (at + 1) % m->getNbEntries ();
		}
		return hoverRect ();
	}
};

TEST_F (OptionMenuTest, LeftAndRightClicksOpenIt)
{
	auto* m = makeMenu (CRect (34, 92, 84, 112), 53);
	struct Row
	{
		int32_t buttons;
		bool opens;
	};
	const Row rows[] = {{kLButton, true}, {kRButton, true}, {kRButton | kShift, true}, {kLButton | kAlt, true},
	                    {kMButton, false}, {kButton4, false}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (row.buttons);
		click (50, 100, row.buttons);
		EXPECT_EQ (m->isPopupOpen (), row.opens);
		EXPECT_EQ (frame->getModalView () != nullptr, row.opens);
		if (row.opens)
		{
			EXPECT_EQ (hoverRects ().size (), 1u) << "the popup is drawn with the current entry highlighted";
			key (VKEY_ESCAPE);
			EXPECT_FALSE (m->isPopupOpen ());
			EXPECT_EQ (frame->getModalView (), nullptr);
			EXPECT_EQ (hoverRects ().size (), 0u) << "and it is gone from the picture";
		}
	}
	EXPECT_EQ (log, EventLog {});
	EXPECT_EQ (m->getCurrentIndex (), 0);
}

TEST_F (OptionMenuTest, ChoosingAnEntryIsOneGesture)
{
	// A view under everything, to see that no click falls through.
	add (new ProbeView (CRect (0, 0, 520, 310), "below", log));
	auto* m = makeMenu (CRect (34, 92, 84, 112), 53);

	enum How
	{
		Click,
		DragAndRelease,
		ReturnKey
	};
	for (How how : {Click, DragAndRelease, ReturnKey})
	{
		SCOPED_TRACE (how);
		const int index = 5 + 3 * static_cast<int> (how);
		const CRect r = openAndFind (m, index);
		ASSERT_FALSE (r.isEmpty ());
		log.clear ();
		listener.begins = listener.ends = listener.changes = 0;
		if (how == Click)
			clickPixel (r.getCenter ());
		else if (how == ReturnKey)
			key (VKEY_RETURN);
		else
		{
			key (VKEY_ESCAPE);
			// Press on the control, move onto the entry and let go there.
			const CPoint c = px (59, 102);
			screen ().mouseDown (c, kLButton);
			screen ().mouseMoved (r.getCenter (), kLButton);
			screen ().mouseUp (r.getCenter (), 0);
		}
		EXPECT_FALSE (m->isPopupOpen ());
		EXPECT_EQ (m->getCurrentIndex (), index);
		EXPECT_FLOAT_EQ (m->getValue (), static_cast<float> (index));
		EXPECT_EQ (log, (EventLog {"begin 12", "changed 12 " + std::to_string (index), "end 12"}));
		EXPECT_EQ (listener.changes, 1);
		EXPECT_EQ (listener.begins, 1);
		EXPECT_EQ (listener.ends, 1);
		int32_t chosen = -1;
		EXPECT_EQ (m->getLastItemMenu (chosen), m);
		EXPECT_EQ (chosen, index);
		EXPECT_EQ (m->getLastResult (), index);
	}
}

TEST_F (OptionMenuTest, AClickOutsideThePopupClosesItAndGoesNowhere)
{
	auto* below = add (new ProbeView (CRect (450, 280, 520, 310), "below", log));
	(void) below;
	auto* m = makeMenu (CRect (34, 92, 84, 112), 3);
	m->setValue (1);
	click (50, 100);
	ASSERT_TRUE (m->isPopupOpen ());
	click (500, 300);
	EXPECT_FALSE (m->isPopupOpen ());
	EXPECT_EQ (m->getCurrentIndex (), 1);
	EXPECT_EQ (log, EventLog {});
	int32_t chosen = 0;
	EXPECT_EQ (m->getLastItemMenu (chosen), nullptr);
	EXPECT_EQ (chosen, -1);
	// The next click reaches the view again.
	click (500, 300);
	EXPECT_EQ (log, (EventLog {"below down 500,300", "below up 500,300"}));
}

TEST_F (OptionMenuTest, ThePopupHidesWhatLiesBelow)
{
	// The same popup over a white and over a black panel looks the same.
	auto* panel = add (new ProbeView (CRect (0, 0, 520, 310), "panel", log));
	auto* m = makeMenu (CRect (34, 92, 84, 112), 5);
	std::vector<Rgb> paper;
	for (const CColor& c : {kWhiteCColor, kBlackCColor})
	{
		panel->fill = c;
		panel->invalid ();
		const CRect first = openAndFind (m, 0);
		// In the margin left of the first entry.
		paper.push_back (rgbAt (screen (), static_cast<int> (first.left - 2), static_cast<int> (first.getCenter ().y)));
		key (VKEY_ESCAPE);
	}
	EXPECT_NEAR (paper[0].r, paper[1].r, 1);
	EXPECT_NEAR (paper[0].g, paper[1].g, 1);
	EXPECT_NEAR (paper[0].b, paper[1].b, 1);
}

TEST_F (OptionMenuTest, AShortListOpensRightBelowTheControl)
{
	for (double zoom : {1.0, 2.0})
	{
		SCOPED_TRACE (zoom);
		frame->setZoom (zoom);
		auto* m = makeMenu (CRect (283, 40, 363, 60), 2, 10);
		const CRect first = openAndFind (m, 0);
		key (VKEY_ESCAPE);
		EXPECT_NEAR (first.top / zoom, 60, 6);
		EXPECT_NEAR (first.left / zoom, 283, 6);
		frame->removeView (m);
	}
}

class CheckMark : public OptionMenuTest, public ::testing::WithParamInterface<std::tuple<double, bool>>
{
};

TEST_P (CheckMark, DrawnAtTheCurrentEntryOnly)
{
	const auto [zoom, checkStyle] = GetParam ();
	frame->setZoom (zoom);
	auto* m = makeMenu (CRect (199, 94, 309, 114), 12, 15, checkStyle ? kCheckStyle : 0);
	m->setValue (3);
	const CRect row3 = openAndFind (m, 3);
	// Move the highlight away, so that row 3 is drawn like any other row.
	key (VKEY_DOWN);
	key (VKEY_DOWN);
	const CCoord rowHeight = row3.getHeight ();
	auto markArea = [&] (int row) {
		CRect r (row3);
		r.offset (0, (row - 3) * rowHeight);
		r.left += 2 * zoom;
		r.right = r.left + 12 * zoom; // left of the title
		return r;
	};
	auto ink = [] (const Rgb& c) { return brightness (c) > 150; };
	const int atCurrent = countPixels (screen (), markArea (3), ink);
	if (checkStyle)
	{
		EXPECT_GT (atCurrent, 4 * zoom * zoom) << "a check mark at the current entry";
	}
	else
	{
		EXPECT_EQ (atCurrent, 0) << "no check mark without the check style";
	}
	for (int row : {1, 2, 4, 6})
		EXPECT_EQ (countPixels (screen (), markArea (row), ink), 0) << "row " << row;
	if (checkStyle && ::testing::Test::HasFailure ())
		screen ().writePNG (outputDir () + "/checkmark-failure.png");
}

INSTANTIATE_TEST_SUITE_P (Zooms, CheckMark,
                          ::testing::Combine (::testing::Values (1.0, 2.0), ::testing::Bool ()),
                          [] (const auto& info) {
	                          return std::string (std::get<0> (info.param) == 1.0 ? "Zoom100" : "Zoom200") +
	                                 (std::get<1> (info.param) ? "CheckStyle" : "PlainStyle");
                          });

struct ListCase
{
	const char* name;
	int entries;
	CRect control;
	double zoom;
};

void PrintTo (const ListCase& c, std::ostream* os) { *os << c.name; }

class LongList : public OptionMenuTest, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P (LongList, EveryEntryIsInsideTheFrameInColumns)
{
	const ListCase& c = GetParam ();
	frame->setZoom (c.zoom);
	auto* m = makeMenu (c.control, c.entries);
	std::vector<CRect> rows;
	rows.push_back (openAndFind (m, 0));
	for (int i = 1; i < c.entries; ++i)
	{
		key (VKEY_DOWN);
		rows.push_back (hoverRect ());
	}
	const CRect image (0, 0, screen ().getWidth (), screen ().getHeight ());
	int columns = 1;
	for (int i = 0; i < c.entries; ++i)
	{
		SCOPED_TRACE (i);
		ASSERT_FALSE (rows[i].isEmpty ());
		EXPECT_TRUE (image.rectInside (rows[i]));
		EXPECT_NEAR (rows[i].getHeight (), rows[0].getHeight (), 1);
		if (i == 0)
			continue;
		// Down the column, then on to the top of the next column.
		const bool sameColumn = rows[i].left == rows[i - 1].left && rows[i].top >= rows[i - 1].bottom - 1;
		const bool nextColumn = rows[i].left >= rows[i - 1].right - 1 && std::abs (rows[i].top - rows[0].top) <= 1;
		EXPECT_TRUE (sameColumn || nextColumn);
		columns += nextColumn ? 1 : 0;
	}
	if (c.entries == 53)
	{
		EXPECT_GE (columns, 2);
	}
	// The last entry can be chosen where it is shown.
	key (VKEY_ESCAPE);
	const CPoint centre = m->getViewSize ().getCenter ();
	click (centre.x, centre.y);
	clickPixel (rows.back ().getCenter ());
	EXPECT_EQ (m->getCurrentIndex (), c.entries - 1);
}

INSTANTIATE_TEST_SUITE_P (Lists, LongList,
                          ::testing::Values (ListCase {"FiftyThreeAt100", 53, CRect (34, 92, 84, 112), 1.0},
                                             ListCase {"FiftyThreeAt200", 53, CRect (34, 145, 84, 165), 2.0},
                                             ListCase {"FiftyThreeAt125", 53, CRect (34, 145, 84, 165), 1.25},
                                             ListCase {"TwentyFiveBottomRight", 25, CRect (446, 273, 486, 293), 1.0},
                                             ListCase {"TwentyFiveBottomRightAt175", 25, CRect (446, 273, 486, 293), 1.75}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (OptionMenuTest, SubmenusCascadeAndTheChoiceNamesItsMenu)
{
	// A popup-style main menu outside the view tree, as a right-click menu holds it, with two
	// check-style submenus.
	auto* mainMenu = new COptionMenu (CRect (), &listener, 77, nullptr, nullptr, kPopupStyle);
	auto* language = new COptionMenu (CRect (), nullptr, -1, nullptr, nullptr, kCheckStyle);
	language->addEntry ("English");
	language->addEntry ("日本語");
	auto* zoomMenu = new COptionMenu (CRect (), nullptr, -1, nullptr, nullptr, kCheckStyle);
	for (const char* t : {"100%", "125%", "150%", "175%", "200%"})
		zoomMenu->addEntry (t);
	zoomMenu->setValue (2);
	mainMenu->addEntry (language, "Language");
	mainMenu->addEntry (zoomMenu, "Zoom");
	mainMenu->addEntry ("Reset");
	language->forget ();
	zoomMenu->forget ();

	for (double zoom : {1.0, 2.0})
	{
		SCOPED_TRACE (zoom);
		frame->setZoom (zoom);
		log.clear ();
		listener.begins = listener.ends = 0;
		zoomMenu->setValue (2);
		ASSERT_TRUE (mainMenu->popup (frame, CPoint (200, 60)));
		EXPECT_EQ (hoverRects ().size (), 0u) << "a plain main menu highlights nothing at first";
		key (VKEY_DOWN);
		const CRect languageRow = hoverRect ();
		CRect zoomRow (languageRow);
		zoomRow.offset (0, languageRow.getHeight ());
		// Resting on "Zoom" opens its submenu beside it, with its current entry highlighted.
		screen ().mouseMoved (zoomRow.getCenter (), 0);
		const auto lit = hoverRects ();
		ASSERT_EQ (lit.size (), 2u);
		EXPECT_EQ (lit[0], zoomRow);
		const CRect current = lit[1];
		EXPECT_GE (current.left, zoomRow.right);
		EXPECT_TRUE (CRect (0, 0, screen ().getWidth (), screen ().getHeight ()).rectInside (current));
		CRect last (current);
		last.offset (0, 2 * current.getHeight ());
		screen ().mouseMoved (last.getCenter (), 0);
		clickPixel (last.getCenter ());

		EXPECT_FALSE (mainMenu->isPopupOpen ());
		int32_t index = -1;
		EXPECT_EQ (mainMenu->getLastItemMenu (index), zoomMenu);
		EXPECT_EQ (index, 4);
		EXPECT_EQ (zoomMenu->getCurrentIndex (), 4);
		EXPECT_EQ (mainMenu->getCurrentIndex (), 0) << "the main menu keeps its own value";
		// One change of the main menu for its listener, bracketed once (the main menu is in no
		// frame, so the editor hears no gesture of it).
		EXPECT_EQ (log, EventLog {"changed 77 0"});
		EXPECT_EQ (listener.begins, 1);
		EXPECT_EQ (listener.ends, 1);
	}
	mainMenu->forget ();
}

TEST_F (OptionMenuTest, SetValueRoundsAndIgnoresIndexesOutsideTheList)
{
	auto* m = makeMenu (CRect (34, 92, 84, 112), 53);
	struct Row
	{
		float set;
		int expected;
	};
	const Row rows[] = {{1.6f, 2},    {1.4f, 1},   {2.5f, 3},  {-1.f, 3},   {53.f, 3},  {52.6f, 3}, {52.4f, 52},
	                    {-0.4f, 0},   {1e9f, 3},   {-1e9f, 3}, {std::nanf (""), 3}, {INFINITY, 3}, {0.f, 0}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (row.set);
		m->setValue (3);
		m->setValue (row.set);
		EXPECT_EQ (m->getCurrentIndex (), row.expected);
		EXPECT_FLOAT_EQ (m->getValue (), static_cast<float> (row.expected));
		ASSERT_NE (m->getCurrent (), nullptr);
		EXPECT_EQ (m->getCurrent ()->getTitle (), entryTitle (row.expected));
	}
	// The host's normalized values map onto the list.
	m->setValueNormalized (1.f);
	EXPECT_EQ (m->getCurrentIndex (), 52);
	m->setValueNormalized (0.5f);
	EXPECT_EQ (m->getCurrentIndex (), 26);
	EXPECT_NEAR (m->getValueNormalized (), 0.5f, 1e-6);
	EXPECT_EQ (log, EventLog {}) << "setting a value is no edit";
}

TEST_F (OptionMenuTest, ClosingTheFrameWithAPopupOpenReportsNothing)
{
	// A menu in the frame, popped up by a click.
	auto* m = makeMenu (CRect (34, 92, 84, 112), 53);
	m->remember ();
	click (50, 100);
	ASSERT_TRUE (m->isPopupOpen ());
	key (VKEY_DOWN);
	closeFrame ();
	EXPECT_FALSE (m->isPopupOpen ());
	EXPECT_EQ (m->getCurrentIndex (), 0);
	m->forget ();

	// A menu outside the frame popped up at a point, with a callback.
	SetUp ();
	auto* outside = new COptionMenu (CRect (), &listener, 9, nullptr, nullptr, kPopupStyle);
	outside->addEntry ("a");
	outside->addEntry ("b");
	int calls = 0;
	ASSERT_TRUE (outside->popup (frame, CPoint (100, 100), [&] (COptionMenu* menu) {
		++calls;
		EXPECT_EQ (menu, outside);
		EXPECT_EQ (menu->getLastResult (), -1);
	}));
	EXPECT_FALSE (outside->popup (frame, CPoint (100, 100))) << "one popup at a time";
	key (VKEY_DOWN);
	closeFrame ();
	EXPECT_EQ (calls, 1);
	EXPECT_FALSE (outside->isPopupOpen ());
	EXPECT_FALSE (outside->popup (frame, CPoint (0, 0))) << "no frame, no popup";
	outside->forget ();
	EXPECT_EQ (log, EventLog {});
	EXPECT_EQ (listener.begins, 0);
}

TEST_F (OptionMenuTest, ClosingWithAPopupOpenAndAFieldFocusedSendsNothing)
{
	auto* field = add (new CTextEdit (CRect (119, 145, 169, 165), &listener, 14, "42.00"));
	auto* m = makeMenu (CRect (34, 92, 84, 112), 53);
	click (140, 155);
	screen ().type ("77");
	ASSERT_TRUE (field->isEditingText ());
	// Popped up without a click (a click would have committed the field first).
	ASSERT_TRUE (m->popup ());
	key (VKEY_DOWN);
	closeFrame ();
	EXPECT_EQ (log, EventLog {});
	EXPECT_EQ (listener.begins, 0);
}

TEST_F (OptionMenuTest, EntriesCanChangeWhileTheMenuExists)
{
	auto* m = makeMenu (CRect (34, 92, 84, 112), 5);
	m->setValue (4);
	EXPECT_TRUE (m->removeEntry (4));
	EXPECT_EQ (m->getCurrentIndex (), 3);
	EXPECT_FLOAT_EQ (m->getValue (), 3.f) << "the value follows the current entry";
	EXPECT_FALSE (m->removeEntry (4));
	m->getEntry (1)->setTitle ("renamed");
	m->setValue (1);
	EXPECT_EQ (m->getCurrent ()->getTitle (), "renamed");
	m->removeAllEntry ();
	EXPECT_EQ (m->getCurrent (), nullptr);
	click (50, 100);
	EXPECT_FALSE (m->isPopupOpen ()) << "an empty menu does not pop up";
	frame->idle ();
}

} // namespace
} // namespace vktest
