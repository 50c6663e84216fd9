#pragma once

#include <string>
#include <string_view>

namespace barcode {

// The modules of a character written as its elements, bar first and then
// alternating, "1" for a wide element (two modules) and "0" for a narrow one.
inline std::string WideNarrowModules(std::string_view elements) {
  std::string modules;
  for (size_t i = 0; i < elements.size(); ++i) {
    modules.append(elements[i] == '1' ? 2 : 1, i % 2 == 0 ? '1' : '0');
  }
  return modules;
}

}  // namespace barcode
