#pragma once

// Printing a sale document: the layout veltosys.LINE5 chooses, previewed
// or printed at once as VIEW1 says. The window hands the document over in
// prn_kind, prn_variant and prn_inv_no (app_values.h).

#include <optional>
#include <string>

namespace app {

enum class SaleLayout { kPrnDO8, kPrnDO9, kPrnDO2, kPrnDO1, kPrnDO9s };

// "0" TPrnDO9s, "1" and "6" TPrnDO8, "2" and "3" TPrnDO9, "4" TPrnDO2,
// "5" TPrnDO1; none for anything else.
std::optional<SaleLayout> LayoutForLine5(const std::string& line5);

// Creates the layout and shows its preview (`view1` "0") or prints it at
// once ("1"); the layout frees itself when the preview closes or the print
// ends. Nothing happens for another LINE5 or VIEW1.
void PrintSaleDocument(const std::string& line5, const std::string& view1);

}  // namespace app
