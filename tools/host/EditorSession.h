#pragma once
// EditorSession: an editor of a plug-in instance as a host holds it, opened off-screen through
// the module's test interface (Tamso::IEditorProbe): createView("editor"), setFrame with a
// recording IPlugFrame, then the editor in an image with a manual clock. Input is given in
// editor units (converted with the current zoom); the view tree, the open popup menu, the
// tooltip and the pixels are read back. Only test builds of the module offer the probe.

#include "editor/EditorProbe.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <functional>
#include <string>
#include <vector>

namespace Tamso::Host {

/** The host window's side of the view: remembers every resize request and answers it with
    onSize, as hosts do (after duringResize, when set). */
class RecordingPlugFrame : public Steinberg::IPlugFrame
{
public:
	Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
	Steinberg::uint32 PLUGIN_API addRef () override { return ++refs; }
	Steinberg::uint32 PLUGIN_API release () override { return --refs; }

	std::vector<Steinberg::ViewRect> resizes;
	/** Called inside resizeView, before the view is told the size asked for: what a host does
	    with the view meanwhile. */
	std::function<void (Steinberg::IPlugView* view, const Steinberg::ViewRect& asked)> duringResize;

private:
	Steinberg::uint32 refs {1};
};

class EditorSession
{
public:
	/** Makes the view of controller and opens it off-screen; check ok() afterwards. */
	explicit EditorSession (Steinberg::Vst::IEditController* controller);
	~EditorSession ();
	EditorSession (const EditorSession&) = delete;
	EditorSession& operator= (const EditorSession&) = delete;

	bool ok () const { return probe != nullptr && opened; }
	const std::string& error () const { return failure; }
	Steinberg::IPlugView* view () const { return plugView; }
	Tamso::IEditorProbe* editorProbe () const { return probe; }
	RecordingPlugFrame& plugFrame () { return frame; }
	/** removed() and release now (the destructor does it otherwise). */
	void close ();

	ProbeFrame frameState () const;
	double zoom () const { return frameState ().zoom; }
	std::vector<ProbeView> views () const;
	std::vector<ProbePopupLevel> popupLevels () const;
	/** The topmost views of the tree with this tag / class name. */
	std::vector<ProbeView> viewsWithTag (Steinberg::int32 tag) const;
	std::vector<ProbeView> viewsOfClass (const std::string& className) const;

	//--- input in editor units
	void mouseDown (double x, double y, Steinberg::int32 buttons);
	void mouseMove (double x, double y, Steinberg::int32 buttons = 0);
	void mouseUp (double x, double y, Steinberg::int32 buttons = 0);
	void click (double x, double y, Steinberg::int32 buttons = 2 /* left */);
	void drag (double fromX, double fromY, double toX, double toY, Steinberg::int32 buttons = 2, int steps = 8);
	void wheel (double x, double y, float distance, Steinberg::int32 buttons = 0);
	void key (Steinberg::int32 character, Steinberg::int32 virtualKey = 0, Steinberg::int32 modifiers = 0);
	void type (const std::string& text);
	void advance (Steinberg::uint32 ms);
	/** Clicks entry `title` of popup level `level`; false when there is no such entry. */
	bool choose (int level, const std::string& title);

	/** 0xAARRGGBB of a device pixel. */
	Steinberg::uint32 pixel (int x, int y) const;
	bool writePng (const std::string& path) const;

private:
	Steinberg::IPtr<Steinberg::IPlugView> plugView;
	Tamso::IEditorProbe* probe {nullptr};
	RecordingPlugFrame frame;
	std::string failure;
	bool opened {false};
};

} // namespace Tamso::Host
