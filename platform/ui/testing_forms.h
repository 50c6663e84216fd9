#pragma once

// For the tests of forms: the captions a form cuts off, on every page of
// its page controls, with its widgets as uic builds them and laid out as a
// window shows them.

#include <QDialog>
#include <QLayout>
#include <QStackedWidget>
#include <QString>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/test_driver.h"
#include "platform/ui/text_fit.h"

namespace plat::ui::testing {

// `Form` is a uic class; `Top` the widget its setupUi takes. A child
// window's labels and edits grow to their font's height when it is first
// shown (FitTextHeights); a dialog's do not.
template <typename Form, typename Top = QWidget>
std::vector<std::string> ClippedFormTexts() {
  driver::Application();
  Top window;
  Form form;
  form.setupUi(&window);
  if constexpr (!std::is_base_of_v<QDialog, Top>) FitTextHeights(window);
  // Controls placed by a layout (a radio group's buttons) get their places.
  for (QLayout* layout : window.template findChildren<QLayout*>()) layout->activate();
  std::set<QString> clipped;
  const auto read = [&] {
    for (const QString& text : ClippedTexts(window)) clipped.insert(text);
  };
  read();
  for (QStackedWidget* pages : window.template findChildren<QStackedWidget*>()) {
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      read();
    }
  }
  std::vector<std::string> texts;
  for (const QString& text : clipped) {
    texts.push_back((window.objectName() + " " + text).toStdString());
  }
  return texts;
}

}  // namespace plat::ui::testing
