/*
 * Joins a line edit, a drop-down button and a popup calendar into one date control. Typed text, a
 * day clicked in the calendar and calls from outside all end in SetDate, which stores the day,
 * rewrites the text and signals a change. Text and dates are converted by rules shared by all
 * pickers.
 */
#include "platform/ui/date_picker.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "platform/ui/qt_text.h"

namespace plat::ui {
namespace {

constexpr int kBuddhistEraOffset = 543;

// Read at each conversion and not copied into a picker, so rules installed later apply from the
// next conversion on.
DateTextRules installed_rules;

plat::TDateTime DateOf(const QDate& date) {
  return plat::EncodeDate(date.year(), date.month(), date.day());
}

QDate QDateOf(plat::TDateTime value) {
  int32_t year, month, day;
  plat::DecodeDate(value, year, month, day);
  return QDate(year, month, day);
}

}  // namespace

void SetDateTextRules(DateTextRules rules) { installed_rules = rules; }

DatePicker::DatePicker(QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      drop_button_(new QToolButton(this)),
      calendar_(new QCalendarWidget(this)) {
  edit_->setObjectName(QStringLiteral("Edit"));
  edit_->installEventFilter(this);
  drop_button_->setArrowType(Qt::DownArrow);
  drop_button_->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(edit_);
  layout->addWidget(drop_button_);
  setFocusProxy(edit_);

  calendar_->setWindowFlags(Qt::Popup);
  calendar_->setLocale(QLocale(QLocale::Thai, QLocale::Thailand));
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->installEventFilter(this);
  connect(drop_button_, &QToolButton::clicked, this, &DatePicker::DropDown);
  connect(edit_, &QLineEdit::editingFinished, this, &DatePicker::TakeTypedText);
  connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate chosen) {
    // Set before the calendar hides, because hiding emits closeUp and its listeners may read the
    // date.
    SetDate(DateOf(chosen));
    calendar_->hide();
  });
  // The zero-delay timer writes the year on a later pass of the event loop, once the calendar has
  // finished changing its page.
  connect(calendar_, &QCalendarWidget::currentPageChanged, this,
          [this] { QTimer::singleShot(0, this, &DatePicker::ShowBuddhistYear); });
  SetDate(DateOf(QDate::currentDate()));
}

DatePicker::~DatePicker() {
  // The edit loses the focus and the calendar hides while the base class
  // frees them; by then this picker no longer exists to hear of it.
  edit_->disconnect(this);
  calendar_->disconnect(this);
  edit_->removeEventFilter(this);
  calendar_->removeEventFilter(this);
}

void DatePicker::SetDate(plat::TDateTime date) {
  // The whole part of the value is the day, so 45000.75 becomes 45000 and a change of time alone
  // emits nothing.
  const plat::TDateTime day = std::floor(date);
  const bool changed = day != date_;
  date_ = day;
  // Done even when the day is the same, so that a date typed in another form goes back to the
  // standard text.
  ShowDate();
  if (changed) emit dateChanged();
}

std::string DatePicker::Text() const { return ToCp874(edit_->text()); }

void DatePicker::DropDown() {
  // With no date set the calendar keeps its own selection.
  if (date_ > 0) calendar_->setSelectedDate(QDateOf(date_));
  calendar_->move(mapToGlobal(QPoint(0, height())));
  calendar_->show();
  calendar_->setFocus();
  // Opening on the page already shown raises no page change, so the year is written here as well.
  ShowBuddhistYear();
}

void DatePicker::TakeTypedText() {
  // Enter and the later loss of focus both raise editingFinished; the flag lets only the first one
  // after an edit through. It is cleared before the rule runs, so that a message box taking the
  // focus meanwhile does not start a second conversion.
  if (!edit_->isModified()) return;
  edit_->setModified(false);
  const plat::TDateTime typed =
      installed_rules.date != nullptr ? installed_rules.date(Text()) : plat::TDateTime(0);
  if (typed == 0) {
    ShowDate();
    return;
  }
  SetDate(typed);
}

void DatePicker::ShowDate() {
  edit_->setText(installed_rules.text != nullptr ? ToQString(installed_rules.text(date_))
                                                 : QString());
  edit_->setModified(false);
}

void DatePicker::ShowBuddhistYear() {
  // The calendar's own heading counts years from Christ; the shop counts
  // them in the Buddhist era.
  if (auto* year = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"))) {
    // The button is found by the name Qt gives it inside its calendar; if the lookup fails, the
    // heading stays as it is. A shown year of 2024 becomes 2567.
    year->setText(QString::number(calendar_->yearShown() + kBuddhistEraOffset));
  }
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event) {
  // The filter only watches: both events still go on to their widgets.
  if (watched == edit_ && event->type() == QEvent::MouseButtonDblClick) emit doubleClicked();
  if (watched == calendar_ && event->type() == QEvent::Hide) emit closeUp();
  return QWidget::eventFilter(watched, event);
}

}  // namespace plat::ui
