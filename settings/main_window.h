#pragma once
// The main window's record in the settings file: its size, whether it is maximised, and the
// multisampling of its framebuffer.

namespace main_window {

struct Properties
{
    int width = 1280;        // screen units, 10..65535
    int height = 720;        // screen units, 10..65535
    bool maximized = true;
    int msaa_samples = 4;    // samples of the default framebuffer, 0..16
};

}  // namespace main_window
