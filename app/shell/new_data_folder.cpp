#include "app/shell/new_data_folder.h"

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "app/shop/database/shop_database.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/rtl/exception.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

constexpr char kAlias[] = "new_data_folder";
constexpr char kShopKey[] = "00001";

using Row = std::vector<std::pair<std::string, std::string>>;  // column, text (code page 874)

std::string Thai(const char16_t* text) { return plat::ui::ToCp874(QString::fromUtf16(text)); }

// Every value goes in as a text parameter; a float column takes the number
// it spells.
void InsertRow(const std::string& alias, const std::string& table, const Row& row) {
  std::string columns;
  std::string values;
  for (const auto& [column, value] : row) {
    columns += (columns.empty() ? "" : ", ") + column;
    values += (values.empty() ? ":p" : ", :p") + column;
  }
  rz::TRZQuery query;
  query.SetDatabaseName(alias);
  query.SetSQL("insert into " + table + " (" + columns + ") values (" + values + ")");
  query.Prepare();
  for (const auto& [column, value] : row) query.ParamByName("p" + column).SetAsString(value);
  query.ExecSQL();
}

// A grey picture with a caption, saved in the format its suffix names.
void WritePicture(const std::filesystem::path& file, QSize size, const QString& caption) {
  std::filesystem::create_directories(file.parent_path());
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(QColor(0xe0, 0xe0, 0xe0));
  QPainter painter(&picture);
  painter.setPen(QColor(0x60, 0x60, 0x60));
  painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
  painter.drawText(picture.rect(), Qt::AlignCenter | Qt::TextWordWrap, caption);
  painter.end();
  if (!picture.save(QString::fromStdString(file.string()))) {
    throw plat::Exception("Cannot create file \"" + file.string() + "\".");
  }
}

}  // namespace

void WriteFirstRow(const std::string& alias, const std::string& table) {
  static const std::map<std::string, Row> kFirstRows = {
      {"veltosys",
       {{"OF_NO", kShopKey},
        {"OF_NAME", Thai(u"ร้านเช่าหนังสือ")},
        {"TYPE_VAT", "0"},
        {"LINE1", "1"},
        {"LINE2", "0"},
        {"LINE3", "0"},
        {"LINE4", "0"},
        {"LINE5", "0"},
        {"LINE6", "0"},
        {"VIEW1", "0"},
        {"PRN_TOP", "0"},
        {"PRN_LEFT", "0"}}},
      {"rent_sys",
       {{"OF_NO", kShopKey},
        {"BUSINESS", "1"},
        {"PREFIX1", "RENT"},
        {"PREFIX2", "RETN"},
        {"PREFIX3", "PURC"},
        {"PREFIX4", "SALE"},
        {"LINE1", "1"},
        {"LINE2", "0"},
        {"LINE3", "0"},
        {"LINE4", "0"},
        {"LINE8", "0"},
        {"HEAD1", Thai(u"ใบเช่า / ยืม")},
        {"HEAD2", Thai(u"ใบคืน")},
        {"VIEW1", "0"},
        {"VIEW2", "0"},
        {"COM_PORT", "1"},
        {"SKIN_RENT", "0"},
        {"CASH_DRAWER", "0"},
        {"PAPER_SALE", "0"}}},
      {"market",
       {{"USRNAME", kFirstUserName},
        {"PASSWD", kFirstUserPassword},
        {"NAME", Thai(u"ผู้ดูแลระบบ")},
        {"AC1", "1"}}},
  };
  const auto row = kFirstRows.find(table);
  if (row == kFirstRows.end()) throw plat::Exception("No first row for table '" + table + "'");
  InsertRow(alias, table, row->second);
}

void WriteFirstRows(const std::string& alias) {
  for (const char* table : kSystemTables) WriteFirstRow(alias, table);
}

void MakeDataFolder(const std::string& folder, const std::string& script) {
  const std::filesystem::path root(folder);
  const std::string file_name = (root / "dat_rent.abs").string();
  // A shop's data are never made over.
  if (std::filesystem::exists(file_name)) {
    throw plat::Exception("Database file '" + file_name + "' exists already");
  }
  std::filesystem::create_directories(root);
  try {
    CreateShopDatabase(file_name, script);
    rz::TRZDatabase database;
    database.SetDatabaseName(kAlias);
    database.SetDatabaseFileName(file_name);
    WriteFirstRows(kAlias);
  } catch (...) {
    std::filesystem::remove(file_name);
    throw;
  }
  const QString no_picture = QString::fromUtf16(u"ไม่มีรูป");
  WritePicture(root / "logo.bmp", {160, 80}, QStringLiteral("LOGO"));
  // The trade-document window shows the shop's picture on every opening and
  // tells the clerk when it is missing. Each placeholder has the size of the
  // box that stretches it (the trade window's, the item's, the member's), so
  // its caption is not squeezed.
  WritePicture(root / "business.jpg", {112, 116}, no_picture);
  WritePicture(root / "picture" / "temp.jpg", {160, 200}, no_picture);
  WritePicture(root / "pict_member" / "temp.jpg", {150, 170}, no_picture);
}

}  // namespace app
