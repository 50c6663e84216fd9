#pragma once

#include <QWidget>
#include <string>
#include <string_view>

#include "platform/rtl/date_time.h"

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace plat::ui {

// How dates read as text on screen: the application's date routines (the
// shop's dd/mm/yyyy in the Buddhist era), given to the desktop layer once at
// start, so that the layer needs no knowledge of the calendar. `text` gives
// the text of a date; `date` gives the date of a text, or 0 when the text
// is no date (it has then told the user why).
struct DateTextRules {
  std::string (*text)(plat::TDateTime date) = nullptr;
  plat::TDateTime (*date)(std::string_view text) = nullptr;
};

// Installs the rules every date picker uses; call before the first picker
// is made. Without them a picker shows no text and takes none.
void SetDateTextRules(DateTextRules rules);

// A date control: an edit that shows and takes the date as text by the
// installed rules, and a button that drops down a month calendar. A typed
// text is taken when the edit is left or Enter is pressed; a text the rules
// refuse brings back the date before it. Starts on today's date.
class DatePicker : public QWidget {
  Q_OBJECT

 public:
  explicit DatePicker(QWidget* parent = nullptr);
  ~DatePicker() override;

  // The date without time of day.
  plat::TDateTime Date() const { return date_; }
  void SetDate(plat::TDateTime date);
  // The text shown, code page 874.
  std::string Text() const;
  QLineEdit& Edit() const { return *edit_; }

  // Drops the calendar down, on the current date.
  void DropDown();

 signals:
  void dateChanged();
  // The dropped-down calendar closed (a date chosen in it is already set).
  void closeUp();
  void doubleClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TakeTypedText();
  void ShowDate();
  void ShowBuddhistYear();

  plat::TDateTime date_ = 0;
  QLineEdit* edit_;
  QToolButton* drop_button_;
  QCalendarWidget* calendar_;
};

}  // namespace plat::ui
