#pragma once
// CTextEdit: a text field that is edited in the frame. A click gives it the focus and selects its
// text; typing replaces or inserts at the caret (UTF-8, by characters, at most kMaxLength
// characters); Backspace, Delete, the arrows, Home and End edit and move; Return commits, Escape
// reverts, and losing the focus commits. A commit is one gesture: beginEdit, the text turned
// into the value by the string-to-value function, valueChanged, endEdit. A text that the
// function refuses is no commit: the field keeps its text and value and sends nothing.

#include "viewkit/lib/controls/ctextlabel.h"

#include <functional>

namespace VSTGUI {

class CTextEdit : public CTextLabel
{
public:
	using StringToValueFunction = std::function<bool (UTF8StringPtr txt, float& result, CTextEdit* textEdit)>;

	static constexpr size_t kMaxLength = 64; // characters

	CTextEdit (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr text = nullptr,
	           CBitmap* background = nullptr, int32_t style = 0);

	void setStringToValueFunction (const StringToValueFunction& f) { stringToValue = f; }

	bool isEditingText () const { return editingText; }
	const std::string& getEditText () const { return buffer; }
	size_t getCaret () const { return caret; }

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	void takeFocus () override;
	void looseFocus () override;
	const char* getClassName () const override { return "CTextEdit"; }

	/** The leading decimal number of text ("12.5 %" gives 12.5), whatever the locale; false
	    when there is none. */
	static bool parseLeadingNumber (UTF8StringPtr text, float& result);
	/** The decimal number that text is as a whole, apart from white space around it ("12.5",
	    " -3 ", "1e3"), whatever the locale; false for anything else ("5O", "--50", "12.5 %",
	    "inf", ""). A number beyond the float range gives an infinity of its sign. */
	static bool parseNumber (UTF8StringPtr text, float& result);

private:
	void commit ();
	void insertCharacter (int32_t codePoint);
	size_t caretFromPoint (const CPoint& where) const;
	CRect textRect () const;

	StringToValueFunction stringToValue;
	std::string buffer;
	size_t caret {0};
	bool editingText {false};
	bool selectAll {false};
	bool revert {false};
};

} // namespace VSTGUI
