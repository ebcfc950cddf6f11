// The exception classes of the system. Every failure inside the libraries is one of these; only the
// COM edge catches them and turns them into a result and error info.
#pragma once

#include <exception>
#include <string>

#include "platform/core/types.h"

namespace vl {

class Exception : public std::exception {
 public:
  explicit Exception(WideString message);
  explicit Exception(const char* utf8_message);
  const WideString& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  WideString message_;
  std::string utf8_;
};

#define VL_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  };

// The system's own classes.
VL_DECLARE_EXCEPTION(EVelmoraError, Exception)
VL_DECLARE_EXCEPTION(EInvalidFormat, Exception)
VL_DECLARE_EXCEPTION(EIndexError, Exception)
VL_DECLARE_EXCEPTION(ERMETAError, Exception)
VL_DECLARE_EXCEPTION(EOverrunStream, Exception)
VL_DECLARE_EXCEPTION(EFileNotSaved, Exception)
VL_DECLARE_EXCEPTION(EPDFError, Exception)
VL_DECLARE_EXCEPTION(EAbort, Exception)

// Classes the platform raises and the system passes on.
VL_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
VL_DECLARE_EXCEPTION(EExifError, EInvalidGraphic)
VL_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)
VL_DECLARE_EXCEPTION(EvlJPEGError, EInvalidGraphic)
VL_DECLARE_EXCEPTION(EJPEG, EInvalidGraphic)
VL_DECLARE_EXCEPTION(EConvertError, Exception)
VL_DECLARE_EXCEPTION(EVariantError, Exception)
VL_DECLARE_EXCEPTION(EListError, Exception)
VL_DECLARE_EXCEPTION(EStringListError, Exception)
VL_DECLARE_EXCEPTION(EOutOfMemory, Exception)
VL_DECLARE_EXCEPTION(EStreamError, Exception)
VL_DECLARE_EXCEPTION(EReadError, EStreamError)
VL_DECLARE_EXCEPTION(EWriteError, EStreamError)
VL_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VL_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VL_DECLARE_EXCEPTION(EInOutError, Exception)
VL_DECLARE_EXCEPTION(EAssertionFailed, Exception)

// Texts of the platform's own errors.
namespace msg {
inline constexpr const char16_t* kStreamRead = u"Stream read error";
inline constexpr const char16_t* kStreamWrite = u"Stream write error";
inline constexpr const char16_t* kOutOfMemory = u"Out of memory";
inline constexpr const char16_t* kInvalidVariant = u"Invalid variant type conversion";
inline constexpr const char16_t* kInvalidDate = u"Invalid argument to date encode";
inline constexpr const char16_t* kInvalidTime = u"Invalid argument to time encode";
}  // namespace msg

// "Cannot open file "name". reason" / "Cannot create file "name". reason".
[[noreturn]] void RaiseFileOpenError(const WideString& name, int err);
[[noreturn]] void RaiseFileCreateError(const WideString& name, int err);
// The text of a file that could not be created or written: "Cannot create file "name". reason",
// so that every failure to write says which file it was and why.
WideString FileCreateErrorText(const WideString& name, int err);
// EWriteError with that text: a file whose bytes could not all be written (a full disk).
[[noreturn]] void RaiseFileWriteError(const WideString& name, int err);
// The text of a file that exists and was opened but could not take the bytes (a full disk under
// a line appended to it, a pipe whose reader went away): "Cannot write file "name". reason".
WideString FileWriteErrorText(const WideString& name, int err);
// EWriteError with that text.
[[noreturn]] void RaiseOpenFileWriteError(const WideString& name, int err);
// "List index out of bounds (n)": what every list says of an index outside it.
WideString ListIndexErrorText(long long index);
// That error, of the platform's lists (EListError) or of its string lists (EStringListError).
template <class E = EListError>
[[noreturn]] void RaiseListIndexError(long long index) {
  throw E(ListIndexErrorText(index));
}
// "'text' is not a valid integer value" / "... floating point value".
[[noreturn]] void RaiseIntConvertError(const WideString& text);
[[noreturn]] void RaiseFloatConvertError(const WideString& text);

// Throws E(message) unless the condition holds: the one form every input check takes.
template <class E>
inline void enforce(bool condition, const char16_t* message) {
  if (!condition) throw E(WideString(message));
}
template <class E>
inline void enforce(bool condition, const WideString& message) {
  if (!condition) throw E(message);
}

}  // namespace vl
