/*
 * Turns ten tool buttons into actions on the dataset behind a link. A click goes to BtnClick,
 * which checks ButtonEnabled, runs the action with failures caught and shown, and then refreshes
 * the buttons. The link's data and editing callbacks refresh them too, so they also follow changes
 * made elsewhere. Tables and buttons are indexed by the value of NavigateButton, so its order has
 * to match theirs.
 */
#include "platform/ui/data_aware/data_navigator.h"

#include <QHBoxLayout>
#include <algorithm>

#include "platform/data/dataset.h"
#include "platform/ui/data_aware/navigator_glyphs.h"
#include "platform/ui/data_aware/user_action.h"

namespace plat::ui {
namespace {

const char* const kDefaultHints[kNavigateButtonCount] = {
    "First record",       "Previous record",     "Next record", "Last record",
    "Add a record",       "Delete record",       "Edit record", "Save the changes",
    "Cancel the changes", "Read the data again",
};

const char* const kObjectNames[kNavigateButtonCount] = {
    "first", "prior", "next", "last", "insert", "delete", "edit", "post", "cancel", "refresh",
};

// Does no checks of its own: the caller makes sure that the action is enabled. Exceptions of the
// dataset pass through to RunUserAction.
void Run(TDataSet& dataset, NavigateButton button) {
  switch (button) {
    case NavigateButton::kFirst:
      return dataset.First();
    case NavigateButton::kPrior:
      return dataset.Prior();
    case NavigateButton::kNext:
      return dataset.Next();
    case NavigateButton::kLast:
      return dataset.Last();
    case NavigateButton::kInsert:
      return dataset.Insert();
    case NavigateButton::kDelete:
      return dataset.Delete();
    case NavigateButton::kEdit:
      return dataset.Edit();
    case NavigateButton::kPost:
      return dataset.Post();
    case NavigateButton::kCancel:
      return dataset.Cancel();
    case NavigateButton::kRefresh:
      return dataset.Refresh();
  }
}

}  // namespace

DataNavigator::DataNavigator(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < kNavigateButtonCount; ++i) {
    const auto button = static_cast<NavigateButton>(i);
    auto* tool = new QToolButton(this);
    tool->setObjectName(QLatin1String(kObjectNames[i]));
    tool->setIcon(NavigatorGlyph(button));
    tool->setToolTip(QLatin1String(kDefaultHints[i]));
    tool->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The button is captured by value, as the loop's variable is gone by the time of a click.
    connect(tool, &QToolButton::clicked, this, [this, button] { BtnClick(button); });
    layout->addWidget(tool);
    buttons_[i] = tool;
  }
  link_.OnDataChange = [this] { UpdateButtons(); };
  link_.OnEditingChange = [this] { UpdateButtons(); };
  // No data source is set yet, so this disables every button until the link becomes active.
  UpdateButtons();
}

// The order of the list has no effect, since buttons keep their place in the layout. An empty list
// hides them all.
void DataNavigator::SetVisibleButtons(const std::vector<NavigateButton>& buttons) {
  for (int i = 0; i < kNavigateButtonCount; ++i) {
    const bool shown =
        std::find(buttons.begin(), buttons.end(), static_cast<NavigateButton>(i)) != buttons.end();
    buttons_[i]->setVisible(shown);
  }
}

bool DataNavigator::IsButtonVisible(NavigateButton button) const {
  // Asks isHidden because isVisible would be false for every button while the navigator's window
  // is not shown yet.
  return !Button(button)->isHidden();
}

void DataNavigator::SetHints(const QStringList& hints) {
  for (int i = 0; i < kNavigateButtonCount; ++i) {
    // Buttons past the end of a short list get their default back, even if an earlier call had
    // given them a hint.
    const bool given = i < hints.size() && !hints[i].isEmpty();
    buttons_[i]->setToolTip(given ? hints[i] : QLatin1String(kDefaultHints[i]));
  }
}

void DataNavigator::BtnClick(NavigateButton button) {
  // Checked again here because code can call this without a click; a disabled action is skipped
  // without a message.
  if (ButtonEnabled(button)) RunUserAction([&] { Run(*link_.DataSet(), button); }, OnActionFailed);
  UpdateButtons();
}

bool DataNavigator::ButtonEnabled(NavigateButton button) const {
  // Has to come first: the dataset is dereferenced right below.
  if (!link_.Active()) return false;
  TDataSet& dataset = *link_.DataSet();
  const bool editing = link_.Editing();
  const bool can_modify = !link_.ReadOnly() && dataset.CanModify();
  switch (button) {
    case NavigateButton::kFirst:
    case NavigateButton::kPrior:
      // Moves do not depend on the editing state, so they stay enabled during an edit.
      return !dataset.Bof();
    case NavigateButton::kNext:
    case NavigateButton::kLast:
      return !dataset.Eof();
    case NavigateButton::kInsert:
      return can_modify;
    case NavigateButton::kDelete:
      return can_modify && !dataset.IsEmpty();
    case NavigateButton::kEdit:
      return can_modify && !editing;
    case NavigateButton::kPost:
    case NavigateButton::kCancel:
      return can_modify && editing;
    case NavigateButton::kRefresh:
      // Needs no modifiable dataset, so a read-only one can still be refreshed.
      return !editing;
  }
  return false;
}

void DataNavigator::UpdateButtons() {
  for (int i = 0; i < kNavigateButtonCount; ++i) {
    buttons_[i]->setEnabled(ButtonEnabled(static_cast<NavigateButton>(i)));
  }
}

}  // namespace plat::ui
