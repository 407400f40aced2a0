#include "tests/host/HostScreen.h"

#include "tests/support/UiTestUtils.h"

#include <cstring>

// Xlib last: its macros (None, Bool, Status, ...) clash with JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    // A connection of the test's own for the time of one question.
    struct Connection
    {
        Connection() : display (XOpenDisplay (nullptr)) {}
        ~Connection()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }
        Display* const display;
    };

    // One 8-bit channel of a pixel as a TrueColor visual packs it.
    struct Channel
    {
        explicit Channel (unsigned long maskIn) : mask (maskIn)
        {
            while (mask != 0 && ((mask >> shift) & 1u) == 0)
                ++shift;
            top = mask >> shift;
        }

        juce::uint8 of (unsigned long pixel) const
        {
            return top == 0 ? 0 : (juce::uint8) (((pixel & mask) >> shift) * 255u / top);
        }

        unsigned long mask, top = 0;
        int shift = 0;
    };

    double now() { return juce::Time::getMillisecondCounterHiRes(); }

    // Lets the plug-in go through several frames: turns the loop until it
    // has come up empty on enough polls (1 ms apart) to span a few of its
    // 16 ms display frames and its 20 ms polls. Counted in polls rather than
    // read off the clock: a stop of this program moves the clock on without
    // the plug-in having run, and its timers catch up as soon as it runs.
    bool letRun()
    {
        constexpr int idlePolls = 64;
        const auto end = now() + QorUiTest::patienceMs;
        for (int idle = 0; idle < idlePolls;)
        {
            if (now() >= end)
                return false;
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            {
                ++idle;
                juce::Thread::sleep (1);
            }
        }
        return true;
    }
}

namespace HostScreen
{
    juce::Image grab (juce::Rectangle<int> area)
    {
        Connection x;
        if (x.display == nullptr)
            return {};

        // The root window's contents include the windows on it; an area
        // reaching off the screen would be an X error.
        const auto screen = DefaultScreen (x.display);
        area = area.getIntersection ({ 0, 0, DisplayWidth (x.display, screen), DisplayHeight (x.display, screen) });
        if (area.isEmpty())
            return {};
        auto* image = XGetImage (x.display, RootWindow (x.display, screen), area.getX(), area.getY(),
                                 (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};

        const Channel red (image->red_mask), green (image->green_mask), blue (image->blue_mask);
        juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        {
            juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x0 = 0; x0 < area.getWidth(); ++x0)
                {
                    const auto pixel = XGetPixel (image, x0, y);
                    reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (x0, y))
                        ->setARGB (255, red.of (pixel), green.of (pixel), blue.of (pixel));
                }
        }
        XDestroyImage (image);
        return picture;
    }

    bool same (const juce::Image& a, const juce::Image& b)
    {
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;

        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
        if (pa.pixelFormat == pb.pixelFormat)
        {
            for (int y = 0; y < a.getHeight(); ++y)
                if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (pa.pixelStride * a.getWidth())) != 0)
                    return false;
            return true;
        }

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (pa.getPixelColour (x, y).getPixelARGB().getNativeARGB() != pb.getPixelColour (x, y).getPixelARGB().getNativeARGB())
                    return false;
        return true;
    }

    bool drain()
    {
        return QorUiTest::pumpUntilIdle (5);
    }

    juce::Image changedFrom (juce::Rectangle<int> area, const juce::Image& before)
    {
        juce::Image last, result;
        QorUiTest::pumpUntil ([&]
        {
            drain();
            auto picture = grab (area);
            if (same (picture, last) && ! same (picture, before))
            {
                result = picture;
                return true;
            }
            last = picture;
            letRun();
            return false;
        });
        return result;
    }

    juce::Image still (juce::Rectangle<int> area)
    {
        return changedFrom (area, {});
    }

    bool showsAgain (juce::Rectangle<int> area, const juce::Image& picture)
    {
        return QorUiTest::pumpUntil ([&]
        {
            drain();
            return same (grab (area), picture);
        });
    }

    unsigned long keyboardFocus()
    {
        Connection x;
        if (x.display == nullptr)
            return 0;
        ::Window focus = 0;
        int revertTo = 0;
        XGetInputFocus (x.display, &focus, &revertTo);
        return (unsigned long) focus;
    }
}
