#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/ForeignWindowRequests.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xlib-xcb.h>
#include <cstdlib>
#include <memory>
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
} // namespace

void ForeignWindowRequests::installInFramework()
{
    auto* x = juce::X11Symbols::getInstance();
    x->xQueryTree = &queryTree;
    x->xSetInputFocus = &setFocus;
    x->xReparentWindow = &reparent;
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
