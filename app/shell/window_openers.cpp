#include "app/shell/window_openers.h"

#include "app/shell/about_box.h"
#include "app/shell/login_window.h"

namespace app {

WindowOpeners ShellOpeners() {
  return {
      {QStringLiteral("N21"), &OpenPasswd},
      {QStringLiteral("GALLOWIND1"), &OpenAboutMe},
  };
}

}  // namespace app
