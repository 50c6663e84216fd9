#pragma once

// The member list's screen: members shown as panels, four at a time, with a
// scroll bar over the whole list; each panel shows one member's code,
// grade, name, address, province with post code, telephone and fax.

#include <QWidget>
#include <array>
#include <string>
#include <vector>

class QLabel;
class QScrollBar;

namespace app {

// One member as a panel shows it, in code page 874.
struct MemberPanelRow {
  std::string code;
  std::string grade;
  std::string name;
  std::string address;   // CUST_ADD1 and CUST_ADD2
  std::string province;  // CUST_ADD4 and CUST_ZIP
  std::string tel;
  std::string fax;
};

class MemberPanelGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPanels = 4;

  explicit MemberPanelGrid(QWidget* parent = nullptr);

  // Shows the rows from the first; the scroll bar covers them all.
  void SetRows(std::vector<MemberPanelRow> rows);
  // The row shown on the top panel.
  int TopRow() const;
  // The value texts of panel `panel` (0 to 3), as shown, in the order of
  // MemberPanelRow's members; empty texts for a panel without a member.
  std::vector<QString> PanelTexts(int panel) const;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct PanelLabels {
    QWidget* panel = nullptr;
    std::array<QLabel*, 7> values{};
  };

  void ShowFrom(int top);

  std::vector<MemberPanelRow> rows_;
  std::array<PanelLabels, kPanels> panels_;
  QScrollBar* scroll_;
};

}  // namespace app
