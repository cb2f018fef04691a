// The windowed host with a plug-in view: the Linux host's calling sequence, the run loop found
// through the IPlugFrame, resizeView, and a clean failure when the view cannot open.

#include "X11TestSupport.h"

#include "viewkit/lib/cvstguitimer.h"

#include "public.sdk/source/common/pluginview.h"

#include <cstring>

using namespace VSTGUI;
using namespace Steinberg;
using namespace Tamso;
using namespace Tamso::Test;

namespace {

constexpr CColor kBackground {30, 40, 50};
constexpr CColor kRed {220, 30, 30};

/** A plug-in view as small as can be: a frame with one view, opened in the host's window on the
    run loop that the host's IPlugFrame offers. With a zoom other than 1 it asks the host for
    the zoomed size from attached, as editors do. */
class TestPlugView : public CPluginView
{
public:
	TestPlugView (int32 width, int32 height, double zoom = 1.0, bool x11 = true)
	: width (width), height (height), zoom (zoom), x11 (x11)
	{
		rect = ViewRect (0, 0, width, height);
	}

	std::vector<std::string> calls;
	ViewRect lastOnSize;
	TestFrame* frame = nullptr;

	tresult PLUGIN_API isPlatformTypeSupported (FIDString type) SMTG_OVERRIDE
	{
		calls.push_back ("isPlatformTypeSupported");
		return x11 && type && std::strcmp (type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
	}

	tresult PLUGIN_API setFrame (IPlugFrame* f) SMTG_OVERRIDE
	{
		calls.push_back (f ? "setFrame" : "setFrame(null)");
		return CPluginView::setFrame (f);
	}

	tresult PLUGIN_API getSize (ViewRect* size) SMTG_OVERRIDE
	{
		calls.push_back ("getSize");
		return CPluginView::getSize (size);
	}

	tresult PLUGIN_API attached (void* parent, FIDString type) SMTG_OVERRIDE
	{
		calls.push_back ("attached");
		if (isPlatformTypeSupported (type) != kResultTrue || !plugFrame)
			return kResultFalse;
		FUnknownPtr<Linux::IRunLoop> loop (plugFrame);
		if (!loop)
			return kResultFalse;
		bridge = std::make_unique<RunLoopBridge> (loop);
		config.runLoop = bridge.get ();
		frame = new TestFrame (CRect (0, 0, width, height));
		frame->setBackgroundColor (kBackground);
		frame->addView (new ColorView (CRect (10, 10, 50, 50), kRed));
		frame->setZoom (zoom);
		if (!frame->open (parent, PlatformType::kX11EmbedWindowID, &config))
		{
			frame->forget ();
			frame = nullptr;
			bridge.reset ();
			return kResultFalse;
		}
		idle = makeOwned<CVSTGUITimer> ([this] (CVSTGUITimer*) { frame->idle (); }, 100, false);
		idle->setDriver (frame->getTimerDriver ());
		idle->start ();
		CPluginView::attached (parent, type);
		if (zoom != 1.0)
		{
			ViewRect wanted (0, 0, static_cast<int32> (width * zoom), static_cast<int32> (height * zoom));
			plugFrame->resizeView (this, &wanted);
		}
		return kResultOk;
	}

	tresult PLUGIN_API removed () SMTG_OVERRIDE
	{
		calls.push_back ("removed");
		if (idle)
			idle->stop ();
		idle = nullptr;
		if (frame)
			frame->close ();
		frame = nullptr;
		bridge.reset ();
		return CPluginView::removed ();
	}

	tresult PLUGIN_API onSize (ViewRect* newSize) SMTG_OVERRIDE
	{
		calls.push_back ("onSize");
		if (newSize)
			lastOnSize = *newSize;
		return CPluginView::onSize (newSize);
	}

private:
	int32 width, height;
	double zoom;
	bool x11;
	std::unique_ptr<RunLoopBridge> bridge;
	X11::FrameConfig config;
	SharedPointer<CVSTGUITimer> idle;
};

class X11HostView : public WindowedTest
{
};

} // namespace

TEST_F (X11HostView, OpensAViewLikeALinuxHost)
{
	auto view = Steinberg::owned (new TestPlugView (200, 120, 2.0));
	ASSERT_EQ (host->openView (view), kResultOk);
	EXPECT_EQ (host->openedView (), view.get ());
	const std::vector<std::string> opening = {"isPlatformTypeSupported", "setFrame", "getSize", "attached",
	                                          "isPlatformTypeSupported", "onSize"};
	EXPECT_EQ (view->calls, opening);
	// The view asked for its zoomed size from attached: the window follows, then onSize.
	EXPECT_EQ (host->resizeRequests (), 1);
	EXPECT_EQ (view->lastOnSize.getWidth (), 400);
	EXPECT_EQ (view->lastOnSize.getHeight (), 240);
	auto g = host->geometry ();
	EXPECT_EQ (g.width, 400);
	EXPECT_EQ (g.height, 240);

	host->settle ();
	host->runLoop ().runFor (250);
	const Host::Screenshot shot = host->screenshot ();
	shot.writePNG (screenshotPath ("plugview-200.png"));
	EXPECT_EQ (shot.count (rgb (kRed), 20, 20, 100, 100), 80 * 80);
	EXPECT_EQ (shot.count (rgb (kBackground), 0, 0, 400, 240), 400 * 240 - 80 * 80);
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 2u);
	EXPECT_EQ (host->runLoop ().timerCount (), 1u);
	EXPECT_EQ (view->getRefCount (), 2u); // the test's and the host's

	view->calls.clear ();
	host->closeView ();
	EXPECT_EQ (view->calls, (std::vector<std::string> {"removed", "setFrame(null)"}));
	EXPECT_EQ (host->openedView (), nullptr);
	EXPECT_EQ (view->getRefCount (), 1u);
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
	EXPECT_EQ (host->runLoop ().timerCount (), 0u);
	host->settle ();
	EXPECT_TRUE (host->children ().empty ());

	// A second view after the first.
	auto again = Steinberg::owned (new TestPlugView (150, 100));
	ASSERT_EQ (host->openView (again), kResultOk);
	EXPECT_EQ (host->resizeRequests (), 1);
	g = host->geometry ();
	EXPECT_EQ (g.width, 150);
	EXPECT_EQ (g.height, 100);
	EXPECT_EQ (host->openView (view), kInvalidArgument);
	host->closeView ();
}

TEST_F (X11HostView, ResizeViewFromTheViewAndFromTheHost)
{
	auto view = Steinberg::owned (new TestPlugView (200, 120));
	ASSERT_EQ (host->openView (view), kResultOk);
	ViewRect wanted (0, 0, 300, 180);
	EXPECT_EQ (host->resizeView (view, &wanted), kResultTrue);
	EXPECT_EQ (host->geometry ().width, 300);
	EXPECT_EQ (view->lastOnSize.getHeight (), 180);

	// Someone else's view, no rectangle, an absurd size: refused, nothing changes.
	auto stranger = Steinberg::owned (new TestPlugView (10, 10));
	EXPECT_EQ (host->resizeView (stranger, &wanted), kInvalidArgument);
	EXPECT_EQ (host->resizeView (view, nullptr), kInvalidArgument);
	ViewRect absurd (0, 0, -5, 100000);
	EXPECT_EQ (host->resizeView (view, &absurd), kInvalidArgument);
	EXPECT_EQ (host->geometry ().width, 300);

	EXPECT_EQ (host->sizeView (250, 150), kResultTrue);
	EXPECT_EQ (host->geometry ().height, 150);
	EXPECT_EQ (view->lastOnSize.getWidth (), 250);
	host->closeView ();
}

TEST_F (X11HostView, AViewThatCannotOpenLeavesNothingBehind)
{
	{
		SCOPED_TRACE ("no X11 support");
		auto view = Steinberg::owned (new TestPlugView (200, 120, 1.0, false));
		EXPECT_EQ (host->openView (view), kNotImplemented);
		EXPECT_EQ (view->calls, (std::vector<std::string> {"isPlatformTypeSupported"}));
		EXPECT_EQ (view->getRefCount (), 1u);
	}
	{
		// The plug-in's own connection needs DISPLAY: without it attached fails cleanly.
		SCOPED_TRACE ("no display for the plug-in");
		ScopedEnvironment noDisplay ("DISPLAY", nullptr);
		auto view = Steinberg::owned (new TestPlugView (200, 120));
		EXPECT_EQ (host->openView (view), kResultFalse);
		EXPECT_EQ (host->openedView (), nullptr);
		EXPECT_EQ (view->calls.back (), "setFrame(null)");
		EXPECT_EQ (view->getRefCount (), 1u);
		EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
		EXPECT_EQ (host->runLoop ().timerCount (), 0u);
		host->settle ();
		EXPECT_TRUE (host->children ().empty ());
	}
}
