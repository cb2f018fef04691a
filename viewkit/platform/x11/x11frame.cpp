#include "viewkit/platform/x11/x11frame.h"

namespace VSTGUI {
namespace X11 {

IPlatformFrame* createFrame (IPlatformFrameCallback* frame, const CRect& pixels, void* parent, FrameConfig* config)
{
	return nullptr;
}

} // namespace X11
} // namespace VSTGUI
