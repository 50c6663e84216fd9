#pragma once

// The codes the shop's tables store, named once for every window.

namespace app {

// v_rent.F_END, the state of a rental line (text).
inline constexpr char kLineOut[] = "1";             // rented or lent, not returned
inline constexpr char kLineReturnedOnTime[] = "2";  // returned by D_LIMIT
inline constexpr char kLineReturnedLate[] = "3";    // returned after D_LIMIT

// STK_POST, how a line moves the stock on hand of its item.
inline constexpr double kRentalOut = 1;       // v_rent: out, counts against stock
inline constexpr double kRentalReturned = 0;  // v_rent: back in
inline constexpr double kSaleLine = 1;        // invoice1: an item sold
inline constexpr double kIntakeLine = 2;      // order1: an item taken in
inline constexpr double kFreeTextLine = 0;    // invoice1, order1: no item, no stock

// FG_OK of invoice and order0, the money status of a document.
inline constexpr int kMoneyNotDealtWith = 0;
inline constexpr int kMoneyReceived = 1;
inline constexpr int kMoneyAwaitingCollection = 2;

// Trade document kinds (INV_TYPE, the kind digit of their numbers).
inline constexpr int kSaleWithoutVat = 1;
inline constexpr int kSaleWithVat = 2;
inline constexpr int kIntakeWithoutVat = 3;
inline constexpr int kIntakeWithVat = 4;

}  // namespace app
