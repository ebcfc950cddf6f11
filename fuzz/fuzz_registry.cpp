// fuzz-links: velmora_com
// The registry file reader on arbitrary text; whatever it accepts must write back to text that
// reads as the same registry. The text values it holds are also coerced as dispatch arguments.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/com/registry.h"
#include "platform/com/variant.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::com::RegistryData registry;
  try {
    registry = vl::com::RegistryData::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const vl::Exception&) {
    return 0;
  }
  const std::string text = registry.Serialize();
  if (!(vl::com::RegistryData::Parse(text) == registry)) __builtin_trap();
  for (const vl::WideString& key : registry.Keys()) {
    const auto value = registry.GetValue(key);
    if (!value) continue;
    const vl::com::Variant v = vl::com::Variant::String(*value);
    int32_t i;
    double d;
    bool b;
    vl::com::VariantToInt32(v.get(), i);
    vl::com::VariantToDate(v.get(), d);
    vl::com::VariantToBool(v.get(), b);
  }
  return 0;
}
