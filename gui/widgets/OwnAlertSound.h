#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's alert sound on Linux writes a BEL to the process's standard
// output, which is the host's: some hosts and scanners read it as a protocol.
namespace OwnAlertSound
{
// Rings the bell of the display the editor's windows are on, through a
// checked request whose error is dropped here; nothing without a display.
void play();
} // namespace OwnAlertSound

// A look-and-feel whose alert sound is ours. Every look-and-feel the editor
// installs is one, so a component of ours never reaches the framework's sound.
template <typename Base>
class WithOwnAlertSound : public Base
{
public:
    using Base::Base;
    void playAlertSound() override { OwnAlertSound::play(); }
};

// The framework's own windows (its file chooser, its questions) take its
// default look-and-feel, and the one that is modal sounds when a click lands
// on a window it blocks. While one of these lives, that default is the
// framework's look with our sound; the last one gone gives the framework its
// own back. Message thread only.
class FrameworkWindowsLook
{
public:
    FrameworkWindowsLook();
    ~FrameworkWindowsLook();
    FrameworkWindowsLook (const FrameworkWindowsLook&) = delete;
    FrameworkWindowsLook& operator= (const FrameworkWindowsLook&) = delete;
};
