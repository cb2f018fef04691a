#pragma once
// The base of the view kit: coordinates, reference-counted objects and the editor interface that a
// frame reports edits to. Names and behaviour follow VSTGUI 4, so editor code written against
// this kit reads like VSTGUI code.

#include <atomic>
#include <cstdint>
#include <utility>

namespace VSTGUI {

using CCoord = double;
using UTF8StringPtr = const char*;
using IdStringPtr = const char*;

class CFrame;
class CView;
class CViewContainer;
class CDrawContext;
class CBitmap;
class CControl;

enum CMessageResult
{
	kMessageUnknown = 0,
	kMessageNotified = 1,
};

/** Reference counting as VSTGUI does it: a new object holds one reference (its creator's);
    remember() adds one, forget() drops one and deletes the object at zero. A container that
    receives a view adopts the creator's reference. */
class CBaseObject
{
public:
	CBaseObject () = default;
	CBaseObject (const CBaseObject&) = delete;
	CBaseObject& operator= (const CBaseObject&) = delete;
	virtual ~CBaseObject () = default;

	void remember () { ++nbReference; }
	void forget ()
	{
		if (--nbReference == 0)
		{
			beforeDelete ();
			delete this;
		}
	}
	int32_t getNbReference () const { return nbReference; }

	/** Notification from a timer or another sender. */
	virtual CMessageResult notify (CBaseObject* sender, IdStringPtr message) { return kMessageUnknown; }

protected:
	virtual void beforeDelete () {}

private:
	int32_t nbReference {1};
};

/** Keeps an object alive for the length of a scope (a view that may remove itself while it
    handles an event). */
class CBaseObjectGuard
{
public:
	explicit CBaseObjectGuard (CBaseObject* o) : object (o) { if (object) object->remember (); }
	~CBaseObjectGuard () { if (object) object->forget (); }
	CBaseObjectGuard (const CBaseObjectGuard&) = delete;
	CBaseObjectGuard& operator= (const CBaseObjectGuard&) = delete;

private:
	CBaseObject* object;
};

/** A strong reference to a reference-counted object. */
template <class T>
class SharedPointer
{
public:
	SharedPointer () = default;
	SharedPointer (T* p, bool remember = true) : ptr (p) { if (ptr && remember) ptr->remember (); }
	SharedPointer (const SharedPointer& o) : ptr (o.ptr) { if (ptr) ptr->remember (); }
	SharedPointer (SharedPointer&& o) noexcept : ptr (std::exchange (o.ptr, nullptr)) {}
	template <class U>
	SharedPointer (const SharedPointer<U>& o) : ptr (o.get ()) { if (ptr) ptr->remember (); }
	~SharedPointer () { if (ptr) ptr->forget (); }

	SharedPointer& operator= (T* p)
	{
		if (p)
			p->remember ();
		if (ptr)
			ptr->forget ();
		ptr = p;
		return *this;
	}
	SharedPointer& operator= (const SharedPointer& o) { return *this = o.ptr; }
	SharedPointer& operator= (SharedPointer&& o) noexcept
	{
		if (this != &o)
		{
			if (ptr)
				ptr->forget ();
			ptr = std::exchange (o.ptr, nullptr);
		}
		return *this;
	}

	T* get () const { return ptr; }
	T* operator-> () const { return ptr; }
	operator T* () const { return ptr; }
	explicit operator bool () const { return ptr != nullptr; }

	/** Takes over a reference that the caller already holds. */
	static SharedPointer adopt (T* p) { return SharedPointer (p, false); }

private:
	T* ptr {nullptr};
};

/** Wraps a newly created object without adding a reference. */
template <class T>
SharedPointer<T> owned (T* p)
{
	return SharedPointer<T>::adopt (p);
}

template <class T, class... Args>
SharedPointer<T> makeOwned (Args&&... args)
{
	return owned (new T (std::forward<Args> (args)...));
}

/** What a frame knows of the editor that made it: the knob mode and parameter gestures. */
class VSTGUIEditorInterface
{
public:
	virtual void doIdleStuff () {}
	virtual int32_t getKnobMode () const { return -1; }
	virtual bool beginEdit (int32_t index) { return false; }
	virtual bool endEdit (int32_t index) { return false; }
	virtual CFrame* getFrame () const { return frame; }

protected:
	VSTGUIEditorInterface () = default;
	virtual ~VSTGUIEditorInterface () = default;

	CFrame* frame {nullptr};
};

/** Knob modes, as the editor reports them. */
enum CKnobMode : int32_t
{
	kCircularMode = 0,
	kRelativCircularMode,
	kLinearMode,
};

} // namespace VSTGUI
