// A file's extended attributes, its access control list among them (system.posix_acl_access),
// carried onto the file that replaces it.
#pragma once

namespace vl {

// Which of a file's attributes a copy takes: those that say who may do what with it (system.*:
// the access control list; security.*: the labels and capabilities the system's security modules
// check), or all the others (user.*, trusted.*).
enum class AttributeKind { Content, Access };

// Gives the file `to` the attributes of the kind of the file `from` (both open), as a copy by
// coreutils does: 0, or the system's error (the caller's write must then fail).
// - An attribute that cannot be set on `to` fails the copy, whatever its kind: what cannot be
//   carried is refused, never dropped silently, and an access control list that is lost would give
//   the owning group what the list's mask withheld.
// - An attribute of content that `from` lists but the account may not read is left behind: losing
//   it gives no one access. One that governs access fails the copy.
// - What vouches for the old bytes is not copied: the integrity values the system keeps for them
//   (security.ima, security.evm), which it makes anew for the new bytes, and a program's
//   capabilities (security.capability), which the system takes from any file written to.
// - Without an access control list on `from`, `to` keeps none either, where its folder's default
//   list gave it one when it was made: the new file gives no one more access than the old one.
// A file system without extended attributes has none to copy.
int CopyAttributes(int from, int to, AttributeKind kind);

}  // namespace vl
