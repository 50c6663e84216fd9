/*
 * Checks the password prompt against queued dialog answers, first by itself and then inside a
 * connect loop that asks again after each refusal.
 */
#include "engine/components/password_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/rz_exception.h"
#include "platform/dialogs/headless_dialogs.h"

namespace rz {
namespace {

// Stands in for the database component's connect: a wrong password is
// refused (30445) and asked for again while the prompt answers OK.
struct EncryptedDatabase {
  std::string file_password;
  std::string password;
  int connect_attempts = 0;

  // Tries the stored password before asking, so the first attempt costs no prompt; the loop ends
  // on a match or by raising when the prompt is cancelled.
  void Open() {
    while (true) {
      ++connect_attempts;
      if (password == file_password) return;
      if (!AskDatabasePassword(password, "")) {
        throw ERZException(30445, "Wrong password");
      }
    }
  }
};

TEST(AskDatabasePassword, OkStoresTheTypedPasswordCancelKeepsTheOldOne) {
  plat::HeadlessDialogs dialogs;
  std::string password = "old";
  dialogs.QueueInput("secret");
  EXPECT_TRUE(AskDatabasePassword(password, ""));
  EXPECT_EQ(password, "secret");
  // A queued nullopt plays the part of Cancel.
  dialogs.QueueInput(std::nullopt);
  EXPECT_FALSE(AskDatabasePassword(password, "shop.abs"));
  EXPECT_EQ(password, "secret");
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Password:", "shop.abs\nPassword:"}));
}

TEST(AskDatabasePassword, ConnectRetriesWhileAnsweredAndFailsWhenCancelled) {
  plat::HeadlessDialogs dialogs;
  EncryptedDatabase database{"right", "", 0};
  dialogs.QueueInput("wrong");
  dialogs.QueueInput("right");
  database.Open();
  // The attempts use "", "wrong" and "right": one more than the answers given.
  EXPECT_EQ(database.connect_attempts, 3);

  EncryptedDatabase refused{"right", "", 0};
  dialogs.QueueInput("wrong");
  dialogs.QueueInput(std::nullopt);
  try {
    refused.Open();
    ADD_FAILURE() << "opened with a wrong password";
  } catch (const ERZException& e) {
    EXPECT_EQ(e.NativeError(), 30445);
  }
  // Cancel raises without a further attempt, so only "" and "wrong" were tried.
  EXPECT_EQ(refused.connect_attempts, 2);
}

}  // namespace
}  // namespace rz
