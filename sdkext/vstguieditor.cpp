#include "vstguieditor.h"

#include "moduleinit.h"
#include "modulepath.h"
#include "viewkit/lib/cbitmap.h"
#include "viewkit/lib/cvstguitimer.h"

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

#include <cstring>
#include <new>
#include <vector>

namespace Steinberg {
namespace Vst {

namespace {

// The editor's pictures are read from the bundle's resource folder.
ModuleInitializer initViewKit ([] () { VSTGUI::CBitmap::setResourceFolder (Tamso::moduleResourcesPath ()); });
ModuleTerminator exitViewKit ([] () { VSTGUI::CBitmap::releaseCache (); });

// The host's handler interfaces, each forwarding to a handler of the view kit under the editor
// lock. The host may call one on its own thread while another thread removes the view: the call
// then waits for the lock and finds the target gone.
class EventHandler : public FObject, public Linux::IEventHandler
{
public:
	explicit EventHandler (VSTGUI::X11::IEventHandler* target) : target (target) {}
	void PLUGIN_API onFDIsSet (Linux::FileDescriptor) SMTG_OVERRIDE
	{
		EditorLock lock;
		if (target)
			target->onEvent ();
	}
	VSTGUI::X11::IEventHandler* target;

	OBJ_METHODS (EventHandler, FObject)
	DEFINE_INTERFACES
		DEF_INTERFACE (Linux::IEventHandler)
	END_DEFINE_INTERFACES (FObject)
	REFCOUNT_METHODS (FObject)
};

class TimerHandler : public FObject, public Linux::ITimerHandler
{
public:
	explicit TimerHandler (VSTGUI::X11::ITimerHandler* target) : target (target) {}
	void PLUGIN_API onTimer () SMTG_OVERRIDE
	{
		EditorLock lock;
		if (target)
			target->onTimer ();
	}
	VSTGUI::X11::ITimerHandler* target;

	OBJ_METHODS (TimerHandler, FObject)
	DEFINE_INTERFACES
		DEF_INTERFACE (Linux::ITimerHandler)
	END_DEFINE_INTERFACES (FObject)
	REFCOUNT_METHODS (FObject)
};

/** An object built on first use and never destroyed: a host may leave the module (and so use the
    object) after this library's own statics are gone. */
template <class T>
T& lasting ()
{
	alignas (T) static unsigned char storage[sizeof (T)];
	static T* object = new (storage) T ();
	return *object;
}

// Handlers given back to the host. A host whose handler thread already picked one may still call
// it after it was unregistered, holding no reference (Carla): they are kept until the module is
// left, and forward nothing.
std::vector<FObject*>& retiredHandlers ()
{
	return lasting<std::vector<FObject*>> ();
}

ModuleTerminator releaseRetiredHandlers ([] () {
	EditorLock lock;
	std::vector<FObject*> retired;
	retired.swap (retiredHandlers ());
	for (FObject* h : retired)
		h->release ();
});

} // namespace

std::recursive_mutex& EditorLock::mutex ()
{
	return lasting<std::recursive_mutex> ();
}

/** The host's run loop as the view kit's X11 back end uses it. Whatever is still registered when
    the bridge goes is given back to the host. */
class RunLoopBridge : public VSTGUI::X11::IRunLoop
{
public:
	explicit RunLoopBridge (Linux::IRunLoop* host) : host (host) { host->addRef (); }
	~RunLoopBridge () override
	{
		while (!events.empty ())
			unregisterEventHandler (events.back ()->target);
		while (!timers.empty ())
			unregisterTimer (timers.back ()->target);
		host->release ();
	}

	bool registerEventHandler (int fd, VSTGUI::X11::IEventHandler* handler) override
	{
		return add (events, handler, [&] (EventHandler* h) { return host->registerEventHandler (h, fd); });
	}
	bool unregisterEventHandler (VSTGUI::X11::IEventHandler* handler) override
	{
		return remove (events, handler, [this] (EventHandler* h) { host->unregisterEventHandler (h); });
	}
	bool registerTimer (uint64_t intervalMs, VSTGUI::X11::ITimerHandler* handler) override
	{
		return add (timers, handler, [&] (TimerHandler* h) { return host->registerTimer (h, intervalMs); });
	}
	bool unregisterTimer (VSTGUI::X11::ITimerHandler* handler) override
	{
		return remove (timers, handler, [this] (TimerHandler* h) { host->unregisterTimer (h); });
	}

private:
	/** Wraps target in a host handler and registers it; the wrapper is kept until removed. */
	template <typename Wrapper, typename Target, typename Register>
	static bool add (std::vector<Wrapper*>& list, Target* target, Register&& registerWithHost)
	{
		auto* h = new Wrapper (target);
		if (registerWithHost (h) != kResultTrue)
		{
			h->release ();
			return false;
		}
		list.push_back (h);
		return true;
	}

	/** Unregisters the wrapper of target; it forwards nothing even if the host still calls it.
	    Runs under the editor lock, like every call of the frame. */
	template <typename Wrapper, typename Target, typename Unregister>
	static bool remove (std::vector<Wrapper*>& list, Target* target, Unregister&& unregisterWithHost)
	{
		for (auto it = list.begin (); it != list.end (); ++it)
		{
			if ((*it)->target != target)
				continue;
			Wrapper* h = *it;
			list.erase (it);
			h->target = nullptr;
			unregisterWithHost (h);
			retiredHandlers ().push_back (h);
			return true;
		}
		return false;
	}

	Linux::IRunLoop* host;
	std::vector<EventHandler*> events;
	std::vector<TimerHandler*> timers;
};

//------------------------------------------------------------------------------------------------
VSTGUIEditor::VSTGUIEditor (EditController* controller, ViewRect* size) : EditorView (controller, size)
{
}

VSTGUIEditor::~VSTGUIEditor ()
{
	EditorLock lock;
	// The derived editor has closed its frame by now (its destructor calls removed()); what is
	// left of an attachment goes here.
	if (timer || runLoop || isAttached ())
		detach ();
}

int32_t VSTGUIEditor::getKnobMode () const
{
	switch (EditController::getHostKnobMode ())
	{
		case Vst::kRelativCircularMode: return VSTGUI::kRelativCircularMode;
		case Vst::kLinearMode: return VSTGUI::kLinearMode;
		default: return VSTGUI::kCircularMode;
	}
}

bool VSTGUIEditor::beginEdit (int32_t index)
{
	return controller && controller->beginEdit (static_cast<ParamID> (index)) == kResultTrue;
}

bool VSTGUIEditor::endEdit (int32_t index)
{
	return controller && controller->endEdit (static_cast<ParamID> (index)) == kResultTrue;
}

tresult PLUGIN_API VSTGUIEditor::isPlatformTypeSupported (FIDString type)
{
	return type && std::strcmp (type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VSTGUIEditor::attached (void* parent, FIDString type)
{
	EditorLock lock;
	if (isPlatformTypeSupported (type) != kResultTrue || !parent)
		return kResultFalse;
	if (frame || isAttached ())
		return kResultFalse;
	// Without the host's run loop nothing would deliver the window's events: no editor then,
	// and the host shows its own controls.
	Linux::IRunLoop* hostLoop = nullptr;
	if (!plugFrame || plugFrame->queryInterface (Linux::IRunLoop::iid, reinterpret_cast<void**> (&hostLoop)) != kResultOk ||
	    !hostLoop)
		return kResultFalse;
	runLoop = new RunLoopBridge (hostLoop);
	hostLoop->release ();
	frameConfig.runLoop = runLoop;

	CPluginView::attached (parent, type);
	if (!open (parent, VSTGUI::PlatformType::kX11EmbedWindowID))
	{
		detach ();
		return kResultFalse;
	}
	return finishAttach ();
}

tresult VSTGUIEditor::attachOffscreen ()
{
	EditorLock lock;
	if (frame || isAttached ())
		return kResultFalse;
	static int offscreenParent;
	CPluginView::attached (&offscreenParent, nullptr);
	if (!open (nullptr, VSTGUI::PlatformType::kOffscreen))
	{
		detach ();
		return kResultFalse;
	}
	return finishAttach ();
}

tresult VSTGUIEditor::finishAttach ()
{
	if (!frame)
	{
		detach ();
		return kResultFalse;
	}
	resizeTo (ViewRect (0, 0, static_cast<int32> (frame->getWidth ()), static_cast<int32> (frame->getHeight ())));
	// The host may have closed the view from inside its resize.
	if (!frame)
		return kResultFalse;
	timer = new VSTGUI::CVSTGUITimer (this, kIdleRate, false);
	timer->setDriver (frame->getTimerDriver ());
	timer->start ();
	return kResultOk;
}

void VSTGUIEditor::detach ()
{
	if (timer)
	{
		timer->stop ();
		timer->forget ();
		timer = nullptr;
	}
	if (frame)
		close ();
	frameConfig.runLoop = nullptr;
	delete runLoop;
	runLoop = nullptr;
	if (isAttached ())
		CPluginView::removed ();
}

tresult PLUGIN_API VSTGUIEditor::removed ()
{
	EditorLock lock;
	if (!isAttached () && !frame)
		return kResultFalse;
	detach ();
	return kResultOk;
}

tresult PLUGIN_API VSTGUIEditor::onSize (ViewRect* newSize)
{
	EditorLock lock;
	if (!newSize)
		return kInvalidArgument;
	// The view cannot be resized (canResize and checkSizeConstraint say no): the host may only
	// confirm the size the view has. Widths and heights in 64 bits, so that no rectangle a host
	// sends overflows.
	const int64 width = static_cast<int64> (newSize->right) - newSize->left;
	const int64 height = static_cast<int64> (newSize->bottom) - newSize->top;
	const auto sizeOf = [&] (const ViewRect& r) {
		return width == static_cast<int64> (r.right) - r.left && height == static_cast<int64> (r.bottom) - r.top;
	};
	if (sizeOf (rect))
		return kResultTrue;
	if (!requestedSize || !sizeOf (*requestedSize))
		return kResultFalse;
	setRect (*requestedSize);
	return kResultTrue;
}

tresult PLUGIN_API VSTGUIEditor::getSize (ViewRect* size)
{
	EditorLock lock;
	return EditorView::getSize (size);
}

tresult PLUGIN_API VSTGUIEditor::setFrame (IPlugFrame* newFrame)
{
	EditorLock lock;
	return EditorView::setFrame (newFrame);
}

void VSTGUIEditor::resizeTo (const ViewRect& size)
{
	if (plugFrame && !requestedSize)
	{
		ViewRect asked (size);
		requestedSize = &size;
		plugFrame->resizeView (this, &asked);
		requestedSize = nullptr;
	}
	setRect (size);
}

namespace {
// The SDK's key codes and modifiers have the view kit's values.
VSTGUI::VstKeyCode keyCodeOf (char16 key, int16 keyCode, int16 modifiers)
{
	VSTGUI::VstKeyCode k;
	k.character = key;
	k.virt = static_cast<uint8_t> (keyCode);
	k.modifier = static_cast<uint8_t> (modifiers);
	return k;
}
} // namespace

tresult PLUGIN_API VSTGUIEditor::onKeyDown (char16 key, int16 keyCode, int16 modifiers)
{
	EditorLock lock;
	VSTGUI::VstKeyCode k = keyCodeOf (key, keyCode, modifiers);
	return frame && frame->platformOnKeyDown (k) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VSTGUIEditor::onKeyUp (char16 key, int16 keyCode, int16 modifiers)
{
	EditorLock lock;
	VSTGUI::VstKeyCode k = keyCodeOf (key, keyCode, modifiers);
	return frame && frame->platformOnKeyUp (k) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VSTGUIEditor::onWheel (float distance)
{
	EditorLock lock;
	if (!frame)
		return kResultFalse;
	return frame->platformOnMouseWheel (frame->getLastMousePosition (), distance, 0) ? kResultTrue : kResultFalse;
}

VSTGUI::CMessageResult VSTGUIEditor::notify (VSTGUI::CBaseObject* sender, VSTGUI::IdStringPtr message)
{
	if (sender == timer && message == VSTGUI::CVSTGUITimer::kMsgTimer)
	{
		doIdleStuff ();
		if (frame)
			frame->idle ();
		return VSTGUI::kMessageNotified;
	}
	return VSTGUI::kMessageUnknown;
}

} // namespace Vst
} // namespace Steinberg
