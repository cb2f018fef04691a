/*
 * Runs a test host window on an X server through one xcb connection, guarded by a recursive mutex
 * for the calls that come from the run loop's thread. The constructor creates the top-level
 * window, with its hints and, in key-window mode, an input-only child, and waits until the server
 * shows it mapped. drainEvents reads the queued events and passes them to embed, onFocusChange and
 * onProtocolMessage, and roundTrip drains right after the server has caught up. openView attaches
 * the view and then does a round trip, so the CreateNotify of the view's window is read and
 * embedded before it returns. Pointer and key input go through XTest in root coordinates, and
 * screenshots convert the window's image to 0x00RRGGBB.
 */
#include "X11Host.h"

#include <cairo.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>

using namespace Steinberg;

namespace Tamso::Host {

namespace {

// Largest width or height that setWindowSize accepts; larger sizes are rejected before any request
// is sent.
constexpr int32_t kMaxWindowSize = 16384;
constexpr uint32_t kBackground = 0x203040; // the host window's own colour, so that gaps show
// Highest XEmbed version the host speaks; embed sends the smaller of this and the client's own
// version in EMBEDDED_NOTIFY.
constexpr uint32_t kXEmbedVersion = 1;
// embed refuses a client whose flags have this bit, because here the embedder maps the window.
constexpr uint32_t kXEmbedMapped = 1; // _XEMBED_INFO's flag: the client wants to be mapped
// How long the constructor waits for the window to show as mapped; under a window manager that
// happens only when the manager maps it.
constexpr int kMapTimeoutMs = 10000;

// Owns one xcb reply and frees it with std::free at scope exit; a failed request gives null, which
// tests false, so callers check it before using ->.
template <class T>
struct Reply
{
	T* p;
	explicit Reply (T* reply) : p (reply) {}
	~Reply () { std::free (p); }
	Reply (const Reply&) = delete;
	Reply& operator= (const Reply&) = delete;
	T* operator-> () const { return p; }
	explicit operator bool () const { return p != nullptr; }
};

/** The code points of UTF-8 text (malformed bytes are skipped). */
std::vector<uint32_t> codePoints (const std::string& text)
{
	std::vector<uint32_t> out;
	for (size_t i = 0; i < text.size ();)
	{
		const auto c = static_cast<unsigned char> (text[i]);
		// Sequence length from the lead byte: below 0x80 one byte, 0xf0 and up four, 0xe0 three,
		// 0xc0 two; a continuation byte (0x80 to 0xbf) gives 0 and is skipped on its own.
		size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
		// A sequence that would run past the end drops only its lead byte, and the bytes after it
		// are looked at again as starts.
		if (n == 0 || i + n > text.size ())
		{
			++i;
			continue;
		}
		// Example: "é" is 0xc3 0xa9, so n is 2 and cp = (0xc3 & 0x1f) << 6 | (0xa9 & 0x3f) = 0x03
		// << 6 | 0x29 = 0xe9.
		uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
		for (size_t k = 1; k < n; ++k)
			cp = (cp << 6) | (static_cast<unsigned char> (text[i + k]) & 0x3f);
		out.push_back (cp);
		i += n;
	}
	return out;
}

} // namespace

uint32_t Screenshot::at (int32_t x, int32_t y) const
{
	// Rows are stored top to bottom, width pixels each: in a 100-pixel-wide shot, (3, 2) is
	// element 203.
	if (x < 0 || y < 0 || x >= width || y >= height)
		return 0;
	return pixels[static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x)];
}

int32_t Screenshot::count (uint32_t rgb, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
{
	int32_t n = 0;
	// The loops clamp the rectangle to the image, so the part outside counts nothing and an empty
	// or inverted rectangle gives 0.
	for (int32_t y = std::max (0, y0); y < std::min (height, y1); ++y)
		for (int32_t x = std::max (0, x0); x < std::min (width, x1); ++x)
			n += at (x, y) == rgb;
	return n;
}

bool Screenshot::writePNG (const std::string& path) const
{
	if (empty ())
		return false;
	// RGB24 keeps each pixel in a 32-bit word with the top byte unused, the same 0x00RRGGBB words
	// the shot holds, so each row is copied whole; rows go one at a time because cairo's stride
	// may be longer than width × 4.
	cairo_surface_t* image = cairo_image_surface_create (CAIRO_FORMAT_RGB24, width, height);
	unsigned char* data = cairo_image_surface_get_data (image);
	const int stride = cairo_image_surface_get_stride (image);
	for (int32_t y = 0; y < height; ++y)
		std::memcpy (data + y * stride, pixels.data () + static_cast<size_t> (y) * width, static_cast<size_t> (width) * 4);
	// Tells cairo that its pixel data were written directly, before it encodes them.
	cairo_surface_mark_dirty (image);
	const bool ok = cairo_surface_write_to_png (image, path.c_str ()) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy (image);
	return ok;
}

// Delegates with the focus model unsaid, the run loop on the caller's thread and the window at 0,
// 0.
X11Host::X11Host (const std::string& display, int32_t width, int32_t height, Embedding embedding)
: X11Host (display, width, height, Options {embedding, Focus::Unsaid, false, 0, 0})
{
}

X11Host::X11Host (const std::string& display, int32_t width, int32_t height, const Options& options)
: embeddingMode (options.embedding), focusModel (options.focus)
{
	int screenNumber = 0;
	// An empty display passes null, so xcb uses $DISPLAY; screenNumber receives the screen named
	// in the display string.
	connection = xcb_connect (display.empty () ? nullptr : display.c_str (), &screenNumber);
	// On failure xcb_connect returns a connection in an error state, which still has to be
	// disconnected; with connection null and window 0 the host stays closed and the other calls
	// return early.
	if (xcb_connection_has_error (connection))
	{
		xcb_disconnect (connection);
		connection = nullptr;
		why = "cannot connect to the X display \"" + display + "\"";
		return;
	}
	auto screens = xcb_setup_roots_iterator (xcb_get_setup (connection));
	// Steps the roots iterator to the display's screen, stopping early when the setup lists fewer
	// screens.
	for (int i = 0; i < screenNumber && screens.rem; ++i)
		xcb_screen_next (&screens);
	const xcb_screen_t* screen = screens.data;
	root = screen->root;
	// Keyboard-map cache for keycodeFor; drainEvents refreshes it on MappingNotify.
	keySymbols = xcb_key_symbols_alloc (connection);

	// With only_if_exists 0 the server creates a missing atom, so XCB_NONE comes only from a
	// failed reply.
	const auto intern = [this] (const char* name) {
		Reply<xcb_intern_atom_reply_t> atom (xcb_intern_atom_reply (
		    connection, xcb_intern_atom (connection, 0, static_cast<uint16_t> (std::strlen (name)), name), nullptr));
		return atom ? atom->atom : XCB_NONE;
	};
	xembedInfoAtom = intern ("_XEMBED_INFO");
	xembedAtom = intern ("_XEMBED");
	protocolsAtom = intern ("WM_PROTOCOLS");
	takeFocusAtom = intern ("WM_TAKE_FOCUS");

	window = xcb_generate_id (connection);
	// Key and button presses too, as the toolkits of real hosts ask for them (no other client
	// can then ask for presses on this window): one that reaches the window is counted. The host
	// hears of windows made in its own and of its focus changes.
	const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
	                        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
	// Values go in mask-bit order: BACK_PIXEL's bit is lower than EVENT_MASK's, as xcb requires.
	const uint32_t values[] = {kBackground, events};
	xcb_create_window (connection, XCB_COPY_FROM_PARENT, window, root, static_cast<int16_t> (options.x), static_cast<int16_t> (options.y),
	                   static_cast<uint16_t> (width),
	                   static_cast<uint16_t> (height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
	                   XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
	// WM_NAME is sent as a STRING without its terminating null, hence sizeof - 1.
	const char title[] = "Tamso test host";
	xcb_change_property (connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
	                     sizeof (title) - 1, title);
	// WM_NORMAL_HINTS: the position is the user's (USPosition), which window managers keep instead
	// of placing the window themselves (xfwm4 would centre every window, one over the other).
	uint32_t sizeHints[18] = {1};
	// The 18 words are WM_SIZE_HINTS: word 0 holds the flags, words 1 and 2 the position.
	sizeHints[1] = static_cast<uint32_t> (options.x);
	sizeHints[2] = static_cast<uint32_t> (options.y);
	xcb_change_property (connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
	                     sizeHints);
	// WM_TAKE_FOCUS is announced in key-window mode or with Focus::Takes, the same two cases in
	// which onProtocolMessage moves the focus.
	if (embeddingMode == Embedding::KeyWindow || focusModel == Focus::Takes)
	{
		// A window manager that focuses the window asks the host to take the focus itself, which
		// it gives to its key window (out of sight in the top-left corner) or its window.
		const xcb_atom_t protocols[] = {takeFocusAtom};
		xcb_change_property (connection, XCB_PROP_MODE_REPLACE, window, protocolsAtom, XCB_ATOM_ATOM, 32, 1, protocols);
	}
	if (focusModel != Focus::Unsaid)
	{
		// WM_HINTS: flags (InputHint), input.
		const uint32_t hints[9] = {1, focusModel == Focus::Takes ? 1u : 0u, 0, 0, 0, 0, 0, 0, 0};
		xcb_change_property (connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
	}
	if (embeddingMode == Embedding::KeyWindow)
	{
		// The key window is input-only (depth 0, as X requires for that class), 1 × 1 at -1, -1,
		// entirely outside the host's area, and selects only key presses. Its own CreateNotify
		// reaches the host through SUBSTRUCTURE_NOTIFY, which is why drainEvents and children
		// leave it out.
		keyWindow = xcb_generate_id (connection);
		const uint32_t keyEvents = XCB_EVENT_MASK_KEY_PRESS;
		xcb_create_window (connection, 0, keyWindow, window, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
		                   XCB_CW_EVENT_MASK, &keyEvents);
		xcb_map_window (connection, keyWindow);
	}
	xcb_map_window (connection, window);
	// The round trip makes sure the create and map requests reached the server; waitMapped then
	// polls until the window's map state is no longer Unmapped.
	roundTrip ();
	if (xcb_connection_has_error (connection) || !waitMapped (kMapTimeoutMs))
	{
		why = "cannot make the host window";
		xcb_disconnect (connection);
		connection = nullptr;
		window = 0;
		return;
	}
	// The loop's thread starts only once the window is up; after any failure above it never
	// starts.
	if (options.handlersOnThread)
		loop.startThread ();
}

X11Host::~X11Host ()
{
	// Order: the view is closed first, while the connection and window still exist (closeView does
	// a round trip), then the loop's thread stops, then the window is destroyed and flushed before
	// the disconnect.
	closeView ();
	loop.stopThread ();
	if (keySymbols)
		xcb_key_symbols_free (keySymbols);
	if (connection)
	{
		xcb_destroy_window (connection, window);
		xcb_flush (connection);
		xcb_disconnect (connection);
	}
}

void X11Host::roundTrip ()
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	if (!connection)
		return;
	// GetInputFocus has a reply, and waiting for it means the server has handled every earlier
	// request; the events those caused are queued ahead of the reply, so drainEvents sees them.
	std::free (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr));
	drainEvents ();
}

bool X11Host::waitMapped (int timeoutMs)
{
	// Polls the socket in slices of at most 50 ms and drains events between them; a connection
	// error ends the wait at once, and geometry reports unmapped also when its queries fail.
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMs);
	while (!geometry ().mapped)
	{
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now ()).count ();
		if (left <= 0 || xcb_connection_has_error (connection))
			return false;
		pollfd p {xcb_get_file_descriptor (connection), POLLIN, 0};
		::poll (&p, 1, static_cast<int> (std::min<long long> (left, 50)));
		drainEvents ();
	}
	return true;
}

void X11Host::drainEvents ()
{
	// The host's own connection: embedding, focus changes and a window manager's messages are
	// answered, presses counted, the rest read and dropped so that nothing piles up.
	std::lock_guard<std::recursive_mutex> lock (mutex);
	if (!connection)
		return;
	while (xcb_generic_event_t* e = xcb_poll_for_event (connection))
	{
		// The top bit marks events sent with SendEvent; masking it treats those like the server's
		// own.
		switch (e->response_type & 0x7f)
		{
			case XCB_MAPPING_NOTIFY:
				// Keeps the keysym cache current, also after the remap that keycodeFor makes
				// itself.
				xcb_refresh_keyboard_mapping (keySymbols, reinterpret_cast<xcb_mapping_notify_event_t*> (e));
				break;
			case XCB_KEY_PRESS: ++keyPressCount; break;
			case XCB_BUTTON_PRESS: ++buttonPressCount; break;
			case XCB_CREATE_NOTIFY:
			{
				const auto* created = reinterpret_cast<const xcb_create_notify_event_t*> (e);
				// Only direct children of the host's window count, not the key window; each one
				// replaces viewWindow, so the latest created child is taken as the view's. Child
				// mode only records it, while the other modes hand it to embed.
				if (created->parent != window || created->window == keyWindow)
					break;
				viewWindow = created->window;
				if (embeddingMode != Embedding::Child)
					embed (created->window);
				break;
			}
			case XCB_DESTROY_NOTIFY:
			{
				const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t*> (e)->window;
				// Forgetting the window makes sendXEmbed without a target send nothing, and
				// openView sees no client.
				if (gone == client)
					client = 0;
				if (gone == viewWindow)
					viewWindow = 0;
				break;
			}
			case XCB_FOCUS_IN:
			case XCB_FOCUS_OUT:
			{
				// FocusIn and FocusOut share one layout, so one cast reads both; only events about
				// the host's own window are acted on.
				const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*> (e);
				if (focus->event == window)
					onFocusChange ((e->response_type & 0x7f) == XCB_FOCUS_IN, focus->detail);
				break;
			}
			case XCB_CLIENT_MESSAGE:
			{
				const auto* message = reinterpret_cast<const xcb_client_message_event_t*> (e);
				// Per ICCCM, data32[0] is the protocol atom and data32[1] the timestamp.
				if (message->window == window && message->type == protocolsAtom && message->format == 32)
					onProtocolMessage (message->data.data32[0], message->data.data32[1]);
				break;
			}
			default: break;
		}
		// Each event from xcb_poll_for_event is allocated for the caller and freed here.
		std::free (e);
	}
}

void X11Host::onFocusChange (bool in, uint8_t detail)
{
	if (!in && takesFocusBack)
	{
		// Any FocusOut while this is on, a move into the plug-in's window included, sends the
		// focus straight back to the key window or the host's window; the mode's own reaction
		// below still runs for the FocusOut.
		xcb_set_input_focus (connection, XCB_INPUT_FOCUS_POINTER_ROOT, keyWindow ? keyWindow : window, XCB_CURRENT_TIME);
		xcb_flush (connection);
	}
	switch (embeddingMode)
	{
		case Embedding::XEmbed:
			// The SDK's editor host tells its client of every focus change of its window.
			sendXEmbed (in ? XEmbed::kWindowActivate : XEmbed::kWindowDeactivate);
			break;
		case Embedding::Child:
			// GTK 2 (Ardour): the focus that came with the pointer moved on, into the plug-in's
			// window or elsewhere.
			if (!in && detail == XCB_NOTIFY_DETAIL_POINTER && viewWindow)
			{
				// Both messages go to viewWindow, since Child mode never sets client.
				sendXEmbed (XEmbed::kFocusOut, 0, 0, 0, viewWindow);
				sendXEmbed (XEmbed::kWindowDeactivate, 0, 0, 0, viewWindow);
			}
			break;
		case Embedding::KeyWindow: break;
		case Embedding::Carla:
			// Carla hands the focus to the plug-in's window on every FocusIn of its own, the one
			// that moves the focus out of the plug-in's window into its parent included.
			if (in && viewWindow && geometry (viewWindow).mapped)
				xcb_set_input_focus (connection, XCB_INPUT_FOCUS_POINTER_ROOT, viewWindow, XCB_CURRENT_TIME);
			xcb_flush (connection);
			break;
	}
}

void X11Host::onProtocolMessage (uint32_t protocol, uint32_t time)
{
	// The focus is set with the message's own timestamp and RevertToParent; other protocols are
	// ignored.
	if (protocol == takeFocusAtom && (keyWindow || focusModel == Focus::Takes))
		xcb_set_input_focus (connection, XCB_INPUT_FOCUS_PARENT, keyWindow ? keyWindow : window, time);
	xcb_flush (connection);
}

bool X11Host::xembedInfo (uint32_t id, uint32_t& version, uint32_t& flags)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	if (!connection || xembedInfoAtom == XCB_NONE)
		return false;
	// Asks for two 32-bit words from offset 0, of any type; another format or fewer than 8 bytes
	// of value counts as no _XEMBED_INFO.
	Reply<xcb_get_property_reply_t> info (xcb_get_property_reply (
	    connection, xcb_get_property (connection, 0, id, xembedInfoAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr));
	if (!info || info->format != 32 || xcb_get_property_value_length (info.p) < 8)
		return false;
	const auto* values = static_cast<const uint32_t*> (xcb_get_property_value (info.p));
	version = values[0];
	flags = values[1];
	return true;
}

void X11Host::embed (uint32_t child)
{
	// The VST 3 SDK's editor host gives up on a window without the property (its words), and on
	// one that asks to be mapped: mapping is the embedder's.
	uint32_t version = 0, flags = 0;
	if (!xembedInfo (child, version, flags))
	{
		// embedFailure is overwritten for each window that is tried and cleared only when one is
		// embedded; client is left unchanged on failure.
		embedFailure = "XGetWindowProperty for _XEMBED_INFO failed";
		return;
	}
	if (flags & kXEmbedMapped)
	{
		embedFailure = "_XEMBED_INFO asks for the window to be mapped";
		return;
	}
	embedFailure.clear ();
	client = child;
	xcb_map_window (connection, client);
	// The host maps the client before EMBEDDED_NOTIFY, whose data1 is the embedder and data2 the
	// agreed version: a client that reports 0 gets 0, one that reports 3 gets 1.
	sendXEmbed (XEmbed::kEmbeddedNotify, 0, window, std::min (version, kXEmbedVersion));
	// Key-window mode stops after EMBEDDED_NOTIFY; XEmbed mode also activates the client and gives
	// it the focus with FOCUS_CURRENT.
	if (embeddingMode == Embedding::KeyWindow)
		return;
	sendXEmbed (XEmbed::kWindowActivate);
	sendXEmbed (XEmbed::kFocusIn, XEmbed::kFocusCurrent);
}

bool X11Host::sendXEmbed (uint32_t message, uint32_t detail, uint32_t data1, uint32_t data2, uint32_t to)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	// `to` of 0 means the embedded client; with neither, nothing is sent and the result is false.
	const uint32_t target = to ? to : client;
	if (!connection || !target)
		return false;
	xcb_client_message_event_t event {};
	event.response_type = XCB_CLIENT_MESSAGE;
	event.format = 32;
	event.window = target;
	event.type = xembedAtom;
	// XEmbed's layout: time, message, detail, data1, data2. With an empty event mask and no
	// propagation, the server delivers the event to the client that created the target window.
	event.data.data32[0] = XCB_CURRENT_TIME;
	event.data.data32[1] = message;
	event.data.data32[2] = detail;
	event.data.data32[3] = data1;
	event.data.data32[4] = data2;
	xcb_send_event (connection, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&event));
	xcb_flush (connection);
	return true;
}

tresult X11Host::openView (IPlugView* newView)
{
	// A null view, or a second one while one is open, gives kInvalidArgument, checked before
	// whether the window exists.
	if (!newView || view)
		return kInvalidArgument;
	if (!isOpen ())
		return kResultFalse;
	if (newView->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
		return kNotImplemented;
	// The host's own reference, given back by closeView or below when attached fails.
	newView->addRef ();
	view = newView;
	newView->setFrame (this);
	ViewRect size;
	// The window is sized before attached, so the view's window is made in a host window of its
	// size; a size that setWindowSize refuses is ignored.
	if (newView->getSize (&size) == kResultOk)
		setWindowSize (size.getWidth (), size.getHeight ());
	{
		// A previous view's state is cleared under the mutex, because the loop's thread may be
		// draining events at the same time.
		std::lock_guard<std::recursive_mutex> lock (mutex);
		embedFailure.clear ();
		client = 0;
		viewWindow = 0;
	}
	const tresult result = newView->attached (reinterpret_cast<void*> (static_cast<uintptr_t> (window)), kPlatformTypeX11EmbedWindowID);
	// The frame and reference are undone only while the view is still this host's.
	if (result != kResultOk && view == newView)
	{
		view = nullptr;
		newView->setFrame (nullptr);
		newView->release ();
	}
	// The window made by attached is embedded here (its CreateNotify is read).
	roundTrip ();
	// XEmbed and KeyWindow modes need client to have been set by embed during the round trip;
	// otherwise error() gets embed's reason, or "no window to embed" when no child appeared, and
	// the view is closed.
	if (result == kResultOk && view == newView && (embeddingMode == Embedding::XEmbed || embeddingMode == Embedding::KeyWindow) &&
	    !client)
	{
		why = embedFailure.empty () ? "no window to embed" : embedFailure;
		closeView ();
		return kResultFalse;
	}
	return result;
}

void X11Host::closeView ()
{
	// The exchange lets only one caller go on to close the view; any other sees null.
	IPlugView* closing = view.exchange (nullptr);
	if (!closing)
		return;
	closing->removed ();
	closing->setFrame (nullptr);
	closing->release ();
	// Reads the DestroyNotify of the view's window, so client and viewWindow are cleared.
	roundTrip ();
}

tresult X11Host::sizeView (int32_t width, int32_t height)
{
	IPlugView* opened = view;
	if (!opened)
		return kResultFalse;
	// checkSizeConstraint may change r; its result is ignored and the constrained size goes to
	// both the window and onSize.
	ViewRect r (0, 0, width, height);
	opened->checkSizeConstraint (&r);
	if (!setWindowSize (r.getWidth (), r.getHeight ()))
		return kInvalidArgument;
	return opened->onSize (&r);
}

ViewRect X11Host::lastResizeRequest () const
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	return lastRequest;
}

tresult PLUGIN_API X11Host::resizeView (IPlugView* requester, ViewRect* newSize)
{
	// Only the open view may ask.
	if (!requester || requester != view || !newSize)
		return kInvalidArgument;
	{
		// Every request is counted and recorded before the mode decides anything, refused ones
		// included.
		std::lock_guard<std::recursive_mutex> lock (mutex);
		++resizeCount;
		lastRequest = *newSize;
	}
	// Carla resizes its window and tells the view nothing.
	if (embeddingMode == Embedding::Carla)
		return setWindowSize (newSize->getWidth (), newSize->getHeight ()) ? kResultTrue : kInvalidArgument;
	// resizeDepth is above 0 only during the onSize below, so a view that asks again from inside
	// it gets kResultFalse.
	if (resizeDepth > 0)
		return kResultFalse; // asked again from inside onSize
	if (embeddingMode == Embedding::XEmbed)
	{
		// The SDK's editor host resizes nothing when the view says it has that size already.
		ViewRect now;
		// Example: a view that reports 400 × 300 and asks for 400 × 300 gets kResultTrue; the
		// window is left alone and onSize is not called.
		if (requester->getSize (&now) == kResultOk && now.getWidth () == newSize->getWidth () &&
		    now.getHeight () == newSize->getHeight ())
			return kResultTrue;
	}
	if (!setWindowSize (newSize->getWidth (), newSize->getHeight ()))
		return kInvalidArgument;
	ViewRect r (0, 0, newSize->getWidth (), newSize->getHeight ());
	++resizeDepth;
	const tresult result = requester->onSize (&r);
	--resizeDepth;
	return result;
}

tresult PLUGIN_API X11Host::queryInterface (const TUID _iid, void** obj)
{
	// Both IIDs answer with the frame and a reference; IRunLoop is answered by the loop object.
	if (FUnknownPrivate::iidEqual (_iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (_iid, FUnknown::iid))
	{
		addRef ();
		*obj = static_cast<IPlugFrame*> (this);
		return kResultOk;
	}
	if (FUnknownPrivate::iidEqual (_iid, Linux::IRunLoop::iid))
		return loop.queryInterface (_iid, obj);
	*obj = nullptr;
	return kNoInterface;
}

bool X11Host::setWindowSize (int32_t width, int32_t height)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	// Example: 0 × 300 and 20000 × 100 are refused, 16384 × 16384 is accepted.
	if (!connection || width <= 0 || height <= 0 || width > kMaxWindowSize || height > kMaxWindowSize)
		return false;
	const uint32_t size[] = {static_cast<uint32_t> (width), static_cast<uint32_t> (height)};
	xcb_configure_window (connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
	// The round trip puts the new size in effect, and reads the events it causes, before
	// returning.
	roundTrip ();
	return true;
}

X11Host::Geometry X11Host::geometry (uint32_t id)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	Geometry g;
	if (!connection)
		return g;
	const xcb_window_t w = id ? id : window;
	Reply<xcb_get_geometry_reply_t> geo (xcb_get_geometry_reply (connection, xcb_get_geometry (connection, w), nullptr));
	Reply<xcb_get_window_attributes_reply_t> attr (
	    xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, w), nullptr));
	if (!geo || !attr)
		return g;
	// mapped is true for both Viewable and Unviewable; valid is true only when both replies came.
	g = {geo->x, geo->y, geo->width, geo->height, attr->map_state != XCB_MAP_STATE_UNMAPPED, true};
	return g;
}

std::vector<uint32_t> X11Host::children (uint32_t id)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	std::vector<uint32_t> out;
	if (!connection)
		return out;
	Reply<xcb_query_tree_reply_t> tree (xcb_query_tree_reply (connection, xcb_query_tree (connection, id ? id : window), nullptr));
	if (!tree)
		return out;
	const xcb_window_t* c = xcb_query_tree_children (tree.p);
	out.assign (c, c + xcb_query_tree_children_length (tree.p));
	// Drops the key window wherever it appears; for another window it is not found and nothing
	// changes.
	out.erase (std::remove (out.begin (), out.end (), keyWindow), out.end ());
	return out;
}

uint32_t X11Host::focusWindow ()
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	if (!connection)
		return 0;
	Reply<xcb_get_input_focus_reply_t> focus (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr));
	return focus ? focus->focus : 0;
}

bool X11Host::asksForKeys (uint32_t id)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	if (!connection)
		return false;
	Reply<xcb_get_window_attributes_reply_t> attributes (
	    xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, id), nullptr));
	// all_event_masks is the union of every client's selection on the window.
	return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_KEY_PRESS);
}

void X11Host::setFocus (uint32_t id)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	if (!connection)
		return;
	// The target is id, else the key window, else the host's window.
	xcb_set_input_focus (connection, XCB_INPUT_FOCUS_POINTER_ROOT, id ? id : keyWindow ? keyWindow : window, XCB_CURRENT_TIME);
	roundTrip ();
}

bool X11Host::fakeInput (uint8_t type, uint8_t detail, int16_t rootX, int16_t rootY)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	if (!connection)
		return false;
	// xcb caches the extension query per connection.
	const xcb_query_extension_reply_t* xtest = xcb_get_extension_data (connection, &xcb_test_id);
	if (!xtest || !xtest->present)
	{
		why = "the X server has no XTEST extension";
		return false;
	}
	// Positions are in root coordinates; detail is the button or key code, and 0 for motion.
	xcb_test_fake_input (connection, type, detail, XCB_CURRENT_TIME, root, rootX, rootY, 0);
	xcb_flush (connection);
	return true;
}

bool X11Host::movePointer (int32_t x, int32_t y)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	if (!connection)
		return false;
	// Translates host-window coordinates to root ones: if the inside of the window starts at 100,
	// 50 on the root, then 10, 20 becomes 110, 70.
	Reply<xcb_translate_coordinates_reply_t> at (xcb_translate_coordinates_reply (
	    connection, xcb_translate_coordinates (connection, window, root, static_cast<int16_t> (x), static_cast<int16_t> (y)), nullptr));
	return at && fakeInput (XCB_MOTION_NOTIFY, 0, at->dst_x, at->dst_y);
}

bool X11Host::pressButton (uint8_t button)
{
	return fakeInput (XCB_BUTTON_PRESS, button);
}

bool X11Host::releaseButton (uint8_t button)
{
	return fakeInput (XCB_BUTTON_RELEASE, button);
}

bool X11Host::click (int32_t x, int32_t y, uint8_t button)
{
	// Short-circuits: a failed move sends no press, and a failed press sends no release.
	return movePointer (x, y) && pressButton (button) && releaseButton (button);
}

uint8_t X11Host::keycodeFor (uint32_t keysym, bool& shifted)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	shifted = false;
	if (!connection || !keySymbols)
		return 0;
	if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode (keySymbols, keysym))
	{
		const uint8_t code = codes[0];
		std::free (codes);
		if (code != 0)
		{
			// Shifted when the keysym is not the key's level-0 symbol, as 'A' on the 'a' key.
			shifted = xcb_key_symbols_get_keysym (keySymbols, code, 0) != keysym;
			return code;
		}
	}
	// No key has it: the first key without any symbol gets it, on both levels.
	const xcb_setup_t* setup = xcb_get_setup (connection);
	const uint8_t first = setup->min_keycode;
	// With codes 8 to 255 this asks for 248 keys.
	const uint8_t count = static_cast<uint8_t> (setup->max_keycode - setup->min_keycode + 1);
	Reply<xcb_get_keyboard_mapping_reply_t> map (
	    xcb_get_keyboard_mapping_reply (connection, xcb_get_keyboard_mapping (connection, first, count), nullptr));
	if (!map)
		return 0;
	const int per = map->keysyms_per_keycode;
	const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms (map.p);
	// Looks for the highest key code whose symbols are all NoSymbol and puts the keysym on its
	// first two levels, so it needs no Shift. The cache is then rebuilt from the server at once.
	for (int k = count - 1; k >= 0; --k)
	{
		bool blank = true;
		for (int c = 0; c < per && blank; ++c)
			blank = syms[k * per + c] == XCB_NO_SYMBOL;
		if (!blank)
			continue;
		std::vector<xcb_keysym_t> row (static_cast<size_t> (per), XCB_NO_SYMBOL);
		row[0] = keysym;
		if (per > 1)
			row[1] = keysym;
		const auto code = static_cast<uint8_t> (first + k);
		xcb_change_keyboard_mapping (connection, 1, code, static_cast<uint8_t> (per), row.data ());
		roundTrip ();
		xcb_key_symbols_free (keySymbols);
		keySymbols = xcb_key_symbols_alloc (connection);
		return code;
	}
	// No spare key: the keysym cannot be typed.
	return 0;
}

bool X11Host::pressKey (uint32_t keysym)
{
	bool shifted = false;
	const uint8_t code = keycodeFor (keysym, shifted);
	// No Shift is added, even for a keysym on a shifted level.
	return code && fakeInput (XCB_KEY_PRESS, code);
}

bool X11Host::releaseKey (uint32_t keysym)
{
	bool shifted = false;
	const uint8_t code = keycodeFor (keysym, shifted);
	return code && fakeInput (XCB_KEY_RELEASE, code);
}

bool X11Host::tapKey (uint32_t keysym)
{
	bool shifted = false;
	const uint8_t code = keycodeFor (keysym, shifted);
	if (!code)
		return false;
	bool shiftCode = false;
	// Shift's own code is needed first; without it nothing is pressed.
	const uint8_t shift = shifted ? keycodeFor (Keysym::kShiftL, shiftCode) : 0;
	if (shifted && !shift)
		return false;
	bool ok = true;
	if (shift)
		ok = fakeInput (XCB_KEY_PRESS, shift);
	ok = ok && fakeInput (XCB_KEY_PRESS, code) && fakeInput (XCB_KEY_RELEASE, code);
	if (shift)
		ok = fakeInput (XCB_KEY_RELEASE, shift) && ok;
	return ok;
}

bool X11Host::typeText (const std::string& text)
{
	// Stops at the first character that cannot be typed, with the earlier ones already typed. "é"
	// (U+00E9) becomes keysym 0xe9, and "€" (U+20AC) becomes 0x010020ac.
	for (uint32_t cp : codePoints (text))
		if (!tapKey (Keysym::unicode (cp)))
			return false;
	return true;
}

void X11Host::settle (uint32_t quietMs, uint32_t maxMs)
{
	roundTrip ();
	const auto end = PollRunLoop::Clock::now () + std::chrono::milliseconds (maxMs);
	while (PollRunLoop::Clock::now () < end)
	{
		// Each round runs, or sleeps, for quietMs and drains; it ends when a round saw no new
		// event callbacks or maxMs has passed. With the loop on its own thread the counter moves
		// from that thread.
		const uint64_t before = loop.statistics ().eventCallbacks;
		if (loop.runsOnItsOwnThread ())
			std::this_thread::sleep_for (std::chrono::milliseconds (quietMs));
		else
			loop.runFor (quietMs);
		drainEvents ();
		if (loop.statistics ().eventCallbacks == before)
			break;
	}
	drainEvents ();
}

Screenshot X11Host::screenshot (uint32_t id)
{
	std::lock_guard<std::recursive_mutex> lock (mutex);
	Screenshot shot;
	const Geometry g = geometry (id);
	if (!g.valid || !g.mapped || g.width <= 0 || g.height <= 0)
		return shot;
	const xcb_window_t w = id ? id : window;
	Reply<xcb_get_image_reply_t> image (xcb_get_image_reply (
	    connection,
	    xcb_get_image (connection, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<uint16_t> (g.width),
	                   static_cast<uint16_t> (g.height), ~0u),
	    nullptr));
	if (!image)
		return shot;
	// Only the layout every 24-bit TrueColor server on a little-endian machine uses: 32 bits
	// per pixel, least significant byte first, red in bits 16-23.
	const xcb_setup_t* setup = xcb_get_setup (connection);
	int bitsPerPixel = 0, pad = 32;
	// The pixmap format that matches the image's depth gives its bits per pixel and scanline pad.
	for (auto f = xcb_setup_pixmap_formats_iterator (setup); f.rem; xcb_format_next (&f))
		if (f.data->depth == image->depth)
		{
			bitsPerPixel = f.data->bits_per_pixel;
			pad = f.data->scanline_pad;
		}
	if (bitsPerPixel != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || image->depth < 24)
		return shot;
	// Each row is width × 32 bits rounded up to whole pads, in bytes: width 3 with pad 32 gives 96
	// bits, 12 bytes.
	const size_t stride = ((static_cast<size_t> (g.width) * 32 + pad - 1) / pad) * pad / 8;
	const uint8_t* data = xcb_get_image_data (image.p);
	// The reply must hold every row the stride implies before any is read.
	if (static_cast<size_t> (xcb_get_image_data_length (image.p)) < stride * static_cast<size_t> (g.height))
		return shot;
	shot.width = g.width;
	shot.height = g.height;
	shot.pixels.resize (static_cast<size_t> (g.width) * static_cast<size_t> (g.height));
	for (int32_t y = 0; y < g.height; ++y)
	{
		const auto* row = reinterpret_cast<const uint32_t*> (data + static_cast<size_t> (y) * stride);
		for (int32_t x = 0; x < g.width; ++x)
			shot.pixels[static_cast<size_t> (y) * g.width + x] = row[x] & 0xffffff;
	}
	return shot;
}

} // namespace Tamso::Host
