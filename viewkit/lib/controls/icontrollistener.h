#pragma once
// What a control tells its listener (the editor): its value changed, a modifier click, and the
// begin and end of a gesture.

#include "viewkit/lib/cbuttonstate.h"

namespace VSTGUI {

class CControl;

class IControlListener
{
public:
	virtual ~IControlListener () = default;
	virtual void valueChanged (CControl* control) = 0;
	/** Non-zero when the listener used the click (the control then does not see it). */
	virtual int32_t controlModifierClicked (CControl* control, CButtonState button) { return 0; }
	virtual void controlBeginEdit (CControl* control) {}
	virtual void controlEndEdit (CControl* control) {}
};

} // namespace VSTGUI
