#pragma once

// The about box: the product's name, its line and version, the text of
// "Shelfwise30LC.txt" (found as ShippedFilePath finds it) and the maker's
// web page.

#include "platform/ui/child_window.h"
#include "platform/ui/main_frame.h"
#include "ui_TAboutMe.h"

namespace app {

// A fixed, centred child window without border icons; the picture in its
// top right corner closes it.
class TAboutMe : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  explicit TAboutMe(QWidget* parent = nullptr);

  Ui::TAboutMe form;

 protected:
  // Loads the memo and sets the texts; a missing text file shows the file
  // error and leaves the memo empty and the texts unset.
  void FormActivate() override;
};

// Opens a new about box in `frame`.
void OpenAboutMe(plat::ui::MainFrame& frame);

}  // namespace app
