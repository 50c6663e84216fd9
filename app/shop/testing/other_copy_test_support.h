#pragma once

// Another copy of the program on a test's shop file: the test program run
// again as a second process with one of the child tests below selected, so
// that its locks are another process's locks. Include it in one source file
// of a test program. Not part of the library.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/shop/database/table_write_lock.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"

namespace app::testing {

inline constexpr char kCopyFile[] = "RZ_OTHER_COPY_FILE";

inline void ConnectCopy(rz::TRZDatabase& database) {
  database.SetDatabaseName("other_copy");
  database.SetDatabaseFileName(std::getenv(kCopyFile));
  database.SetMaxConnections(5);
  database.SetMultiUser(true);
}

// The copy's part: holds RZ_OTHER_COPY_TABLE's write lock, says so by
// making the file RZ_OTHER_COPY_READY, and lets go after
// RZ_OTHER_COPY_MS milliseconds.
TEST(OtherCopyChild, HoldsATableWriteLock) {
  if (std::getenv(kCopyFile) == nullptr) GTEST_SKIP() << "run by OtherCopy";
  rz::TRZDatabase database;
  ConnectCopy(database);
  {
    const TableWriteLock lock(database, std::getenv("RZ_OTHER_COPY_TABLE"));
    ASSERT_TRUE(lock.Held());
    QFile ready(std::getenv("RZ_OTHER_COPY_READY"));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::atoi(std::getenv("RZ_OTHER_COPY_MS"))));
  }
  database.Close();
}

// The copy's part: runs the statement RZ_OTHER_COPY_SQL.
TEST(OtherCopyChild, RunsAStatement) {
  if (std::getenv(kCopyFile) == nullptr) GTEST_SKIP() << "run by OtherCopy";
  rz::TRZDatabase database;
  ConnectCopy(database);
  rz::TRZQuery query;
  query.SetDatabaseName("other_copy");
  query.SetSQL(std::getenv("RZ_OTHER_COPY_SQL"));
  query.ExecSQL();
  query.Close();
  database.Close();
}

// The second process; killed when the test leaves it running.
class OtherCopy {
 public:
  // Starts a copy that holds `table`'s write lock for `hold_ms` and returns
  // once it holds it (or after 20 s, failing the test).
  static std::unique_ptr<OtherCopy> HoldingTable(const std::string& file, const char* table,
                                                 int hold_ms) {
    auto copy = std::unique_ptr<OtherCopy>(new OtherCopy);
    const QString ready = QDir::temp().filePath(
        QStringLiteral("rz_copy_ready_%1_%2").arg(::getpid()).arg(table));
    QFile::remove(ready);
    copy->Start(file, "OtherCopyChild.HoldsATableWriteLock",
                {{"RZ_OTHER_COPY_TABLE", table},
                 {"RZ_OTHER_COPY_MS", QString::number(hold_ms)},
                 {"RZ_OTHER_COPY_READY", ready}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!QFile::exists(ready) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(QFile::exists(ready)) << "the other copy did not take the lock";
    QFile::remove(ready);
    return copy;
  }

  // Runs `sql` in another copy to its end (within 20 s).
  static void RunStatement(const std::string& file, const std::string& sql) {
    RunChild(file, "OtherCopyChild.RunsAStatement",
             {{"RZ_OTHER_COPY_SQL", QString::fromStdString(sql)}});
  }

  // Runs the child test `child` of this program in another copy to its end
  // (within 20 s), with the file and `values` in its environment; a copy
  // that fails fails the test.
  static void RunChild(const std::string& file, const char* child,
                       std::initializer_list<std::pair<const char*, QString>> values) {
    OtherCopy copy;
    copy.Start(file, child, values);
    EXPECT_TRUE(copy.Finished()) << copy.process_.readAll().toStdString();
  }

  ~OtherCopy() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  // Waits (within 20 s) for the copy to end; true when it ended well.
  bool Finished() {
    if (!process_.waitForFinished(20000)) process_.kill();
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }

 private:
  OtherCopy() = default;

  void Start(const std::string& file, const char* child,
             std::initializer_list<std::pair<const char*, QString>> values) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kCopyFile, QString::fromStdString(file));
    for (const auto& [name, value] : values) environment.insert(name, value);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // This test program, also where no application object exists.
    process_.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe")),
                   {QStringLiteral("--gtest_filter=") + child});
    EXPECT_TRUE(process_.waitForStarted(20000));
  }

  QProcess process_;
};

}  // namespace app::testing
