/*
 * A 64-bit build leaves the table as it is; a 32-bit build moves members first and changes one
 * put's flags.
 */
#include "server/build_differences.h"

#include "server/typelib.h"

namespace vl::server {

void DeclareBuildDifferences(com::DispatchTable& table) {
  if (kIs64BitBuild) return;
  table.MoveToFront(kMembersFirstIn32Bit);
  table.SetPutValueFlags(kPutValueOutRetvalIn32Bit, com::kParamOut | com::kParamRetval);
}

}  // namespace vl::server
