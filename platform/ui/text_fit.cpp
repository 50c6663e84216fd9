#include "platform/ui/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>

namespace plat::ui {
namespace {

bool PlacedByPosition(const QWidget& control) {
  const QWidget* parent = control.parentWidget();
  return parent == nullptr || parent->layout() == nullptr ||
         parent->layout()->indexOf(&control) < 0;
}

void GrowAroundMiddle(QWidget& control, int height) {
  QRect area = control.geometry();
  if (area.height() >= height) return;
  area.moveTop(area.top() - (height - area.height()) / 2);
  area.setHeight(height);
  control.setGeometry(area);
}

// Whether `caption`, drawn at `metrics` in `room` and centred in its height
// as controls draw one line, keeps its ink inside `clip`.
bool InkFits(const QFontMetrics& metrics, const QString& caption, const QRect& room,
             const QRect& clip) {
  if (caption.contains(QLatin1Char('\n'))) {
    const QRect block = metrics.boundingRect(room, Qt::AlignLeft | Qt::AlignVCenter, caption);
    return block.height() <= clip.height() && block.width() <= room.width();
  }
  const int baseline = room.top() + (room.height() - metrics.height()) / 2 + metrics.ascent();
  const QRect ink = metrics.tightBoundingRect(caption);
  return baseline + ink.top() >= clip.top() && baseline + ink.bottom() <= clip.bottom() &&
         metrics.horizontalAdvance(caption) <= room.width();
}

QString WithoutMnemonic(QString caption) {
  return caption.replace(QLatin1String("&&"), QLatin1String("\x01"))
      .remove(QLatin1Char('&'))
      .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The room a button gives its caption.
QRect CaptionRoom(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
    element = QStyle::SE_RadioButtonContents;
  } else if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
    element = QStyle::SE_CheckBoxContents;
  }
  return button.style()->subElementRect(element, &option, &button);
}

}  // namespace

std::vector<QString> ClippedTexts(const QWidget& window) {
  std::vector<QString> clipped;
  const auto check = [&](const QWidget& control, const QString& caption, const QRect& room) {
    if (caption.trimmed().isEmpty() || !control.isVisibleTo(&window)) return;
    if (!InkFits(control.fontMetrics(), caption, room, control.rect())) {
      // A group's own buttons have no names: the group's stands for them.
      const QWidget* named = &control;
      while (named->objectName().isEmpty() && named->parentWidget() != nullptr) {
        named = named->parentWidget();
      }
      clipped.push_back(named->objectName() + ": " + caption);
    }
  };
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->wordWrap() || !label->pixmap().isNull() || Qt::mightBeRichText(label->text())) {
      continue;
    }
    check(*label, label->text(), label->contentsRect());
  }
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    check(*button, WithoutMnemonic(button->text()), CaptionRoom(*button));
  }
  return clipped;
}

void FitTextHeights(QWidget& window) {
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (label->wordWrap() || !label->pixmap().isNull() || !PlacedByPosition(*label)) continue;
    GrowAroundMiddle(*label, label->sizeHint().height());
  }
  for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
    if (PlacedByPosition(*edit)) GrowAroundMiddle(*edit, edit->sizeHint().height());
  }
}

}  // namespace plat::ui
