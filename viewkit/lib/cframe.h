#pragma once
// CFrame: the root of the view tree, shown by a platform frame (an X11 child window or an
// off-screen image). It scales its contents by the zoom, turns window pixels into editor units
// for hit testing, redraws what is dirty when the editor's idle timer ticks (and right after the
// input events it handles), holds the focus view and a modal popup, forwards parameter gestures
// to the editor, and draws tooltips itself.
//
// Threads: the user-interface thread. Calls that only change the tree and mark views dirty
// (addView, removeView, setDirty) may come from another thread of the host that owns the
// editor's objects; nothing of the window system is touched from them.

#include "viewkit/lib/cviewcontainer.h"
#include "viewkit/lib/platform/iplatformframe.h"

#include <string>
#include <vector>

namespace VSTGUI {

class CVSTGUITimer;

class CFrame : public CViewContainer, public IPlatformFrameCallback
{
public:
	/** size: the frame at zoom 1 (editor units); editor may be null. */
	CFrame (const CRect& size, VSTGUIEditorInterface* editor);

	/** Shows the frame in parent (an X11 window id for X11, ignored off-screen). */
	bool open (void* parent, PlatformType type = PlatformType::kDefaultNative, IPlatformFrameConfig* config = nullptr);
	/** Takes the frame off the screen and releases the caller's reference. */
	void close ();
	bool isOpen () const { return platformFrame != nullptr; }
	/** True while the frame is being torn down: views must not report edits any more. */
	bool isClosing () const { return closing; }

	/** Scales everything by zoom (1 = 100 %); the frame's view size becomes size at zoom 1 × zoom. */
	bool setZoom (double zoom);
	double getZoom () const { return zoom; }
	/** New size of the frame in pixels (at the current zoom). */
	bool setSize (CCoord width, CCoord height);

	/** Redraws what is dirty (the editor calls this every 100 ms). */
	void idle ();
	/** Redraws everything at once. */
	void invalidateAll ();

	void setFocusView (CView* view);
	CView* getFocusView () const { return focusView; }
	/** A view over everything that gets all input while it is set (an open popup menu). */
	bool setModalView (CView* view);
	CView* getModalView () const { return modalView; }

	/** Tooltips: the text of the view under the resting pointer, after delay ms. */
	void enableTooltips (bool state, uint32_t delayTimeInMs = 1000);
	bool tooltipsEnabled () const { return tooltipsOn; }
	uint32_t getTooltipDelay () const { return tooltipDelay; }
	/** The tooltip being shown (empty when none) and where it is (editor units). */
	const std::string& getShownTooltip () const { return shownTooltip; }
	const CRect& getTooltipRect () const { return tooltipRect; }

	VSTGUIEditorInterface* getEditor () const { return editor; }
	int32_t getKnobMode () const;
	void beginEdit (int32_t tag);
	void endEdit (int32_t tag);

	IPlatformFrame* getPlatformFrame () const { return platformFrame; }
	/** Where the pointer was last seen (device pixels), for wheel events without a position. */
	const CPoint& getLastMousePosition () const { return lastMousePixels; }
	/** A new timer driven by this frame's platform (null driver before open). */
	ITimerDriver* getTimerDriver () const { return platformFrame ? platformFrame->getTimerDriver () : nullptr; }

	/** Called by a view that leaves the tree, so that the frame forgets it. */
	void onViewRemoved (CView* view);

	//--- CView
	void invalidRect (const CRect& rect) override;
	void drawRect (CDrawContext* context, const CRect& updateRect) override;
	bool removeView (CView* view, bool withForget = true) override;
	const char* getClassName () const override { return "CFrame"; }
	/** Pending dirty rectangles in device pixels (for tests). */
	const std::vector<CRect>& getDirtyRects () const { return dirtyRects; }

	//--- IPlatformFrameCallback
	void platformDrawRect (void* cairoContext, const CRect& rect) override;
	CMouseEventResult platformOnMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult platformOnMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult platformOnMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult platformOnMouseExited (CPoint& where, const CButtonState& buttons) override;
	bool platformOnMouseWheel (const CPoint& where, float distance, const CButtonState& buttons) override;
	bool platformOnKeyDown (VstKeyCode& key) override;
	bool platformOnKeyUp (VstKeyCode& key) override;
	/** Losing the keyboard ends a text edit as a click elsewhere in the frame does (the text is
	    committed) and closes an open popup menu without a choice; gaining it restores neither. */
	void platformOnActivate (bool state) override;

protected:
	~CFrame () override;
	void beforeDelete () override;
	CPoint toChildSpace (const CPoint& where) const override;
	CRect backgroundRect () const override;

private:
	void teardown ();
	void flush ();
	void hideTooltip ();
	void restartTooltipTimer (const CPoint& pixels);
	void showTooltip ();
	void drawTooltip (CDrawContext* context);

	VSTGUIEditorInterface* editor;
	IPlatformFrame* platformFrame {nullptr};
	CRect unscaledSize;
	double zoom {1.0};
	std::vector<CRect> dirtyRects; // device pixels
	CView* focusView {nullptr};
	CView* modalView {nullptr};
	bool closing {false};

	bool tooltipsOn {false};
	uint32_t tooltipDelay {1000};
	CVSTGUITimer* tooltipTimer {nullptr};
	CView* hoverView {nullptr};
	CPoint hoverPoint;
	CPoint lastMousePixels;
	std::string shownTooltip;
	CRect tooltipRect;
};

} // namespace VSTGUI
