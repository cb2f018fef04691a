// The windowed host with a plug-in view: the Linux host's calling sequence, the run loop found
// through the IPlugFrame, resizeView, a clean failure when the view cannot open, and embedding by
// XEmbed.

#include "X11TestSupport.h"

#include "viewkit/lib/cvstguitimer.h"

#include "public.sdk/source/common/pluginview.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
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

/** A view whose window is made with nothing but its own X connection: with or without
    _XEMBED_INFO, and never mapped by the view itself. It reads back the client messages its
    window got. */
class RawWindowView : public CPluginView
{
public:
	/** info: the property's two values, or none when null. */
	explicit RawWindowView (const uint32_t* info) : info (info) { rect = ViewRect (0, 0, 120, 80); }
	~RawWindowView () override { removed (); }

	uint32_t window = 0;

	tresult PLUGIN_API isPlatformTypeSupported (FIDString type) SMTG_OVERRIDE
	{
		return type && std::strcmp (type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
	}

	tresult PLUGIN_API attached (void* parent, FIDString type) SMTG_OVERRIDE
	{
		connection = xcb_connect (nullptr, nullptr);
		if (xcb_connection_has_error (connection))
			return kResultFalse;
		window = xcb_generate_id (connection);
		const auto parentWindow = static_cast<xcb_window_t> (reinterpret_cast<uintptr_t> (parent));
		xcb_grab_server (connection);
		xcb_create_window (connection, XCB_COPY_FROM_PARENT, window, parentWindow, 0, 0, 120, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
		                   XCB_COPY_FROM_PARENT, 0, nullptr);
		if (info)
		{
			const xcb_atom_t atom = intern ("_XEMBED_INFO");
			xcb_change_property (connection, XCB_PROP_MODE_REPLACE, window, atom, atom, 32, 2, info);
		}
		xcb_ungrab_server (connection);
		roundTrip ();
		return CPluginView::attached (parent, type);
	}

	tresult PLUGIN_API removed () SMTG_OVERRIDE
	{
		if (connection)
		{
			xcb_disconnect (connection);
			connection = nullptr;
		}
		return CPluginView::removed ();
	}

	/** The _XEMBED messages that reached the window so far: message, detail, data1, data2. */
	std::vector<std::array<uint32_t, 4>> messages ()
	{
		std::vector<std::array<uint32_t, 4>> out;
		if (!connection)
			return out;
		roundTrip ();
		const xcb_atom_t xembed = intern ("_XEMBED");
		while (xcb_generic_event_t* e = xcb_poll_for_event (connection))
		{
			const auto* m = reinterpret_cast<const xcb_client_message_event_t*> (e);
			if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->type == xembed && m->format == 32)
				out.push_back ({m->data.data32[1], m->data.data32[2], m->data.data32[3], m->data.data32[4]});
			std::free (e);
		}
		return out;
	}

private:
	xcb_atom_t intern (const char* name)
	{
		xcb_intern_atom_reply_t* reply =
		    xcb_intern_atom_reply (connection, xcb_intern_atom (connection, 0, static_cast<uint16_t> (std::strlen (name)), name), nullptr);
		const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
		std::free (reply);
		return atom;
	}
	void roundTrip () { std::free (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr)); }

	const uint32_t* info;
	xcb_connection_t* connection = nullptr;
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

	// The view's first idle tick draws what opening left dirty; the server shows it a little later.
	ASSERT_NE (view->frame, nullptr);
	ASSERT_TRUE (waitFor (*host, [&] { return view->frame->draws > 0 && view->frame->getDirtyRects ().empty (); }));
	const Host::Screenshot shot = waitForPixels (*host, [] (const Host::Screenshot& s) {
		return s.count (rgb (kRed), 20, 20, 100, 100) == 80 * 80 && s.count (rgb (kBackground), 0, 0, 400, 240) == 400 * 240 - 80 * 80;
	});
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
	EXPECT_TRUE (waitFor (*host, [&] { return host->children ().empty (); }));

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

// Like the VST 3 SDK's editor host, the XEmbed host embeds only a window whose _XEMBED_INFO it can
// read and that leaves mapping to it; it maps that window itself and tells it that it is embedded,
// active and focused. As a child window (Ardour) the host does none of this.
TEST (X11HostXEmbed, EmbedsOnlyAWindowThatSpeaksXEmbedAndMapsIt)
{
	if (!xvfbRunning ())
		return;
	Host::XvfbServer& server = Host::XvfbServer::shared ();
	ScopedEnvironment display ("DISPLAY", server.display ().c_str ());
	const uint32_t unmapped[] = {1, 0};
	const uint32_t mapped[] = {1, 1};
	struct Case
	{
		const char* name;
		Host::X11Host::Embedding embedding;
		const uint32_t* info;
		bool opens;
		bool hostMaps;
	};
	const Case cases[] = {
	    {"XEmbed, no _XEMBED_INFO", Host::X11Host::Embedding::XEmbed, nullptr, false, false},
	    {"XEmbed, _XEMBED_INFO asks to be mapped", Host::X11Host::Embedding::XEmbed, mapped, false, false},
	    {"XEmbed, _XEMBED_INFO {1, 0}", Host::X11Host::Embedding::XEmbed, unmapped, true, true},
	    {"child window, no _XEMBED_INFO", Host::X11Host::Embedding::Child, nullptr, true, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		Host::X11Host host (server.display (), 400, 300, c.embedding);
		ASSERT_TRUE (host.isOpen ()) << host.error ();
		auto view = Steinberg::owned (new RawWindowView (c.info));
		EXPECT_EQ (host.openView (view), c.opens ? kResultOk : kResultFalse);
		if (!c.opens)
		{
			EXPECT_NE (host.error ().find ("_XEMBED_INFO"), std::string::npos) << host.error ();
			EXPECT_EQ (host.openedView (), nullptr);
			EXPECT_EQ (view->getRefCount (), 1u);
			continue;
		}
		host.sync ();
		EXPECT_EQ (host.geometry (view->window).mapped, c.hostMaps);
		const auto messages = view->messages ();
		if (c.hostMaps)
		{
			EXPECT_EQ (host.embeddedWindow (), view->window);
			ASSERT_EQ (messages.size (), 3u);
			EXPECT_EQ (messages[0], (std::array<uint32_t, 4> {Host::XEmbed::kEmbeddedNotify, 0, host.windowId (), 1}));
			EXPECT_EQ (messages[1][0], Host::XEmbed::kWindowActivate);
			EXPECT_EQ (messages[2][0], Host::XEmbed::kFocusIn);
		}
		else
		{
			EXPECT_EQ (host.embeddedWindow (), 0u);
			EXPECT_TRUE (messages.empty ());
		}
		host.closeView ();
	}
}
