// What a user does with the editor's menus, option lists and value fields by mouse and keyboard,
// on each desktop (no window manager with the keyboard focus None or PointerRoot, and openbox,
// which focuses the window clicked before the click reaches it) in each kind of host (a child
// window as in Ardour, XEmbed as in the VST 3 SDK's editor host, a key window of the host's own as
// in JUCE's hosts). One table of actions, each run in every setup as a test of its own.

#include "EditorWindowSupport.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include "viewkit/lib/crect.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

using namespace Steinberg;
using namespace Tamso::Host;
using namespace Tamso::Test;

namespace {

constexpr Vst::ParamID kProcessMode = 11;
constexpr Vst::ParamID kControl = 14;
constexpr Vst::ParamID kHarmonyKey = 15;
constexpr Vst::ParamID kMix = 19;
constexpr Vst::ParamID kLanguage = 43;
constexpr Vst::ParamID kZoom = 45;

// Where things are, in the host's window at 100 %: a bare spot of the panel, the Mix and Control
// fields, the Key and Process Mode lists, and the host's own controls at the right of the editor.
constexpr int32_t kBareX = 250, kBareY = 20;
constexpr int32_t kMixX = 429 + 25, kMixY = 145 + 10;
constexpr int32_t kMixRightEndX = 429 + 46;
constexpr int32_t kControlX = 119 + 25, kControlY = 145 + 10;
constexpr int32_t kKeyX = 199 + 55, kKeyY = 94 + 10;
constexpr int32_t kProcessModeX = 101 + 36, kProcessModeY = 182 + 10;
constexpr int32_t kHostWidth = 600, kBesideX = 560, kBesideY = 150;
// Another top-level window, beside the host's even when the editor is zoomed.
constexpr int32_t kOtherX = 900, kOtherY = 600;

class EditorOnDesktop;

struct Action
{
	const char* name;
	void (*run) (EditorOnDesktop& test);
};

class EditorOnDesktop : public EditorWindowFixture,
                        public ::testing::WithParamInterface<std::tuple<Desktop, X11Host::Embedding, size_t>>
{
public:
	Desktop desktop () const override { return std::get<0> (GetParam ()); }
	X11Host::Embedding embedding () const override { return std::get<1> (GetParam ()); }

	void SetUp () override
	{
		EditorWindowFixture::SetUp ();
		if (IsSkipped () || HasFatalFailure ())
			return;
		ASSERT_TRUE (openEditor ());
		// Room for the host's own controls at the right of the editor.
		host->setWindowSize (kHostWidth, 310);
		ASSERT_FALSE (drawnPanel (520, 310).empty ());
		plugin->handler ().clear ();
	}

	void TearDown () override
	{
		other.reset ();
		EditorWindowFixture::TearDown ();
	}

	Vst::ParamValue value (Vst::ParamID id) { return plugin->controller ()->getParamNormalized (id); }
	std::vector<HandlerCall> edits () { return plugin->handler ().calls (); }

	/** Opens the settings menu with a right click on a bare spot of the panel. */
	void openSettingsMenu ()
	{
		host->click (kBareX, kBareY, 3);
		ASSERT_TRUE (waitFor ([&] { return openPopupLevels () == 1; })) << "the settings menu did not open";
	}

	/** Clicks an entry of the open popup menu's level. */
	void choose (int32 level, const std::string& title)
	{
		ASSERT_TRUE (clickEntry (level, title)) << "no entry \"" << title << "\" on level " << level;
	}

	/** A click on the Mix field that starts an edit with the keys in the editor's window. */
	void startEdit (int32_t x, int32_t y, Vst::ParamID id)
	{
		host->click (x, y);
		ASSERT_TRUE (waitFor ([&] { return editing (static_cast<int32> (id)); })) << "no edit began";
		ASSERT_TRUE (editorHasTheKeys ());
	}

	/** The text field of id until its text (its edit buffer while editing) is `text`. */
	bool fieldShows (Vst::ParamID id, const std::string& text)
	{
		return waitFor ([&] { return text == probeView ("CTextEdit", static_cast<int32> (id)).text; });
	}

	/** Exactly one gesture of id whose value is `expected` reached the host, and nothing else. */
	void expectOneEdit (Vst::ParamID id, Vst::ParamValue expected)
	{
		ASSERT_TRUE (waitFor ([&] { return !plugin->handler ().calls (HandlerCall::EndEdit).empty (); }));
		const auto calls = edits ();
		ASSERT_EQ (calls.size (), 3u);
		EXPECT_EQ (calls[0].kind, HandlerCall::BeginEdit);
		EXPECT_EQ (calls[1].kind, HandlerCall::PerformEdit);
		EXPECT_EQ (calls[1].id, id);
		EXPECT_NEAR (calls[1].value, expected, 1e-6);
		EXPECT_EQ (calls[2].kind, HandlerCall::EndEdit);
		EXPECT_NEAR (value (id), expected, 1e-6);
	}

	/** After an edit or a menu ended: a key typed now, and another half a second later, reach the
	    same one of `receivers` (the host's shortcuts work again, or the window clicked has the
	    keyboard), never the editor. Carla hands the keyboard to the plug-in's window whenever its
	    own window gets it: there the host's keys are those that reach nobody, the editor's window
	    having the focus but asking for no keys. */
	void expectKeysWith (std::initializer_list<X11Host*> receivers)
	{
		const bool hostReceives = std::find (receivers.begin (), receivers.end (), host.get ()) != receivers.end ();
		const auto carlaKeepsThem = [&] {
			const uint32_t editor = editorWindow ();
			return embedding () == X11Host::Embedding::Carla && hostReceives && host->focusWindow () == editor &&
			       !host->asksForKeys (editor);
		};
		const X11Host* first = nullptr;
		for (int round = 0; round < 2; ++round)
		{
			if (round == 1)
			{
				const auto later = std::chrono::steady_clock::now () + std::chrono::milliseconds (500);
				waitFor ([&] { return std::chrono::steady_clock::now () >= later; });
			}
			std::vector<int32_t> before;
			for (X11Host* h : receivers)
				before.push_back (h->keyPressesReceived ());
			ASSERT_TRUE (host->tapKey ('k'));
			const X11Host* got = nullptr;
			EXPECT_TRUE (waitFor ([&] {
				size_t i = 0;
				for (X11Host* h : receivers)
				{
					h->processEvents ();
					h->sync ();
					if (h->keyPressesReceived () > before[i++])
						got = h;
				}
				if (!got && carlaKeepsThem ())
					got = host.get ();
				return got != nullptr;
			})) << (round ? "half a second later, " : "") << "the key reached none of the windows expected; the focus is on "
			    << std::hex << host->focusWindow () << ", the host's window " << host->windowId () << ", its key window "
			    << host->keyWindowId () << ", the editor's " << editorWindow () << (other ? ", the other " : "")
			    << (other ? other->windowId () : 0);
			if (round == 0)
				first = got;
			else
				EXPECT_EQ (got, first) << "the keyboard moved on by itself";
		}
		EXPECT_FALSE (editing (kControl));
		EXPECT_EQ (openPopupLevels (), 0);
	}

	/** Another top-level window beside the host's, that takes the keyboard when clicked: of the
	    host (Ardour's mixer, Carla's main window) or of another application (xedit). */
	X11Host& otherWindow ()
	{
		if (!other)
		{
			X11Host::Options options;
			options.focus = X11Host::Focus::Takes;
			options.x = kOtherX;
			options.y = kOtherY;
			other = std::make_unique<X11Host> (XvfbServer::shared ().display (), 100, 100, options);
		}
		return *other;
	}

	/** An edit of Control with 33 typed, then a way of leaving it: the value is committed as one
	    gesture. Then the Key list and the settings menu opened and left the same way: each closes
	    without a choice. */
	template <class Leave>
	void leaveAnEditAndMenus (Leave leave)
	{
		{
			SCOPED_TRACE ("an edit");
			ASSERT_NO_FATAL_FAILURE (startEdit (kControlX, kControlY, kControl));
			ASSERT_TRUE (host->typeText ("33"));
			ASSERT_TRUE (fieldShows (kControl, "33"));
			EXPECT_TRUE (edits ().empty ());
			ASSERT_NO_FATAL_FAILURE (leave ());
			ASSERT_TRUE (waitFor ([&] { return !editing (kControl); })) << "the edit is still open";
			expectOneEdit (kControl, 0.33);
		}
		for (const bool settings : {false, true})
		{
			SCOPED_TRACE (settings ? "the settings menu" : "the Key list");
			plugin->handler ().clear ();
			const Vst::ParamValue key = value (kHarmonyKey);
			if (settings)
				ASSERT_NO_FATAL_FAILURE (openSettingsMenu ());
			else
			{
				host->click (kKeyX, kKeyY);
				ASSERT_TRUE (waitFor ([&] { return openPopupLevels () == 1; }));
			}
			ASSERT_TRUE (editorHasTheKeys ());
			ASSERT_NO_FATAL_FAILURE (leave ());
			ASSERT_TRUE (waitFor ([&] { return openPopupLevels () == 0; })) << "the menu is still open";
			EXPECT_TRUE (edits ().empty ());
			EXPECT_EQ (value (kHarmonyKey), key);
		}
	}

	std::unique_ptr<X11Host> other;
};

const Action kActions[] = {
    {"MenuItemByClick",
     [] (EditorOnDesktop& t) {
	     // "About", over the Track Mode list beneath: the about view opens, nothing else.
	     ASSERT_NO_FATAL_FAILURE (t.openSettingsMenu ());
	     ASSERT_NO_FATAL_FAILURE (t.choose (0, "About"));
	     ASSERT_TRUE (t.waitFor ([&] { return (t.probeView ("CAbout", -1).flags & Tamso::ProbeView::kMouseEnabled) != 0; }))
	         << "the about view did not open";
	     EXPECT_EQ (t.openPopupLevels (), 0);
	     EXPECT_TRUE (t.edits ().empty ());
     }},
    {"SubmenuItemByClickZoom",
     [] (EditorOnDesktop& t) {
	     // Zoom > 150 %: the host's window grows to the editor's new size.
	     ASSERT_NO_FATAL_FAILURE (t.openSettingsMenu ());
	     ASSERT_NO_FATAL_FAILURE (t.choose (0, "Zoom"));
	     ASSERT_TRUE (t.waitFor ([&] { return t.openPopupLevels () == 2; })) << "the submenu did not open";
	     ASSERT_NO_FATAL_FAILURE (t.choose (1, "150%"));
	     ASSERT_TRUE (t.waitFor ([&] { return t.value (kZoom) == 0.5; })) << "Zoom was not chosen";
	     EXPECT_EQ (t.openPopupLevels (), 0);
	     EXPECT_EQ (t.host->lastResizeRequest ().getWidth (), 780);
	     EXPECT_EQ (t.host->lastResizeRequest ().getHeight (), 465);
	     EXPECT_TRUE (t.waitFor ([&] {
		     const auto window = t.host->geometry ();
		     return window.width == 780 && window.height == 465;
	     })) << "the host's window was not resized";
	     EXPECT_TRUE (t.waitFor ([&] { return t.host->geometry (t.editorWindow ()).width == 780; }));
     }},
    {"SubmenuItemByClickLanguage",
     [] (EditorOnDesktop& t) {
	     // Language > Japanese: the menu's texts change.
	     ASSERT_NO_FATAL_FAILURE (t.openSettingsMenu ());
	     ASSERT_NO_FATAL_FAILURE (t.choose (0, "Language"));
	     ASSERT_TRUE (t.waitFor ([&] { return t.openPopupLevels () == 2; })) << "the submenu did not open";
	     ASSERT_NO_FATAL_FAILURE (t.choose (1, "日本語"));
	     ASSERT_TRUE (t.waitFor ([&] { return t.value (kLanguage) == 1.0; })) << "Japanese was not chosen";
	     EXPECT_EQ (t.openPopupLevels (), 0);
	     ASSERT_NO_FATAL_FAILURE (t.openSettingsMenu ());
	     const auto menu = t.popupLevel (0);
	     ASSERT_TRUE (menu);
	     EXPECT_STRNE (menu->titles[1], "Language");
     }},
    {"OptionListItemOverAControl",
     [] (EditorOnDesktop& t) {
	     // Process Mode's list lies over other controls: an entry is clicked where one lies
	     // beneath it, and only the entry is chosen.
	     const auto before = t.probeViews ();
	     t.host->click (kProcessModeX, kProcessModeY);
	     ASSERT_TRUE (t.waitFor ([&] { return t.openPopupLevels () == 1; }));
	     const auto list = t.popupLevel (0);
	     ASSERT_TRUE (list);
	     int32 chosen = -1;
	     VSTGUI::CRect spot;
	     for (int32 i = 0; i < list->count && chosen < 0; ++i)
	     {
		     if (i == list->checked)
			     continue;
		     const VSTGUI::CRect item (list->itemRects[i][0], list->itemRects[i][1], list->itemRects[i][2], list->itemRects[i][3]);
		     for (const Tamso::ProbeView& v : before)
		     {
			     VSTGUI::CRect beneath (v.rect[0], v.rect[1], v.rect[2], v.rect[3]);
			     if (v.tag < 0 || v.tag == static_cast<int32> (kProcessMode) || !beneath.rectOverlap (item))
				     continue;
			     spot = beneath.bound (item);
			     chosen = i;
			     break;
		     }
	     }
	     ASSERT_GE (chosen, 0) << "no entry lies over a control";
	     t.host->click (static_cast<int32_t> (spot.getCenter ().x), static_cast<int32_t> (spot.getCenter ().y));
	     t.expectOneEdit (kProcessMode, chosen / 2.0);
	     EXPECT_EQ (t.openPopupLevels (), 0) << "the click opened a list beneath";
	     // Nothing beneath changed.
	     const auto after = t.probeViews ();
	     ASSERT_EQ (after.size (), before.size ());
	     for (size_t i = 0; i < after.size (); ++i)
	     {
		     if (after[i].tag >= 0 && after[i].tag != static_cast<int32> (kProcessMode))
		     {
			     EXPECT_EQ (after[i].value, before[i].value) << after[i].className << " " << after[i].tag;
		     }
	     }
     }},
    {"TypedValueWithReturn",
     [] (EditorOnDesktop& t) {
	     ASSERT_NO_FATAL_FAILURE (t.startEdit (kMixX, kMixY, kMix));
	     ASSERT_TRUE (t.host->typeText ("37"));
	     ASSERT_TRUE (t.host->tapKey (Keysym::kReturn));
	     t.expectOneEdit (kMix, 0.37);
	     EXPECT_FALSE (t.editing (kMix));
     }},
    {"CaretClickInsideTheField",
     [] (EditorOnDesktop& t) {
	     // "5", the caret moved before it, then a click at the field's right end puts it after
	     // the 5 again: "0" makes 50.
	     const auto caretAt = [&] (int32 at) {
		     return t.waitFor ([&] { return t.editing (kMix) && t.probeView ("CTextEdit", kMix).caret == at; });
	     };
	     ASSERT_NO_FATAL_FAILURE (t.startEdit (kMixX, kMixY, kMix));
	     ASSERT_TRUE (t.host->typeText ("5"));
	     ASSERT_TRUE (t.fieldShows (kMix, "5"));
	     ASSERT_TRUE (t.host->tapKey (Keysym::kLeft));
	     ASSERT_TRUE (caretAt (0));
	     t.host->click (kMixRightEndX, kMixY);
	     ASSERT_TRUE (caretAt (1)) << "the click did not place the caret in the edit: " << t.probeView ("CTextEdit", kMix).text;
	     ASSERT_TRUE (t.editorHasTheKeys ());
	     ASSERT_TRUE (t.host->typeText ("0"));
	     ASSERT_TRUE (t.fieldShows (kMix, "50"));
	     ASSERT_TRUE (t.host->tapKey (Keysym::kReturn));
	     t.expectOneEdit (kMix, 0.5);
     }},
    {"EscapeReverts",
     [] (EditorOnDesktop& t) {
	     const Vst::ParamValue mix = t.value (kMix);
	     ASSERT_NO_FATAL_FAILURE (t.startEdit (kMixX, kMixY, kMix));
	     ASSERT_TRUE (t.host->typeText ("12"));
	     ASSERT_TRUE (t.fieldShows (kMix, "12"));
	     ASSERT_TRUE (t.host->tapKey (Keysym::kEscape));
	     ASSERT_TRUE (t.waitFor ([&] { return !t.editing (kMix); }));
	     EXPECT_TRUE (t.edits ().empty ());
	     EXPECT_EQ (t.value (kMix), mix);
	     EXPECT_TRUE (t.fieldShows (kMix, "100.00"));
     }},
    {"ClickIntoTheHostBeside",
     [] (EditorOnDesktop& t) {
	     int32_t clicks = 0;
	     t.leaveAnEditAndMenus ([&] {
		     const int32_t before = t.host->buttonPressesReceived ();
		     ASSERT_TRUE (t.host->click (kBesideX, kBesideY));
		     EXPECT_TRUE (t.waitFor ([&] {
			     t.host->sync ();
			     return t.host->buttonPressesReceived () > before;
		     })) << "the host did not get the click";
		     ++clicks;
	     });
	     EXPECT_EQ (clicks, 3);
	     t.expectKeysWith ({t.host.get ()});
     }},
    {"ClickIntoAnotherWindow",
     [] (EditorOnDesktop& t) {
	     // A window that takes the keyboard gets it from a window manager and keeps it. Without
	     // one nothing moves it: the keys go back where they were (with the focus PointerRoot,
	     // that is where the pointer is).
	     X11Host& other = t.otherWindow ();
	     ASSERT_TRUE (other.isOpen ()) << other.error ();
	     t.leaveAnEditAndMenus ([&] {
		     const int32_t before = other.buttonPressesReceived ();
		     ASSERT_TRUE (other.click (50, 50));
		     EXPECT_TRUE (t.waitFor ([&] {
			     other.sync ();
			     return other.buttonPressesReceived () > before;
		     })) << "the other window did not get the click";
		     if (managed (t.desktop ()))
			     t.expectKeysWith ({&other});
	     });
	     if (managed (t.desktop ()))
		     t.expectKeysWith ({&other});
	     else
		     t.expectKeysWith ({t.host.get (), &other});
     }},
    {"FocusTakenByAnotherClient",
     [] (EditorOnDesktop& t) {
	     X11Host& other = t.otherWindow ();
	     ASSERT_TRUE (other.isOpen ()) << other.error ();
	     t.leaveAnEditAndMenus ([&] {
		     other.setFocus ();
		     t.host->sync ();
	     });
	     // The focus stays where the other client put it.
	     EXPECT_EQ (t.host->focusWindow (), other.windowId ());
	     t.expectKeysWith ({&other});
     }},
    {"HostSideChangeShows",
     [] (EditorOnDesktop& t) {
	     // The host sets Mix from its own thread (its generic controls, automation): the knob and
	     // the field show it.
	     const Screenshot before = t.drawnPanel (520, 310);
	     ASSERT_EQ (t.plugin->controller ()->setParamNormalized (kMix, 0.25), kResultOk);
	     EXPECT_TRUE (t.fieldShows (kMix, "25.00"));
	     const Screenshot after = t.changedFrom (before, 431, 94, 476, 139, 20);
	     EXPECT_GT (EditorOnDesktop::changed (before, after, 431, 94, 476, 139), 20) << "the knob did not move";
	     EXPECT_GT (EditorOnDesktop::changed (before, after, 429, 145, 479, 165), 20) << "the field did not change";
	     EXPECT_TRUE (t.edits ().empty ());
     }},
    {"KnobDragAndWheel",
     [] (EditorOnDesktop& t) {
	     // Mix down by a drag, up by the wheel: each a gesture the host hears, each drawn.
	     constexpr int32_t kKnobX = 431 + 22, kKnobY = 94 + 22;
	     Screenshot before = t.drawnPanel (520, 310);
	     const Vst::ParamValue start = t.value (kMix);
	     t.host->movePointer (kKnobX, kKnobY);
	     t.host->pressButton (1);
	     for (int step = 1; step <= 8; ++step)
		     t.host->movePointer (kKnobX, kKnobY + 5 * step);
	     t.host->releaseButton (1);
	     ASSERT_TRUE (t.waitFor ([&] { return t.plugin->handler ().count (HandlerCall::EndEdit) == 1; })) << "no whole gesture";
	     const Vst::ParamValue dragged = t.value (kMix);
	     EXPECT_LT (dragged, start);
	     const auto calls = t.edits ();
	     ASSERT_GE (calls.size (), 3u);
	     EXPECT_EQ (calls.front ().kind, HandlerCall::BeginEdit);
	     EXPECT_EQ (calls.back ().kind, HandlerCall::EndEdit);
	     EXPECT_NEAR (t.plugin->handler ().calls (HandlerCall::PerformEdit).back ().value, dragged, 1e-6);
	     Screenshot after = t.changedFrom (before, 431, 94, 476, 139, 20);
	     EXPECT_GT (EditorOnDesktop::changed (before, after, 431, 94, 476, 139), 20) << "the drag was not drawn";

	     before = after;
	     t.plugin->handler ().clear ();
	     t.host->movePointer (kKnobX, kKnobY);
	     t.host->pressButton (4);
	     t.host->releaseButton (4);
	     ASSERT_TRUE (t.waitFor ([&] { return t.value (kMix) > dragged; })) << "the wheel did not turn the knob";
	     EXPECT_TRUE (t.waitFor ([&] { return !t.plugin->handler ().calls (HandlerCall::PerformEdit).empty (); }));
	     after = t.changedFrom (before, 431, 94, 476, 139, 20);
	     EXPECT_GT (EditorOnDesktop::changed (before, after, 431, 94, 476, 139), 20) << "the wheel's turn was not drawn";
     }},
};

TEST_P (EditorOnDesktop, Action)
{
	kActions[std::get<2> (GetParam ())].run (*this);
}

INSTANTIATE_TEST_SUITE_P (
    Setups, EditorOnDesktop,
    ::testing::Combine (everyDesktop (),
                        everyEmbedding (),
                        ::testing::Range (size_t (0), std::size (kActions))),
    [] (const auto& info) {
	    return nameOf (std::get<0> (info.param)) + "_" + nameOf (std::get<1> (info.param)) + "_" + kActions[std::get<2> (info.param)].name;
    });

} // namespace
