// Two copies of the program rent the last copy of an item at the same
// moment: the stock test and the insert happen under v_rent's write lock,
// so exactly one gets it. The copies are this test program run again with
// the child test selected.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/counter/rent_line.h"
#include "app/counter/testing/rental_test_support.h"
#include "engine/components/database.h"

namespace app {
namespace {

constexpr char kDbVariable[] = "RZ_LAST_COPY_DB";
constexpr int kWaitMs = 60000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One copy's part: waits for the agreed moment, then rents B002 as the
// first line of a visit (numbering the slip) or, given RZ_LAST_COPY_BILL, as
// a further line of that slip.
TEST(LastCopyChild, RentsTheItem) {
  const char* file = std::getenv(kDbVariable);
  if (file == nullptr) GTEST_SKIP() << "run by LastCopyTest";
  rz::TRZDatabase database;
  database.SetDatabaseName("last_copy_child");
  database.SetDatabaseFileName(file);
  database.SetMaxConnections(5);
  database.SetMultiUser(true);
  NewRentalLine line;
  ASSERT_TRUE(ReadRentedItem("last_copy_child", "B002", line.item));
  line.member = std::getenv("RZ_LAST_COPY_MEMBER");
  line.type_vat = "1";
  line.today = ThaiDay(1, 3, 2551);
  line.head5 = "RENT2";
  if (const char* bill = std::getenv("RZ_LAST_COPY_BILL")) line.rent_bill = bill;
  const int64_t start = std::atoll(std::getenv("RZ_LAST_COPY_START"));
  while (NowMs() < start) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const RentResult result = AddRentalLine(database, line);
  database.Close();
  QFile out(std::getenv("RZ_LAST_COPY_OUT"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(std::to_string(static_cast<int>(result.outcome)).c_str());
}

class LastCopyTest : public ShopWindowTest {
 protected:
  // Runs both copies at once; the outcomes (as numbers) in `outcomes`.
  void RunCopies(const char* bill, int outcomes[2]) {
    QTemporaryDir dir;
    const int64_t start = NowMs() + 4000;
    QProcess copies[2];
    const char* members[2] = {"M0001", "M0002"};
    for (int i = 0; i < 2; ++i) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(kDbVariable, QString::fromStdString(shop_.FileName()));
      environment.insert("RZ_LAST_COPY_MEMBER", members[i]);
      environment.insert("RZ_LAST_COPY_START", QString::number(start));
      environment.insert("RZ_LAST_COPY_OUT", dir.filePath(QString::number(i)));
      if (bill != nullptr) environment.insert("RZ_LAST_COPY_BILL", bill);
      copies[i].setProcessEnvironment(environment);
      copies[i].start(QCoreApplication::applicationFilePath(),
                      {"--gtest_filter=LastCopyChild.RentsTheItem"});
    }
    for (int i = 0; i < 2; ++i) {
      if (!copies[i].waitForFinished(kWaitMs)) copies[i].kill();
      ASSERT_EQ(copies[i].exitCode(), 0) << copies[i].readAll().toStdString();
      QFile out(dir.filePath(QString::number(i)));
      ASSERT_TRUE(out.open(QIODevice::ReadOnly));
      outcomes[i] = out.readAll().toInt();
    }
  }
};

TEST_F(LastCopyTest, TwoProcessesExactlyOneGetsTheLastCopy) {
  FillRentalShop(shop_, "1");
  shop_.Exec(
      "insert into v_rent (V_BILL, V_CODE, QTY, STK_POST) values "
      "('RENT2000001', 'B001', 1, 0)");
  const int added = static_cast<int>(RentOutcome::kAdded);
  const int short_of_stock = static_cast<int>(RentOutcome::kStockShort);
  for (const char* bill : {static_cast<const char*>(nullptr), "RENT2000001"}) {
    SCOPED_TRACE(bill == nullptr ? "first line of a visit" : "further line");
    shop_.Exec("delete from v_rent where V_CODE = 'B002'");
    int outcomes[2] = {-1, -1};
    RunCopies(bill, outcomes);
    EXPECT_EQ((outcomes[0] == added) + (outcomes[1] == added), 1);
    EXPECT_EQ((outcomes[0] == short_of_stock) + (outcomes[1] == short_of_stock), 1);
    EXPECT_EQ(shop_.Column("select V_BILL from v_rent where V_CODE = 'B002' and STK_POST = 1"),
              std::vector<std::string>{bill == nullptr ? "RENT2000002" : bill});
  }
}

}  // namespace
}  // namespace app
