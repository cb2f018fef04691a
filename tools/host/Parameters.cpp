/*
 * Reads a controller's parameter list and translates between parameter titles, ids, display texts
 * and normalized values. Every lookup calls listParameters afresh, which asks the controller about
 * each index. Texts are matched exactly first and, failing that, ignoring case, but only when a
 * single candidate fits.
 */
#include "Parameters.h"

#include "Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tamso::Host {

namespace {

std::string lower (std::string text)
{
	// Each char goes through unsigned char first, since tolower is undefined for negative values
	// other than EOF.
	std::transform (text.begin (), text.end (), text.begin (),
	                [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
	return text;
}

} // namespace

std::vector<ParameterEntry> listParameters (IEditController& controller)
{
	std::vector<ParameterEntry> out;
	const int32 count = controller.getParameterCount ();
	for (int32 i = 0; i < count; ++i)
	{
		ParameterEntry entry;
		entry.index = i;
		if (controller.getParameterInfo (i, entry.info) != kResultOk)
			continue;
		entry.title = fromString128 (entry.info.title);
		entry.units = fromString128 (entry.info.units);
		out.push_back (entry);
	}
	return out;
}

std::set<ParamID> automatableOrReadOnlyIds (IEditController& controller)
{
	std::set<ParamID> ids;
	// Read-only parameters are kept alongside automatable ones, and the set drops duplicate ids.
	for (const ParameterEntry& p : listParameters (controller))
		if (p.info.flags & (ParameterInfo::kCanAutomate | ParameterInfo::kIsReadOnly))
			ids.insert (p.info.id);
	return ids;
}

std::optional<ParameterEntry> findParameter (IEditController& controller, const std::string& title)
{
	const std::vector<ParameterEntry> all = listParameters (controller);
	for (const ParameterEntry& entry : all)
		if (entry.title == title)
			return entry;
	std::optional<ParameterEntry> match;
	for (const ParameterEntry& entry : all)
		if (lower (entry.title) == lower (title))
		{
			// Two titles that are equal when case is ignored, such as "Gain" and "GAIN" searched
			// for as "gain", give no result rather than a guess.
			if (match)
				return std::nullopt; // ambiguous
			match = entry;
		}
	return match;
}

std::optional<ParameterEntry> findParameter (IEditController& controller, ParamID id)
{
	for (const ParameterEntry& entry : listParameters (controller))
		if (entry.info.id == id)
			return entry;
	return std::nullopt;
}

std::string valueText (IEditController& controller, ParamID id, ParamValue normalized)
{
	String128 text {};
	// An empty string stands for a value the controller could not turn into text.
	if (controller.getParamStringByValue (id, normalized, text) != kResultOk)
		return {};
	return fromString128 (text);
}

std::vector<std::string> stepTexts (IEditController& controller, const ParameterEntry& entry, int32 maxSteps)
{
	std::vector<std::string> texts;
	const int32 steps = entry.info.stepCount;
	// A continuous parameter (stepCount 0) or one with more than maxSteps steps gives no texts.
	if (steps <= 0 || steps > maxSteps)
		return texts;
	for (int32 k = 0; k <= steps; ++k)
		texts.push_back (valueText (controller, entry.info.id, static_cast<ParamValue> (k) / steps));
	return texts;
}

bool normalizedFromText (IEditController& controller, const ParameterEntry& entry, const std::string& text,
                         ParamValue& normalized, std::string* error)
{
	String128 wide {};
	toString128 (text, wide);
	ParamValue value = 0;
	// The controller's own parse wins, but only a finite result from 0 to 1 is taken.
	if (controller.getParamValueByString (entry.info.id, wide, value) == kResultOk && std::isfinite (value)
	    && value >= 0.0 && value <= 1.0)
	{
		normalized = value;
		return true;
	}
	// A stepped parameter may only know its texts one way: find the step whose text matches,
	// exactly or else (like a title) ignoring case when only one step's text does.
	const std::vector<std::string> texts = stepTexts (controller, entry);
	auto step = std::find (texts.begin (), texts.end (), text);
	if (step == texts.end ())
	{
		auto sameIgnoringCase = [&] (const std::string& t) { return lower (t) == lower (text); };
		if (std::count_if (texts.begin (), texts.end (), sameIgnoringCase) == 1)
			step = std::find_if (texts.begin (), texts.end (), sameIgnoringCase);
	}
	if (step != texts.end ())
	{
		// The matched text's position over stepCount: the third text (index 2) with stepCount 4
		// gives 0.5.
		normalized = static_cast<ParamValue> (step - texts.begin ()) / entry.info.stepCount;
		return true;
	}
	if (error)
	{
		*error = "\"" + text + "\" is not a value of \"" + entry.title + "\"";
		if (!texts.empty ())
		{
			*error += "; its values are:";
			for (const std::string& t : texts)
				*error += " \"" + t + "\"";
		}
	}
	return false;
}

} // namespace Tamso::Host
