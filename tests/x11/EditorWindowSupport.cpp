/*
 * Sets up each editor test and gives it helpers that wait on the screen and the editor. The
 * plug-in bundle is loaded once per process. SetUp then sets the desktop, starts a plug-in
 * instance and opens an X host window on the shared Xvfb display, and TearDown takes these down in
 * reverse order. The probe helpers reach the editor through the host's opened view, so with no
 * view open they return empty results, -1 or nullopt rather than failing.
 */
#include "EditorWindowSupport.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstdlib>
#include <cstring>

using namespace Steinberg;

namespace Tamso::Test {

namespace {

// The colour of the host's own window, where the editor has not drawn.
constexpr uint32_t kHostBackground = 0x203040;

Host::Module* bundle ()
{
	// The static is loaded on first call and shared by every test; if loading fails it stays null,
	// and each SetUp then stops at the null check.
	static std::unique_ptr<Host::Module> module = Host::Module::load (TAMSO_BUNDLE_PATH);
	return module.get ();
}

} // namespace

void EditorWindowFixture::SetUp ()
{
	// With no Xvfb, SetUp returns before anything is made, leaving host and plugin unset.
	if (!xvfbRunning ())
		return;
	Host::XvfbServer& xvfb = Host::XvfbServer::shared ();
	// The plug-in finds the display the way any X client does.
	setenv ("DISPLAY", xvfb.display ().c_str (), 1);
	desktopScope.emplace (desktop ());
	ASSERT_TRUE (desktopScope->ok ()) << nameOf (desktop ()) << ": " << desktopScope->error;
	ASSERT_NE (bundle (), nullptr);
	plugin = Host::PluginInstance::create (*bundle ());
	ASSERT_NE (plugin, nullptr);
	ASSERT_EQ (plugin->start (Host::ProcessingSetup {}), kResultOk);
	// Carla calls the editor's handlers and timers on its engine thread.
	Host::X11Host::Options options;
	options.embedding = embedding ();
	// Only the Carla embedding runs handlers and timers on a separate thread; every other
	// embedding keeps them on the caller's.
	options.handlersOnThread = embedding () == Host::X11Host::Embedding::Carla;
	host = std::make_unique<Host::X11Host> (xvfb.display (), 400, 300, options);
	ASSERT_TRUE (host->isOpen ()) << host->error ();
}

void EditorWindowFixture::TearDown ()
{
	// The view is closed while the host still exists, then the host goes before the plugin, and
	// the desktop scope goes last.
	if (host)
		host->closeView ();
	host.reset ();
	plugin.reset ();
	desktopScope.reset ();
}

bool EditorWindowFixture::openEditor ()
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
		ADD_FAILURE () << "attached gave " << Host::resultName (result) << " " << host->error ();
		return false;
	}
	if (!editorShown ())
	{
		ADD_FAILURE () << "the editor's window was not mapped";
		return false;
	}
	return true;
}

uint32_t EditorWindowFixture::editorWindow ()
{
	const auto c = host->children ();
	// Returns 0 both for no child and for several, so the callers below treat an ambiguous window
	// as no editor.
	return c.size () == 1 ? c[0] : 0;
}

bool EditorWindowFixture::editorShown ()
{
	return waitFor ([&] {
		const uint32_t w = editorWindow ();
		return w != 0 && host->geometry (w).mapped;
	});
}

bool EditorWindowFixture::editorHasTheKeys ()
{
	const uint32_t w = editorWindow ();
	return w != 0 && waitForTheKeys (*host, w);
}

Host::Screenshot EditorWindowFixture::drawnPanel (int32_t width, int32_t height)
{
	return waitForPixels (*host, [=] (const Host::Screenshot& s) {
		// The panel counts as drawn when no pixel shows the host's colour and under a quarter are
		// black: 520 by 310 is 161200 pixels, so fewer than 40300 black.
		return s.count (kHostBackground, 0, 0, width, height) == 0 && s.count (0x000000, 0, 0, width, height) < width * height / 4;
	});
}

Host::Screenshot EditorWindowFixture::changedFrom (const Host::Screenshot& before, int32_t x0, int32_t y0, int32_t x1,
                                                   int32_t y1, int32_t least)
{
	return waitForPixels (*host, [=, &before] (const Host::Screenshot& s) { return changed (before, s, x0, y0, x1, y1) > least; });
}

int32_t EditorWindowFixture::changed (const Host::Screenshot& a, const Host::Screenshot& b, int32_t x0, int32_t y0, int32_t x1,
                                      int32_t y1)
{
	// The right and bottom edges are exclusive, so 431..476 by 94..139 compares 45 by 45, or 2025
	// pixels.
	int32_t n = 0;
	for (int32_t y = y0; y < y1; ++y)
		for (int32_t x = x0; x < x1; ++x)
			n += a.at (x, y) != b.at (x, y);
	return n;
}

ProbeView EditorWindowFixture::probeView (const char* className, int32 tag)
{
	for (const ProbeView& v : probeViews ())
		if (v.tag == tag && std::strcmp (v.className, className) == 0)
			return v;
	return {};
}

std::vector<ProbeView> EditorWindowFixture::probeViews ()
{
	std::vector<ProbeView> views;
	FUnknownPtr<IEditorProbe> probe (host->openedView ());
	ProbeFrame frame {};
	if (!probe || probe->getFrame (frame) != kResultOk)
		return views;
	for (int32 i = 0; i < frame.viewCount; ++i)
	{
		ProbeView v {};
		if (probe->getView (i, v) == kResultOk)
			views.push_back (v);
	}
	return views;
}

int32 EditorWindowFixture::openPopupLevels ()
{
	FUnknownPtr<IEditorProbe> probe (host->openedView ());
	ProbeFrame frame {};
	// -1 means the frame could not be read, which callers can tell apart from 0 open levels.
	return probe && probe->getFrame (frame) == kResultOk ? frame.popupLevels : -1;
}

std::optional<ProbePopupLevel> EditorWindowFixture::popupLevel (int32 level)
{
	FUnknownPtr<IEditorProbe> probe (host->openedView ());
	ProbePopupLevel popup {};
	if (!probe || probe->getPopupLevel (level, popup) != kResultOk)
		return std::nullopt;
	return popup;
}

bool EditorWindowFixture::clickEntry (int32 level, const std::string& title)
{
	const auto popup = popupLevel (level);
	if (!popup)
		return false;
	// Also bounded by kMaxItems, so a count larger than the arrays reads no further.
	for (int32 i = 0; i < popup->count && i < ProbePopupLevel::kMaxItems; ++i)
	{
		if (title != popup->titles[i])
			continue;
		// r holds left, top, right and bottom, and the click lands at its centre: 10,20,110,40 at
		// zoom 1.5 gives (90,45).
		const double* r = popup->itemRects[i];
		FUnknownPtr<IEditorProbe> probe (host->openedView ());
		ProbeFrame frame {};
		if (!probe || probe->getFrame (frame) != kResultOk)
			return false;
		// Editor units to the window's pixels.
		return host->click (static_cast<int32_t> ((r[0] + r[2]) / 2 * frame.zoom), static_cast<int32_t> ((r[1] + r[3]) / 2 * frame.zoom));
	}
	return false;
}

} // namespace Tamso::Test
