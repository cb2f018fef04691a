#pragma once
// CMenuItem: one entry of an option menu: a title, flags, and optionally a submenu, which the
// item keeps alive (it holds a reference) for as long as the item exists.

#include "viewkit/lib/vstguibase.h"

#include <string>

namespace VSTGUI {

class COptionMenu;

class CMenuItem : public CBaseObject
{
public:
	enum Flags : int32_t
	{
		kNoFlags = 0,
		kDisabled = 1 << 0,
		kTitle = 1 << 1,
		kChecked = 1 << 2,
		kSeparator = 1 << 3,
	};

	CMenuItem (UTF8StringPtr title, UTF8StringPtr keycode = nullptr, int32_t keyModifiers = 0, CBitmap* icon = nullptr,
	           int32_t flags = kNoFlags);
	CMenuItem (UTF8StringPtr title, COptionMenu* submenu, CBitmap* icon = nullptr);
	~CMenuItem () override;

	void setTitle (UTF8StringPtr title);
	const std::string& getTitle () const { return title; }
	void setSubmenu (COptionMenu* submenu);
	COptionMenu* getSubmenu () const { return submenu; }
	void setEnabled (bool state) { flags = state ? flags & ~kDisabled : flags | kDisabled; }
	bool isEnabled () const { return !(flags & kDisabled); }
	void setChecked (bool state) { flags = state ? flags | kChecked : flags & ~kChecked; }
	bool isChecked () const { return (flags & kChecked) != 0; }
	bool isSeparator () const { return (flags & kSeparator) != 0; }
	bool isTitle () const { return (flags & kTitle) != 0; }
	int32_t getFlags () const { return flags; }

private:
	std::string title;
	COptionMenu* submenu {nullptr};
	int32_t flags;
};

} // namespace VSTGUI
