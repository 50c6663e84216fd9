#include "platform/ui/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <utility>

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

// The width of `edit` that its text does not get: its frame, its margins,
// the 2 px a line edit keeps free on either side of the text and the
// cursor's pixel.
int WidthBesideText(const QLineEdit& edit) {
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = edit.rect();
  option.lineWidth =
      edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
  const QMargins margins = edit.textMargins();
  return edit.width() - contents.width() + margins.left() + margins.right() + 2 * 2 + 1;
}

// Where `control` stood on its form: its left edge and width before the
// first time WidenToText moved or widened it.
constexpr char kFormLeft[] = "rz_form_left";
constexpr char kFormWidth[] = "rz_form_width";

QRect FormPlace(const QWidget& control) {
  QRect place = control.geometry();
  if (const QVariant left = control.property(kFormLeft); left.isValid()) {
    place.moveLeft(left.toInt());
    place.setWidth(control.property(kFormWidth).toInt());
  }
  return place;
}

// The space kept between a control ending at `end` and one starting at
// `start`: the form's, up to a few pixels.
int Spacing(int end, int start) { return std::clamp(start - end, 0, 6); }

void Place(QWidget& control, int left, int width) {
  if (!control.property(kFormLeft).isValid()) {
    control.setProperty(kFormLeft, control.x());
    control.setProperty(kFormWidth, control.width());
  }
  control.setGeometry(left, control.y(), width, control.height());
}

}  // namespace

void WidenToText(QWidget& control, const QLineEdit& edit, const QString& text) {
  if (!PlacedByPosition(control)) return;  // its layout gives it its width
  const QRect form = FormPlace(control);
  // A box on its form's place moved nothing of its row aside, so a text
  // that fits leaves the row as it is: a register shows each row's texts
  // through here, and reading every neighbour's place cost a find by code
  // a fifth of its time.
  if (text.isEmpty() && control.geometry() == form) return;
  const int form_end = form.right() + 1;
  const int text_width =
      static_cast<int>(std::ceil(QFontMetricsF(edit.font()).horizontalAdvance(text)));
  const int wanted = text_width + WidthBesideText(edit) + control.width() - edit.width();
  const int wanted_end = form.left() + std::max(form.width(), wanted);

  // The shown controls beside it in its row, left to right as on the form.
  std::vector<std::pair<QWidget*, QRect>> row;
  QWidget* parent = control.parentWidget();
  if (parent != nullptr) {
    for (QObject* child : parent->children()) {
      auto* other = qobject_cast<QWidget*>(child);
      if (other == nullptr || other == &control || other->isWindow() || other->isHidden()) continue;
      const QRect place = FormPlace(*other);
      if (place.left() > form.left() && place.top() <= form.bottom() &&
          place.bottom() >= form.top()) {
        row.emplace_back(other, place);
      }
    }
  }
  std::sort(row.begin(), row.end(),
            [](const auto& a, const auto& b) { return a.second.left() < b.second.left(); });

  // Those that the wider box reaches, keeping the form's spacing, move
  // aside together, as far as the first one it does not reach or the
  // window's edge lets them.
  size_t moved = 0;
  int moved_end = form_end;
  while (moved < row.size() &&
         row[moved].second.left() - Spacing(form_end, row[moved].second.left()) < wanted_end) {
    moved_end = std::max(moved_end, row[moved].second.right() + 1);
    ++moved;
  }
  const int edge = parent != nullptr ? parent->width() : wanted_end;
  const int stop = moved < row.size() ? std::min(row[moved].second.left(), edge) : edge;
  int end = std::min(wanted_end, stop - Spacing(form_end, stop));
  int shift = 0;
  if (moved > 0) {
    const int first = row.front().second.left();
    const int spacing = Spacing(form_end, first);
    shift = std::clamp(wanted_end + spacing - first, 0,
                       std::max(0, stop - Spacing(moved_end, stop) - moved_end));
    end = std::min(wanted_end, first + shift - spacing);
  }
  Place(control, form.left(), std::max(form.width(), end - form.left()));
  for (size_t i = 0; i < row.size(); ++i) {
    if (i < moved || row[i].first->property(kFormLeft).isValid()) {
      const QRect& place = row[i].second;
      Place(*row[i].first, place.left() + (i < moved ? shift : 0), place.width());
    }
  }
}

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
