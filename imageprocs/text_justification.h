// The horizontal justification of the lines of drawn text.
#pragma once

namespace vl {

enum TTextJustification { tjLeft, tjCentre, tjRight };

}  // namespace vl
