// What every road that reads a PNG makes of its transparency.
#pragma once

#include "imageprocs/transparency/alpha.h"

namespace vl {

// True for the transparency kinds of one transparent colour (ttGIF, ttSingleGrey, ttSingleRGB),
// whose colour is the alpha's SingleTransColour.
bool HasSingleTransparentColour(const TAlpha& alpha);

}  // namespace vl
