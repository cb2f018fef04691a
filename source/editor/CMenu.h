#pragma once
// CMenu: the settings menu. An invisible view over the whole editor, below the controls, that
// pops up its menu on a right click: the factory presets, the seven settings (ids 43..49) as
// submenus whose current item carries a check mark, "Reset" and "About". What a choice does is
// the editor's matter (its listener reads the chosen submenu and item from the main menu).
//
// The menus are reference counted like every other object of the view kit, so that a popup that
// is open while the editor closes, and the main menu's items that hold their submenus, never
// outlive what they point to.

#include "viewkit/lib/controls/coptionmenu.h"
#include "viewkit/lib/cview.h"

namespace VSTGUI {

class CMenu : public CView
{
public:
	static constexpr int32_t kNumSettingMenus = 7;
	/** Main-menu indices of the two plain items. */
	static constexpr int32_t kResetIndex = 8;
	static constexpr int32_t kAboutIndex = 9;

	CMenu (const CRect& size, IControlListener* listener);
	~CMenu () override;

	/** Relabels the menu in language 0 (English) or 1 (Japanese); other values change nothing. */
	void setLanguage (int32_t language);

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	const char* getClassName () const override { return "CMenu"; }

	SharedPointer<COptionMenu> mainMenu;
	SharedPointer<COptionMenu> presetMenu;
	SharedPointer<COptionMenu> settingMenus[kNumSettingMenus];
};

} // namespace VSTGUI
