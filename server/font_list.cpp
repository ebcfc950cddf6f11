/*
 * Builds the FontList from the families installed at construction; Clone reads them afresh rather
 * than copying this list's names.
 */
#include "server/font_list.h"

#include <new>

#include "platform/text/text_out.h"
#include "server/typelib.h"

namespace vl::server {

TFontList::TFontList()
    : TNameCollection(FontListDispatchTable(), VelmoraTypeLibrary().Find(kFontListInterface),
                      std::make_shared<const std::vector<WideString>>(FontFamilies())) {}

TFontList* TFontList::Create() { return new TFontList; }

com::HRESULT TFontList::Clone(com::IEnumVARIANT** out) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  try {
    *out = Create();
  } catch (const std::exception&) {
    // Any standard exception from making the new list is reported as out of memory, and *out stays
    // null.
    return com::E_OUTOFMEMORY;
  }
  return com::S_OK;
}

}  // namespace vl::server
