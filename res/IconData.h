// The pictures of icon IDR_MAINFRAME as PNG files, drawn by res/icons/draw_icons.py
// and embedded in the program when it is built.
#pragma once

#include <span>

namespace quorvel::res {

// The PNG bytes of the image `pixels` pixels square (16, 32 or 48); empty for any
// other size.
std::span<const unsigned char> mainframeIconPng(int pixels);

}  // namespace quorvel::res
