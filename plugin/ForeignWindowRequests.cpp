#include "plugin/ForeignWindowRequests.h"
#include "plugin/DisplayLoss.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xlib-xcb.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <X11/extensions/XShm.h>

namespace
{
struct FreeWithC
{
    void operator() (void* p) const { std::free (p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeWithC>;

// A reply, or null when the server answered with an error, which is freed
// here: it never reaches the X library and so never the host's handler.
template <typename T>
Reply<T> take (T* reply, xcb_generic_error_t* error)
{
    std::free (error);
    return Reply<T> (reply);
}

// The display's XCB connection, looked at before a request goes out on it:
// once its server hung up it is marked broken, and neither XCB nor the X
// library (which XCB asks for what it still holds) writes to it again.
xcb_connection_t* connectionOf (::Display* display)
{
    DisplayLoss::isLost (display);
    return XGetXCBConnection (display);
}

// Replies read on the XCB connection may bring events with them, which wait
// in XCB's queue; the X library takes them into its own, where the message
// loop looks for events before it sleeps. A request that found the server
// gone leaves the X library nothing to read, and would have it tell the
// host's I/O error handler.
void collectEvents (::Display* display)
{
    if (! DisplayLoss::isLost (display))
        juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAfterReading);
}

// The answer to a request on the display's XCB connection, or null when the
// server answered with an error; the events read with it go on.
template <typename Request, typename Answer, typename... Args>
auto ask (::Display* display, Request request, Answer answer, Args... args)
{
    auto* connection = connectionOf (display);
    xcb_generic_error_t* error = nullptr;
    auto reply = take (answer (connection, request (connection, args...), &error), error);
    collectEvents (display);
    return reply;
}

bool checked (::Display* display, xcb_void_cookie_t cookie)
{
    auto* connection = connectionOf (display);
    auto* error = xcb_request_check (connection, cookie);
    collectEvents (display);
    std::free (error);
    return error == nullptr;
}

// The framework's forms, each as the X library's own but with its error
// answered here: XQueryTree answers 0, the others do nothing.
Status queryTree (::Display* display, ::Window window, ::Window* root, ::Window* parent, ::Window** children, unsigned* count)
{
    auto reply = ask (display, xcb_query_tree, xcb_query_tree_reply, (xcb_window_t) window);
    *children = nullptr;
    *count = 0;
    if (reply == nullptr)
        return 0;
    *root = reply->root;
    *parent = reply->parent;
    const int n = xcb_query_tree_children_length (reply.get());
    if (n > 0)
    {
        // Freed by the caller with XFree, which is the C library's free.
        auto* list = static_cast<::Window*> (std::malloc (sizeof (::Window) * (size_t) n));
        if (list == nullptr)
            return 0;
        const auto* ids = xcb_query_tree_children (reply.get());
        for (int i = 0; i < n; ++i)
            list[i] = ids[i];
        *children = list;
        *count = (unsigned) n;
    }
    return 1;
}

void setFocus (::Display* display, ::Window window, int revertTo, ::Time time)
{
    ForeignWindowRequests::setInputFocus (display, window, revertTo, time);
}

void reparent (::Display* display, ::Window window, ::Window parent, int x, int y)
{
    checked (display, xcb_reparent_window_checked (connectionOf (display), (xcb_window_t) window, (xcb_window_t) parent,
                                                   (int16_t) x, (int16_t) y));
}

decltype (juce::X11Symbols::xChangeProperty) xlibChangeProperty = nullptr;
decltype (juce::X11Symbols::xSendEvent) xlibSendEvent = nullptr;
decltype (juce::X11Symbols::xCreateGC) xlibCreateGC = nullptr;
decltype (juce::X11Symbols::xPutImage) xlibPutImage = nullptr;
void (*beforeMap) (::Display*, unsigned long) = nullptr;

// The framework answers another client's selection request with a property
// on the requestor's window, which may be gone by then. Sent as the X library
// would: 32-bit items come as longs and go out as their low 32 bits. What it
// would send otherwise (a bad format or count, more than a request holds) is
// left to it.
void changeProperty (::Display* display, ::Window window, ::Atom property, ::Atom type, int format, int mode,
                     const unsigned char* data, int count)
{
    // Nor is a lost display's left to the X library: its buffer never empties.
    if (DisplayLoss::isLost (display))
        return;
    auto* connection = XGetXCBConnection (display);
    const bool plain = (format == 8 || format == 16 || format == 32) && count >= 0;
    const auto words = plain ? (24 + (uint64_t) count * (uint64_t) (format / 8) + 3) / 4 : 0;
    if (! plain || words + 1 > xcb_get_maximum_request_length (connection))
    {
        xlibChangeProperty (display, window, property, type, format, mode, data, count);
        return;
    }
    std::vector<uint32_t> items;
    if (format == 32)
    {
        const auto* longs = reinterpret_cast<const long*> (data);
        items.assign (longs, longs + count);
    }
    checked (display, xcb_change_property_checked (connection, (uint8_t) mode, (xcb_window_t) window, (xcb_atom_t) property,
                                                   (xcb_atom_t) type, (uint8_t) format, (uint32_t) count,
                                                   format == 32 ? static_cast<const void*> (items.data()) : data));
}

// The X library writes a window's hints and names as properties itself,
// past the framework's table, and the framework rewrites the size hints on
// every move it hears of, the window perhaps gone. Laid out as it lays them.
void setWMNormalHints (::Display* display, ::Window window, XSizeHints* hints)
{
    constexpr long kept = USPosition | USSize | PAllHints | PBaseSize | PWinGravity;
    const bool base = (hints->flags & PBaseSize) != 0;
    const long items[] = { hints->flags & kept,
                           hints->x,
                           hints->y,
                           hints->width,
                           hints->height,
                           hints->min_width,
                           hints->min_height,
                           hints->max_width,
                           hints->max_height,
                           hints->width_inc,
                           hints->height_inc,
                           hints->min_aspect.x,
                           hints->min_aspect.y,
                           hints->max_aspect.x,
                           hints->max_aspect.y,
                           base ? hints->base_width : 0,
                           base ? hints->base_height : 0,
                           (hints->flags & PWinGravity) != 0 ? hints->win_gravity : NorthWestGravity };
    changeProperty (display, window, XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*> (items), (int) std::size (items));
}

void setWMHints (::Display* display, ::Window window, XWMHints* hints)
{
    const auto has = [hints] (long flag) { return (hints->flags & flag) != 0; };
    const long items[] = { hints->flags,
                           has (InputHint) ? (long) (hints->input == True) : 0,
                           has (StateHint) ? (long) hints->initial_state : 0,
                           has (IconPixmapHint) ? (long) hints->icon_pixmap : 0,
                           has (IconWindowHint) ? (long) hints->icon_window : 0,
                           has (IconPositionHint) ? (long) hints->icon_x : 0,
                           has (IconPositionHint) ? (long) hints->icon_y : 0,
                           has (IconMaskHint) ? (long) hints->icon_mask : 0,
                           has (WindowGroupHint) ? (long) hints->window_group : 0 };
    changeProperty (display, window, XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*> (items), (int) std::size (items));
}

void setTextProperty (::Display* display, ::Window window, XTextProperty* text, ::Atom property)
{
    changeProperty (display, window, property, text->encoding, text->format, PropModeReplace, text->value, (int) text->nitems);
}

void setWMName (::Display* display, ::Window window, XTextProperty* text) { setTextProperty (display, window, text, XA_WM_NAME); }

void setWMIconName (::Display* display, ::Window window, XTextProperty* text)
{
    setTextProperty (display, window, text, XA_WM_ICON_NAME);
}

// An event laid out on the wire as the X library lays it out.
template <typename WireEvent>
Status sendChecked (::Display* display, ::Window window, Bool propagate, long mask, const WireEvent& event)
{
    char wire[32] = {};
    static_assert (sizeof (event) <= sizeof (wire));
    std::memcpy (wire, &event, sizeof (event));
    checked (display,
             xcb_send_event_checked (connectionOf (display), (uint8_t) propagate, (xcb_window_t) window, (uint32_t) mask, wire));
    return 1;
}

// The events the framework and we send: the selection request's answer, the
// event that tells the requestor the property is there, and the client
// messages to the root (asks of a window manager), to the other end of a
// drag and drop, and to our own message window. Any other event is the X
// library's to send.
Status sendEvent (::Display* display, ::Window window, Bool propagate, long mask, XEvent* event)
{
    if (event->type == SelectionNotify)
    {
        const auto& e = event->xselection;
        xcb_selection_notify_event_t notify {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = (xcb_timestamp_t) e.time;
        notify.requestor = (xcb_window_t) e.requestor;
        notify.selection = (xcb_atom_t) e.selection;
        notify.target = (xcb_atom_t) e.target;
        notify.property = (xcb_atom_t) e.property;
        return sendChecked (display, window, propagate, mask, notify);
    }
    const auto& e = event->xclient;
    if (event->type != ClientMessage || (e.format != 8 && e.format != 16 && e.format != 32))
        return DisplayLoss::isLost (display) ? 0 : xlibSendEvent (display, window, propagate, mask, event);
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = (uint8_t) e.format;
    message.window = (xcb_window_t) e.window;
    message.type = (xcb_atom_t) e.message_type;
    if (e.format == 32)
        for (int i = 0; i < 5; ++i)
            message.data.data32[i] = (uint32_t) e.data.l[i];
    else if (e.format == 16)
        for (int i = 0; i < 10; ++i)
            message.data.data16[i] = (uint16_t) e.data.s[i];
    else
        std::memcpy (message.data.data8, e.data.b, sizeof (message.data.data8));
    return sendChecked (display, window, propagate, mask, message);
}

// The framework's property reads (a window's state as its events arrive, its
// hints as it is destroyed), answered as the X library answers: 32-bit items
// as longs, 16-bit as shorts, a nul after the data; an error answers 1.
int getWindowProperty (::Display* display, ::Window window, ::Atom property, long offset, long length, Bool remove, ::Atom type,
                       ::Atom* actualType, int* actualFormat, unsigned long* items, unsigned long* after, unsigned char** data)
{
    auto reply = ask (display, xcb_get_property, xcb_get_property_reply, (uint8_t) (remove != 0), (xcb_window_t) window,
                      (xcb_atom_t) property, (xcb_atom_t) type, (uint32_t) std::max (0L, offset),
                      (uint32_t) std::clamp (length, 0L, (long) UINT32_MAX));
    *actualType = None;
    *actualFormat = 0;
    *items = 0;
    *after = 0;
    *data = nullptr;
    const bool known = reply != nullptr && (reply->format == 8 || reply->format == 16 || reply->format == 32);
    if (reply == nullptr || (reply->type != XCB_ATOM_NONE && ! known))
        return 1;
    if (reply->type != XCB_ATOM_NONE)
    {
        const auto count = (size_t) reply->value_len;
        const auto size = reply->format == 32 ? sizeof (long) : reply->format == 16 ? sizeof (short) : 1;
        // Freed by the caller with XFree, which is the C library's free.
        auto* bytes = static_cast<unsigned char*> (std::calloc (count * size + 1, 1));
        if (bytes == nullptr)
            return 1;
        const auto* value = xcb_get_property_value (reply.get());
        if (reply->format == 32)
            for (size_t i = 0; i < count; ++i)
                reinterpret_cast<long*> (bytes)[i] = (long) static_cast<const uint32_t*> (value)[i];
        else if (reply->format == 16)
            for (size_t i = 0; i < count; ++i)
                reinterpret_cast<short*> (bytes)[i] = (short) static_cast<const uint16_t*> (value)[i];
        else
            std::memcpy (bytes, value, count);
        *data = bytes;
    }
    *actualType = reply->type;
    *actualFormat = reply->format;
    *items = reply->value_len;
    *after = reply->bytes_after;
    return Success;
}

// WM_HINTS read as the X library reads it: null when absent, short or gone.
XWMHints* getWMHints (::Display* display, ::Window window)
{
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    constexpr unsigned long fields = 9; // 32-bit fields, the last one added later
    if (getWindowProperty (display, window, XA_WM_HINTS, 0, (long) fields, False, XA_WM_HINTS, &type, &format, &items, &after,
                           &data)
        != Success)
        return nullptr;
    Reply<unsigned char> owned (data);
    if (type != XA_WM_HINTS || format != 32 || items < fields - 1)
        return nullptr;
    const auto* longs = reinterpret_cast<const long*> (data);
    auto* hints = static_cast<XWMHints*> (std::calloc (1, sizeof (XWMHints)));
    if (hints == nullptr)
        return nullptr;
    hints->flags = longs[0];
    hints->input = (Bool) longs[1];
    hints->initial_state = (int) longs[2];
    hints->icon_pixmap = (Pixmap) longs[3];
    hints->icon_window = (::Window) longs[4];
    hints->icon_x = (int) longs[5];
    hints->icon_y = (int) longs[6];
    hints->icon_mask = (Pixmap) longs[7];
    hints->window_group = items >= fields ? (XID) longs[8] : 0;
    return hints;
}

void destroyWindow (::Display* display, ::Window window)
{
    checked (display, xcb_destroy_window_checked (connectionOf (display), (xcb_window_t) window));
}

void unmapWindow (::Display* display, ::Window window)
{
    checked (display, xcb_unmap_window_checked (connectionOf (display), (xcb_window_t) window));
}

Status getGeometry (::Display* display, Drawable drawable, ::Window* root, int* x, int* y, unsigned* width, unsigned* height,
                    unsigned* border, unsigned* depth)
{
    auto reply = ask (display, xcb_get_geometry, xcb_get_geometry_reply, (xcb_drawable_t) drawable);
    if (reply == nullptr)
        return 0;
    *root = reply->root;
    *x = reply->x;
    *y = reply->y;
    *width = reply->width;
    *height = reply->height;
    *border = reply->border_width;
    *depth = reply->depth;
    return 1;
}

Bool translateCoordinates (::Display* display, ::Window from, ::Window to, int x, int y, int* toX, int* toY, ::Window* child)
{
    auto reply = ask (display, xcb_translate_coordinates, xcb_translate_coordinates_reply, (xcb_window_t) from, (xcb_window_t) to,
                      (int16_t) x, (int16_t) y);
    if (reply == nullptr)
        return False;
    *toX = reply->dst_x;
    *toY = reply->dst_y;
    *child = reply->child;
    return reply->same_screen;
}

// The framework's requests on its own windows, which another client may
// destroy under it (a window-killing tool, a window manager on its way out)
// while events that make it move, stack, map or watch them are still queued:
// each as the X library sends it, checked.
bool configure (::Display* display, ::Window window, uint16_t mask, const std::vector<uint32_t>& values)
{
    return checked (display, xcb_configure_window_checked (connectionOf (display), (xcb_window_t) window, mask, values.data()));
}

void moveResizeWindow (::Display* display, ::Window window, int x, int y, unsigned width, unsigned height)
{
    configure (display, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
               { (uint32_t) x, (uint32_t) y, width, height });
}

void resizeWindow (::Display* display, ::Window window, unsigned width, unsigned height)
{
    configure (display, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, { width, height });
}

// Each window below the one before it, as the X library restacks them.
void restackWindows (::Display* display, ::Window* windows, int count)
{
    for (int i = 1; i < count; ++i)
        configure (display, windows[i], XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                   { (uint32_t) windows[i - 1], XCB_STACK_MODE_BELOW });
}

void mapWindow (::Display* display, ::Window window)
{
    if (beforeMap != nullptr)
        beforeMap (display, window);
    checked (display, xcb_map_window_checked (connectionOf (display), (xcb_window_t) window));
}

bool changeAttribute (::Display* display, ::Window window, uint32_t attribute, uint32_t value)
{
    return checked (display,
                    xcb_change_window_attributes_checked (connectionOf (display), (xcb_window_t) window, attribute, &value));
}

void selectInput (::Display* display, ::Window window, long mask)
{
    changeAttribute (display, window, XCB_CW_EVENT_MASK, (uint32_t) mask);
}

int defineCursor (::Display* display, ::Window window, Cursor cursor)
{
    changeAttribute (display, window, XCB_CW_CURSOR, (uint32_t) cursor);
    return 1;
}

// WM_CLASS as the X library writes it: the name and the class, each ended by a nul.
void setClassHint (::Display* display, ::Window window, XClassHint* hint)
{
    std::string text;
    text.append (hint->res_name != nullptr ? hint->res_name : "").push_back ('\0');
    text.append (hint->res_class != nullptr ? hint->res_class : "").push_back ('\0');
    changeProperty (display, window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*> (text.data()), (int) text.size());
}

// A window made inside another (the editor's inside the host's, a key
// helper inside the editor's) that may be gone: the new one then never
// exists, and every request about it fails here in turn.
::Window createWindow (::Display* display, ::Window parent, int x, int y, unsigned width, unsigned height, unsigned border,
                       int depth, unsigned windowClass, Visual* visual, unsigned long mask, XSetWindowAttributes* attributes)
{
    auto* connection = connectionOf (display);
    const auto window = xcb_generate_id (connection);
    XSetWindowAttributes none {};
    if (attributes == nullptr)
    {
        attributes = &none;
        mask = 0;
    }
    // The values in the order of their bits in the mask, as the protocol lists them.
    const std::pair<unsigned long, uint32_t> fields[] = {
        { CWBackPixmap, (uint32_t) attributes->background_pixmap },
        { CWBackPixel, (uint32_t) attributes->background_pixel },
        { CWBorderPixmap, (uint32_t) attributes->border_pixmap },
        { CWBorderPixel, (uint32_t) attributes->border_pixel },
        { CWBitGravity, (uint32_t) attributes->bit_gravity },
        { CWWinGravity, (uint32_t) attributes->win_gravity },
        { CWBackingStore, (uint32_t) attributes->backing_store },
        { CWBackingPlanes, (uint32_t) attributes->backing_planes },
        { CWBackingPixel, (uint32_t) attributes->backing_pixel },
        { CWOverrideRedirect, (uint32_t) attributes->override_redirect },
        { CWSaveUnder, (uint32_t) attributes->save_under },
        { CWEventMask, (uint32_t) attributes->event_mask },
        { CWDontPropagate, (uint32_t) attributes->do_not_propagate_mask },
        { CWColormap, (uint32_t) attributes->colormap },
        { CWCursor, (uint32_t) attributes->cursor },
    };
    std::vector<uint32_t> values;
    unsigned long sent = 0;
    for (const auto& [bit, value] : fields)
        if ((mask & bit) != 0)
        {
            values.push_back (value);
            sent |= bit;
        }
    checked (display, xcb_create_window_checked (
                          connection, (uint8_t) depth, window, (xcb_window_t) parent, (int16_t) x, (int16_t) y, (uint16_t) width,
                          (uint16_t) height, (uint16_t) border, (uint16_t) windowClass,
                          visual != nullptr ? (xcb_visualid_t) visual->visualid : 0, (uint32_t) sent, values.data()));
    return window;
}

// The selection's requestor (our message window, or our window a drop
// lands on) and owner (our message window) are ours, and may still go.
void convertSelection (::Display* display, Atom selection, Atom target, Atom property, ::Window requestor, ::Time time)
{
    checked (display, xcb_convert_selection_checked (connectionOf (display), (xcb_window_t) requestor, (xcb_atom_t) selection,
                                                     (xcb_atom_t) target, (xcb_atom_t) property, (xcb_timestamp_t) time));
}

void setSelectionOwner (::Display* display, Atom selection, ::Window owner, ::Time time)
{
    checked (display, xcb_set_selection_owner_checked (connectionOf (display), (xcb_window_t) owner, (xcb_atom_t) selection,
                                                       (xcb_timestamp_t) time));
}

// A drag's grab on our window: a window gone is not viewable.
int grabPointer (::Display* display, ::Window window, Bool ownerEvents, unsigned eventMask, int pointerMode, int keyboardMode,
                 ::Window confineTo, Cursor cursor, ::Time time)
{
    auto reply = ask (display, xcb_grab_pointer, xcb_grab_pointer_reply, (uint8_t) ownerEvents, (xcb_window_t) window,
                      (uint16_t) eventMask, (uint8_t) pointerMode, (uint8_t) keyboardMode, (xcb_window_t) confineTo,
                      (xcb_cursor_t) cursor, (xcb_timestamp_t) time);
    return reply != nullptr ? reply->status : GrabNotViewable;
}

// A drag asks about the window under the pointer and its source's window,
// another client's.
Bool queryPointer (::Display* display, ::Window window, ::Window* root, ::Window* child, int* rootX, int* rootY, int* x, int* y,
                   unsigned* mask)
{
    auto reply = ask (display, xcb_query_pointer, xcb_query_pointer_reply, (xcb_window_t) window);
    if (reply == nullptr)
        return False;
    *root = reply->root;
    *child = reply->child;
    *rootX = reply->root_x;
    *rootY = reply->root_y;
    *x = reply->win_x;
    *y = reply->win_y;
    *mask = reply->mask;
    return reply->same_screen;
}

Atom* listProperties (::Display* display, ::Window window, int* count)
{
    auto reply = ask (display, xcb_list_properties, xcb_list_properties_reply, (xcb_window_t) window);
    *count = 0;
    const int n = reply != nullptr ? xcb_list_properties_atoms_length (reply.get()) : 0;
    // Freed by the caller with XFree, which is the C library's free.
    auto* atoms = n > 0 ? static_cast<Atom*> (std::malloc (sizeof (Atom) * (size_t) n)) : nullptr;
    if (atoms == nullptr)
        return nullptr;
    std::copy_n (xcb_list_properties_atoms (reply.get()), n, atoms);
    *count = n;
    return atoms;
}

// The blit of a painted area without shared memory (a remote display), sent
// checked where the image is laid out as the server keeps that depth (the
// framework makes it so) and fits one request; the X library sends the rest.
void putImage (::Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int dstX, int dstY,
               unsigned width, unsigned height)
{
    if (DisplayLoss::isLost (display))
        return;
    auto* connection = XGetXCBConnection (display);
    const xcb_format_t* format = nullptr;
    for (auto it = xcb_setup_pixmap_formats_iterator (xcb_get_setup (connection)); it.rem > 0; xcb_format_next (&it))
        if (it.data->depth == image->depth)
            format = it.data;
    const bool plain = image->format == ZPixmap && format != nullptr && format->bits_per_pixel == image->bits_per_pixel
                       && image->bits_per_pixel % 8 == 0 && format->scanline_pad % 8 == 0 && format->scanline_pad > 0
                       && image->byte_order == ImageByteOrder (display) && srcX >= 0 && srcY >= 0
                       && srcX + (int) width <= image->width && srcY + (int) height <= image->height;
    const auto pad = plain ? (size_t) format->scanline_pad : 8;
    const auto rowBytes = ((size_t) width * (size_t) image->bits_per_pixel + pad - 1) / pad * pad / 8;
    if (! plain || (24 + rowBytes * height + 3) / 4 + 1 > xcb_get_maximum_request_length (connection))
    {
        xlibPutImage (display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height);
        return;
    }
    const auto pixelBytes = (size_t) image->bits_per_pixel / 8;
    std::vector<uint8_t> rows (rowBytes * height);
    for (unsigned y = 0; y < height; ++y)
        std::memcpy (rows.data() + y * rowBytes,
                     image->data + (size_t) (srcY + (int) y) * (size_t) image->bytes_per_line + (size_t) srcX * pixelBytes,
                     width * pixelBytes);
    XFlushGC (display, gc);
    checked (display,
             xcb_put_image_checked (connection, XCB_IMAGE_FORMAT_Z_PIXMAP, (xcb_drawable_t) drawable,
                                    (xcb_gcontext_t) XGContextFromGC (gc), (uint16_t) width, (uint16_t) height, (int16_t) dstX,
                                    (int16_t) dstY, 0, (uint8_t) image->depth, (uint32_t) rows.size(), rows.data()));
}

// The framework paints a window through a graphics context it makes for that
// window, which another client may have destroyed: made on the root (or on a
// pixmap of the window's depth, where that differs) it serves the window all
// the same, and its making can never fail on the window.
GC createGC (::Display* display, Drawable drawable, unsigned long mask, XGCValues* values)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Window root = 0;
    int left = 0, top = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    const auto screen = DefaultScreen (display);
    if (getGeometry (display, drawable, &root, &left, &top, &width, &height, &border, &depth) == 0)
        depth = (unsigned) DefaultDepth (display, screen);
    if (root == 0)
        root = RootWindow (display, screen);
    if ((int) depth == DefaultDepth (display, screen))
        return xlibCreateGC (display, root, mask, values);
    const auto pixmap = x->xCreatePixmap (display, root, 1, 1, depth);
    auto* gc = xlibCreateGC (display, pixmap, mask, values);
    x->xFreePixmap (display, pixmap);
    return gc;
}

// The framework's blit of a painted area into its window through shared
// memory, sent checked: a window gone under it answers nothing, as its
// completion event never comes for a window that no longer exists.
Bool shmPutImage (::Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int dstX, int dstY,
                  unsigned width, unsigned height, bool sendEvent)
{
    const auto* segment = reinterpret_cast<const XShmSegmentInfo*> (image->obdata);
    if (segment == nullptr)
        return False;
    auto* connection = connectionOf (display);
    XFlushGC (display, gc);
    const auto offset = (uint32_t) (image->data - segment->shmaddr);
    return checked (display, xcb_shm_put_image_checked (
                                 connection, (xcb_drawable_t) drawable, (xcb_gcontext_t) XGContextFromGC (gc),
                                 (uint16_t) image->width, (uint16_t) image->height, (uint16_t) srcX, (uint16_t) srcY,
                                 (uint16_t) width, (uint16_t) height, (int16_t) dstX, (int16_t) dstY, (uint8_t) image->depth,
                                 (uint8_t) image->format, sendEvent ? 1 : 0, (xcb_shm_seg_t) segment->shmseg, offset))
               ? True
               : False;
}

// The screen whose root is given, and the visual of that id on it.
Screen* screenOf (::Display* display, ::Window root)
{
    for (int i = 0; i < ScreenCount (display); ++i)
        if (RootWindow (display, i) == root)
            return ScreenOfDisplay (display, i);
    return nullptr;
}

Visual* visualOf (Screen* screen, VisualID id)
{
    for (int d = 0; screen != nullptr && d < screen->ndepths; ++d)
        for (int v = 0; v < screen->depths[d].nvisuals; ++v)
            if (screen->depths[d].visuals[v].visualid == id)
                return &screen->depths[d].visuals[v];
    return nullptr;
}

Status getWindowAttributes (::Display* display, ::Window window, XWindowAttributes* out)
{
    auto* connection = connectionOf (display);
    const auto attributesCookie = xcb_get_window_attributes (connection, (xcb_window_t) window);
    const auto geometryCookie = xcb_get_geometry (connection, (xcb_drawable_t) window);
    xcb_generic_error_t* error = nullptr;
    auto attributes = take (xcb_get_window_attributes_reply (connection, attributesCookie, &error), error);
    error = nullptr;
    auto geometry = take (xcb_get_geometry_reply (connection, geometryCookie, &error), error);
    collectEvents (display);
    if (attributes == nullptr || geometry == nullptr)
        return 0;
    *out = {};
    out->x = geometry->x;
    out->y = geometry->y;
    out->width = geometry->width;
    out->height = geometry->height;
    out->border_width = geometry->border_width;
    out->depth = geometry->depth;
    out->root = geometry->root;
    out->screen = screenOf (display, geometry->root);
    out->visual = visualOf (out->screen, attributes->visual);
    out->c_class = attributes->_class;
    out->bit_gravity = attributes->bit_gravity;
    out->win_gravity = attributes->win_gravity;
    out->backing_store = attributes->backing_store;
    out->backing_planes = attributes->backing_planes;
    out->backing_pixel = attributes->backing_pixel;
    out->save_under = attributes->save_under;
    out->colormap = attributes->colormap;
    out->map_installed = attributes->map_is_installed;
    out->map_state = attributes->map_state;
    out->all_event_masks = attributes->all_event_masks;
    out->your_event_mask = attributes->your_event_mask;
    out->do_not_propagate_mask = attributes->do_not_propagate_mask;
    out->override_redirect = attributes->override_redirect;
    return 1;
}
} // namespace

void ForeignWindowRequests::installInFramework()
{
    auto* x = juce::X11Symbols::getInstance();
    x->xQueryTree = &queryTree;
    x->xSetInputFocus = &setFocus;
    x->xReparentWindow = &reparent;
    x->xGetWindowProperty = &getWindowProperty;
    x->xGetWMHints = &getWMHints;
    x->xDestroyWindow = &destroyWindow;
    x->xUnmapWindow = &unmapWindow;
    x->xGetGeometry = &getGeometry;
    x->xTranslateCoordinates = &translateCoordinates;
    x->xGetWindowAttributes = &getWindowAttributes;
    x->xShmPutImage = &shmPutImage;
    x->xSetWMNormalHints = &setWMNormalHints;
    x->xSetWMHints = &setWMHints;
    x->xSetWMName = &setWMName;
    x->xSetWMIconName = &setWMIconName;
    x->xSetClassHint = &setClassHint;
    x->xMoveResizeWindow = &moveResizeWindow;
    x->xResizeWindow = &resizeWindow;
    x->xRestackWindows = &restackWindows;
    x->xMapWindow = &mapWindow;
    x->xSelectInput = &selectInput;
    x->xDefineCursor = &defineCursor;
    x->xCreateWindow = &createWindow;
    x->xConvertSelection = &convertSelection;
    x->xSetSelectionOwner = &setSelectionOwner;
    x->xGrabPointer = &grabPointer;
    x->xQueryPointer = &queryPointer;
    x->xListProperties = &listProperties;
    // The X library's own forms stay for what ours leave to them.
    if (x->xChangeProperty != &changeProperty)
        xlibChangeProperty = x->xChangeProperty;
    if (x->xSendEvent != &sendEvent)
        xlibSendEvent = x->xSendEvent;
    if (x->xCreateGC != &createGC)
        xlibCreateGC = x->xCreateGC;
    if (x->xPutImage != &putImage)
        xlibPutImage = x->xPutImage;
    x->xChangeProperty = &changeProperty;
    x->xSendEvent = &sendEvent;
    x->xCreateGC = &createGC;
    x->xPutImage = &putImage;
}

void ForeignWindowRequests::setBeforeMap (void (*marker) (::Display*, unsigned long)) { beforeMap = marker; }

bool ForeignWindowRequests::queryParent (::Display* display, ::Window window, ::Window& parent, ::Window& root)
{
    ::Window* children = nullptr;
    unsigned count = 0;
    const bool answered = queryTree (display, window, &root, &parent, &children, &count) != 0;
    std::free (children);
    return answered;
}

namespace
{
// The window's map state, or -1 when it is gone.
int mapStateOf (::Display* display, ::Window window)
{
    auto reply = ask (display, xcb_get_window_attributes, xcb_get_window_attributes_reply, (xcb_window_t) window);
    return reply != nullptr ? reply->map_state : -1;
}
} // namespace

bool ForeignWindowRequests::isViewable (::Display* display, ::Window window)
{
    return mapStateOf (display, window) == XCB_MAP_STATE_VIEWABLE;
}

bool ForeignWindowRequests::isMapped (::Display* display, ::Window window)
{
    const auto state = mapStateOf (display, window);
    return state >= 0 && state != XCB_MAP_STATE_UNMAPPED;
}

bool ForeignWindowRequests::selectStructureEvents (::Display* display, ::Window window, bool propertiesToo)
{
    return changeAttribute (display, window, XCB_CW_EVENT_MASK,
                            (uint32_t) XCB_EVENT_MASK_STRUCTURE_NOTIFY
                                | (propertiesToo ? (uint32_t) XCB_EVENT_MASK_PROPERTY_CHANGE : 0u));
}

bool ForeignWindowRequests::hasProperty (::Display* display, ::Window window, ::Atom property)
{
    auto reply = ask (display, xcb_get_property, xcb_get_property_reply, (uint8_t) 0, (xcb_window_t) window,
                      (xcb_atom_t) property, (xcb_atom_t) XCB_GET_PROPERTY_TYPE_ANY, (uint32_t) 0, (uint32_t) 0);
    return reply != nullptr && reply->type != XCB_ATOM_NONE;
}

bool ForeignWindowRequests::queryChildren (::Display* display, ::Window window, std::vector<unsigned long>& children)
{
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    children.clear();
    if (queryTree (display, window, &root, &parent, &list, &count) == 0)
        return false;
    children.assign (list, list + count);
    std::free (list);
    return true;
}

bool ForeignWindowRequests::getLongs (::Display* display, ::Window window, ::Atom property, ::Atom type, std::vector<long>& items)
{
    ::Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    items.clear();
    // A window's hints and marks are a few items; 64 hold any of them.
    if (getWindowProperty (display, window, property, 0, 64, False, type, &actualType, &format, &count, &after, &data) != Success)
        return false;
    Reply<unsigned char> owned (data);
    if (actualType == type && format == 32 && data != nullptr)
        items.assign (reinterpret_cast<const long*> (data), reinterpret_cast<const long*> (data) + count);
    return true;
}

bool ForeignWindowRequests::changeLongs (::Display* display, ::Window window, ::Atom property, ::Atom type,
                                         const std::vector<long>& items)
{
    std::vector<uint32_t> words;
    for (const auto item : items)
        words.push_back ((uint32_t) item);
    return checked (display, xcb_change_property_checked (connectionOf (display), XCB_PROP_MODE_REPLACE, (xcb_window_t) window,
                                                          (xcb_atom_t) property, (xcb_atom_t) type, 32, (uint32_t) words.size(),
                                                          words.data()));
}

bool ForeignWindowRequests::setInputFocus (::Display* display, ::Window window, int revertTo, ::Time time)
{
    return checked (display, xcb_set_input_focus_checked (connectionOf (display), (uint8_t) revertTo, (xcb_window_t) window,
                                                          (xcb_timestamp_t) time));
}
