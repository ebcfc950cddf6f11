// The rights-marked state that the IPTC and XMP records both carry as text: "True", "False" or
// empty (not defined).
#pragma once

#include "platform/core/types.h"

namespace vl {

inline bool MarkedTextIsTrue(const WideString& text) { return text == u"True"; }
inline bool MarkedTextIsDefined(const WideString& text) { return text == u"True" || text == u"False"; }
inline WideString MarkedText(bool marked) { return marked ? u"True" : u"False"; }
// Defining keeps "True" and turns anything else into "False"; undefining empties the text.
inline void SetMarkedTextDefined(WideString& text, bool defined) {
  text = defined ? MarkedText(MarkedTextIsTrue(text)) : WideString();
}

}  // namespace vl
