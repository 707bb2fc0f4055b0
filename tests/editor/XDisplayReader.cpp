/*
 * Finds windows by process id or by title and copies their pixels into JUCE images, asking the X
 * server through Xlib. One connection, opened in the constructor and closed in the destructor,
 * serves every request, so isConnected must hold before any other call. The window ids that the
 * two searches yield are what getWindowArea and grab take. Refused requests come back as empty
 * areas, invalid images or skipped windows, because the error handler lets the program go on.
 */
#include "XDisplayReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

namespace quintarelo::test
{
namespace
{
// Scales a masked channel of a pixel to 0–255, whatever the visual's channel width.
juce::uint8 channelOf (unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit, so the loop below would never find one to stop at.
    if (mask == 0)
        return 0;

    // The lowest set bit of the mask gives the shift. A red mask of 0xf800 gives shift 11 and
    // maximum 31, so a field of 16 becomes 16 * 255 / 31 = 131.
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;

    const auto maximum = mask >> shift;
    return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
}
// A JUCE program that is not a JUCE application leaves Xlib's handler in place, which ends the
// process on any refused request. Hosts keep a handler of their own, as this one does:
// JUCE asks, for instance, for properties of atoms that only a window manager defines.
int ignoreError (Display*, XErrorEvent*) { return 0; }
} // namespace

XDisplayReader::XDisplayReader() : display (XOpenDisplay (nullptr))
{
    // Xlib keeps one handler for the whole process, so this one also serves JUCE's connection.
    XSetErrorHandler (ignoreError);
}

XDisplayReader::~XDisplayReader()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

juce::Rectangle<int> XDisplayReader::getWindowArea (unsigned long window) const
{
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    // The position is relative to the parent window, which is the screen only for a child of the
    // root.
    return { attributes.x, attributes.y, attributes.width, attributes.height };
}

juce::Image XDisplayReader::grab (unsigned long window, juce::Rectangle<int> area) const
{
    // XGetImage counts from the window's own corner, so the position within the parent is dropped.
    if (area.isEmpty())
        area = getWindowArea (window).withZeroOrigin();

    if (area.isEmpty())
        return {};

    // The result is null when the window is not viewable or the area reaches outside it.
    XImage* shot = XGetImage (display, window, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                              (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (shot == nullptr)
        return {};

    // Left uncleared, since the loops below write every pixel.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (shot, x, y);
            // clang-format off
            pixels.setPixelColour (x, y, juce::Colour (channelOf (pixel, shot->red_mask),
                                                       channelOf (pixel, shot->green_mask),
                                                       channelOf (pixel, shot->blue_mask)));
            // clang-format on
        }
    }

    XDestroyImage (shot);
    return image;
}

int XDisplayReader::countOwnWindows() const
{
    return (int) windowsOf (getpid()).size();
}

std::vector<unsigned long> XDisplayReader::windowsOf (int processId, unsigned long inside) const
{
    std::vector<unsigned long> windows;
    // True asks only for an existing atom: None means no program has made the name yet, so no
    // window can carry the mark.
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);

    if (pidAtom != None)
        addWindowsBelow (inside != 0 ? inside : DefaultRootWindow (display), pidAtom, processId, windows);

    return windows;
}

std::vector<unsigned long> XDisplayReader::windowsNamed (const juce::String& title) const
{
    std::vector<unsigned long> windows;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &numChildren) == 0)
        return windows;

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        char* name = nullptr;

        // A window without a name, or one closed meanwhile, gives zero and is skipped.
        if (XFetchName (display, children[i], &name) != 0 && name != nullptr)
        {
            if (title == juce::String::fromUTF8 (name))
                windows.push_back (children[i]);

            XFree (name);
        }
    }

    if (children != nullptr)
        XFree (children);

    return windows;
}

void XDisplayReader::addWindowsBelow (unsigned long window, unsigned long pidAtom, int processId, std::vector<unsigned long>& windows) const
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    // A window that another program closes meanwhile simply has no children.
    if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return;

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        if (isWindowOf (children[i], pidAtom, processId))
            windows.push_back (children[i]);

        // Goes down whether or not the child matched, since a marked window may sit inside an
        // unmarked one.
        addWindowsBelow (children[i], pidAtom, processId, windows);
    }

    if (children != nullptr)
        XFree (children);
}

bool XDisplayReader::isWindowOf (unsigned long window, unsigned long pidAtom, int processId) const
{
    Atom type = None;
    int format = 0;
    unsigned long numItems = 0, bytesAfter = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &numItems, &bytesAfter, &data) != Success)
        return false;

    // Success also covers a missing property, which has no items, so the count is checked before
    // the value is read. Xlib hands 32-bit items over as longs, hence the cast.
    const bool marked = data != nullptr && format == 32 && numItems == 1 && *reinterpret_cast<unsigned long*> (data) == (unsigned long) processId;

    if (data != nullptr)
        XFree (data);

    return marked;
}

} // namespace quintarelo::test
