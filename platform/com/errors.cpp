/*
 * Throws EOleSysError for failed results, preferring the thread's pending error description to
 * stock text.
 */
#include "platform/com/errors.h"

#include "platform/com/runtime.h"

namespace vl::com {

void OleCheck(HRESULT hr) {
  if (Succeeded(hr)) return;
  WideString text = TakeErrorDescription();
  if (text.empty()) text = ResultText(hr);
  throw EOleSysError(hr, std::move(text));
}

}  // namespace vl::com
