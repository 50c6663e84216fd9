#pragma once

#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <vector>

#include "platform/data/data_source.h"
#include "platform/ui/data_aware/field_data_link.h"
#include "platform/ui/data_aware/user_action.h"

namespace plat::ui {

enum class NavigateButton {
  kFirst,
  kPrior,
  kNext,
  kLast,
  kInsert,
  kDelete,
  kEdit,
  kPost,
  kCancel,
  kRefresh,
};
inline constexpr int kNavigateButtonCount = 10;

// A row of buttons that move and edit the dataset of a data source: the
// buttons a window chooses, in the order above, sharing the navigator's
// width. Each is enabled only where its action can run: first and prior
// off the first record, next and last off the last; insert with a
// modifiable dataset; delete with a record to delete; edit while browsing;
// post and cancel while editing; refresh while browsing. A failed action
// is shown in an error box. Every button has a hint (its tool tip).
class DataNavigator : public QWidget {
  Q_OBJECT

 public:
  // Shows all ten buttons.
  explicit DataNavigator(QWidget* parent = nullptr);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  void SetVisibleButtons(const std::vector<NavigateButton>& buttons);
  bool IsButtonVisible(NavigateButton button) const;
  // The button of `button`, shown or not (a window's test clicks it).
  QToolButton* Button(NavigateButton button) const { return buttons_[static_cast<int>(button)]; }
  // Hints in the order of all ten buttons; a missing or empty one keeps
  // the button's default hint.
  void SetHints(const QStringList& hints);
  // Runs the button's action, as a click on an enabled button does.
  void BtnClick(NavigateButton button);

  // After the box of a button's action that failed, with the failure.
  FailureHandler OnActionFailed;

 private:
  void UpdateButtons();
  bool ButtonEnabled(NavigateButton button) const;

  FieldDataLink link_;
  std::array<QToolButton*, kNavigateButtonCount> buttons_{};
};

}  // namespace plat::ui
