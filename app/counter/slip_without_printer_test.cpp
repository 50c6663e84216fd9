// A slip printed at once on a machine without any printer: the clerk is
// told in Thai what is missing.
#include <gtest/gtest.h>

#include <QPrinterInfo>

#include "app/counter/testing/counter_test_support.h"

namespace app {
namespace {

TEST_F(RentCounterTest, SlipPrintedAtOnceWithoutAPrinterIsToldInThai) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
  OpenCounter("1");
  shop_.Exec("update rent_sys set VIEW1 = '1'");  // "พิมพ์เลย"
  counter_->SetSlipSink(nullptr);
  Member("M0001");
  Scan("B001");
  dialogs_.QueueAnswer(plat::mrYes);
  ClickButton("Button12");
  // The slip's question, then the printer.
  ASSERT_FALSE(dialogs_.Texts().empty());
  const QString told = plat::ui::ToQString(dialogs_.Texts().back());
  EXPECT_TRUE(told.startsWith(QString::fromUtf8("พิมพ์ไม่ได้ เครื่องนี้ยังไม่มีเครื่องพิมพ์")))
      << told.toStdString();
}

}  // namespace
}  // namespace app
