#pragma once
// The artwork's colours and fonts, named once. Grey levels are 8-bit steps.

#include "Shapes.h"
#include "Text.h"

namespace artwork {

// Faces: "Arial" is the face the editor's own texts use (Liberation Sans answers for it).
constexpr const char* kSans = "Arial";

// Panel: a mid-dark charcoal, so that the editor's black boxes stand out from it.
constexpr double kPanelTop = 78;
constexpr double kPanelBottom = 64;
constexpr double kGrain = 2.2;

constexpr Colour kCaptionColour = grey (206);
constexpr Colour kNoteColour = grey (196);
constexpr Colour kDimCaptionColour = grey (162);
constexpr Colour kBrandColour = grey (236);
constexpr Colour kTextShadow = grey (0, 0.55);

constexpr Font kCaptionFont {kSans, 9.0, true, 0.7};
constexpr Font kNoteFont {kSans, 10.0, false, 0};
constexpr Font kLegendFont {kSans, 9.0, true, 1.0};
constexpr Font kBrandFont {kSans, 27.0, true, 0.4};
constexpr Font kMakerFont {kSans, 8.0, true, 2.0};
constexpr Font kHintFont {kSans, 9.5, false, 0.2};

// The editor's controls as the code draws them (for the preview).
constexpr Colour kBoxBack = grey (0);
constexpr Colour kMenuFrame = grey (127);
constexpr Colour kFieldFrame {0, 1, 1};
constexpr Colour kBoxText = grey (240);
constexpr Font kEditorFont {kSans, 12.0, false, 0};

// Knob geometry the editor draws with: value arc and handle centred on this radius.
constexpr double kKnobArcRadius = 19.5;
constexpr double kKnobStartAngle = 135.0; // degrees, clockwise from 3 o'clock (y down): lower left
constexpr double kKnobSweep = 270.0;

} // namespace artwork
