#pragma once
// GUIEditor: the editor view the controller creates for the view name "editor". It builds the
// 520 × 310 panel on a view-kit frame, shows every value the controller holds and sends every
// change back to it: a control's change becomes setParamNormalized and performEdit, a choice in
// the settings menu sets a setting, a factory preset or the reset request. It owns no parameter
// state. RirirADUVezazo fills its hooks with the effect's controls.
//
// Threads: the host's user-interface thread. The processor calls updateMessage and the
// bus-dependent operations from setBusArrangements and setupProcessing; those only change the
// view tree and mark it dirty, and the next idle tick draws.

#include "plugin/ParamIds.h"

#include "vstguieditor.h"
#include "viewkit/lib/controls/icontrollistener.h"

#include <string>

namespace VSTGUI {
class CAbout;
class CAnimKnob;
class CControl;
class CHorizontalSlider;
class CKnob;
class CMenu;
class COnOffButton;
class CTabView;
class CTextEdit;
class CTextLabel;
class CView;
class CViewContainer;
} // namespace VSTGUI

namespace Tamso {
class IEditorProbe;
}

namespace Steinberg {
namespace Vst {

class GUIEditor : public VSTGUIEditor, public VSTGUI::IControlListener
{
public:
	/** busFlags / status: the processor's words as the controller knows them (may be null). */
	GUIEditor (EditController* controller, int32* busFlags, int32* status);
	~GUIEditor () override;

	//--- VSTGUIEditor
	bool PLUGIN_API open (void* parent, const VSTGUI::PlatformType& platformType) override;
	void PLUGIN_API close () override;
	/** Only gestures on parameters the host knows reach it. */
	bool beginEdit (int32_t index) override;
	bool endEdit (int32_t index) override;

	//--- hooks and factories
	virtual void createControls () {}
	/** Rebuilds the status message view from the processor's status word. */
	virtual void updateMessage ();
	/** Sets the tooltips in the current language. */
	virtual void setTooltips ();
	virtual void createBusDependentControls () {}
	virtual void removeBusDependentControls () {}
	virtual void onControlsCreated () {}
	/** The plain value of id, with two decimals. */
	virtual std::string formatValue (ParamID id);
	virtual void createBackground ();
	virtual VSTGUI::CView* createMessageView ();
	virtual VSTGUI::COnOffButton* createOnOffButton (int32 tag, int32 x, int32 y, const char* bitmapName);
	virtual VSTGUI::CKnob* createKnob (int32 tag, int32 x, int32 y, const char* backgroundName, const char* handleName);
	virtual VSTGUI::CAnimKnob* createAnimKnob (int32 tag, int32 x, int32 y, int32 frameCount, const char* bitmapName);
	virtual VSTGUI::CHorizontalSlider* createHorizontalSlider (int32 tag, int32 x, int32 y, const char* backgroundName,
	                                                            const char* handleName, int32 minOffset, int32 maxOffset);
	virtual VSTGUI::CTextLabel* createTextLabel (int32 x, int32 y, int32 width, int32 height, const char* text);
	virtual VSTGUI::CTextEdit* createTextEdit (int32 tag, int32 x, int32 y, int32 width, int32 height);
	/** A holder of the named picture at (x, y), added to container. */
	static VSTGUI::CTabView* createBitmapView (const char* bitmapName, VSTGUI::CViewContainer* container, int32 x, int32 y);

	/** Refreshes the value text of id from its control. */
	void updateParamDisplay (ParamID id);
	/** True while the editor has a frame. */
	bool isOpen () const { return frame != nullptr; }
	/** The editor's language: the controller's normalized value of id 43, truncated. */
	int32 language () const;

	//--- IControlListener
	void valueChanged (VSTGUI::CControl* control) override;

	/** Test builds also answer for Tamso::IEditorProbe. */
	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) SMTG_OVERRIDE;

	int32* busFlags;
	int32* status;
	VSTGUI::CView* messageLabel {nullptr};
	VSTGUI::CView* messageView {nullptr};
	VSTGUI::CControl* controls[kNumPluginParams] {};
	VSTGUI::CTextEdit* valueDisplays[kNumPluginParams] {};
	VSTGUI::CMenu* menu {nullptr};
	VSTGUI::CAbout* about {nullptr};

	/** Size of the panel at 100 %. */
	static constexpr int32 kWidth = 520;
	static constexpr int32 kHeight = 310;
	static constexpr uint32_t kTooltipDelay = 1000;

protected:
	/** The view rectangle at zoom f (truncated), with `extraRow` rows added below. */
	static ViewRect rectAtZoom (double f, int32 extraRow);
	/** The processor's status word and bus flags as this editor took them at creation, or null
	    once the processor that owns them is gone (the controller's link says so). */
	const int32* statusWord () const;
	const int32* busFlagsWord () const;
	/** True when tooltips are on in the settings ("Shows Tooltips" above one half). */
	bool showsTooltips () const;
	/** The initial value and reset default of a control for parameter tag. */
	void initControl (VSTGUI::CControl* control, int32 tag);
	/** Adds view to the frame below the about panel, where the controls live. */
	void addControlView (VSTGUI::CView* view);
	void clearViews ();

private:
	Tamso::IEditorProbe* probe {nullptr};
};

} // namespace Vst
} // namespace Steinberg
