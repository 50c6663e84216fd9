// A party register's search panel: form TRef_Party.
#include "app/registers/parties/party_search_panel.h"

#include "platform/data/variant_convert.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/qt_text.h"
#include "ui_TRef_Party.h"

namespace app {

using plat::ui::RunUserAction;

// The panel is a child of the controller and is deleted with it, but it keeps plain references to
// the form and the facts, so both must stay alive as long as it does.
PartySearchPanel::PartySearchPanel(Ui::TRef_Party& form, RegisterController& parties,
                                   const PartyFacts& facts)
    : QObject(&parties), form_(form), parties_(parties), facts_(facts) {
  form_.Grid->SetReadOnly(true);
  form_.Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  form_.Grid->SetColumns(
      {plat::ui::DataGridColumn(facts_.Column("_NO"), facts_.code_caption, 110),
       plat::ui::DataGridColumn(facts_.Column("_NAME"), facts_.name_caption, 300)});
  form_.SearchPanel->hide();
  connect(form_.SearchBy, &plat::ui::RadioGroup::clicked, this, [this] { Choose(); });
  connect(form_.EditSearch, &QLineEdit::returnPressed, this,
          [this] { RunUserAction([this] { Find(); }); });
  connect(form_.OkButton, &QPushButton::clicked, this,
          [this] { RunUserAction([this] { Find(); }); });
  // TakeRow has to run first, because Find searches for whatever text stands in EditSearch.
  form_.Grid->OnCellClick = [this](int) {
    TakeRow();
    if (facts_.click_ends_search) Find();
  };
}

void PartySearchPanel::Open() {
  form_.SearchPanel->show();
  form_.SearchPanel->BringToFront();
  // Index 1 is the name search, as ByCode holds for index 0 alone.
  form_.SearchBy->SetItemIndex(1);
  form_.EditSearch->clear();
  Choose();
}

bool PartySearchPanel::ByCode() const { return form_.SearchBy->ItemIndex() == 0; }

void PartySearchPanel::Choose() {
  form_.LabelSearch->setText(ByCode() ? QString::fromUtf8("รหัสที่ต้องการค้นหา")
                                      : QString::fromUtf8("ชื่อที่ต้องการค้นหา"));
  form_.EditSearch->setFocus();
}

void PartySearchPanel::Find() {
  const plat::Variant text = plat::VarFromString(plat::ui::ToCp874(form_.EditSearch->text()));
  plat::TDataSet& rows = parties_.Browse();
  // A code has to match in full, a name only from its start: "ab1" finds the code AB1 but "ab"
  // does not, while "So" finds the name Somchai. Locate's result is not used, so the panel closes
  // even when nothing matches.
  if (ByCode()) {
    rows.Locate(facts_.Column("_NO"), {text}, plat::loCaseInsensitive);
  } else {
    rows.Locate(facts_.Column("_NAME"), {text}, plat::loPartialKey);
  }
  // The focus leaves the search text before the panel hides, otherwise Qt would pick the next
  // control itself.
  form_.EditCode->setFocus();
  form_.SearchPanel->hide();
}

void PartySearchPanel::TakeRow() {
  plat::TDataSet& rows = parties_.Browse();
  if (!rows.Active() || rows.IsEmpty()) return;
  const std::string column = facts_.Column(ByCode() ? "_NO" : "_NAME");
  form_.EditSearch->setText(plat::ui::ToQString(rows.FieldByName(column)->AsString()));
}

}  // namespace app
