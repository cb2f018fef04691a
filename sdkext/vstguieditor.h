#pragma once
// VSTGUIEditor: the bridge between a host's IPlugView calls and a view-kit frame. Debian's SDK
// copy lacks it; this is the project's version for Linux hosts.
//
// A host embeds the editor as an X11 child window ("X11EmbedWindowID" is the only platform type
// offered). attached() takes the host's Steinberg::Linux::IRunLoop from its IPlugFrame and lets
// it carry the window's events and every timer; the editor then opens its frame, takes the
// frame's size as the view rectangle, asks the host to resize and starts a 100 ms idle timer that
// redraws what is dirty. removed() stops the timer, closes the frame and gives every handler back
// to the host. Parameter gestures of the frame's controls go to the controller's beginEdit and
// endEdit; the knob mode is the controller's host knob mode.
//
// Threads: a host makes the view's calls on its user-interface thread, but may run the run
// loop's handlers and timers on another one (Carla runs them on its engine thread). Both take
// EditorLock, so that one thread at a time works on the frame, its views and its X connection.

#include "viewkit/lib/cframe.h"
#include "viewkit/lib/vstguibase.h"
#include "viewkit/platform/x11/x11runloop.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

#include <mutex>

namespace Steinberg {
namespace Linux {
class IRunLoop;
}
namespace Vst {

class RunLoopBridge;

/** Held by every call that reaches an editor of this module: the host's view calls, the run
    loop's handlers and timers, and the controller's and processor's updates of an open editor.
    Recursive, since such calls nest (a click's edit reaches the controller, which updates the
    editor). One lock for the module: the controller and processor reach an editor through raw
    pointers, and the lock must outlive every editor. Never taken on the audio thread. */
class EditorLock
{
public:
	EditorLock () : guard (mutex ()) {}
	EditorLock (const EditorLock&) = delete;
	EditorLock& operator= (const EditorLock&) = delete;

private:
	static std::recursive_mutex& mutex ();
	std::lock_guard<std::recursive_mutex> guard;
};

class VSTGUIEditor : public EditorView, public VSTGUI::VSTGUIEditorInterface, public VSTGUI::CBaseObject
{
public:
	VSTGUIEditor (EditController* controller, ViewRect* size = nullptr);
	~VSTGUIEditor () override;

	/** Builds the frame in parent; false when it cannot be shown. A derived editor's destructor
	    calls removed() while it is attached, so that its close() takes the frame down. */
	virtual bool PLUGIN_API open (void* parent, const VSTGUI::PlatformType& platformType) = 0;
	virtual void PLUGIN_API close () = 0;

	//--- VSTGUIEditorInterface
	int32_t getKnobMode () const override;
	bool beginEdit (int32_t index) override;
	bool endEdit (int32_t index) override;

	//--- IPlugView
	tresult PLUGIN_API isPlatformTypeSupported (FIDString type) SMTG_OVERRIDE;
	tresult PLUGIN_API attached (void* parent, FIDString type) SMTG_OVERRIDE;
	tresult PLUGIN_API removed () SMTG_OVERRIDE;
	/** Accepts only the size the view has (its size at its zoom), or the one it is asking the
	    host for: like the SDK base, the view cannot be resized (canResize and checkSizeConstraint
	    say no). Any other size is refused and changes nothing. */
	tresult PLUGIN_API onSize (ViewRect* newSize) SMTG_OVERRIDE;
	tresult PLUGIN_API onKeyDown (char16 key, int16 keyCode, int16 modifiers) SMTG_OVERRIDE;
	tresult PLUGIN_API onKeyUp (char16 key, int16 keyCode, int16 modifiers) SMTG_OVERRIDE;
	tresult PLUGIN_API onWheel (float distance) SMTG_OVERRIDE;
	tresult PLUGIN_API getSize (ViewRect* size) SMTG_OVERRIDE;
	tresult PLUGIN_API setFrame (IPlugFrame* frame) SMTG_OVERRIDE;

	//--- CBaseObject: the idle timer
	VSTGUI::CMessageResult notify (VSTGUI::CBaseObject* sender, VSTGUI::IdStringPtr message) override;

	/** Opens the frame off-screen (an image with a manual clock) instead of in a host window;
	    for tests and snapshot tools. */
	tresult attachOffscreen ();

	/** The idle timer's period. */
	static constexpr uint32_t kIdleRate = 100;

	OBJ_METHODS (VSTGUIEditor, EditorView)
	REFCOUNT_METHODS (EditorView)

protected:
	/** The settings open() passes to the frame (the host's run loop while attached). */
	VSTGUI::IPlatformFrameConfig* getFrameConfig () { return frameConfig.runLoop ? &frameConfig : nullptr; }
	/** The view's new size: asked of the host (resizeView) while getSize still says the old one,
	    then taken. Hosts resize their window only for a size that differs from getSize's (the
	    VST 3 SDK's editor host), and may confirm it with onSize before resizeView returns. */
	void resizeTo (const ViewRect& size);

private:
	tresult finishAttach ();
	void detach ();

	VSTGUI::CVSTGUITimer* timer {nullptr};
	// The size being asked for while resizeView runs.
	const ViewRect* requestedSize {nullptr};
	RunLoopBridge* runLoop {nullptr};
	VSTGUI::X11::FrameConfig frameConfig;
};

} // namespace Vst
} // namespace Steinberg
