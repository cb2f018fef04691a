#pragma once
// Parameters as a host sees them through IEditController: the list of ParameterInfo records,
// lookup by title, and conversions between value texts and normalized values done by the
// controller itself (getParamValueByString / getParamStringByValue), as generic host
// interfaces do when the user types a value.

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Tamso::Host {

struct ParameterEntry
{
	Steinberg::int32 index = -1;
	Steinberg::Vst::ParameterInfo info {};
	std::string title;
	std::string units;
};

/** Every parameter the controller lists, in its index order. */
std::vector<ParameterEntry> listParameters (Steinberg::Vst::IEditController& controller);

/** The ids of the parameters a host that shows only automatable and read-only parameters puts
    in its control list (Ardour does so, and applies edits of these parameters only). */
std::set<Steinberg::Vst::ParamID> automatableOrReadOnlyIds (Steinberg::Vst::IEditController& controller);

/** The parameter with exactly this title (or, failing that, the only one whose title matches
    ignoring case), if any. */
std::optional<ParameterEntry> findParameter (Steinberg::Vst::IEditController& controller, const std::string& title);
std::optional<ParameterEntry> findParameter (Steinberg::Vst::IEditController& controller, Steinberg::Vst::ParamID id);

/** The controller's text for a normalized value ("" when it gives none). */
std::string valueText (Steinberg::Vst::IEditController& controller, Steinberg::Vst::ParamID id,
                       Steinberg::Vst::ParamValue normalized);

/** The texts of the steps of a stepped parameter (step k at k / stepCount); empty for a
    continuous one or one with more than maxSteps steps. */
std::vector<std::string> stepTexts (Steinberg::Vst::IEditController& controller, const ParameterEntry& entry,
                                    Steinberg::int32 maxSteps = 256);

/** The normalized value the controller gives for a text; failing that, for a stepped parameter,
    the step whose text matches (exactly, or else the only one that matches ignoring case). On
    failure returns false and explains in *error (for lists: the texts it accepts). */
bool normalizedFromText (Steinberg::Vst::IEditController& controller, const ParameterEntry& entry,
                         const std::string& text, Steinberg::Vst::ParamValue& normalized, std::string* error = nullptr);

} // namespace Tamso::Host
