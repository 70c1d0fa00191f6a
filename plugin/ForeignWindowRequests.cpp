#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/ForeignWindowRequests.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xlib-xcb.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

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

// Replies read on the XCB connection may bring events with them, which wait
// in XCB's queue; the X library takes them into its own, where the message
// loop looks for events before it sleeps.
void collectEvents (::Display* display) { juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAfterReading); }

bool checked (::Display* display, xcb_void_cookie_t cookie)
{
    auto* connection = XGetXCBConnection (display);
    auto* error = xcb_request_check (connection, cookie);
    collectEvents (display);
    std::free (error);
    return error == nullptr;
}

// The framework's forms, each as the X library's own but with its error
// answered here: XQueryTree answers 0, the others do nothing.
Status queryTree (::Display* display, ::Window window, ::Window* root, ::Window* parent, ::Window** children, unsigned* count)
{
    auto* connection = XGetXCBConnection (display);
    xcb_generic_error_t* error = nullptr;
    auto reply = take (xcb_query_tree_reply (connection, xcb_query_tree (connection, (xcb_window_t) window), &error), error);
    collectEvents (display);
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
    checked (display, xcb_reparent_window_checked (XGetXCBConnection (display), (xcb_window_t) window, (xcb_window_t) parent,
                                                   (int16_t) x, (int16_t) y));
}

decltype (juce::X11Symbols::xChangeProperty) xlibChangeProperty = nullptr;
decltype (juce::X11Symbols::xSendEvent) xlibSendEvent = nullptr;

// The framework answers another client's selection request with a property
// on the requestor's window, which may be gone by then. Sent as the X library
// would: 32-bit items come as longs and go out as their low 32 bits. What it
// would send otherwise (a bad format or count, more than a request holds) is
// left to it.
void changeProperty (::Display* display, ::Window window, ::Atom property, ::Atom type, int format, int mode,
                     const unsigned char* data, int count)
{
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

// The selection request's answer, the event that tells the requestor the
// property is there: laid out on the wire as the X library lays it out. Any
// other event is the X library's to send.
Status sendEvent (::Display* display, ::Window window, Bool propagate, long mask, XEvent* event)
{
    if (event->type != SelectionNotify)
        return xlibSendEvent (display, window, propagate, mask, event);
    const auto& e = event->xselection;
    xcb_selection_notify_event_t notify {};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = (xcb_timestamp_t) e.time;
    notify.requestor = (xcb_window_t) e.requestor;
    notify.selection = (xcb_atom_t) e.selection;
    notify.target = (xcb_atom_t) e.target;
    notify.property = (xcb_atom_t) e.property;
    char wire[32] = {};
    static_assert (sizeof (notify) <= sizeof (wire));
    std::memcpy (wire, &notify, sizeof (notify));
    checked (display, xcb_send_event_checked (XGetXCBConnection (display), (uint8_t) propagate, (xcb_window_t) window,
                                              (uint32_t) mask, wire));
    return 1;
}
} // namespace

void ForeignWindowRequests::installInFramework()
{
    auto* x = juce::X11Symbols::getInstance();
    x->xQueryTree = &queryTree;
    x->xSetInputFocus = &setFocus;
    x->xReparentWindow = &reparent;
    // The X library's own forms stay for what ours leave to them.
    if (x->xChangeProperty != &changeProperty)
        xlibChangeProperty = x->xChangeProperty;
    if (x->xSendEvent != &sendEvent)
        xlibSendEvent = x->xSendEvent;
    x->xChangeProperty = &changeProperty;
    x->xSendEvent = &sendEvent;
}

bool ForeignWindowRequests::queryParent (::Display* display, ::Window window, ::Window& parent, ::Window& root)
{
    ::Window* children = nullptr;
    unsigned count = 0;
    const bool answered = queryTree (display, window, &root, &parent, &children, &count) != 0;
    std::free (children);
    return answered;
}

bool ForeignWindowRequests::isViewable (::Display* display, ::Window window)
{
    auto* connection = XGetXCBConnection (display);
    xcb_generic_error_t* error = nullptr;
    auto reply =
        take (xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, (xcb_window_t) window), &error),
              error);
    collectEvents (display);
    return reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool ForeignWindowRequests::hasProperty (::Display* display, ::Window window, ::Atom property)
{
    auto* connection = XGetXCBConnection (display);
    xcb_generic_error_t* error = nullptr;
    const auto cookie =
        xcb_get_property (connection, 0, (xcb_window_t) window, (xcb_atom_t) property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    auto reply = take (xcb_get_property_reply (connection, cookie, &error), error);
    collectEvents (display);
    return reply != nullptr && reply->type != XCB_ATOM_NONE;
}

bool ForeignWindowRequests::setInputFocus (::Display* display, ::Window window, int revertTo, ::Time time)
{
    return checked (display, xcb_set_input_focus_checked (XGetXCBConnection (display), (uint8_t) revertTo, (xcb_window_t) window,
                                                          (xcb_timestamp_t) time));
}
