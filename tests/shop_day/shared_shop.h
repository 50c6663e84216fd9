#pragma once

// The shop that copies of the program share in the two-copy and kill runs:
// a VAT shop with heads RENT, RETN, ORDR and SALE, grade A (quota 2 per
// item, 10 %), a few items of a few copies each (rented, sold and taken in,
// so that the copies meet on the same stock and the same numbers), members
// of each copy's own, a customer, a supplier and a sales person.

#include <string>
#include <vector>

namespace shop_day {

// The shop's items: I001 and up, `kCopiesEach` in the register.
inline constexpr int kItems = 6;
inline constexpr int kCopiesEach = 2;
std::vector<std::string> ShopItems();

// The members a copy serves, its letter first ("A001" ...): each copy
// serves its own, so a copy knows which lines it may take back.
inline constexpr int kMembersPerCopy = 4;
std::vector<std::string> MembersOf(const std::string& copy);

inline constexpr char kCustomer[] = "C0001";
inline constexpr char kSupplier[] = "S0001";
inline constexpr char kSalesPerson[] = "S01";
// "สมชาย", as the sales-person list shows it.
inline constexpr char kSalesPersonName[] = "สมชาย";

// Makes the data folder from the schema script file, as the run command
// does, with the shared shop's rows; `copies` names the copies whose members
// are registered.
void MakeSharedShop(const std::string& folder, const std::string& schema_script,
                    const std::vector<std::string>& copies);

}  // namespace shop_day
