// Character-level rules of the XML we write: entity coding of attribute values and element text,
// and the removal of characters that XML 1.0 does not allow in a document.
#pragma once

#include "platform/core/types.h"

namespace vl {

// & < > and the double quote become entities; tab, CR and LF become character references, so a
// reader's attribute-value normalisation cannot turn them into spaces. The apostrophe stays.
WideString XmlEscapeAttribute(std::u16string_view value);
// & < > " and ' become entities.
WideString XmlEscapeText(std::u16string_view text);
// Drops the C0 controls other than tab, CR and LF and the non-characters U+FFFE and U+FFFF;
// a surrogate without its partner becomes U+FFFD.
WideString XmlCleanText(std::u16string_view text);

}  // namespace vl
