#pragma once
// The editor's texts in English and Japanese (UTF-8): settings-menu titles and item labels, the
// menu tooltip and the control tooltips. The controller titles the menu settings (ids 43..49)
// with the English menu titles. Constant; read by index and language index.

#include <cstdint>

namespace Steinberg {
namespace Vst {

enum Language : int32_t
{
	English = 0,
	Japanese = 1,
};

/** {English, Japanese}; the text shown is the element at the language index. */
struct BilingualText
{
	const char* text[2];
	const char* operator[] (int32_t language) const { return text[language == Japanese ? 1 : 0]; }
};

constexpr int32_t kNumMenuTitles = 10;
constexpr int32_t kNumTooltipTexts = 4;
constexpr int32_t kNumControlTooltips = 11;

/** Top-level entries of the settings menu, in menu order; entries 1..7 title ids 43..49. */
extern const BilingualText MenuTitles[kNumMenuTitles];

extern const char* const LanguageMenuItems[2];     // "English", "日本語" in both languages
extern const char* const OffOnMenuItems[2];        // "Off", "On"
extern const char* const KnobModeItemsJapanese[2]; // Japanese labels of KnobModeList
extern const char* const SrcPhaseItemsJapanese[2]; // Japanese labels of SrcPhaseList

extern const BilingualText MenuTooltipPrefix; // "Right-click"
extern const BilingualText MenuTooltipText;   // "Opens the menu"

/** Tooltips of the "Bypass" button, the input-source menu, the "Mono" label and the
    "Gate Threshold" slider, in that order. */
extern const BilingualText TooltipTexts[kNumTooltipTexts];

/** Tooltips of the effect-type, processing-mode, start and end menus, the "Control" knob, the
    key, scale and tracking menus, the "Attack Sens" and "Mix" knobs and the custom menus. */
extern const BilingualText ControlTooltips[kNumControlTooltips];

/** Appended to the status picture's tooltip for each clear bit of the processor's status word
    (bits 0..2; only bit 0, the supported sample rate, has a text). */
extern const BilingualText StatusMessages[3];

/** The about panel's lines: version, the maker's rights notice and the trademark notice (the
    same in both languages), the credits of the two libraries the signal chain uses, and two
    notices, each given as two halves with the width (editor units) the joined text needs. */
extern const char* const AboutVersionLine;
extern const char* const AboutRightsLine;
extern const char* const AboutTrademarkLine;
extern const char* const AboutFftOpening;
extern const BilingualText AboutFftEnding;
extern const BilingualText AboutSleefLine;

struct AboutNotice
{
	const char* firstHalf;
	const char* secondHalf;
	int32_t width;
};
/** [language][notice] */
extern const AboutNotice AboutNotices[2][2];

/** The editor's language index from the controller's normalized value of id 43. */
inline int32_t languageIndex (double normalizedLanguage)
{
	return normalizedLanguage >= 1.0 ? Japanese : English;
}

} // namespace Vst
} // namespace Steinberg
