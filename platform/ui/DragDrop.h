// Drag and drop between windows and programs, in the shape of OLE's:
// clipboard formats by number, a data object that holds the bytes of each
// format a drag offers, a drop target a window registers, and a data
// source that runs a drag. On screen they stand on GTK's drag and drop; the
// file list (CF_HDROP) travels as "text/uri-list" (platform/ui/UriList.h),
// a registered format under its own name.
#pragma once

#include "platform/ui/Input.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Wnd.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

using CLIPFORMAT = WORD;
using DROPEFFECT = DWORD;

constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;

// Key and button state of a drag (keyState of the drop target's calls):
// the MK_ flags of the mouse messages (platform/ui/Input.h).

// The file list; its bytes are the uri-list text.
constexpr CLIPFORMAT CF_HDROP = 15;

// A number for a format name, the same for the same name within the
// process, from 0xC000 up; 0 for an empty name.
CLIPFORMAT RegisterClipboardFormat(const char* name);
// The number of a format known by that name (CF_HDROP for
// "text/uri-list"), 0 for a name never registered.
CLIPFORMAT FindClipboardFormat(const std::string& name);
// The name a format travels under ("text/uri-list" for CF_HDROP); "" for
// an unknown number.
std::string ClipboardFormatName(CLIPFORMAT format);

class COleDataObject {
public:
    BOOL IsDataAvailable(CLIPFORMAT format) const { return m_data.count(format) != 0; }
    // The bytes of the format, or null when the drag does not offer it.
    const std::vector<BYTE>* GetData(CLIPFORMAT format) const;
    void SetData(CLIPFORMAT format, std::vector<BYTE> bytes) { m_data[format] = std::move(bytes); }
    void Clear() { m_data.clear(); }

private:
    std::map<CLIPFORMAT, std::vector<BYTE>> m_data;
};

// A window's drop target. While a drag is over the window the toolkit's
// events come as OnDragEnter (the drag's data already read), OnDragOver,
// OnDragLeave and OnDrop; keyState is the drag's own modifier and button
// state. Another program is always told a drop was a copy: it never deletes
// what it dragged because of a drop here.
class COleDropTarget {
public:
    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // False without a window; a window without a widget (headless) only
    // keeps the target.
    BOOL Register(CWnd* window);
    void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, POINT point);
    virtual DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, POINT point);
    virtual BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, POINT point);
    virtual void OnDragLeave(CWnd* window);

    struct Session; // the toolkit's side

private:
    std::unique_ptr<Session> m_session;
};

// The data of a drag the program starts.
class COleDataSource {
public:
    void CacheData(CLIPFORMAT format, std::vector<BYTE> bytes);
    // Runs the drag from the source window until it ends: the effect the
    // target chose (DROPEFFECT_COPY or DROPEFFECT_MOVE, within allowed),
    // 0 when cancelled or when no drag could start. The toolkit starts a
    // drag only while it handles a mouse press or move over the window.
    DROPEFFECT DoDragDrop(DROPEFFECT allowed, HWND source);
    // The picture that follows the pointer during the drag, the pointer at
    // hotspot in it (pixels from its top-left); without one the toolkit's
    // own icon shows.
    void SetDragImage(ImagePixels image, POINT hotspot);

    const std::vector<std::pair<CLIPFORMAT, std::vector<BYTE>>>& Items() const { return m_items; }
    const ImagePixels& DragImage() const { return m_dragImage; }
    POINT DragImageHotspot() const { return m_hotspot; }

private:
    std::vector<std::pair<CLIPFORMAT, std::vector<BYTE>>> m_items;
    ImagePixels m_dragImage;
    POINT m_hotspot{0, 0};
};
