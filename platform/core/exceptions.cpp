/*
 * Builds the platform's exception objects and the error texts for file, list-index and conversion
 * failures. Each Exception keeps its message both as wide text and as UTF-8, converted once at
 * construction. File errors append the system's description of the error number.
 */
#include "platform/core/exceptions.h"

#include <cstring>

#include "platform/core/strings.h"

namespace vl {

// utf8_ is converted from the member message_, not from the moved-from parameter. This relies on
// message_ being declared before utf8_.
Exception::Exception(WideString message) : message_(std::move(message)), utf8_(WideToUtf8(message_)) {}
Exception::Exception(const char* utf8_message) : Exception(Utf8ToWide(utf8_message)) {}

// The system's text for an error. strerror_r, as strerror may hand every thread one buffer.
static WideString ReasonText(int err) {
  char buffer[256];
  // The result is used as text, so this is the form that returns a pointer, either into buffer or
  // to a fixed string.
  return Utf8ToWide(::strerror_r(err, buffer, sizeof buffer));
}

void RaiseFileOpenError(const WideString& name, int err) {
  throw EFOpenError(u"Cannot open file \"" + name + u"\". " + ReasonText(err));
}

WideString FileCreateErrorText(const WideString& name, int err) {
  return u"Cannot create file \"" + name + u"\". " + ReasonText(err);
}

void RaiseFileCreateError(const WideString& name, int err) { throw EFCreateError(FileCreateErrorText(name, err)); }

void RaiseFileWriteError(const WideString& name, int err) { throw EWriteError(FileCreateErrorText(name, err)); }

WideString FileWriteErrorText(const WideString& name, int err) {
  return u"Cannot write file \"" + name + u"\". " + ReasonText(err);
}

void RaiseOpenFileWriteError(const WideString& name, int err) { throw EWriteError(FileWriteErrorText(name, err)); }

// Example: index 5 gives "List index out of bounds (5)".
WideString ListIndexErrorText(long long index) { return u"List index out of bounds (" + IntToStr(index) + u")"; }

void RaiseIntConvertError(const WideString& text) {
  // Example: text abc gives "'abc' is not a valid integer value".
  throw EConvertError(u"'" + text + u"' is not a valid integer value");
}

void RaiseFloatConvertError(const WideString& text) {
  throw EConvertError(u"'" + text + u"' is not a valid floating point value");
}

}  // namespace vl
