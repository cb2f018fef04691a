/*
 * Defines the editor's text tables declared in the header. Each BilingualText holds English then
 * Japanese, and the editor picks an element by language index. Array order is the contract: the
 * menu, the tooltips and the about panel read these by position, so entries may be reworded but
 * not reordered without changing their readers.
 */
#include "editor/EditorTexts.h"

namespace Steinberg {
namespace Vst {

// Entry 0 titles the preset submenu, 1..7 the setting submenus in id order, 8 Reset and 9 About;
// CMenu::setLanguage titles main-menu entry i with element i.
const BilingualText MenuTitles[kNumMenuTitles] = {
	{"Factory Presets", "ファクトリープリセット"},
	{"Language", "言語"},
	{"Shows Tooltips", "ツールチップを表示"},
	{"Zoom", "拡大"},
	{"Knob Mode", "ノブ操作モード"},
	{"SRC Phase", "SRCの位相"},
	{"Latency Notification", "レイテンシーを通知"},
	{"Cyclic Clear Caches (during no input)", "定期的なキャッシュ消去 (無入力時)"},
	{"Reset", "リセット"},
	{"About", "このプラグインについて"},
};

// A newline in a text starts a new line in the tooltip.
const BilingualText TooltipTexts[kNumTooltipTexts] = {
	{"Turns signal processing on/off.",
	 "信号処理をオン／オフします。"},
	{"Selects input source.\n- Left: Left channel input\n- Right: Right channel input\n- Ave L+R: Average of Left/Right\n- Sum L+R: Sum of Left/Right",
	 "インプットソースを選択します。\n- Left: 左チャンネルの入力\n- Right: 右チャンネルの入力\n- Ave L+R: Left/Right の平均\n- Sum L+R: Left/Right の合計"},
	{"Selects input source (Stereo tracks only).",
	 "インプットソースを選択します (ステレオトラックのみ)。"},
	{"Adjusts the threshold of noise gate.\nAdjusts for a natural-sounding decay.",
	 "ノイズゲートのしきい値を調節します。\n出力の減衰が自然に聞こえるように調節してください。"},
};

// Eleven entries in the order the header lists; the last one serves every custom-interval menu.
const BilingualText ControlTooltips[kNumControlTooltips] = {
	{"Selects the effect type.\n- Zavoz Odurez: Shifts pitch up or down (Polyphonic).\n- Harmonizer: Generates harmonies based on a monophonic input.",
	 "エフェクトタイプを選択します。\n- Zavoz Odurez: 音程を上下に変化させます（和音対応）。\n- Harmonizer: 単音入力に対してハーモニーを生成します。"},
	{"Selects the processing mode.\n- Responsive: Prioritizes low latency and attack clarity.\n- Stable: Focuses on tracking stability. Best for low or sustained notes (Increased latency).\n- Maximum: High-performance \"Stable\" mode with more CPU usage.",
	 "動作モードを選択します。\n- Responsive: 低遅延とアタックの明瞭さを優先したモードです。\n- Stable: 音の安定性を重視したモードです。低音域や持続音に最適ですが、遅延は大きくなります。\n- Maximum: より多くの CPU パワーを使い、\"Stable\" の応答性を高めたモードです。"},
	{"Sets the pitch for the minimum \"CONTROL\" position.",
	 "\"CONTROL\" が最小の時の音程を設定します。"},
	{"Sets the pitch for the maximum \"CONTROL\" position.",
	 "\"CONTROL\" が最大の時の音程を設定します。"},
	{"Controls the pitch sweep from \"START\" to \"END\".",
	 "\"START\" から \"END\" の間で音程を操作します。"},
	{"Selects the harmony key. Parentheses indicate the relative major key (Harmonizer only).",
	 "ハーモニーのキーを選択します。カッコ内は平行調のメジャーキーです (Harmonizer のみ)。"},
	{"Selects the harmony scale (Harmonizer only).\n- Natural Minor -/+3rd: 3rd below/above in natural minor scale.\n- Harm. Minor -/+3rd: 3rd below/above in harmonic minor scale.\n- Melodic Minor -/+3rd: 3rd below/above in melodic minor scale.\n- Minor Triad -/+: Plays the previous/next chord tone of the minor triad.\n- Rel. Major Triad -/+: Plays the previous/next chord tone of the relative major triad.\n- Custom Scale: Plays the harmony based on the individual note settings (Tonic, b2nd, etc.) below.",
	 "ハーモニーのスケールを選択します (Harmonizer のみ)。\n- Natural Minor -/+3rd: 3 度下/上のナチュラルマイナースケール\n- Harm. Minor -/+3rd: 3 度下/上のハーモニックマイナースケール\n- Melodic Minor -/+3rd: 3 度下/上のメロディックマイナースケール\n- Minor Triad -/+: マイナーコードの 1 つ下/上のコードトーンを鳴らします。\n- Rel. Major Triad -/+: 平行調のメジャーコードの 1 つ下/上のコードトーンを鳴らします。\n- Custom Scale: 下で設定した音程 (Tonic, b2nd...) に基づいてハーモニーを鳴らします。"},
	{"Selects harmony tracking mode (Harmonizer only).\n- Linear: Linearly interpolates the shift amount between notes.\n- Curve: Smoothly interpolates the shift amount with an S-curve.\n- Stepped: Keeps the shift amount constant for the nearest note, jumping at the midpoint.",
	 "ハーモニーの追従モードを選択します (Harmonizer のみ)。\n- Linear: ノート間でのシフト量の変化を直線的に繋ぎます。\n- Curve: ノート間でのシフト量の変化を滑らかな S 字曲線で繋ぎます。\n- Stepped: 最も近いノートのシフト量を維持し、中間点を超えた瞬間に次の値へジャンプします。"},
	{"Adjusts attack detection sensitivity.\nLower this value if volume fluctuations (such as beating) cause unwanted artifacts.",
	 "アタック検出の感度を調節します。\nうなり等による音量の変化で意図しない異音が発生する場合は、値を下げてください。"},
	{"Adjusts the mix balance between the dry and effect signals.",
	 "ダイレクト音とエフェクト音のミックスバランスを調節します。"},
	{"Sets the shift amount for each note in \"Custom Scale\" mode (Harmonizer only).",
	 "\"Custom Scale\" モード時における、各ノートのシフト量を設定します (Harmonizer のみ)。"},
};

// The same in both languages, so each language is named in its own script whatever the current
// language.
const char* const LanguageMenuItems[2] = {"English", "日本語"};
// Entry 0 is Off and entry 1 is On, matching the toggle values 0 and 1 the editor reads back.
const char* const OffOnMenuItems[2] = {"Off", "On"};
// Element k replaces entry k of the matching English value list when the language is Japanese;
// CMenu::setLanguage swaps only these two entries.
const char* const KnobModeItemsJapanese[2] = {"Linear: 垂直", "Circular: 円形"};
const char* const SrcPhaseItemsJapanese[2] = {"Minimum Phase: 最小位相", "Linear Phase: 線形位相"};

// setTooltips joins these two texts as prefix, ": ", text.
const BilingualText MenuTooltipPrefix = {"Right-click", "右クリック"};
const BilingualText MenuTooltipText = {"Opens the menu", "メニューの表示"};

// Indexed by status bit; a clear bit appends its text. Bits 1 and 2 add nothing, so a word of 6
// yields only the first message.
const BilingualText StatusMessages[3] = {
	{"Detected invalid sampling rate.\n", "無効なサンプリングレートです。\n"},
	{"", ""},
	{"", ""},
};

// These three lines are shown unchanged in both languages.
const char* const AboutVersionLine = "version: 1.0.2.11";
const char* const AboutRightsLine = "Copyright © 2026 Brindle Moth";
const char* const AboutTrademarkLine = "VST is a trademark of Steinberg Media Technologies GmbH.";
// The opening is the same in both languages; AboutFftEnding adds the language's ending to it.
const char* const AboutFftOpening = "\"FFTW: the Fastest Fourier Transform in the West\"";
const BilingualText AboutFftEnding = {" is used to perform FFT.", " を FFT の演算で使用しています。"};
const BilingualText AboutSleefLine = {"\"SLEEF\" is used.", "\"SLEEF\" を使用しています。"};

// Indexed [language][notice]. The width is the editor-unit width the joined halves need; the
// English second halves begin with a space so the halves join directly.
const AboutNotice AboutNotices[2][2] = {
	{
		{"This plug-in is free software under the", " GNU GPL version 3 or later.", 360},
		{"It comes with no warranty;", " see the LICENSE file for details.", 320},
	},
	{
		{"本プラグインは GNU GPL バージョン 3 以降に", "基づくフリーソフトウェアです。", 440},
		{"本ソフトウェアは無保証です。", "詳しくは LICENSE ファイルをご覧ください。", 425},
	},
};

} // namespace Vst
} // namespace Steinberg
