// The keyboard filters of the numeric fields.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLineEdit>

#include "ui/main_window.h"
#include "window_support.h"

namespace {

const char* kDecimalFields[] = {"ReadInterval", "Offset",     "OutInterval",
                                "PulseWidth",   "PulsePeriod", "IDInterval"};
const char* kHexFields[] = {"edtNewSerialNo1", "edtNewSerialNo2"};

struct Typing {
  const char* typed;
  const char* decimalResult;  // what a decimal field then holds
  const char* hexResult;      // what a new-address field then holds
};

const Typing kTypings[] = {
    {"7", "7", "7"},
    {"0123456789", "0123456789", "0123456789"},
    {"x", "", ""},
    {"g", "", ""},
    {"fF", "", "fF"},
    {"aBcDeF", "", "aBcDeF"},
    {"1 2-3.+$", "123", "123"},
    {"9\u00e9\uff11", "9", "9"},  // accented letter, full-width digit one
};

TEST(KeyFilters, LetThroughOnlyTheirCharacters) {
  TmainFrm w;
  auto check = [&](const char* name, bool hex) {
    auto* field = w.findChild<QLineEdit*>(name);
    ASSERT_NE(field, nullptr) << name;
    for (const Typing& t : kTypings) {
      field->clear();
      TypeText(field, QString::fromUtf8(t.typed));
      EXPECT_EQ(field->text(), QString::fromUtf8(hex ? t.hexResult : t.decimalResult))
          << name << " typed " << t.typed;
    }
  };
  for (const char* name : kDecimalFields) check(name, false);
  for (const char* name : kHexFields) check(name, true);
}

TEST(KeyFilters, BackspaceAndNavigationStillEdit) {
  TmainFrm w;
  for (QLineEdit* field : {w.ReadInterval, w.edtNewSerialNo1}) {
    field->setText("123");
    field->end(false);
    TypeKey(field, Qt::Key_Backspace, QString(QChar(8)));
    EXPECT_EQ(field->text(), "12");
    TypeKey(field, Qt::Key_Home, QString());
    TypeKey(field, Qt::Key_Delete, QString());
    EXPECT_EQ(field->text(), "2");
  }
}

TEST(KeyFilters, OtherFieldsTakeAnyCharacter) {
  TmainFrm w;
  for (QLineEdit* field : {w.txtPassword, w.txtMulti, w.Write6CData, w.ID6C, w.Read6CData}) {
    field->clear();
    TypeText(field, "x g-1");
    EXPECT_EQ(field->text(), "x g-1") << field->objectName().toStdString();
  }
}

TEST(KeyFilters, PastedTextIsNotFiltered) {
  TmainFrm w;
  QApplication::clipboard()->setText("12ab");
  w.ReadInterval->clear();
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  QApplication::sendEvent(w.ReadInterval, &paste);
  if (QApplication::clipboard()->text() != "12ab") GTEST_SKIP() << "no clipboard here";
  EXPECT_EQ(w.ReadInterval->text(), "12ab");
}

}  // namespace
