// What keeps a module in use: its live objects and the locks clients hold on its class
// factories. A library may be unloaded when both are zero.
#pragma once

namespace vl::com::module {

void ObjectCreated();
void ObjectDestroyed();
void Lock();
void Unlock();
bool CanUnload();

}  // namespace vl::com::module
