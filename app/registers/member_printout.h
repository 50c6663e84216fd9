#pragma once

// The member cards and envelope: forms mCard1 to mCard5, mEnvelope.
// The member register's printouts: the member card in the layout the shop
// settings choose (rent_sys.LINE8), and the address envelope. One printout
// class over the layouts forms/mCard1 to mCard5 (thin variants of
// forms/mCard.report, an A4 page with one band of 190 x 68.5 mm holding the
// card's front and back) and forms/mEnvelope.report. Both print the
// register's current member once, with the shop of veltosys; a shop table
// without a row leaves the shop's fields empty.

#include <QImage>
#include <memory>
#include <string>

#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/report/report.h"

namespace app {

// The card layout of a LINE8 setting: "0" mCard1, "1" mCard3, "2" mCard4,
// "3" mCard2, "4" mCard5; empty for any other setting (no card prints).
std::string MemberCardLayout(const std::string& line8);

// What the printouts read of the register: its current member row (the
// dataset stays positioned on it while the printout lives), the member's
// photo as the register shows it, and the register's database alias.
struct RegisterMember {
  plat::TDataSet* member = nullptr;
  QImage photo;
  std::string alias;
};

class TMemberPrintout {
 public:
  // Raises plat::Exception when the layout cannot be read.
  static std::unique_ptr<TMemberPrintout> Card(const std::string& layout,
                                               const RegisterMember& member);
  static std::unique_ptr<TMemberPrintout> Envelope(const RegisterMember& member);
  ~TMemberPrintout();
  TMemberPrintout(const TMemberPrintout&) = delete;
  TMemberPrintout& operator=(const TMemberPrintout&) = delete;

  plat::report::TQuickRep& QuickRep() { return quickrep_; }

 private:
  TMemberPrintout(const std::string& layout, const RegisterMember& member);
  void FillEnvelope();

  plat::report::TQuickRep quickrep_;
  RegisterMember member_;
  plat::TDataSource member_source_;
  rz::TRZQuery shop_;
  rz::TRZQuery envelope_;
};

}  // namespace app
