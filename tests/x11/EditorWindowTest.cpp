// Tamso's editor in a real X window, the way a Linux host shows it: the built bundle's view
// opened by the windowed host under Xvfb, driven by XTest input through the host's run loop.

#include "ComponentHandler.h"
#include "Module.h"
#include "PluginInstance.h"
#include "X11Host.h"
#include "XvfbServer.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Steinberg;
using namespace Tamso::Host;

namespace {

constexpr Vst::ParamID kBypass = 1;
constexpr Vst::ParamID kMix = 19;
constexpr Vst::ParamID kZoom = 45;

std::string screenshotPath (const std::string& name)
{
	std::filesystem::create_directories (TAMSO_X11_SCREENSHOT_DIR);
	return std::string (TAMSO_X11_SCREENSHOT_DIR) + "/" + name;
}

Module* bundle ()
{
	static std::unique_ptr<Module> module = Module::load (TAMSO_BUNDLE_PATH);
	return module.get ();
}

class EditorWindow : public ::testing::Test
{
protected:
	void SetUp () override
	{
		XvfbServer& xvfb = XvfbServer::shared ();
		if (!xvfb.ok ())
			GTEST_SKIP () << "Xvfb cannot start here: " << xvfb.error ();
		// The plug-in finds the display the way any X client does.
		setenv ("DISPLAY", xvfb.display ().c_str (), 1);
		ASSERT_NE (bundle (), nullptr);
		plugin = PluginInstance::create (*bundle ());
		ASSERT_NE (plugin, nullptr);
		ASSERT_EQ (plugin->start (ProcessingSetup {}), kResultOk);
		host = std::make_unique<X11Host> (xvfb.display ());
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
			ADD_FAILURE () << "attached gave " << resultName (result);
			return false;
		}
		host->settle ();
		return true;
	}

	std::unique_ptr<PluginInstance> plugin;
	std::unique_ptr<X11Host> host;
};

TEST_F (EditorWindow, OpensInTheHostWindowAndAClickThroughXEditsBypass)
{
	ASSERT_TRUE (openEditor ());
	// The editor sits in one child window of the panel's size, and the host was asked for it.
	const auto children = host->children ();
	ASSERT_EQ (children.size (), 1u);
	const auto geometry = host->geometry (children[0]);
	EXPECT_EQ (geometry.width, 520);
	EXPECT_EQ (geometry.height, 310);
	EXPECT_GE (host->resizeRequests (), 1);
	EXPECT_EQ (host->lastResizeRequest ().getWidth (), 520);
	EXPECT_EQ (host->lastResizeRequest ().getHeight (), 310);

	const Screenshot before = host->screenshot ();
	ASSERT_FALSE (before.empty ());
	// The panel is drawn: only the boxes of menus and fields are black, not the frame behind.
	EXPECT_LT (before.count (0x000000, 0, 0, 520, 310), 520 * 310 / 4);
	before.writePNG (screenshotPath ("editor-window.png"));

	plugin->handler ().clear ();
	host->click (183 + 14, 42 + 7);
	host->settle ();
	const auto edits = plugin->handler ().calls ();
	ASSERT_EQ (edits.size (), 3u);
	EXPECT_EQ (edits[0].kind, HandlerCall::BeginEdit);
	EXPECT_EQ (edits[1].kind, HandlerCall::PerformEdit);
	EXPECT_EQ (edits[1].id, kBypass);
	EXPECT_EQ (edits[1].value, 1.0);
	EXPECT_EQ (edits[2].kind, HandlerCall::EndEdit);
	EXPECT_EQ (plugin->controller ()->getParamNormalized (kBypass), 1.0);

	// The button shows its other half.
	const Screenshot after = host->screenshot ();
	int changed = 0;
	for (int y = 42; y < 57; ++y)
		for (int x = 183; x < 212; ++x)
			changed += after.at (x, y) != before.at (x, y);
	EXPECT_GT (changed, 29 * 15 / 4);
	after.writePNG (screenshotPath ("editor-window-bypassed.png"));

	host->closeView ();
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
	EXPECT_EQ (host->runLoop ().timerCount (), 0u);
}

TEST_F (EditorWindow, TypedValueThroughXReachesTheHost)
{
	ASSERT_TRUE (openEditor ());
	plugin->handler ().clear ();
	host->click (429 + 25, 145 + 10);
	host->settle ();
	ASSERT_TRUE (host->typeText ("25"));
	ASSERT_TRUE (host->tapKey (Keysym::kReturn));
	host->settle ();
	const auto edits = plugin->handler ().calls (HandlerCall::PerformEdit);
	ASSERT_EQ (edits.size (), 1u);
	EXPECT_EQ (edits[0].id, kMix);
	EXPECT_NEAR (edits[0].value, 0.25, 1e-6);
	EXPECT_NEAR (plugin->controller ()->getParamNormalized (kMix), 0.25, 1e-6);
}

TEST_F (EditorWindow, OpensAtTwiceTheSizeAndTheRightClickMenuOpensUnderThePointer)
{
	plugin->controller ()->setParamNormalized (kZoom, 1.0);
	ASSERT_TRUE (openEditor ());
	const auto children = host->children ();
	ASSERT_EQ (children.size (), 1u);
	EXPECT_EQ (host->geometry (children[0]).width, 1040);
	EXPECT_EQ (host->geometry (children[0]).height, 620);

	const Screenshot before = host->screenshot ();
	host->click (2 * 20, 2 * 40, 3);
	host->settle ();
	const Screenshot menu = host->screenshot ();
	int changed = 0;
	for (int y = 2 * 40; y < 2 * 40 + 100; ++y)
		for (int x = 2 * 20; x < 2 * 20 + 200; ++x)
			changed += menu.at (x, y) != before.at (x, y);
	EXPECT_GT (changed, 200 * 100 / 2);
	menu.writePNG (screenshotPath ("editor-window-menu-200.png"));
}

// A host that hides the editor and shows it again may keep the view object: attached, removed,
// attached again. Each attachment shows a working editor (its window drawn at the panel's size,
// its handlers and idle timer with the host's run loop, clicks that edit) and each removal gives
// every window, handler and timer back.
TEST_F (EditorWindow, TheSameViewOpensAgainAfterTheHostRemovedIt)
{
	IPtr<IPlugView> view = owned (plugin->controller ()->createView ("editor"));
	ASSERT_TRUE (view);
	for (int attachment = 1; attachment <= 3; ++attachment)
	{
		SCOPED_TRACE ("attachment " + std::to_string (attachment));
		ASSERT_EQ (host->openView (view), kResultOk);
		host->settle ();
		const auto children = host->children ();
		ASSERT_EQ (children.size (), 1u);
		const auto geometry = host->geometry (children[0]);
		EXPECT_EQ (geometry.width, 520);
		EXPECT_EQ (geometry.height, 310);
		EXPECT_TRUE (geometry.mapped);
		ViewRect r;
		ASSERT_EQ (view->getSize (&r), kResultOk);
		EXPECT_EQ (r.getWidth (), 520);
		EXPECT_EQ (r.getHeight (), 310);
		EXPECT_GT (host->runLoop ().eventHandlerCount (), 0u);
		EXPECT_GT (host->runLoop ().timerCount (), 0u);

		const Screenshot before = host->screenshot ();
		ASSERT_FALSE (before.empty ());
		EXPECT_LT (before.count (0x000000, 0, 0, 520, 310), 520 * 310 / 4) << "the panel is drawn";

		// A click toggles Bypass, and the button shows its other half.
		const Vst::ParamValue bypass = plugin->controller ()->getParamNormalized (kBypass);
		plugin->handler ().clear ();
		host->click (183 + 14, 42 + 7);
		host->settle ();
		const auto edits = plugin->handler ().calls (HandlerCall::PerformEdit);
		ASSERT_EQ (edits.size (), 1u);
		EXPECT_EQ (edits[0].id, kBypass);
		EXPECT_EQ (edits[0].value, bypass > 0.5 ? 0.0 : 1.0);
		const Screenshot after = host->screenshot ();
		int changed = 0;
		for (int y = 42; y < 57; ++y)
			for (int x = 183; x < 212; ++x)
				changed += after.at (x, y) != before.at (x, y);
		EXPECT_GT (changed, 29 * 15 / 4);

		host->closeView ();
		host->settle ();
		EXPECT_TRUE (host->children ().empty ());
		EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
		EXPECT_EQ (host->runLoop ().timerCount (), 0u);
	}
}

TEST_F (EditorWindow, ReleasedWithoutBeingRemovedItGivesEverythingBack)
{
	// A host that drops its last reference to a view still attached to its window.
	IPtr<IPlugView> view = owned (plugin->controller ()->createView ("editor"));
	ASSERT_TRUE (view);
	ASSERT_EQ (view->setFrame (host.get ()), kResultOk);
	ASSERT_EQ (view->attached (reinterpret_cast<void*> (static_cast<uintptr_t> (host->windowId ())),
	                           kPlatformTypeX11EmbedWindowID),
	           kResultOk);
	host->settle ();
	ASSERT_EQ (host->children ().size (), 1u);
	EXPECT_GT (host->runLoop ().timerCount (), 0u);
	view = nullptr;
	host->settle ();
	EXPECT_TRUE (host->children ().empty ());
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
	EXPECT_EQ (host->runLoop ().timerCount (), 0u);
}

TEST_F (EditorWindow, WithoutAnXServerTheViewFailsCleanly)
{
	// The host's window is on the real server; the plug-in finds none.
	setenv ("DISPLAY", ":4095", 1);
	IPtr<IPlugView> view = owned (plugin->controller ()->createView ("editor"));
	ASSERT_TRUE (view);
	EXPECT_NE (host->openView (view), kResultOk);
	EXPECT_TRUE (host->children ().empty ());
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
	EXPECT_EQ (host->runLoop ().timerCount (), 0u);
}

} // namespace
