// The editor's texts as they are laid out: every about line stands on one line inside the panel
// in both languages, and each notice's stated width covers the text it is given for.

#include "editor/EditorLayout.h"
#include "editor/EditorTexts.h"

#include "viewkit/lib/cdrawcontext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Steinberg::Vst;

double textWidth (const std::string& text)
{
	return VSTGUI::CDrawContext::measureString (VSTGUI::kNormalFont, text.c_str ()).x;
}

TEST (EditorTexts, AboutLinesStandInsideThePanelInBothLanguages)
{
	// The right margin mirrors the left one.
	const double available = EditorLayout::kWidth - 2 * EditorLayout::kAboutTextX;
	for (int language : {English, Japanese})
	{
		SCOPED_TRACE (language);
		const std::string lines[] = {
			AboutVersionLine,
			AboutRightsLine,
			AboutTrademarkLine,
			std::string (AboutFftOpening) + AboutFftEnding[language],
			AboutSleefLine[language],
			std::string (AboutNotices[language][0].firstHalf) + AboutNotices[language][0].secondHalf,
			std::string (AboutNotices[language][1].firstHalf) + AboutNotices[language][1].secondHalf,
		};
		for (const std::string& line : lines)
			EXPECT_LE (textWidth (line), available) << line;
	}
}

TEST (EditorTexts, NoticeWidthsCoverTheirTextAndAskForOneLine)
{
	for (int language : {English, Japanese})
		for (const AboutNotice& notice : AboutNotices[language])
		{
			const std::string text = std::string (notice.firstHalf) + notice.secondHalf;
			EXPECT_GE (notice.width, textWidth (text)) << text;
			EXPECT_LE (notice.width, 520) << text;
		}
}

} // namespace
