#pragma once
// RirirADUVezazo: the plug-in's editor. It places every control of the panel (EditorLayout),
// gives the controls their tooltips in the editor's language, and builds the input-source
// control, which is a menu for a stereo input bus and a "Mono" label for a mono one.

#include "editor/GUIEditor.h"
#include "plugin/ValueLists.h"

namespace VSTGUI {
class COptionMenu;
class CFrame;
struct CColor;
class CFontDesc;
} // namespace VSTGUI

namespace Steinberg {
namespace Vst {

class RirirADUVezazo : public GUIEditor
{
public:
	RirirADUVezazo (EditController* controller, int32* busFlags, int32* status);
	~RirirADUVezazo () override;

	void createControls () override;
	void setTooltips () override;
	void createBusDependentControls () override;
	void removeBusDependentControls () override;
};

/** An option menu over the items of list, at the controller's current item of tag, added to
    frame. */
VSTGUI::COptionMenu* createOptionMenu (int32 tag, int32 x, int32 y, int32 width, int32 height, const ValueList& list,
                                       VSTGUI::CFontDesc* font, const VSTGUI::CColor& fontColor,
                                       const VSTGUI::CColor& backColor, const VSTGUI::CColor& frameColor,
                                       VSTGUI::IControlListener* listener, EditController* controller,
                                       VSTGUI::CFrame* frame, VSTGUI::CView* below = nullptr);

/** The text fields' string-to-value function: a typed plain value of 0..100 as a normalized
    value (100 and above give 1, 0 and below give 0). False, and value untouched, when the text
    is not a number as a whole (spaces around it aside): the field then keeps its value. */
bool parseValueText (const char* text, float& value);

} // namespace Vst
} // namespace Steinberg
