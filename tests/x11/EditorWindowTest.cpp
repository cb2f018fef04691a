// Tamso's editor in a real X window, the way a Linux host shows it: the built bundle's view
// opened by the windowed host under Xvfb, driven by XTest input through the host's run loop.
// Every test runs without a window manager and under openbox, with the editor's window embedded
// each way: as a child window (Ardour), by XEmbed (the VST 3 SDK's editor host) and by a host
// that keeps its keys on a window of its own (JUCE's hosts).

#include "EditorWindowSupport.h"

#include <string>
#include <tuple>

using namespace Steinberg;
using namespace Tamso::Host;
using namespace Tamso::Test;

namespace {

constexpr Vst::ParamID kBypass = 1;
constexpr Vst::ParamID kMix = 19;
constexpr Vst::ParamID kZoom = 45;
constexpr uint32_t kHostBackground = 0x203040;

class EditorWindow : public EditorWindowFixture, public ::testing::WithParamInterface<std::tuple<Desktop, X11Host::Embedding>>
{
protected:
	Desktop desktop () const override { return std::get<0> (GetParam ()); }
	X11Host::Embedding embedding () const override { return std::get<1> (GetParam ()); }

	/** What every opened editor must show: one mapped child window of the panel's size (520 × 310),
	    the panel drawn in it, and a click on Bypass that reaches the host as one whole edit toggling
	    it, after which the button shows its other half. The screenshots before and after the click
	    go to `before` and `after` when given. */
	void expectWorkingEditor (Screenshot* before = nullptr, Screenshot* after = nullptr)
	{
		const uint32_t window = editorWindow ();
		ASSERT_NE (window, 0u);
		const auto geometry = host->geometry (window);
		EXPECT_EQ (geometry.width, 520);
		EXPECT_EQ (geometry.height, 310);
		EXPECT_TRUE (geometry.mapped);

		const Screenshot panel = drawnPanel (520, 310);
		ASSERT_FALSE (panel.empty ());
		// Only the boxes of menus and fields are black, not the frame behind.
		EXPECT_LT (panel.count (0x000000, 0, 0, 520, 310), 520 * 310 / 4) << "the panel is drawn";
		EXPECT_EQ (panel.count (kHostBackground, 0, 0, 520, 310), 0) << "the panel is drawn";

		const Vst::ParamValue bypass = plugin->controller ()->getParamNormalized (kBypass);
		const Vst::ParamValue toggled = bypass > 0.5 ? 0.0 : 1.0;
		plugin->handler ().clear ();
		host->click (183 + 14, 42 + 7);
		ASSERT_TRUE (waitFor ([&] { return !plugin->handler ().calls (HandlerCall::EndEdit).empty (); }));
		const auto edits = plugin->handler ().calls ();
		ASSERT_EQ (edits.size (), 3u);
		EXPECT_EQ (edits[0].kind, HandlerCall::BeginEdit);
		EXPECT_EQ (edits[1].kind, HandlerCall::PerformEdit);
		EXPECT_EQ (edits[1].id, kBypass);
		EXPECT_EQ (edits[1].value, toggled);
		EXPECT_EQ (edits[2].kind, HandlerCall::EndEdit);
		EXPECT_EQ (plugin->controller ()->getParamNormalized (kBypass), toggled);

		const Screenshot clicked = changedFrom (panel, 183, 42, 212, 57, 29 * 15 / 4);
		EXPECT_GT (changed (panel, clicked, 183, 42, 212, 57), 29 * 15 / 4) << "the button shows its other half";
		if (before)
			*before = panel;
		if (after)
			*after = clicked;
	}
};

TEST_P (EditorWindow, OpensInTheHostWindowAndAClickThroughXEditsBypass)
{
	ASSERT_TRUE (openEditor ());
	Screenshot before, after;
	ASSERT_NO_FATAL_FAILURE (expectWorkingEditor (&before, &after));
	before.writePNG (screenshotPath ("editor-window.png"));
	after.writePNG (screenshotPath ("editor-window-bypassed.png"));
	EXPECT_EQ (plugin->controller ()->getParamNormalized (kBypass), 1.0);
	// The host was asked for the panel's size, and an XEmbed host embedded the editor's window.
	if (embedding () != X11Host::Embedding::Child)
	{
		EXPECT_EQ (host->embeddedWindow (), editorWindow ());
	}
	EXPECT_GE (host->resizeRequests (), 1);
	EXPECT_EQ (host->lastResizeRequest ().getWidth (), 520);
	EXPECT_EQ (host->lastResizeRequest ().getHeight (), 310);

	host->closeView ();
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
	EXPECT_EQ (host->runLoop ().timerCount (), 0u);
}

TEST_P (EditorWindow, TypedValueThroughXReachesTheHost)
{
	ASSERT_TRUE (openEditor ());
	plugin->handler ().clear ();
	host->click (429 + 25, 145 + 10);
	ASSERT_TRUE (waitFor ([&] { return editing (kMix); }));
	ASSERT_TRUE (editorHasTheKeys ());
	ASSERT_TRUE (host->typeText ("25"));
	ASSERT_TRUE (host->tapKey (Keysym::kReturn));
	ASSERT_TRUE (waitFor ([&] { return !plugin->handler ().calls (HandlerCall::EndEdit).empty (); }));
	const auto edits = plugin->handler ().calls (HandlerCall::PerformEdit);
	ASSERT_EQ (edits.size (), 1u);
	EXPECT_EQ (edits[0].id, kMix);
	EXPECT_NEAR (edits[0].value, 0.25, 1e-6);
	EXPECT_NEAR (plugin->controller ()->getParamNormalized (kMix), 0.25, 1e-6);
}

TEST_P (EditorWindow, OpensAtTwiceTheSizeAndTheRightClickMenuOpensUnderThePointer)
{
	plugin->controller ()->setParamNormalized (kZoom, 1.0);
	ASSERT_TRUE (openEditor ());
	ASSERT_NE (editorWindow (), 0u);
	// The window is made at the panel's size and zoomed after: the server may have mapped it before
	// it has the editor's request for the new size.
	EXPECT_TRUE (waitFor ([&] {
		const auto geometry = host->geometry (editorWindow ());
		return geometry.width == 1040 && geometry.height == 620;
	})) << host->geometry (editorWindow ()).width << " x " << host->geometry (editorWindow ()).height;

	const Screenshot before = drawnPanel (1040, 620);
	EXPECT_EQ (before.count (kHostBackground, 0, 0, 1040, 620), 0);
	host->click (2 * 20, 2 * 40, 3);
	const Screenshot menu = changedFrom (before, 2 * 20, 2 * 40, 2 * 20 + 200, 2 * 40 + 100, 200 * 100 / 2);
	EXPECT_GT (changed (before, menu, 2 * 20, 2 * 40, 2 * 20 + 200, 2 * 40 + 100), 200 * 100 / 2);
	menu.writePNG (screenshotPath ("editor-window-menu-200.png"));
}

// A host that hides the editor and shows it again may keep the view object: attached, removed,
// attached again. Each attachment shows a working editor (its window drawn at the panel's size,
// its handlers and idle timer with the host's run loop, clicks that edit) and each removal gives
// every window, handler and timer back.
TEST_P (EditorWindow, TheSameViewOpensAgainAfterTheHostRemovedIt)
{
	IPtr<IPlugView> view = owned (plugin->controller ()->createView ("editor"));
	ASSERT_TRUE (view);
	for (int attachment = 1; attachment <= 3; ++attachment)
	{
		SCOPED_TRACE ("attachment " + std::to_string (attachment));
		ASSERT_EQ (host->openView (view), kResultOk);
		ASSERT_TRUE (editorShown ());
		ViewRect r;
		ASSERT_EQ (view->getSize (&r), kResultOk);
		EXPECT_EQ (r.getWidth (), 520);
		EXPECT_EQ (r.getHeight (), 310);
		EXPECT_GT (host->runLoop ().eventHandlerCount (), 0u);
		EXPECT_GT (host->runLoop ().timerCount (), 0u);
		ASSERT_NO_FATAL_FAILURE (expectWorkingEditor ());

		host->closeView ();
		EXPECT_TRUE (waitFor ([&] { return host->children ().empty (); }));
		EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
		EXPECT_EQ (host->runLoop ().timerCount (), 0u);
	}
}

TEST_P (EditorWindow, ReleasedWithoutBeingRemovedItGivesEverythingBack)
{
	// A host that drops its last reference to a view still attached to its window.
	IPtr<IPlugView> view = owned (plugin->controller ()->createView ("editor"));
	ASSERT_TRUE (view);
	ASSERT_EQ (view->setFrame (host.get ()), kResultOk);
	ASSERT_EQ (view->attached (reinterpret_cast<void*> (static_cast<uintptr_t> (host->windowId ())),
	                           kPlatformTypeX11EmbedWindowID),
	           kResultOk);
	ASSERT_TRUE (editorShown ());
	EXPECT_GT (host->runLoop ().timerCount (), 0u);
	view = nullptr;
	EXPECT_TRUE (waitFor ([&] { return host->children ().empty (); }));
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
	EXPECT_EQ (host->runLoop ().timerCount (), 0u);
}

TEST_P (EditorWindow, WithoutAnXServerTheViewFailsCleanly)
{
	// The host's window is on the real server; the plug-in finds none.
	setenv ("DISPLAY", displayWithoutServer ().c_str (), 1);
	IPtr<IPlugView> view = owned (plugin->controller ()->createView ("editor"));
	ASSERT_TRUE (view);
	EXPECT_NE (host->openView (view), kResultOk);
	EXPECT_TRUE (host->children ().empty ());
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
	EXPECT_EQ (host->runLoop ().timerCount (), 0u);
}

INSTANTIATE_TEST_SUITE_P (Desktops, EditorWindow,
                          ::testing::Combine (everyDesktop (),
                                              everyEmbedding ()),
                          [] (const auto& info) { return nameOf (std::get<0> (info.param)) + "_" + nameOf (std::get<1> (info.param)); });

} // namespace
