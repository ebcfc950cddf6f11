// The member table of IManage, assembled from the groups listed in server/member_groups.inc.
#include "server/build_differences.h"
#include "server/manage.h"

namespace vl::server {

#define VL_MEMBER_GROUP(name) void Register##name(ManageTable& t);
#include "server/member_groups.inc"
#undef VL_MEMBER_GROUP

const com::DispatchTable& ManageDispatchTable() {
  static const com::DispatchTable& table = [] () -> const com::DispatchTable& {
    static com::DispatchTable built(Identity().manageInterface, Identity().progId);
    ManageTable t(built);
#define VL_MEMBER_GROUP(name) Register##name(t);
#include "server/member_groups.inc"
#undef VL_MEMBER_GROUP
    DeclareBuildDifferences(built);
    return built;
  }();
  return table;
}

}  // namespace vl::server
