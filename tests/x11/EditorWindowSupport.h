#pragma once
// Tamso's editor in a real X window, the way a Linux host shows it: the built bundle's view
// opened by the windowed host under Xvfb on a desktop (with or without a window manager),
// driven by XTest input through the host's run loop, and seen through the module's test
// interface.

#include "ComponentHandler.h"
#include "Module.h"
#include "PluginInstance.h"
#include "X11Host.h"
#include "X11TestSupport.h"
#include "XvfbServer.h"
#include "editor/EditorProbe.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tamso::Test {

/** The plug-in with its editor in the windowed host; the helpers are public, for tables of actions
    that drive them. */
class EditorWindowFixture : public ::testing::Test
{
public:
	virtual Host::X11Host::Embedding embedding () const = 0;
	virtual Desktop desktop () const = 0;

	/** Opens the editor; false (with a failure) when it does not open. */
	bool openEditor ();
	bool waitFor (const std::function<bool ()>& done) { return Tamso::Test::waitFor (*host, done); }
	/** The editor's window (0 when there is none). */
	uint32_t editorWindow ();
	/** Whether the editor's window is there and mapped, once the server has done what the
	    editor asked on its own connection. */
	bool editorShown ();
	/** Until the editor's window has the keyboard focus. */
	bool editorHasTheKeys ();
	/** The panel of width × height pixels, once the server shows it drawn: no pixel of the host's
	    window in it and few black ones (only the boxes of menus and fields are black, not the
	    frame behind). */
	Host::Screenshot drawnPanel (int32_t width, int32_t height);
	/** The next screenshot in which more than `least` pixels of the rectangle differ from before. */
	Host::Screenshot changedFrom (const Host::Screenshot& before, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t least);
	static int32_t changed (const Host::Screenshot& a, const Host::Screenshot& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

	/** The open editor's view of this class and tag (the first), as the module's test interface
	    shows it; zeros when there is none. */
	ProbeView probeView (const char* className, Steinberg::int32 tag);
	/** Every view of the open editor, bottom to top. */
	std::vector<ProbeView> probeViews ();
	/** Whether a text field of the tag is being edited. */
	bool editing (Steinberg::int32 tag) { return (probeView ("CTextEdit", tag).flags & ProbeView::kEditing) != 0; }
	/** Levels of the open popup menu (0: none open, −1: no frame). */
	Steinberg::int32 openPopupLevels ();
	/** A level of the open popup menu. */
	std::optional<ProbePopupLevel> popupLevel (Steinberg::int32 level);
	/** Clicks entry `title` of the open popup menu's level; false when there is none. */
	bool clickEntry (Steinberg::int32 level, const std::string& title);

	std::optional<DesktopScope> desktopScope;
	std::unique_ptr<Host::PluginInstance> plugin;
	std::unique_ptr<Host::X11Host> host;

protected:
	void SetUp () override;
	void TearDown () override;
};

} // namespace Tamso::Test
