/*
 * Picks the platform frame for a PlatformType: the in-memory frame for kOffscreen, the X11 frame
 * for an embedded window ID or the default native type, and null for any other type.
 */
#include "viewkit/lib/platform/iplatformframe.h"
#include "viewkit/platform/offscreen/offscreenframe.h"
#include "viewkit/platform/x11/x11frame.h"

namespace VSTGUI {

IPlatformFrame* createPlatformFrame (IPlatformFrameCallback* frame, const CRect& pixels, void* parent,
                                     PlatformType type, IPlatformFrameConfig* config)
{
	switch (type)
	{
		case PlatformType::kOffscreen: return new OffscreenFrame (frame, pixels);
		case PlatformType::kX11EmbedWindowID:
		case PlatformType::kDefaultNative:
			// A config that is not an X11::FrameConfig becomes null here, and createFrame then
			// returns null.
			return X11::createFrame (frame, pixels, parent, dynamic_cast<X11::FrameConfig*> (config));
		default: return nullptr;
	}
}

} // namespace VSTGUI
