/*
 * Builds an HTML page with one table for each barcode type and writes the pictures it shows into
 * the same folder. One scratch control is switched from type to type, and its symbol is exported
 * and measured for each. The page's lines collect in memory while the pictures go to disk at once,
 * so the page itself is saved last. Head, Type for each type, Foot and Save must run in that
 * order.
 */
#include "barcode/qt/html_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "barcode/qt/picture_export.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace barcode {
namespace {

constexpr const char* kTitle = "List of barcode types supported by EAN library.";
constexpr const char* kKeywords = "barcode,bar code,EAN,UPC,symbology,label";
constexpr const char* kMakerPage = "http://www.vaduz-barcode.example";
constexpr const char* kMaker = "VADUZ barcode library";
// Indexed by the value of HtmlPictureKind, so the order here must be that of the enumeration.
constexpr const char* kExtensions[] = {".Bmp", ".Wmf", ".Emf", ".Jpg", ".Gif"};

// Character sets hold "<", ">" and "&", which the page must show as text.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

// Only the value is escaped; the label goes in as it is, so it must be plain text without markup
// characters.
std::string Fact(const std::string& label, const std::string& value) {
  return plat::Format("<TR><TD><B>%s</B></TD><TD colspan=2>%s</TD></TR>", {label, Escaped(value)});
}

class TypeListPage {
 public:
  TypeListPage(const std::string& file_name, HtmlPictureKind kind)
      : folder_(QFileInfo(QString::fromStdString(file_name)).absolutePath().toStdString()),
        extension_(kExtensions[static_cast<int>(kind)]) {}

  void Head() {
    std::string keywords = kKeywords;
    for (int t = 0; t < kBarCodeTypeCount; ++t) {
      std::string name = BarCodeInfo(static_cast<TTypBarCode>(t)).Name;
      for (char& c : name) {
        // Brackets become commas so that the parts of a name count as separate keywords: "A(B)"
        // turns into "A,B,".
        if (c == '(' || c == ')') c = ',';
      }
      keywords += "," + name;
    }
    // Assigns the whole list, so lines added before this call would be lost.
    lines_ = {
        "<HTML>",
        "<HEAD>",
        plat::Format("<META NAME=DESCRIPTION CONTENT=\"%s\">", {std::string(kTitle)}),
        plat::Format("<META NAME=KEYWORDS CONTENT=\"%s\">", {Escaped(keywords)}),
        std::string("<TITLE>") + kTitle + "</TITLE>",
        "</HEAD>",
        std::string("<BODY><H2 align=center>") + kTitle + "</H2><HR><BR>",
        std::string("<P align=center><A href=\"") + kMakerPage + "\">" + kMakerPage + "</A></P>"};
  }

  // The type is set before the width is asked for, because the narrowest width depends on the
  // symbol. Facts that are empty or zero get no row, and neither does a family of bcEan8.
  void Type(TEan& scratch, TTypBarCode type) {
    scratch.SetTypBarCode(type);
    scratch.resize(scratch.MinSymbolWidth(), 70);
    const TBarCodeInfo& info = BarCodeInfo(type);
    Add("<BR><BR><BR><BR><TABLE cols=3 rules=NONE border=0 width=\"100%\"><TR><TH colspan=3 "
        "color=yellow><H3>" +
        Escaped(info.Name) + "</H3></TD></TR>");
    if (!info.Description.empty()) Add(Fact("Description", info.Description));
    if (info.Supplement) Add(Fact("Supplement", "2 or 5 digits"));
    Add(Fact("Charset", CharSetDisplayText(type)));
    if (info.Family != bcEan8) Add(Fact("Barcode family", BarCodeInfo(info.Family).Name));
    if (!info.Country.empty()) Add(Fact("Country", info.Country));
    if (info.Year != 0) Add(Fact("Year", std::to_string(info.Year)));
    const std::string identifier = TypBarCodeIdentifier(type);
    if (info.Supplement) {
      // Kept before the loop because each pass overwrites the scratch control's code; reading it
      // inside would pile one supplement on another.
      const std::string example = scratch.BarCode();
      Add("<TR>");
      // Three pictures fill the three columns: the plain symbol, then one with 2 and one with 5
      // added digits. The suffix keeps their file names apart, as in "X", "X_2" and "X_5" for an
      // identifier X.
      for (auto [suffix, added] : {std::pair{"", ""}, {"_2", " 12"}, {"_5", " 12345"}}) {
        // Set before the picture is written and before width() and height() are read, so all three
        // belong to the same code.
        scratch.SetBarCode(example + added);
        const std::string picture = Picture(scratch, identifier + suffix);
        Add(plat::Format("<TD align=center><IMG src=\"%s\" width=%d height=%d></TD>",
                         {picture, scratch.width(), scratch.height()}));
      }
      Add("</TR>");
    } else {
      const std::string picture = Picture(scratch, identifier);
      Add(
          plat::Format("<TR><TD colspan=3 align=center><BR><IMG src=\"%s\" width=%d height=%d "
                       "alt=\"%s\" border=0></TD></TR>",
                       {picture, scratch.width(), scratch.height(), Escaped(info.Description)}));
    }
    Add("</TABLE>");
  }

  void Foot() {
    Add("<HR>");
    Add(std::string("<P align=center>") + kMaker + "</P>");
    Add("</BODY></HTML>");
  }

  void Save(const std::string& file_name) const {
    QFile file(QString::fromStdString(file_name));
    std::string text;
    for (const std::string& line : lines_) text += line + "\r\n";
    // A short write counts as a failure just like a file that cannot be opened, so a cut-off page
    // is not passed over in silence.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size())) {
      throw plat::Exception("Cannot write file " + file_name);
    }
  }

 private:
  void Add(std::string line) { lines_.push_back(std::move(line)); }

  // Writes the scratch control's picture beside the page; gives its name.
  std::string Picture(TEan& scratch, const std::string& name) {
    // The page refers to the picture by its bare name, so page and pictures can be moved together;
    // only the export gets the full path.
    const std::string file = name + extension_;
    ExportBarCodePicture(scratch, folder_ + "/" + file);
    return file;
  }

  std::string folder_;
  std::string extension_;
  std::vector<std::string> lines_;
};

}  // namespace

void ExportBarCodeTypesToHtml(TCustomEAN& control, const std::string& file_name,
                              HtmlPictureKind kind) {
  // A hidden child of the control, gone when the page is done.
  TEan scratch(&control);
  scratch.hide();
  TypeListPage page(file_name, kind);
  // Must come before the first Type call, which already writes pictures into this folder. If a
  // later step raises an exception, the pictures written so far stay behind without a page.
  QDir().mkpath(QFileInfo(QString::fromStdString(file_name)).absolutePath());
  page.Head();
  for (int t = 0; t < kBarCodeTypeCount; ++t) page.Type(scratch, static_cast<TTypBarCode>(t));
  page.Foot();
  page.Save(file_name);
}

}  // namespace barcode
