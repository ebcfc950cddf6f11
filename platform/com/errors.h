// Failures that carry a result of the object layer.
#pragma once

#include "platform/com/hresult.h"
#include "platform/core/exceptions.h"

namespace vl::com {

// A failure reported by another object (for example the ASP Response): its result passes on to
// the caller of the member in place of E_UNEXPECTED.
class EOleSysError : public Exception {
 public:
  EOleSysError(HRESULT code, WideString message) : Exception(std::move(message)), code_(code) {}
  HRESULT ErrorCode() const { return code_; }

 private:
  HRESULT code_;
};

// Raises EOleSysError for a failed result: the error object's description when the failing
// call left one for this thread, else the result's standard text.
void OleCheck(HRESULT hr);

}  // namespace vl::com
