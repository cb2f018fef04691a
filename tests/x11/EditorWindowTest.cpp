// Tamso's editor in a real X window, the way a Linux host shows it: the built bundle's view
// opened by the windowed host under Xvfb, driven by XTest input through the host's run loop.
// Every test runs with the editor's window embedded both ways: as a child window (Ardour) and by
// XEmbed (the VST 3 SDK's editor host).

#include "ComponentHandler.h"
#include "Module.h"
#include "PluginInstance.h"
#include "X11Host.h"
#include "X11TestSupport.h"
#include "XvfbServer.h"
#include "editor/EditorProbe.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace Steinberg;
using namespace Tamso::Host;
using Tamso::Test::screenshotPath;

namespace {

constexpr Vst::ParamID kBypass = 1;
constexpr Vst::ParamID kControl = 14;
constexpr Vst::ParamID kHarmonyKey = 15;
constexpr Vst::ParamID kMix = 19;
constexpr Vst::ParamID kZoom = 45;
// The colour of the host's own window, where the editor has not drawn.
constexpr uint32_t kHostBackground = 0x203040;

Module* bundle ()
{
	static std::unique_ptr<Module> module = Module::load (TAMSO_BUNDLE_PATH);
	return module.get ();
}

class EditorWindow : public ::testing::TestWithParam<X11Host::Embedding>
{
protected:
	void SetUp () override
	{
		if (!Tamso::Test::xvfbRunning ())
			return;
		XvfbServer& xvfb = XvfbServer::shared ();
		// The plug-in finds the display the way any X client does.
		setenv ("DISPLAY", xvfb.display ().c_str (), 1);
		ASSERT_NE (bundle (), nullptr);
		plugin = PluginInstance::create (*bundle ());
		ASSERT_NE (plugin, nullptr);
		ASSERT_EQ (plugin->start (ProcessingSetup {}), kResultOk);
		host = std::make_unique<X11Host> (xvfb.display (), 400, 300, GetParam ());
		ASSERT_TRUE (host->isOpen ()) << host->error ();
	}

	void TearDown () override
	{
		if (host)
			host->closeView ();
		host.reset ();
		plugin.reset ();
	}

	/** Opens the editor; false (with a failure) when it does not open. */
	bool openEditor ()
	{
		IPtr<IPlugView> view = owned (plugin->controller ()->createView ("editor"));
		if (!view)
		{
			ADD_FAILURE () << "no editor view";
			return false;
		}
		const tresult result = host->openView (view);
		if (result != kResultOk)
		{
			ADD_FAILURE () << "attached gave " << resultName (result) << " " << host->error ();
			return false;
		}
		if (!editorShown ())
		{
			ADD_FAILURE () << "the editor's window was not mapped";
			return false;
		}
		return true;
	}

	bool waitFor (const std::function<bool ()>& done) { return Tamso::Test::waitFor (*host, done); }

	/** Whether the editor's window is there and mapped, once the server has done what the
	    editor asked on its own connection. */
	bool editorShown ()
	{
		return waitFor ([&] {
			const auto c = host->children ();
			return c.size () == 1 && host->geometry (c[0]).mapped;
		});
	}

	/** The panel of width × height pixels, once the server shows it drawn: no pixel of the host's
	    window in it and few black ones (only the boxes of menus and fields are black, not the
	    frame behind). */
	Screenshot drawnPanel (int32_t width, int32_t height)
	{
		return Tamso::Test::waitForPixels (*host, [=] (const Screenshot& s) {
			return s.count (kHostBackground, 0, 0, width, height) == 0 && s.count (0x000000, 0, 0, width, height) < width * height / 4;
		});
	}

	/** The next screenshot in which more than `least` pixels of the rectangle differ from before. */
	Screenshot changedFrom (const Screenshot& before, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t least)
	{
		return Tamso::Test::waitForPixels (*host, [=, &before] (const Screenshot& s) { return changed (before, s, x0, y0, x1, y1) > least; });
	}

	static int32_t changed (const Screenshot& a, const Screenshot& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
	{
		int32_t n = 0;
		for (int32_t y = y0; y < y1; ++y)
			for (int32_t x = x0; x < x1; ++x)
				n += a.at (x, y) != b.at (x, y);
		return n;
	}

	/** Until the editor's window has the keyboard focus. */
	bool editorHasTheKeys ()
	{
		return waitFor ([&] {
			const auto c = host->children ();
			return c.size () == 1 && host->focusWindow () == c[0];
		});
	}

	/** The open editor's view of this class and tag, as the module's test interface shows it. */
	Tamso::ProbeView probeView (const char* className, Vst::ParamID tag)
	{
		Tamso::ProbeView found {};
		FUnknownPtr<Tamso::IEditorProbe> probe (host->openedView ());
		Tamso::ProbeFrame frame {};
		if (!probe || probe->getFrame (frame) != kResultOk)
			return found;
		for (int32 i = 0; i < frame.viewCount; ++i)
		{
			Tamso::ProbeView v {};
			if (probe->getView (i, v) == kResultOk && v.tag == static_cast<int32> (tag) && std::strcmp (v.className, className) == 0)
				return v;
		}
		return found;
	}

	/** What every opened editor must show: one mapped child window of the panel's size (520 × 310),
	    the panel drawn in it, and a click on Bypass that reaches the host as one whole edit toggling
	    it, after which the button shows its other half. The screenshots before and after the click
	    go to `before` and `after` when given. */
	void expectWorkingEditor (Screenshot* before = nullptr, Screenshot* after = nullptr)
	{
		const auto children = host->children ();
		ASSERT_EQ (children.size (), 1u);
		const auto geometry = host->geometry (children[0]);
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

	int32 openPopupLevels ()
	{
		FUnknownPtr<Tamso::IEditorProbe> probe (host->openedView ());
		Tamso::ProbeFrame frame {};
		return probe && probe->getFrame (frame) == kResultOk ? frame.popupLevels : -1;
	}

	std::unique_ptr<PluginInstance> plugin;
	std::unique_ptr<X11Host> host;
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
	if (GetParam () == X11Host::Embedding::XEmbed)
	{
		const auto children = host->children ();
		ASSERT_EQ (children.size (), 1u);
		EXPECT_EQ (host->embeddedWindow (), children[0]);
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
	ASSERT_TRUE (waitFor ([&] { return (probeView ("CTextEdit", kMix).flags & Tamso::ProbeView::kEditing) != 0; }));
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

// A value typed into Control's field is committed when the user clicks into the host's own window
// (without a window manager nothing else tells the editor), and the keys go back to the host; the
// Key menu, open when the host takes the focus, closes without a choice.
TEST_P (EditorWindow, TheHostTakingTheKeysCommitsATypedValueAndClosesAMenu)
{
	ASSERT_TRUE (openEditor ());
	// Room for the host's own controls at the right of the editor.
	host->setWindowSize (600, 310);
	host->setFocus ();
	plugin->handler ().clear ();
	host->click (119 + 25, 145 + 10);
	ASSERT_TRUE (waitFor ([&] { return (probeView ("CTextEdit", kControl).flags & Tamso::ProbeView::kEditing) != 0; }));
	ASSERT_TRUE (editorHasTheKeys ());
	host->typeText ("33");
	ASSERT_TRUE (waitFor ([&] { return std::strcmp (probeView ("CTextEdit", kControl).text, "33") == 0; }));
	EXPECT_TRUE (plugin->handler ().calls ().empty ());

	host->click (560, 150);
	ASSERT_TRUE (waitFor ([&] { return !plugin->handler ().calls (HandlerCall::EndEdit).empty (); }));
	const auto edits = plugin->handler ().calls ();
	ASSERT_EQ (edits.size (), 3u);
	EXPECT_EQ (edits[0].kind, HandlerCall::BeginEdit);
	EXPECT_EQ (edits[1].kind, HandlerCall::PerformEdit);
	EXPECT_EQ (edits[1].id, kControl);
	EXPECT_NEAR (edits[1].value, 0.33, 1e-6);
	EXPECT_EQ (edits[2].kind, HandlerCall::EndEdit);
	EXPECT_EQ (probeView ("CTextEdit", kControl).flags & Tamso::ProbeView::kEditing, 0);
	EXPECT_TRUE (waitFor ([&] { return host->focusWindow () == host->windowId (); }));

	plugin->handler ().clear ();
	const Vst::ParamValue key = plugin->controller ()->getParamNormalized (kHarmonyKey);
	host->click (199 + 55, 94 + 10);
	ASSERT_TRUE (waitFor ([&] { return openPopupLevels () == 1; }));
	// A window manager gives the focus to another window of the host; an XEmbed host says that
	// its own controls took it.
	if (GetParam () == X11Host::Embedding::XEmbed)
		host->sendXEmbed (XEmbed::kFocusOut);
	else
		host->setFocus ();
	ASSERT_TRUE (waitFor ([&] { return openPopupLevels () == 0; }));
	EXPECT_TRUE (plugin->handler ().calls ().empty ());
	EXPECT_EQ (plugin->controller ()->getParamNormalized (kHarmonyKey), key);
	EXPECT_TRUE (waitFor ([&] { return host->focusWindow () == host->windowId (); }));
}

TEST_P (EditorWindow, OpensAtTwiceTheSizeAndTheRightClickMenuOpensUnderThePointer)
{
	plugin->controller ()->setParamNormalized (kZoom, 1.0);
	ASSERT_TRUE (openEditor ());
	const auto children = host->children ();
	ASSERT_EQ (children.size (), 1u);
	EXPECT_EQ (host->geometry (children[0]).width, 1040);
	EXPECT_EQ (host->geometry (children[0]).height, 620);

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
	setenv ("DISPLAY", Tamso::Test::displayWithoutServer ().c_str (), 1);
	IPtr<IPlugView> view = owned (plugin->controller ()->createView ("editor"));
	ASSERT_TRUE (view);
	EXPECT_NE (host->openView (view), kResultOk);
	EXPECT_TRUE (host->children ().empty ());
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
	EXPECT_EQ (host->runLoop ().timerCount (), 0u);
}

INSTANTIATE_TEST_SUITE_P (Embeddings, EditorWindow, ::testing::Values (X11Host::Embedding::Child, X11Host::Embedding::XEmbed),
                          Tamso::Test::embeddingName);

} // namespace
