// SPDX-License-Identifier: Apache-2.0
// The keyboard filters of the numeric fields.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>

#include "ui/window/main_window.h"
#include "window_support.h"

namespace {

const char* kDecimalFields[] = {"ReadInterval", "Offset",      "OutInterval",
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

TEST(KeyFilters, BackspaceDeleteAndNavigationStillEdit) {
  // Delete types nothing on some platforms and U+007F on others (X11).
  const struct {
    Qt::Key key;
    const char* text;
    bool atEnd;  // cursor at the end, else at the start
    const char* result;
  } keys[] = {
      {Qt::Key_Backspace, "\b", true, "12"},
      {Qt::Key_Backspace, "\x7f", true, "12"},
      {Qt::Key_Delete, "", false, "23"},
      {Qt::Key_Delete, "\x7f", false, "23"},
  };
  TmainFrm w;
  for (QLineEdit* field : {w.ReadInterval, w.edtNewSerialNo1}) {
    for (const auto& k : keys) {
      SCOPED_TRACE(field->objectName().toStdString() + " key " + std::to_string(k.key));
      field->setText("123");
      if (k.atEnd)
        field->end(false);
      else
        field->home(false);
      TypeKey(field, k.key, QString::fromLatin1(k.text));
      EXPECT_EQ(field->text(), QString(k.result));
    }
  }
}

// What reaches a field in one piece: a key press carrying several characters
// or one outside the Basic Multilingual Plane, and text an input method
// commits. Each character is filtered on its own.
TEST(KeyFilters, WholeTextsAreFilteredCharacterByCharacter) {
  const Typing texts[] = {
      {"\U0001D7D5", "", ""},  // mathematical bold digit seven
      {"\U0001F600", "", ""},        {"1x2", "12", "12"},
      {"ab\U0001D7D53", "3", "ab3"}, {"12ab", "12", "12ab"},
  };
  TmainFrm w;
  for (QLineEdit* field : {w.ReadInterval, w.edtNewSerialNo1}) {
    const bool hex = field == w.edtNewSerialNo1;
    for (const Typing& t : texts) {
      const QString text = QString::fromUtf8(t.typed);
      const QString expected = QString::fromUtf8(hex ? t.hexResult : t.decimalResult);
      SCOPED_TRACE(field->objectName().toStdString() + " typed " + t.typed);
      field->clear();
      TypeKey(field, Qt::Key_unknown, text);
      EXPECT_EQ(field->text(), expected) << "key press";

      field->clear();
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QApplication::sendEvent(field, &commit);
      EXPECT_EQ(field->text(), expected) << "input method";
    }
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
