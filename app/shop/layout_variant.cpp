/*
 * Builds a report layout from JSON resources, where a variant names a base and holds only its
 * differences. Compose follows the bases down to a full layout, then applies each variant's
 * changes on the way back up. The result reaches the report reader through a temporary file.
 */
#include "app/shop/layout_variant.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include "platform/report/layout_reader.h"
#include "platform/rtl/exception.h"

namespace app {
namespace {

QString ResourceOf(const QString& name) { return QStringLiteral(":/forms/%1.report").arg(name); }

QJsonObject ReadJson(const QString& name) {
  QFile file(ResourceOf(name));
  if (!file.open(QIODevice::ReadOnly)) {
    throw plat::Exception("Cannot open layout " + name.toStdString());
  }
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
  if (!document.isObject()) throw plat::Exception("Not a layout: " + name.toStdString());
  return document.object();
}

// Merges `changes` into every element named in them.
QJsonArray SetElements(QJsonArray bands, const QJsonObject& changes) {
  for (qsizetype b = 0; b < bands.size(); ++b) {
    QJsonObject band = bands[b].toObject();
    QJsonArray elements = band["elements"].toArray();
    for (qsizetype e = 0; e < elements.size(); ++e) {
      QJsonObject element = elements[e].toObject();
      // An element the changes don't name gets an empty object here, so it stays as it was.
      const QJsonObject change = changes[element["name"].toString()].toObject();
      for (auto it = change.begin(); it != change.end(); ++it) element[it.key()] = it.value();
      elements[e] = element;
    }
    band["elements"] = elements;
    // Qt's JSON values are copies, so the changed band must be stored back or the edits are lost.
    bands[b] = band;
  }
  return bands;
}

// Appends the additions listed under a band's name after its existing elements; a name that
// matches no band adds nothing.
QJsonArray AddElements(QJsonArray bands, const QJsonObject& additions) {
  for (qsizetype b = 0; b < bands.size(); ++b) {
    QJsonObject band = bands[b].toObject();
    QJsonArray elements = band["elements"].toArray();
    for (const QJsonValue& added : additions[band["name"].toString()].toArray()) {
      elements.append(added);
    }
    band["elements"] = elements;
    bands[b] = band;
  }
  return bands;
}

// The chain of bases must end in a layout without "base", which is returned as read and leaves
// `keep` alone.
QJsonObject Compose(const QString& name, QStringList& keep) {
  QJsonObject variant = ReadJson(name);
  if (!variant.contains("base")) return variant;
  QJsonObject layout = Compose(variant["base"].toString(), keep);
  if (variant.contains("paper")) layout["paper"] = variant["paper"];
  QJsonArray bands = layout["bands"].toArray();
  bands = AddElements(bands, variant["add"].toObject());
  // Set runs after add, so a variant's changes also reach elements it has just added.
  bands = SetElements(bands, variant["set"].toObject());
  layout["bands"] = bands;
  if (variant.contains("preprintedKeep")) {
    // Replaces the base's list: A and B below a variant naming C gives C alone.
    keep.clear();
    for (const QJsonValue& kept : variant["preprintedKeep"].toArray()) keep << kept.toString();
  }
  return layout;
}

}  // namespace

void ReadLayoutVariant(const QString& name, plat::report::TQuickRep& report,
                       QStringList& preprinted_keep) {
  preprinted_keep.clear();
  const QJsonObject layout = Compose(name, preprinted_keep);
  // The reader takes a file: the composed layout goes through a temporary
  // one, removed when the layout has been read.
  QTemporaryFile file;
  // Flushing puts buffered bytes in the file before the reader opens it by name.
  if (!file.open() || file.write(QJsonDocument(layout).toJson(QJsonDocument::Compact)) < 0 ||
      !file.flush()) {
    throw plat::Exception("Cannot write the layout of " + name.toStdString());
  }
  plat::report::ReadLayout(file.fileName(), report);
}

}  // namespace app
