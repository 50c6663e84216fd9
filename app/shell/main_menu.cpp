/*
 * Turns fixed tables of item names and captions into the tree of the main window's menu. MainMenu
 * puts the picture item first and has Submenu build one branch from each table. A chosen leaf
 * passes its name to the one `choose` callback, so what an item does is decided entirely by the
 * caller. The names are also the keys by which items are enabled and looked up, so renaming one
 * here means renaming it there too.
 */
#include "app/shell/main_menu.h"

namespace app {
namespace {

using plat::ui::MenuItem;

struct Entry {
  const char16_t* name;  // nullptr: a separator
  const char16_t* caption;
};

constexpr Entry kSeparator{nullptr, nullptr};

constexpr Entry kLogin[] = {
    {u"N21", u"เข้าใช้งาน"},
};

// N42 and N57 are not in the level table, so they stay usable with nobody logged in; the m_ items
// are switched one by one.
constexpr Entry kMajor[] = {
    {u"m_instock", u"นำเข้า"},
    {u"mout_stock", u"จำหน่าย"},
    kSeparator,
    {u"m_rent", u"เช่า - ยืม /  คืน"},
    kSeparator,
    {u"m_P_Bill", u"รับวางบิล"},
    {u"m_R_Bill", u"วางบิล"},
    kSeparator,
    {u"m_barcode", u"พิมพ์บาร์โค๊ด"},
    kSeparator,
    {u"m_ChooseDatabase", u"เลือกฐานข้อมูล"},
    {u"N42", u"ตรวจซ่อมฐานข้อมูล"},
    kSeparator,
    {u"m_exit", u"เ&ลิกการทำงาน ( EXIT )"},
    {u"N57", u"ค้นหา"},
};

constexpr Entry kRef[] = {
    {u"N5", u"ประเภทหนังสือ"},
    {u"N39", u"ทะเบียนหนังสือ"},
    kSeparator,
    {u"N25", u"เกรดสมาชิก"},
    {u"N37", u"ทะเบียนสมาชิก (Member)"},
    kSeparator,
    {u"N43", u"ทะเบียนลูกค้า (Customer)"},
    {u"N61", u"ทะเบียนผู้ขาย (Supply)"},
    {u"N71", u"พนักงานขาย (Sale)"},
    kSeparator,
    {u"N20", u"ระบบการทำงาน"},
};

constexpr Entry kRep[] = {
    {u"N4", u"ทะเบียนสมาชิก (เช่า-ยืม)"},
    kSeparator,
    {u"N48", u"ทะเบียนผู้ขาย (ซื้อ-นำเข้า)"},
    {u"N35", u"ทะเบียนลูกค้า (ขาย-จำหน่าย)"},
    kSeparator,
    {u"N36", u"ทะเบียนสินค้า"},
    kSeparator,
    {u"N15", u"สินค้าระหว่างเช่า-ยืม"},
    {u"N12", u"สินค้าคืน..กรณีปกติ"},
    {u"N16", u"สินค้าส่งคืนแล้ว.. แต่เกินกำหนดเสียค่าปรับ"},
    {u"VDO1", u"สินค้าที่เช่า-ยืม  ตามความนิยม"},
    {u"N32", u"สินค้าเกินกำหนดแล้ว.. ยังไม่ส่งคืน"},
    kSeparator,
    {u"N29", u"สินค้าที่ซื้อ-นำเข้า"},
    {u"N44", u"สินค้าที่ขาย-จำหน่าย"},
    kSeparator,
    {u"N7", u"รายรับ ( เช่า )"},
};

constexpr Entry kHelp[] = {
    {u"N6", u"วิธีใช้งาน"}, {u"N881", u"คำถามที่ถามบ่อย (FAQ)"},  {u"N13", u"ผลิตภัณฑ์ อื่น ๆ"},
    kSeparator,          {u"GALLOWIND1", u"เกี่ยวกับโปรแกรม"},
};

// `kCount` is deduced from the array, so a table can grow without a count to keep in step.
template <size_t kCount>
MenuItem Submenu(const char16_t* name, const char16_t* caption, const Entry (&entries)[kCount],
                 const std::function<void(const QString&)>& choose) {
  std::vector<MenuItem> items;
  for (const Entry& entry : entries) {
    if (entry.name == nullptr) {
      items.push_back(MenuItem::Separator());
      continue;
    }
    const QString item = QString::fromUtf16(entry.name);
    // The handler runs long after this loop and the caller's `choose` are gone, so it holds its
    // own copies of both.
    items.emplace_back(item, QString::fromUtf16(entry.caption), [choose, item] { choose(item); });
  }
  return MenuItem(QString::fromUtf16(name), QString::fromUtf16(caption), std::move(items));
}

}  // namespace

std::vector<MenuItem> MainMenu(const std::function<void(const QString& item)>& choose,
                               const QIcon& picture) {
  MenuItem picture_item(QStringLiteral("AB2"), QString(),
                        [choose] { choose(QStringLiteral("AB2")); });
  picture_item.picture = picture;
  // Disabling login, m_ref, m_rep or m_about shuts off its whole branch.
  return {
      picture_item,
      Submenu(u"login", u"Password", kLogin, choose),
      Submenu(u"major", u"รายการ", kMajor, choose),
      Submenu(u"m_ref", u"ข้อมูลอ้างอิง", kRef, choose),
      Submenu(u"m_rep", u"รายงาน", kRep, choose),
      Submenu(u"m_about", u"Help", kHelp, choose),
  };
}

}  // namespace app
