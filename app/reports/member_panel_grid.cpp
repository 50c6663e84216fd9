/*
 * Shows a long list on a fixed set of labels, which are created once and then only refilled. The
 * scroll bar's value is the one record of the top row: the wheel changes that value, and
 * valueChanged makes ShowFrom write the texts again. SetRows replaces the list, fits the bar's
 * range to it and returns to the first row.
 */
#include "app/reports/member_panel_grid.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "platform/ui/panel.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

constexpr int kScrollWidth = 18;

// Caption, left edge, top and width (pixels) of each value of a panel, in
// the order of MemberPanelRow's members.
struct PanelField {
  const char* caption;
  int left;
  int top;
  int caption_width;
  int value_width;
};

// ShowFrom fills the values by index, so its list of texts must keep this order and number. A
// value starts where its caption ends: the first lies from 8 + 90 = 98 to 248. The last ends at
// 565 + 75 + 110 = 750, the width a panel needs.
constexpr std::array<PanelField, 7> kFields = {{
    {"รหัสสมาชิก", 8, 6, 90, 150},
    {"เกรด", 360, 6, 50, 60},
    {"ชื่อสมาชิก", 8, 34, 90, 420},
    {"ที่อยู่", 8, 62, 90, 560},
    {"จังหวัด", 8, 90, 90, 250},
    {"โทร.", 360, 90, 50, 140},
    {"โทร./Fax", 565, 90, 75, 110},
}};
constexpr int kRowHeight = 26;

}  // namespace

// The panels, labels and scroll bar get a parent here, so Qt deletes them with the grid.
MemberPanelGrid::MemberPanelGrid(QWidget* parent) : QWidget(parent) {
  for (int p = 0; p < kPanels; ++p) {
    auto* panel = new plat::ui::Panel(this);
    panel->setObjectName(QStringLiteral("MemberPanel%1").arg(p + 1));
    panels_[p].panel = panel;
    for (size_t f = 0; f < kFields.size(); ++f) {
      const PanelField& field = kFields[f];
      auto* caption = new QLabel(QString::fromUtf8(field.caption), panel);
      caption->setGeometry(field.left, field.top, field.caption_width, kRowHeight);
      auto* value = new QLabel(panel);
      value->setObjectName(QStringLiteral("MemberValue%1_%2").arg(p + 1).arg(f + 1));
      value->setGeometry(field.left + field.caption_width, field.top, field.value_width,
                         kRowHeight);
      value->setFrameShape(QFrame::Panel);
      value->setFrameShadow(QFrame::Sunken);
      panels_[p].values[f] = value;
    }
  }
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName(QStringLiteral("MemberScroll"));
  scroll_->setPageStep(kPanels);
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int top) { ShowFrom(top); });
  // Comes last, as it uses the scroll bar and all the labels; it leaves the panels blank and
  // disabled.
  SetRows({});
}

void MemberPanelGrid::SetRows(std::vector<MemberPanelRow> rows) {
  rows_ = std::move(rows);
  // The last position still fills all panels: 10 rows give 0 to 6, and 6 shows rows 6 to 9. The
  // size becomes an int first, so 3 rows give -1, raised to 0, and not a huge unsigned number.
  scroll_->setRange(0, std::max(0, static_cast<int>(rows_.size()) - kPanels));
  scroll_->setValue(0);
  // Needed besides setValue, which sends no signal when the bar already stands at 0; the old texts
  // would then stay.
  ShowFrom(0);
}

int MemberPanelGrid::TopRow() const { return scroll_->value(); }

// A panel number outside the range makes at() throw.
std::vector<QString> MemberPanelGrid::PanelTexts(int panel) const {
  std::vector<QString> texts;
  for (const QLabel* value : panels_.at(panel).values) texts.push_back(value->text());
  return texts;
}

void MemberPanelGrid::ShowFrom(int top) {
  using plat::ui::ToQString;
  for (int p = 0; p < kPanels; ++p) {
    const size_t row = static_cast<size_t>(top + p);
    const bool shown = row < rows_.size();
    const MemberPanelRow empty;
    const MemberPanelRow& member = shown ? rows_[row] : empty;
    const std::array<const std::string*, 7> texts = {
        &member.code,     &member.grade, &member.name, &member.address,
        &member.province, &member.tel,   &member.fax};
    for (size_t f = 0; f < texts.size(); ++f) panels_[p].values[f]->setText(ToQString(*texts[f]));
    panels_[p].panel->setEnabled(shown);
  }
}

void MemberPanelGrid::wheelEvent(QWheelEvent* event) {
  // One notch of a usual wheel is 120. Turning towards the user by two notches gives -240, so -2
  // steps, and the list moves down two rows; setValue keeps the result within the range.
  const int steps = event->angleDelta().y() / 120;
  scroll_->setValue(scroll_->value() - steps);
}

void MemberPanelGrid::resizeEvent(QResizeEvent* event) {
  const int width = event->size().width() - kScrollWidth;
  const int height = event->size().height() / kPanels;
  // Leaves a gap of 2 pixels under each panel: a grid 480 high places them 120 apart, each 118
  // high.
  for (int p = 0; p < kPanels; ++p) panels_[p].panel->setGeometry(0, p * height, width, height - 2);
  scroll_->setGeometry(width, 0, kScrollWidth, event->size().height());
}

}  // namespace app
