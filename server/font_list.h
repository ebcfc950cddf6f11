// FontList: the families of the fonts installed on the machine, sorted without regard to case,
// each once, as they were when the collection was made. Manage makes it on the first read of
// FontNames; clients cannot create it themselves. Fonts a script adds never appear in it.
#pragma once

#include "server/name_collection.h"

namespace vl::server {

class TFontList final : public TNameCollection {
 public:
  // A list of the families installed now, referenced once for the caller.
  static TFontList* Create();

  // A new FontList, which lists the installed families afresh, at its start.
  com::HRESULT Clone(com::IEnumVARIANT** out) override;

 private:
  TFontList();
};

}  // namespace vl::server
