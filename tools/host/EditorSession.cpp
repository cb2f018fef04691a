/*
 * Drives a plug-in editor off-screen through its test probe. The constructor creates the view,
 * gets IEditorProbe from it, attaches the recording frame and opens the editor, stopping at the
 * first step that fails with the reason in failure. Input methods scale editor coordinates by the
 * probe's current zoom, and the read-back methods ask for the frame state first, since it holds
 * the counts of views and popup levels to fetch.
 */
#include "EditorSession.h"

#include "viewkit/lib/utf8.h"

#include <cairo.h>

#include <cstring>

namespace Tamso::Host {

using namespace Steinberg;


tresult PLUGIN_API RecordingPlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
	if (!view || !newSize)
		return kInvalidArgument;
	// The request is recorded even if the view then refuses the size; the host's callback runs
	// before onSize.
	resizes.push_back (*newSize);
	if (duringResize)
		duringResize (view, *newSize);
	view->onSize (newSize);
	return kResultTrue;
}

tresult PLUGIN_API RecordingPlugFrame::queryInterface (const TUID iid, void** obj)
{
	if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
	{
		addRef ();
		*obj = this;
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

EditorSession::EditorSession (Vst::IEditController* controller)
{
	if (!controller)
	{
		failure = "no controller";
		return;
	}
	// owned takes over the reference createView returns, so plugView releases it.
	plugView = owned (controller->createView (Vst::ViewType::kEditor));
	if (!plugView)
	{
		failure = "createView(\"editor\") gave no view";
		return;
	}
	void* obj = nullptr;
	// A successful queryInterface adds a reference to the probe, which close releases.
	if (plugView->queryInterface (IEditorProbe::iid, &obj) != kResultOk || !obj)
	{
		failure = "the view offers no IEditorProbe (not a test build of the module?)";
		return;
	}
	probe = static_cast<IEditorProbe*> (obj);
	// The frame is set before openOffscreen, so resize requests made while opening are recorded.
	plugView->setFrame (&frame);
	opened = probe->openOffscreen () == kResultOk;
	if (!opened)
		failure = "openOffscreen failed";
}

EditorSession::~EditorSession ()
{
	close ();
}

void EditorSession::close ()
{
	if (plugView)
	{
		// removed is called only for an editor that opened; detaching the frame keeps the view
		// from calling a frame destroyed with this session. A second close does nothing more, as
		// both pointers are then null.
		if (opened)
			plugView->removed ();
		opened = false;
		plugView->setFrame (nullptr);
	}
	if (probe)
	{
		probe->release ();
		probe = nullptr;
	}
	plugView = nullptr;
}

ProbeFrame EditorSession::frameState () const
{
	// Zero-filled when there is no probe, so zoom() is then 0.
	ProbeFrame f {};
	if (probe)
		probe->getFrame (f);
	return f;
}

std::vector<ProbeView> EditorSession::views () const
{
	std::vector<ProbeView> out;
	if (!probe)
		return out;
	const ProbeFrame f = frameState ();
	// Sized from viewCount, then each entry is filled by index.
	out.resize (static_cast<size_t> (f.viewCount));
	for (int32 i = 0; i < f.viewCount; ++i)
		probe->getView (i, out[static_cast<size_t> (i)]);
	return out;
}

std::vector<ProbePopupLevel> EditorSession::popupLevels () const
{
	std::vector<ProbePopupLevel> out;
	if (!probe)
		return out;
	const ProbeFrame f = frameState ();
	out.resize (static_cast<size_t> (f.popupLevels));
	for (int32 i = 0; i < f.popupLevels; ++i)
		probe->getPopupLevel (i, out[static_cast<size_t> (i)]);
	return out;
}

std::vector<ProbeView> EditorSession::viewsWithTag (int32 tag) const
{
	std::vector<ProbeView> out;
	for (const ProbeView& v : views ())
		if (v.tag == tag)
			out.push_back (v);
	return out;
}

std::vector<ProbeView> EditorSession::viewsOfClass (const std::string& className) const
{
	std::vector<ProbeView> out;
	for (const ProbeView& v : views ())
		if (className == v.className)
			out.push_back (v);
	return out;
}

void EditorSession::mouseDown (double x, double y, int32 buttons)
{
	const double z = zoom ();
	// Editor units become device pixels: at zoom 2, x = 10 reaches the probe as 20.
	if (probe)
		probe->mouse (IEditorProbe::kDown, x * z, y * z, buttons);
}

void EditorSession::mouseMove (double x, double y, int32 buttons)
{
	const double z = zoom ();
	if (probe)
		probe->mouse (IEditorProbe::kMoved, x * z, y * z, buttons);
}

void EditorSession::mouseUp (double x, double y, int32 buttons)
{
	const double z = zoom ();
	if (probe)
		probe->mouse (IEditorProbe::kUp, x * z, y * z, buttons);
}

void EditorSession::click (double x, double y, int32 buttons)
{
	mouseDown (x, y, buttons);
	// The release clears bits 2, 4 and 8 and keeps every other bit of buttons.
	mouseUp (x, y, buttons & ~(2 | 4 | 8));
}

void EditorSession::drag (double fromX, double fromY, double toX, double toY, int32 buttons, int steps)
{
	mouseDown (fromX, fromY, buttons);
	for (int i = 1; i <= steps; ++i)
		mouseMove (fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, buttons);
	mouseUp (toX, toY, buttons & ~(2 | 4 | 8));
}

void EditorSession::wheel (double x, double y, float distance, int32 buttons)
{
	const double z = zoom ();
	if (probe)
		probe->wheel (x * z, y * z, distance, buttons);
}

void EditorSession::key (int32 character, int32 virtualKey, int32 modifiers)
{
	if (probe)
		probe->key (character, virtualKey, modifiers);
}

void EditorSession::type (const std::string& text)
{
	for (size_t i = 0; i < text.size ();)
	{
		// nextCodePoint advances i past one UTF-8 sequence, so each code point becomes one key
		// call with no virtual key.
		key (static_cast<int32> (VSTGUI::nextCodePoint (text, i)));
	}
}

void EditorSession::advance (uint32 ms)
{
	if (probe)
		probe->advanceClock (ms);
}

bool EditorSession::choose (int level, const std::string& title)
{
	const auto levels = popupLevels ();
	if (level < 0 || level >= static_cast<int> (levels.size ()))
		return false;
	const ProbePopupLevel& l = levels[static_cast<size_t> (level)];
	for (int32 i = 0; i < l.count && i < ProbePopupLevel::kMaxItems; ++i)
	{
		if (title != l.titles[i])
			continue;
		// The centre of the item's rectangle, averaging its opposite corners; the pointer moves
		// there before clicking.
		const double x = (l.itemRects[i][0] + l.itemRects[i][2]) / 2;
		const double y = (l.itemRects[i][1] + l.itemRects[i][3]) / 2;
		mouseMove (x, y);
		click (x, y);
		return true;
	}
	return false;
}

uint32 EditorSession::pixel (int x, int y) const
{
	int32 w = 0, h = 0, stride = 0;
	const uint32* pixels = nullptr;
	// No image, or coordinates outside it, give 0.
	if (!probe || probe->getImage (w, h, stride, pixels) != kResultOk || x < 0 || y < 0 || x >= w || y >= h)
		return 0;
	// stride counts pixels here; writePng passes stride * 4 because cairo wants bytes.
	return pixels[y * stride + x];
}

bool EditorSession::writePng (const std::string& path) const
{
	int32 w = 0, h = 0, stride = 0;
	const uint32* pixels = nullptr;
	if (!probe || probe->getImage (w, h, stride, pixels) != kResultOk)
		return false;
	// cairo wraps the probe's pixels without copying them; the surface is destroyed before
	// returning.
	cairo_surface_t* s = cairo_image_surface_create_for_data (
	    reinterpret_cast<unsigned char*> (const_cast<uint32*> (pixels)), CAIRO_FORMAT_ARGB32, w, h, stride * 4);
	const bool written = cairo_surface_write_to_png (s, path.c_str ()) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy (s);
	return written;
}

} // namespace Tamso::Host
