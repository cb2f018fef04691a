/*
 * Builds the right-click settings menu and pops it up. The constructor fills a popup main menu
 * with the preset submenu, seven check-style setting submenus and two plain items, all titled in
 * English. setLanguage later retitles the top entries and the two settings that have Japanese item
 * labels. A choice reaches the listener set on the main menu, which reads the chosen submenu and
 * item index back from it.
 */
#include "editor/CMenu.h"

#include "editor/EditorTexts.h"
#include "plugin/ValueLists.h"

#include "viewkit/lib/cframe.h"

namespace VSTGUI {

using namespace Steinberg::Vst;

namespace {

/** The items of the settings submenu of id 43 + i. */
void addSettingItems (COptionMenu& menu, int32_t i)
{
	// Adds the list's items in order, so entry k stands for plain value k, as the editor reads it
	// back.
	auto addList = [&menu] (const ValueList& list) {
		for (int32_t k = 0; k < list.count; ++k)
			menu.addEntry (list.items[k]);
	};
	// i counts from the language setting: i = 2 selects kParamLanguage + 2.
	switch (kParamLanguage + i)
	{
		case kParamLanguage:
			for (const char* item : LanguageMenuItems)
				menu.addEntry (item);
			break;
		case kParamZoom: addList (ZoomList); break;
		case kParamKnobMode: addList (KnobModeList); break;
		case kParamSrcPhase: addList (SrcPhaseList); break;
		// Any id not named above gets Off and On as entries 0 and 1.
		default: // the on/off settings
			for (const char* item : OffOnMenuItems)
				menu.addEntry (item);
			break;
	}
}

} // namespace

CMenu::CMenu (const CRect& size, IControlListener* listener) : CView (size)
{
	mainMenu = makeOwned<COptionMenu> ();
	presetMenu = makeOwned<COptionMenu> ();
	for (auto& m : settingMenus)
		m = makeOwned<COptionMenu> ();

	mainMenu->setListener (listener);
	mainMenu->setStyle (kPopupStyle);
	for (auto& m : settingMenus)
		m->setStyle (kCheckStyle);

	// Preset 0 is left out, so entry k is factory preset k + 1.
	for (int32_t n = 1; n < kNumFactoryPresets; ++n)
		presetMenu->addEntry (FactoryPresetNames[n]);
	// Entries go presets, seven settings, Reset, About, so the indices match MenuTitles,
	// kResetIndex and kAboutIndex.
	mainMenu->addEntry (presetMenu, MenuTitles[0][English]);
	for (int32_t i = 0; i < kNumSettingMenus; ++i)
	{
		addSettingItems (*settingMenus[i], i);
		mainMenu->addEntry (settingMenus[i], MenuTitles[1 + i][English]);
	}
	mainMenu->addEntry (MenuTitles[kResetIndex][English]);
	mainMenu->addEntry (MenuTitles[kAboutIndex][English]);
	setTransparency (true);
}

CMenu::~CMenu ()
{
	// The main menu goes first: its items hold the submenus.
	mainMenu = nullptr;
	presetMenu = nullptr;
	for (int32_t i = kNumSettingMenus - 1; i >= 0; --i)
		settingMenus[i] = nullptr;
}

void CMenu::setLanguage (int32_t language)
{
	// Any other value returns before anything is retitled.
	if (language != English && language != Japanese)
		return;
	for (int32_t i = 0; i < kNumMenuTitles; ++i)
		if (CMenuItem* item = mainMenu->getEntry (i))
			item->setTitle (MenuTitles[i][language]);
	// A submenu's slot is its id minus kParamLanguage.
	COptionMenu& knobMode = *settingMenus[kParamKnobMode - kParamLanguage];
	COptionMenu& srcPhase = *settingMenus[kParamSrcPhase - kParamLanguage];
	// Only these two settings have Japanese item labels; the other submenus keep their items.
	for (int32_t k = 0; k < 2; ++k)
	{
		if (CMenuItem* item = knobMode.getEntry (k))
			item->setTitle (language == Japanese ? KnobModeItemsJapanese[k] : KnobModeList.items[k]);
		if (CMenuItem* item = srcPhase.getEntry (k))
			item->setTitle (language == Japanese ? SrcPhaseItemsJapanese[k] : SrcPhaseList.items[k]);
	}
}

CMouseEventResult CMenu::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	// The right button alone (modifier keys allowed) opens the menu where the pointer is.
	if ((buttons & (kLButton | kMButton | kRButton | kButton4 | kButton5)) != kRButton)
		return kMouseEventNotImplemented;
	CPoint at (where);
	// The popup takes a frame position, so the view-local point is converted first.
	localToFrame (at);
	mainMenu->popup (getFrame (), at);
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VSTGUI
