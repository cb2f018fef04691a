#pragma once
// Shared ground of the editor tests: a plug-in whose processor has handed its words to the
// controller (as it does at the host's first bus request), its editor opened off-screen through
// the test build's probe, and readers for the views, the popup menu, the pixels and the calls
// the host's component handler received.

#include "EditorSession.h"
#include "PluginTestSupport.h"

#include "plugin/ParamIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Tamso::Test {

// Mouse buttons and modifiers of the probe's input (the view kit's values).
constexpr Steinberg::int32 kLeft = 1 << 1;
constexpr Steinberg::int32 kMiddle = 1 << 2;
constexpr Steinberg::int32 kRight = 1 << 3;
constexpr Steinberg::int32 kShiftKey = 1 << 4;
constexpr Steinberg::int32 kControlKey = 1 << 5;
constexpr Steinberg::int32 kAltKey = 1 << 6;
// Virtual keys (the SDK's values).
constexpr Steinberg::int32 kKeyReturn = 4;
constexpr Steinberg::int32 kKeyEscape = 6;
constexpr Steinberg::int32 kKeyDown = 14;

struct Rect
{
	double left, top, right, bottom;
	double centreX () const { return (left + right) / 2; }
	double centreY () const { return (top + bottom) / 2; }
};

inline Rect rectOf (const ProbeView& v)
{
	return {v.rect[0], v.rect[1], v.rect[2], v.rect[3]};
}

inline bool sameRect (const ProbeView& v, const Rect& r)
{
	return v.rect[0] == r.left && v.rect[1] == r.top && v.rect[2] == r.right && v.rect[3] == r.bottom;
}

inline std::string rectText (const double r[4])
{
	std::ostringstream s;
	s << "(" << r[0] << ", " << r[1] << ", " << r[2] << ", " << r[3] << ")";
	return s.str ();
}

/** Index of the first view of the frame with this class name (and tag, unless −2); −1 if none. */
inline int indexOf (const std::vector<ProbeView>& views, const std::string& className, Steinberg::int32 tag = -2)
{
	for (size_t i = 0; i < views.size (); ++i)
		if (className == views[i].className && (tag == -2 || views[i].tag == tag))
			return static_cast<int> (i);
	return -1;
}

inline int countOf (const std::vector<ProbeView>& views, const std::string& className)
{
	int n = 0;
	for (const ProbeView& v : views)
		n += className == v.className ? 1 : 0;
	return n;
}

/** The calls of a gesture or an edit (beginEdit, performEdit, endEdit) in order. */
inline std::vector<Host::HandlerCall> editCalls (const Host::ComponentHandler& handler)
{
	std::vector<Host::HandlerCall> out;
	for (const Host::HandlerCall& c : handler.calls ())
		if (c.kind == Host::HandlerCall::BeginEdit || c.kind == Host::HandlerCall::PerformEdit ||
		    c.kind == Host::HandlerCall::EndEdit)
			out.push_back (c);
	return out;
}

inline std::string describe (const std::vector<Host::HandlerCall>& calls)
{
	std::ostringstream s;
	for (const Host::HandlerCall& c : calls)
	{
		switch (c.kind)
		{
			case Host::HandlerCall::BeginEdit: s << "begin(" << c.id << ") "; break;
			case Host::HandlerCall::PerformEdit: s << "perform(" << c.id << ", " << c.value << ") "; break;
			case Host::HandlerCall::EndEdit: s << "end(" << c.id << ") "; break;
			case Host::HandlerCall::RestartComponent: s << "restart(" << c.flags << ") "; break;
			default: s << "call" << static_cast<int> (c.kind) << " "; break;
		}
	}
	return s.str ();
}

/** One whole gesture: beginEdit(id), one or more performEdit(id) and endEdit(id), nothing else. */
inline ::testing::AssertionResult isGesture (const std::vector<Host::HandlerCall>& calls, Steinberg::Vst::ParamID id)
{
	if (calls.size () < 3 || calls.front ().kind != Host::HandlerCall::BeginEdit || calls.front ().id != id ||
	    calls.back ().kind != Host::HandlerCall::EndEdit || calls.back ().id != id)
		return ::testing::AssertionFailure () << "not one gesture of id " << id << ": " << describe (calls);
	for (size_t i = 1; i + 1 < calls.size (); ++i)
		if (calls[i].kind != Host::HandlerCall::PerformEdit || calls[i].id != id)
			return ::testing::AssertionFailure () << "not one gesture of id " << id << ": " << describe (calls);
	return ::testing::AssertionSuccess ();
}

/** The value of the last performEdit of the calls (NaN when there is none). */
inline double lastPerformed (const std::vector<Host::HandlerCall>& calls)
{
	for (auto it = calls.rbegin (); it != calls.rend (); ++it)
		if (it->kind == Host::HandlerCall::PerformEdit)
			return it->value;
	return std::nan ("");
}

/** Mean of (r + g + b) / 3 over a rectangle of device pixels. */
inline double meanLevel (const Host::EditorSession& editor, int left, int top, int right, int bottom)
{
	double sum = 0;
	int n = 0;
	for (int y = top; y < bottom; ++y)
		for (int x = left; x < right; ++x)
		{
			const Steinberg::uint32 p = editor.pixel (x, y);
			sum += (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3.0;
			++n;
		}
	return n ? sum / n : 0;
}

/** The pixels of a rectangle (device pixels), row by row. */
inline std::vector<Steinberg::uint32> pixelsOf (const Host::EditorSession& editor, int left, int top, int right, int bottom)
{
	std::vector<Steinberg::uint32> out;
	for (int y = top; y < bottom; ++y)
		for (int x = left; x < right; ++x)
			out.push_back (editor.pixel (x, y));
	return out;
}

/** Mean absolute difference per channel between two pictures of the same size. */
inline double pictureDifference (const std::vector<Steinberg::uint32>& a, const std::vector<Steinberg::uint32>& b)
{
	if (a.size () != b.size () || a.empty ())
		return -1;
	double sum = 0;
	for (size_t i = 0; i < a.size (); ++i)
		for (int shift : {0, 8, 16})
			sum += std::abs (static_cast<int> ((a[i] >> shift) & 0xFF) - static_cast<int> ((b[i] >> shift) & 0xFF));
	return sum / (3.0 * a.size ());
}

class EditorTestBase : public PluginTest
{
protected:
	/** A prepared plug-in (stereo, 48 kHz, English, tooltips off, 100 %) whose editor open()
	    shows. */
	void SetUp () override
	{
		PluginTest::SetUp ();
		plugin = preparedInstance ();
		ASSERT_TRUE (plugin);
		controller = plugin->controller ();
	}

	void TearDown () override
	{
		editor.reset ();
		plugin.reset ();
	}

	bool open ()
	{
		editor = openEditor (*plugin);
		return editor != nullptr;
	}

	Host::ComponentHandler& handler () { return plugin->handler (); }

	std::unique_ptr<Host::PluginInstance> plugin;
	Steinberg::Vst::IEditController* controller = nullptr;
	std::unique_ptr<Host::EditorSession> editor;

	/** A plug-in with the given input and output arrangement and rate, set up the way a host
	    does before it shows the editor: the bus request hands the processor's words to the
	    controller. Language English, tooltips off, zoom 100 %. */
	std::unique_ptr<Host::PluginInstance> preparedInstance (double rate = 48000.0,
	                                                         Steinberg::Vst::SpeakerArrangement arrangement =
	                                                             Steinberg::Vst::SpeakerArr::kStereo)
	{
		auto plugin = newInstance ();
		if (!plugin)
			return nullptr;
		plugin->setBusArrangements (arrangement, arrangement);
		plugin->setupProcessing (rate, Steinberg::Vst::kSample32, 1024);
		Steinberg::Vst::IEditController* c = plugin->controller ();
		c->setParamNormalized (Steinberg::Vst::kParamLanguage, 0.0);
		c->setParamNormalized (Steinberg::Vst::kParamShowsTooltips, 0.0);
		c->setParamNormalized (Steinberg::Vst::kParamZoom, 0.0);
		return plugin;
	}

	/** The editor of plugin, opened off-screen and drawn once; null (with a failure) when it
	    cannot be opened. */
	std::unique_ptr<Host::EditorSession> openEditor (Host::PluginInstance& plugin)
	{
		auto editor = std::make_unique<Host::EditorSession> (plugin.controller ());
		if (!editor->ok ())
		{
			ADD_FAILURE () << "cannot open the editor: " << editor->error ();
			return nullptr;
		}
		editor->advance (100);
		return editor;
	}

	/** The lowest view of a class with a tag; fails the test when there is none. */
	static ProbeView viewOf (const Host::EditorSession& editor, const std::string& className, Steinberg::int32 tag)
	{
		const auto views = editor.views ();
		const int i = indexOf (views, className, tag);
		if (i < 0)
		{
			ADD_FAILURE () << "no " << className << " with tag " << tag;
			return ProbeView {};
		}
		return views[static_cast<size_t> (i)];
	}
};

} // namespace Tamso::Test
