// Text fields edited in the frame: a click focuses and selects everything, typing replaces it,
// Return or a click elsewhere commits as one gesture through the string-to-value function,
// Escape reverts, editing works on UTF-8 characters within a bounded length, and closing the
// frame while a field is focused sends nothing.

#include "ViewKitTestSupport.h"

#include "viewkit/lib/controls/cknob.h"
#include "viewkit/lib/controls/ctextedit.h"

#include <limits>

namespace vktest {
namespace {

/** The percentage reading of the value fields: a plain 0..100 value turned into 0..1. */
bool percentToNormalized (UTF8StringPtr text, float& result, CTextEdit*)
{
	// If parsing fails, v is reset to 0, so unreadable text reads as 0. The result is clamped to
	// 0..1: "150" → 1, "50" → 0.5, "-3" → 0. The function always returns true, so it never refuses
	// a text.
	float v = 0;
	if (!CTextEdit::parseLeadingNumber (text, v))
		v = 0;
	result = v >= 100 ? 1.f : (v > 0 ? v * 0.01f : 0.f);
	return true;
}

bool validUtf8 (const std::string& s)
{
	for (size_t i = 0; i < s.size ();)
	{
		const unsigned char c = static_cast<unsigned char> (s[i]);
		// The byte count comes from the lead byte: below 0x80 → 1; top bits 110 → 2; 1110 → 3;
		// 11110 → 4. Anything else, including a stray continuation byte, gives 0 and fails.
		const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
		if (n == 0 || i + n > s.size ())
			return false;
		// Each following byte of the character must have the form 10xxxxxx, and the check above
		// keeps the character from running past the end of the string.
		for (size_t k = 1; k < n; ++k)
			if ((static_cast<unsigned char> (s[i + k]) & 0xC0) != 0x80)
				return false;
		i += n;
	}
	return true;
}

size_t characters (const std::string& s)
{
	size_t n = 0;
	// Counts every byte that is not a continuation byte, which is one per character; "日本語" is 9
	// bytes and counts as 3.
	for (char c : s)
		n += (static_cast<unsigned char> (c) & 0xC0) != 0x80;
	return n;
}

class TextEditTest : public FrameTest
{
protected:
	void SetUp () override
	{
		FrameTest::SetUp ();
		field = add (new CTextEdit (CRect (119, 145, 169, 165), &listener, 14, "42.00"));
		field->setStringToValueFunction (percentToNormalized);
		// The value is set to agree with the text "42.00" under the percentage reading, so the
		// revert tests can check both.
		field->setValue (0.42f);
	}

	// (144, 155) is the centre of the field at 119..169 × 145..165.
	void focusField () { click (144, 155); }

	CTextEdit* field {nullptr};
};

TEST_F (TextEditTest, ClickFocusesAndSelectsAll)
{
	focusField ();
	EXPECT_TRUE (field->isEditingText ());
	EXPECT_EQ (frame->getFocusView (), field);
	EXPECT_TRUE (screen ().hasKeyboardFocus ()) << "keys must come to the frame while a field is edited";
	EXPECT_EQ (field->getEditText (), "42.00");
	EXPECT_EQ (log, EventLog {}) << "focusing is no edit";
	// Typing replaces the selection.
	screen ().type ("7");
	EXPECT_EQ (field->getEditText (), "7");
	EXPECT_EQ (log, EventLog {});
}

struct CommitCase
{
	const char* typed;
	float expected;
	const char* logged;
};

class TextEditCommit : public TextEditTest, public ::testing::WithParamInterface<CommitCase>
{
};

TEST_P (TextEditCommit, ReturnCommitsAsOneGesture)
{
	const CommitCase& c = GetParam ();
	focusField ();
	screen ().type (c.typed);
	key (VKEY_RETURN);
	EXPECT_FALSE (field->isEditingText ());
	EXPECT_EQ (frame->getFocusView (), nullptr);
	EXPECT_FALSE (screen ().hasKeyboardFocus ());
	EXPECT_EQ (field->getText (), c.typed);
	EXPECT_FLOAT_EQ (field->getValue (), c.expected);
	EXPECT_EQ (log, (EventLog {"begin 14", std::string ("changed 14 ") + c.logged, "end 14"}));
	// Exactly one change per commit: the value is not sent again while typing or when focus
	// leaves.
	EXPECT_EQ (listener.changes, 1);
}

// "0.5" giving 0.005 shows the text is read as a percentage. "12,5" giving 0.12 shows the
// leading-number parse stops at the comma, leaving 12.
INSTANTIATE_TEST_SUITE_P (Texts, TextEditCommit,
                          ::testing::Values (CommitCase {"150", 1.f, "1"}, CommitCase {"50", 0.5f, "0.5"},
                                             CommitCase {"-3", 0.f, "0"}, CommitCase {"abc", 0.f, "0"},
                                             CommitCase {"0.5", 0.005f, "0.005"},
                                             CommitCase {"12,5", 0.12f, "0.12"}),
                          [] (const auto& info) { return "Typed" + std::to_string (info.index); });

TEST_F (TextEditTest, EscapeRevertsWithoutAnEdit)
{
	focusField ();
	screen ().type ("77");
	key (VKEY_ESCAPE);
	EXPECT_FALSE (field->isEditingText ());
	EXPECT_EQ (field->getText (), "42.00");
	EXPECT_FLOAT_EQ (field->getValue (), 0.42f);
	EXPECT_EQ (log, EventLog {});
	// The next edit starts from the kept text.
	focusField ();
	EXPECT_EQ (field->getEditText (), "42.00");
}

TEST_F (TextEditTest, AClickElsewhereCommitsBeforeThatClickActs)
{
	auto* knob = add (new CKnob (CRect (300, 50, 400, 150), &listener, 5, nullptr, nullptr));
	editor.knobMode = kCircularMode;
	focusField ();
	screen ().type ("50");
	// (350, 60) lies near the top centre of the knob at 300..400 × 50..150, which circular mode
	// reads as 0.5. The log proves the field's gesture ends before the knob's begins.
	click (350, 60); // the top of the knob
	EXPECT_FALSE (field->isEditingText ());
	EXPECT_FLOAT_EQ (field->getValue (), 0.5f);
	EXPECT_NEAR (knob->getValue (), 0.5f, 1e-3);
	EXPECT_EQ (log, (EventLog {"begin 14", "changed 14 0.5", "end 14", "begin 5", "changed 5 0.5", "end 5"}));

	// A click on empty frame space commits as well.
	log.clear ();
	focusField ();
	screen ().type ("20");
	// (10, 300) lies outside both the field and the knob.
	click (10, 300);
	EXPECT_EQ (log, (EventLog {"begin 14", "changed 14 0.2", "end 14"}));
}

// A text the string-to-value function refuses is no commit: no gesture and no change, and the
// field shows its text from before, whether Return or a click elsewhere ends the edit.
TEST_F (TextEditTest, ARefusedTextChangesNothing)
{
	field->setStringToValueFunction ([] (UTF8StringPtr, float& result, CTextEdit*) {
		// The test then expects 0.42, so the field must discard whatever a refusing function wrote
		// into result.
		result = 0.99f; // a refusing function must not change the value by writing into it
		return false;
	});
	// The log is not cleared between the two passes, so the empty log checks cover both endings
	// together.
	for (bool byReturn : {true, false})
	{
		SCOPED_TRACE (byReturn ? "Return" : "click elsewhere");
		focusField ();
		screen ().type ("77");
		if (byReturn)
			key (VKEY_RETURN);
		else
			click (10, 300);
		EXPECT_FALSE (field->isEditingText ());
		EXPECT_EQ (frame->getFocusView (), nullptr);
		EXPECT_EQ (field->getText (), "42.00");
		EXPECT_FLOAT_EQ (field->getValue (), 0.42f);
		EXPECT_EQ (log, EventLog {});
		EXPECT_EQ (listener.changes, 0);
	}
}

// The whole-text number of the value fields, against the leading number.
TEST (TextEditNumbers, WholeTextNumbers)
{
	const float inf = std::numeric_limits<float>::infinity ();
	const struct
	{
		const char* text;
		bool whole;
		float value;
	} cases[] = {
		{"50", true, 50.f},      {" 50\t", true, 50.f}, {"+50", true, 50.f},   {"-3", true, -3.f},
		{".5", true, .5f},       {"5.", true, 5.f},     {"1e3", true, 1000.f}, {"-0", true, -0.f},
		{"1e99", true, inf},     {"-1e99", true, -inf}, {"1e-50", true, 0.f},  {"1e-400", true, 0.f},
		{"1e400", true, inf},    {"abc", false, 0},     {"5O", false, 0},      {"--50", false, 0},
		{"+-5", false, 0},       {"12.5 %", false, 0},  {"50,5", false, 0},    {"5 0", false, 0},
		{"1e", false, 0},        {"0x10", false, 0},    {"inf", false, 0},     {"nan", false, 0},
		{"-nan", false, 0},      {".", false, 0},       {"-", false, 0},       {"", false, 0},
		{"   ", false, 0},       {"\xef\xbc\x97\xef\xbc\x95", false, 0},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (std::string ("\"") + c.text + "\"");
		// v starts at 123 so that any write made on a refused text shows up.
		float v = 123.f;
		EXPECT_EQ (CTextEdit::parseNumber (c.text, v), c.whole);
		EXPECT_EQ (v, c.whole ? c.value : 123.f) << "a refused text leaves the result alone";
	}
	float v = 0;
	EXPECT_FALSE (CTextEdit::parseNumber (nullptr, v));
}

TEST_F (TextEditTest, AClickInsideTheFocusedFieldPlacesTheCaret)
{
	// Directly in the frame and inside a container that is not at the frame's origin.
	auto* container = add (new CViewContainer (CRect (200, 200, 400, 260)));
	// The container sits at (200, 200), so this field spans 220..320 × 210..230 in frame units.
	auto* nested = new CTextEdit (CRect (20, 10, 120, 30), &listener, 15, "12345");
	container->addView (nested);
	struct Row
	{
		CTextEdit* field;
		CPoint leftEdge; // frame units, just inside the field's left end
	};
	field->setText ("12345");
	// The top-level field's left edge is at 119, so 121 is just inside it; for the nested field,
	// 221 is just inside 220.
	const Row rows[] = {{field, {121, 155}}, {nested, {221, 220}}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (row.field->getTag ());
		log.clear ();
		const CPoint centre = CPoint (row.leftEdge.x + 20, row.leftEdge.y);
		// The first click focuses the field and selects all of it. The second, at the left edge,
		// must clear the selection and put the caret at 0, so "9" is inserted rather than
		// replacing the text.
		click (centre.x, centre.y);
		ASSERT_TRUE (row.field->isEditingText ());
		click (row.leftEdge.x, row.leftEdge.y);
		EXPECT_TRUE (row.field->isEditingText ()) << "a click into the field being edited keeps editing";
		EXPECT_EQ (row.field->getCaret (), 0u);
		screen ().type ("9");
		EXPECT_EQ (row.field->getEditText (), "912345") << "the click ended the selection and moved the caret";
		EXPECT_EQ (log, EventLog {});
		key (VKEY_RETURN);
		EXPECT_EQ (row.field->getText (), "912345");
	}
}

TEST_F (TextEditTest, AClickOutsideANestedFocusedFieldCommits)
{
	auto* container = add (new CViewContainer (CRect (200, 200, 400, 260)));
	auto* nested = new CTextEdit (CRect (20, 10, 120, 30), &listener, 15, "1");
	nested->setStringToValueFunction (percentToNormalized);
	container->addView (nested);
	click (250, 220);
	ASSERT_TRUE (nested->isEditingText ());
	screen ().type ("30");
	// Where the field would lie if its rectangle were read in frame coordinates.
	click (50, 20);
	EXPECT_FALSE (nested->isEditingText ());
	EXPECT_EQ (log, (EventLog {"begin 15", "changed 15 0.3", "end 15"}));
}

struct KeyCase
{
	const char* name;
	std::vector<VstKeyCode> keys;
	const char* buffer;
	// Measured in bytes: after "日本" the caret is at 6, because each of those characters takes 3
	// bytes.
	size_t caret; // bytes
};

void PrintTo (const KeyCase& c, std::ostream* os) { *os << c.name; }

// virt fills only the virtual-key slot and chr only the character slot, so each key case is either
// navigation or typed text.
VstKeyCode virt (uint8_t v) { return VstKeyCode {0, v, 0}; }
VstKeyCode chr (int32_t c) { return VstKeyCode {c, 0, 0}; }

class TextEditKeys : public TextEditTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P (TextEditKeys, EditByCharacters)
{
	const KeyCase& c = GetParam ();
	// Three 3-byte characters; focusing selects all of them, so the first key acts on the whole
	// selection.
	field->setText ("日本語");
	focusField ();
	for (VstKeyCode k : c.keys)
	{
		screen ().keyDown (k);
		ASSERT_TRUE (validUtf8 (field->getEditText ())) << field->getEditText ();
		// Checked after every key, so a bad intermediate state fails at the key that caused it.
		ASSERT_LE (field->getCaret (), field->getEditText ().size ());
	}
	EXPECT_EQ (field->getEditText (), c.buffer);
	EXPECT_EQ (field->getCaret (), c.caret);
	key (VKEY_RETURN);
	EXPECT_EQ (field->getText (), c.buffer);
}

// Some traces: Left collapses the selection to 0, Right moves to 3, Backspace removes 日. End,
// Left, 'x', é gives 6 + 1 + 2 = 9. In the emoji case, End puts the caret at 9 and the 4-byte
// insert at 13; Left goes back to 9 and Backspace removes 語, leaving the caret at 6.
INSTANTIATE_TEST_SUITE_P (
    Utf8, TextEditKeys,
    ::testing::Values (KeyCase {"BackspaceClearsTheSelection", {virt (VKEY_BACK)}, "", 0},
                       KeyCase {"DeleteClearsTheSelection", {virt (VKEY_DELETE)}, "", 0},
                       KeyCase {"RightThenBackspace", {virt (VKEY_RIGHT), virt (VKEY_BACK)}, "日本", 6},
                       KeyCase {"LeftLeftDelete", {virt (VKEY_END), virt (VKEY_LEFT), virt (VKEY_LEFT), virt (VKEY_DELETE)}, "日語", 3},
                       KeyCase {"HomeDelete", {virt (VKEY_HOME), virt (VKEY_DELETE)}, "本語", 0},
                       KeyCase {"LeftGoesToTheStart", {virt (VKEY_LEFT), virt (VKEY_RIGHT), virt (VKEY_BACK)}, "本語", 0},
                       KeyCase {"InsertInTheMiddle", {virt (VKEY_END), virt (VKEY_LEFT), chr ('x'), chr (0xE9)}, "日本xé語", 9},
                       KeyCase {"BackspaceAtTheStart", {virt (VKEY_HOME), virt (VKEY_BACK), virt (VKEY_LEFT)}, "日本語", 0},
                       KeyCase {"DeleteAtTheEnd", {virt (VKEY_END), virt (VKEY_DELETE), virt (VKEY_RIGHT)}, "日本語", 9},
                       KeyCase {"FourByteCharacter", {virt (VKEY_END), chr (0x1F600), virt (VKEY_LEFT), virt (VKEY_BACK)}, "日本\xF0\x9F\x98\x80", 6},
                       KeyCase {"ControlCharactersAndSurrogatesAreIgnored",
                                {virt (VKEY_END), chr (0x01), chr (0x7F), chr (0xD800), chr (0x110000), chr ('\t')},
                                "日本語",
                                9},
                       KeyCase {"SpaceKey", {virt (VKEY_END), virt (VKEY_SPACE), chr ('!')}, "日本語 !", 11}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (TextEditTest, LengthIsBoundedInCharacters)
{
	focusField ();
	screen ().type (std::string (100, 'x'));
	// Typing 100 characters leaves kMaxLength of them. Home then Delete frees one slot, so of the
	// ten wide characters only the first fits, at the start. This shows the bound is counted in
	// characters, not bytes.
	EXPECT_EQ (characters (field->getEditText ()), CTextEdit::kMaxLength);
	key (VKEY_HOME);
	key (VKEY_DELETE);
	std::string wide;
	for (int i = 0; i < 10; ++i)
		wide += "語";
	screen ().type (wide);
	EXPECT_EQ (characters (field->getEditText ()), CTextEdit::kMaxLength);
	EXPECT_TRUE (validUtf8 (field->getEditText ()));
	EXPECT_EQ (field->getEditText ().substr (0, 3), "語");
	key (VKEY_RETURN);
	EXPECT_EQ (characters (field->getText ()), CTextEdit::kMaxLength);
}

TEST_F (TextEditTest, KeysWithControlOrCommandAreNotTyped)
{
	focusField ();
	// Characters typed with Control or Command are dropped and leave the selection untouched. With
	// Shift alone, the character is typed and replaces the selection.
	key (0, 'a', MODIFIER_CONTROL);
	key (0, 'v', MODIFIER_COMMAND);
	EXPECT_EQ (field->getEditText (), "42.00");
	key (0, 'A', MODIFIER_SHIFT);
	EXPECT_EQ (field->getEditText (), "A");
}

TEST_F (TextEditTest, ClosingTheFrameWhileEditingSendsNothing)
{
	focusField ();
	screen ().type ("50");
	closeFrame ();
	EXPECT_EQ (log, EventLog {});
	// The listener's counters must be zero too, not only the log, so no begin slipped out without
	// being logged.
	EXPECT_EQ (listener.begins, 0);
	EXPECT_EQ (listener.changes, 0);
}

TEST_F (TextEditTest, ClosingTheFrameOwnedElsewhereWhileEditingSendsNothing)
{
	// The field outlives the frame (someone else holds it): it still sends nothing, and it
	// forgets its edit.
	field->remember ();
	// remember keeps the field alive past closeFrame; the forget at the end releases that extra
	// reference.
	focusField ();
	screen ().type ("50");
	closeFrame ();
	EXPECT_EQ (log, EventLog {});
	EXPECT_FALSE (field->isEditingText ());
	EXPECT_EQ (field->getText (), "42.00");
	field->forget ();
}

TEST_F (TextEditTest, EditingIsDrawnAndLeavesNoTrace)
{
	// The selection, caret and text are drawn while editing; after Escape the field looks as it
	// did before.
	field->setBackColor (kBlackCColor);
	field->setFontColor (CColor (240, 240, 240, 255));
	frame->idle ();
	// The field's rectangle inset by one unit on each side, which keeps its frame line out of the
	// count.
	const CRect area (120, 146, 168, 164);
	auto lit = [] (const Rgb& c) { return brightness (c) > 100; };
	const int before = countPixels (screen (), area, lit);
	EXPECT_GT (before, 10) << "the text is drawn";
	focusField ();
	// Selection pixels are picked out as bluish, with high blue and low red, unlike the white text
	// on black.
	const int selected = countPixels (screen (), area, [] (const Rgb& c) { return c.b > 140 && c.r < 100; });
	EXPECT_GT (selected, 50) << "the selection is drawn";
	key (VKEY_ESCAPE);
	// After Escape the lit count must equal the count before editing, so no caret or selection
	// pixels are left behind.
	EXPECT_EQ (countPixels (screen (), area, lit), before);
}

} // namespace
} // namespace vktest
