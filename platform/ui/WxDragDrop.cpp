// The toolkit's side of drag and drop: a drop target reads the drag's data
// as soon as the drag enters its widget (GTK hands data only on request),
// then answers every motion; a drag the program starts runs in a loop of
// its own until GTK ends it.
#include "platform/ui/DragDrop.h"
#include "platform/ui/WxDc.h"

#include <wx/window.h>

#include <gtk/gtk.h>

// The state behind one registered target. GTK's signals carry the address of this object, so it
// must stay at one place in memory. A new drag starts in begin, its data arrives in onReceived,
// enter tells the program about it once no request is pending, and drop ends it. The target is a
// plain pointer that the session does not own.
struct COleDropTarget::Session {
    COleDropTarget* target = nullptr;
    HWND hwnd = nullptr;
    GtkWidget* widget = nullptr; // weak: cleared when the widget goes
    GdkDragContext* drag = nullptr; // the drag over the widget (referenced)
    COleDataObject data;
    int pending = 0;      // data requests not yet answered
    bool entered = false; // OnDragEnter ran for this drag
    // Set when the user lets go before the data has arrived; enter then carries out the drop with
    // dropTime.
    bool dropWaiting = false;
    // The pointer's last place from a motion or drop signal, in the widget's own coordinates.
    POINT point{0, 0};
    guint32 dropTime = 0;

    ~Session()
    {
        // The weak pointer is null when GTK destroyed the widget first; its handlers went with it,
        // and nothing is left to undo.
        if (widget) {
            g_signal_handlers_disconnect_by_data(widget, this);
            gtk_drag_dest_unset(widget);
            // Without this GTK would later write null into the memory of a session that no longer
            // exists.
            g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
        }
        forgetDrag();
    }

    // Looked up from the handle at each call, so no window pointer is kept between signals.
    CWnd* window() const { return CWnd::FromHandle(hwnd); }

    // Returns to the state of no drag and gives up the reference taken in begin. It runs before a
    // new drag, after a drop and at the end of the session, so it must also work when no drag is
    // held.
    void forgetDrag()
    {
        if (drag)
            g_object_unref(drag);
        drag = nullptr;
        data.Clear();
        pending = 0;
        entered = false;
        dropWaiting = false;
    }

    // The drag's own modifier and button state.
    DWORD keyState(GdkDragContext* context) const
    {
        GdkModifierType mask = GdkModifierType(0);
        GdkDevice* device = gdk_drag_context_get_device(context);
        GdkWindow* w = gtk_widget_get_window(widget);
        // Only the mask is wanted, so both coordinates are null. Without a device or a window the
        // mask stays 0 and no key or button is reported.
        if (device && w)
            gdk_window_get_device_position(w, device, nullptr, nullptr, &mask);
        DWORD state = 0;
        if (mask & GDK_CONTROL_MASK)
            state |= MK_CONTROL;
        if (mask & GDK_SHIFT_MASK)
            state |= MK_SHIFT;
        if (mask & GDK_BUTTON1_MASK)
            state |= MK_LBUTTON;
        if (mask & GDK_BUTTON3_MASK)
            state |= MK_RBUTTON;
        return state;
    }

    // Our effect for the program; the toolkit only ever hears of a copy.
    static GdkDragAction toolkitAction(DROPEFFECT effect) { return effect ? GDK_ACTION_COPY : GdkDragAction(0); }

    // Starts afresh for a drag not seen before and asks for its data. The reference keeps the
    // context alive, so that comparing a later signal's context with drag cannot match a new
    // object at a reused address.
    void begin(GdkDragContext* context, guint time)
    {
        forgetDrag();
        drag = GDK_DRAG_CONTEXT(g_object_ref(context));
        // Only the formats the program knows are read.
        for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
            GdkAtom atom = GDK_POINTER_TO_ATOM(t->data);
            // GTK hands over an allocated copy of the name, which must be freed here as in
            // onReceived.
            gchar* name = gdk_atom_name(atom);
            bool known = FindClipboardFormat(name) != 0;
            g_free(name);
            if (known) {
                // Counted before the request: onReceived ignores an answer that finds no request
                // pending, even one that arrives during the call.
                ++pending;
                gtk_drag_get_data(widget, context, atom, time);
            }
        }
        // A drag that offers no known format makes no request, so no answer would ever lead to
        // enter; the target hears of the drag here, with empty data.
        if (pending == 0)
            enter(context, time);
    }

    void enter(GdkDragContext* context, guint time)
    {
        entered = true;
        DROPEFFECT effect = target->OnDragEnter(window(), &data, keyState(context), point);
        // GTK waits for a status after a motion; this one answers the motion that began the drag,
        // for which onMotion itself gave none.
        gdk_drag_status(context, toolkitAction(effect), time);
        if (dropWaiting)
            drop(context, dropTime);
    }

    // Asks the target once more for the effect at the drop point, and calls OnDrop only when that
    // effect is not zero. The source waits for gtk_drag_finish, so it is called for a refused drop
    // too. Its third argument is FALSE, so the source is not asked to delete its data, not even
    // after a move.
    void drop(GdkDragContext* context, guint time)
    {
        DROPEFFECT effect = target->OnDragOver(window(), &data, keyState(context), point);
        BOOL done = effect ? target->OnDrop(window(), &data, effect, point) : FALSE;
        gtk_drag_finish(context, done, FALSE, time);
        forgetDrag();
    }

    // Answers a motion in one of three ways: a new context starts a drag, a drag the target knows
    // gets OnDragOver, and one still waiting for data gets a refusal. TRUE tells GTK that this
    // widget handles the position; otherwise it would go on to ask a parent widget.
    static gboolean onMotion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, Session* self)
    {
        self->point = POINT{x, y};
        if (context != self->drag) {
            self->begin(context, time);
        } else if (self->entered) {
            DROPEFFECT effect = self->target->OnDragOver(self->window(), &self->data, self->keyState(context),
                                                         self->point);
            gdk_drag_status(context, toolkitAction(effect), time);
        } else {
            // The target cannot judge the drag before its data is in, so no action is offered
            // until enter answers.
            gdk_drag_status(context, GdkDragAction(0), time);
        }
        return TRUE;
    }

    static void onReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                           guint time, Session* self)
    {
        // A late answer to an earlier drag must not mix its data into this one or lower its count.
        if (context != self->drag || self->pending == 0)
            return;
        gchar* name = gdk_atom_name(gtk_selection_data_get_target(selection));
        CLIPFORMAT format = FindClipboardFormat(name);
        g_free(name);
        const guchar* bytes = gtk_selection_data_get_data(selection);
        gint length = gtk_selection_data_get_length(selection);
        // A source that fails to deliver gives null bytes or a negative length. Such a format is
        // left out, but its request still counts as answered below, or the drag would wait
        // forever. The bytes belong to GTK, hence the copy.
        if (format && bytes && length >= 0)
            self->data.SetData(format, std::vector<BYTE>(bytes, bytes + length));
        if (--self->pending == 0)
            self->enter(context, time);
    }

    // GTK leaves the widget right before a drop too: the drag is kept.
    static void onLeave(GtkWidget*, GdkDragContext* context, guint, Session* self)
    {
        // A target that has not yet had OnDragEnter is not told that the drag left.
        if (context == self->drag && self->entered)
            self->target->OnDragLeave(self->window());
    }

    static gboolean onDrop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, Session* self)
    {
        self->point = POINT{x, y};
        // A drop without a drag begun here has no data to give; it is finished as failed so that
        // the source can end.
        if (context != self->drag) {
            gtk_drag_finish(context, FALSE, FALSE, time);
            return TRUE;
        }
        // The drop came before the data did. Its time is kept because gtk_drag_finish needs it,
        // and enter completes it later.
        if (!self->entered) {
            self->dropWaiting = true;
            self->dropTime = time;
            return TRUE;
        }
        self->drop(context, time);
        return TRUE;
    }

    // Connects the session to the widget, which must be a live GObject. The address of the member
    // itself is registered as the weak pointer, one more reason why the session may not move.
    void attach(GtkWidget* w)
    {
        widget = w;
        g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
        // With no default flags and no target list, GTK neither answers motions nor requests data
        // nor finishes drops by itself; the four handlers below do all of it.
        gtk_drag_dest_set(widget, GtkDestDefaults(0), nullptr, 0, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
        g_signal_connect(widget, "drag-motion", G_CALLBACK(onMotion), this);
        g_signal_connect(widget, "drag-data-received", G_CALLBACK(onReceived), this);
        g_signal_connect(widget, "drag-leave", G_CALLBACK(onLeave), this);
        g_signal_connect(widget, "drag-drop", G_CALLBACK(onDrop), this);
    }
};

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget()
{
    // The session calls back through a plain pointer to this object, so its handlers must be gone
    // before the object is.
    Revoke();
}

BOOL COleDropTarget::Register(CWnd* window)
{
    // A null or dead window is refused before Revoke, so an earlier registration stays in force.
    if (!window || !::IsWindow(window->GetSafeHwnd()))
        return FALSE;
    Revoke();
    m_session = std::make_unique<Session>();
    m_session->target = this;
    m_session->hwnd = window->GetSafeHwnd();
    // A window without a widget is still registered, but no signal is connected for it.
    if (wxWindow* widget = WxWidgetOf(m_session->hwnd))
        m_session->attach(widget->GetConnectWidget());
    return TRUE;
}

void COleDropTarget::Revoke()
{
    m_session.reset();
}

namespace {

// One drag the program runs: answers the target's data requests and waits
// in a nested loop until GTK ends the drag.
struct SourceDrag {
    // Not owned: the data source whose DoDragDrop is running.
    const COleDataSource* source = nullptr;
    GMainLoop* loop = nullptr;
    bool failed = false;
    DROPEFFECT effect = DROPEFFECT_NONE;

    static void onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, SourceDrag* self)
    {
        gchar* name = gdk_atom_name(gtk_selection_data_get_target(selection));
        CLIPFORMAT format = FindClipboardFormat(name);
        g_free(name);
        // The format is found by the name the target asked for, as DoDragDrop offered it. The 8
        // means units of one byte, so the length counts bytes. When nothing matches, the selection
        // stays unset and the request fails.
        for (const auto& [f, bytes] : self->source->Items())
            if (f == format)
                gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, bytes.data(),
                                       static_cast<gint>(bytes.size()));
    }
    // GTK sends this before drag-end, so onEnd finds the flag set and leaves the effect at none.
    static gboolean onFailed(GtkWidget*, GdkDragContext*, GtkDragResult, SourceDrag* self)
    {
        self->failed = true;
        return TRUE; // no animation of the icon flying back
    }
    static void onEnd(GtkWidget*, GdkDragContext* context, SourceDrag* self)
    {
        if (!self->failed) {
            // Move wins when both bits are set; any other action counts as no effect.
            GdkDragAction action = gdk_drag_context_get_selected_action(context);
            self->effect = (action & GDK_ACTION_MOVE) ? DROPEFFECT_MOVE
                           : (action & GDK_ACTION_COPY) ? DROPEFFECT_COPY
                                                        : DROPEFFECT_NONE;
        }
        // Lets g_main_loop_run in DoDragDrop return.
        g_main_loop_quit(self->loop);
    }
};

} // namespace

void COleDataSource::SetDragImage(ImagePixels image, POINT hotspot)
{
    // The picture is only stored; setDragIcon checks its size when a drag starts.
    m_dragImage = std::move(image);
    m_hotspot = hotspot;
}

namespace {

// The ARGB picture as the toolkit's drag icon of the drag.
void setDragIcon(GdkDragContext* context, const ImagePixels& image, POINT hotspot)
{
    // The loops below read width times height pixels, so a picture with any other count is not
    // used and the drag keeps GTK's default icon.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
    if (!pixbuf)
        return;
    guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
    // Rows may be padded, so a row starts at y times the stride, not at y times width times 4.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t argb = image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                              static_cast<std::size_t>(x)];
            guchar* p = rows + y * stride + x * 4;
            // The pixbuf wants the bytes in the order red, green, blue, alpha. The casts keep the
            // low byte, so 0x80FF4020 is stored as FF 40 20 80.
            p[0] = static_cast<guchar>(argb >> 16);
            p[1] = static_cast<guchar>(argb >> 8);
            p[2] = static_cast<guchar>(argb);
            p[3] = static_cast<guchar>(argb >> 24);
        }
    gtk_drag_set_icon_pixbuf(context, pixbuf, hotspot.x, hotspot.y);
    // GTK holds its own reference to the icon.
    g_object_unref(pixbuf);
}

} // namespace

// Runs a whole drag before it returns. It needs a source window with a widget, at least one item,
// an allowed copy or move, and an input event being handled, as GTK starts the drag from that
// event.
DROPEFFECT COleDataSource::DoDragDrop(DROPEFFECT allowed, HWND source)
{
    wxWindow* window = WxWidgetOf(source);
    // This is a copy that the caller owns, so every way out frees it.
    GdkEvent* event = gtk_get_current_event();
    int actions = ((allowed & DROPEFFECT_COPY) ? GDK_ACTION_COPY : 0) | ((allowed & DROPEFFECT_MOVE) ? GDK_ACTION_MOVE : 0);
    if (!window || !event || m_items.empty() || !actions) {
        if (event)
            gdk_event_free(event);
        return DROPEFFECT_NONE;
    }
    GtkWidget* widget = window->GetConnectWidget();
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    for (const auto& item : m_items)
        gtk_target_list_add(targets, gdk_atom_intern(ClipboardFormatName(item.first).c_str(), FALSE), 0, 0);

    // Lives on the stack while the handlers hold its address, so they must be disconnected before
    // this method returns.
    SourceDrag drag;
    drag.source = this;
    drag.loop = g_main_loop_new(nullptr, FALSE);
    gulong handlers[] = {
        g_signal_connect(widget, "drag-data-get", G_CALLBACK(SourceDrag::onDataGet), &drag),
        g_signal_connect(widget, "drag-failed", G_CALLBACK(SourceDrag::onFailed), &drag),
        g_signal_connect(widget, "drag-end", G_CALLBACK(SourceDrag::onEnd), &drag),
    };
    // The 1 is the mouse button that holds the drag; -1, -1 takes the starting point from the
    // event.
    GdkDragContext* context =
        gtk_drag_begin_with_coordinates(widget, targets, GdkDragAction(actions), 1, event, -1, -1);
    // Without a context no drag-end would come to stop the loop, so it is not entered and the
    // effect stays none.
    if (context) {
        setDragIcon(context, m_dragImage, m_hotspot);
        g_main_loop_run(drag.loop);
    }
    for (gulong handler : handlers)
        g_signal_handler_disconnect(widget, handler);
    g_main_loop_unref(drag.loop);
    gtk_target_list_unref(targets);
    gdk_event_free(event);
    return drag.effect & allowed;
}
