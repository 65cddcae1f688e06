// The write pattern of a quarter turn, shared by the picture transforms and the rotated views.
#pragma once

#include <cstddef>

// Turns the write pattern of a w x h picture: source pixel (x, y) goes to
// origin + x * xStep + y * yStep of the destination. Start from the unturned pattern (origin 0,
// xStep the element size, yStep the element size x w); codes 1 (90 degrees clockwise), 2 (180) and
// 4 (270) turn it and exchange w and h for 1 and 4; any other code leaves it as it is.
void RotateGeometry(int& w, int& h, ptrdiff_t& xStep, ptrdiff_t& yStep, ptrdiff_t& origin,
                    int code);
